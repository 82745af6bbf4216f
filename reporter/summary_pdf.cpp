// The summary as a PDF: the text of the summary in the printer's font on the printer's paper,
// then the contacts-per-hour chart and, at a Field Day, the section grid, drawn.

#include <cairo-pdf.h>
#include <cairo.h>

#include <algorithm>
#include <memory>
#include <sstream>
#include <vector>

#include "pdf/printout_pdf.hpp"
#include "platform/output_file.hpp"
#include "reporter/summary_report.hpp"

namespace qvlox::reporter {
namespace {

constexpr double kMargin = 54;  // three quarters of an inch
constexpr double kFontSize = 10;
constexpr double kLine = 13;

// Draws lines of text from `y` down, starting a page when the paper is full.
class Writer {
 public:
  // Positions are in points with y growing downward, so y_ starts one margin below the top edge of
  // the page.
  Writer(cairo_t* cr, PaperSize paper) : cr_(cr), paper_(paper), y_(kMargin) {}
  void line(const std::string& text) {
    room(kLine);
    // cairo places text by its baseline, so the baseline goes 10 points below the top of the line;
    // the other 3 of the 13 points leave space for descenders.
    cairo_move_to(cr_, kMargin, y_ + kFontSize);
    cairo_show_text(cr_, text.c_str());
    y_ += kLine;
  }
  // Space for `height` points below, a new page when there is none.
  double room(double height) {
    // Only starts a new page when needed and reserves nothing: the caller must follow its drawing
    // with advance(), or the next item lands on top of it. Font and colour belong to the cairo
    // context and carry over to the new page.
    if (y_ + height > paper_.height - kMargin) {
      cairo_show_page(cr_);
      y_ = kMargin;
    }
    const double top = y_;
    return top;
  }
  void advance(double height) { y_ += height; }
  double width() const { return paper_.width - 2 * kMargin; }

 private:
  cairo_t* cr_;
  PaperSize paper_;
  double y_;
};

// Draws one bar per hour, scaled so that the busiest hour fills the 160 points. With 40 contacts
// in the busiest hour, an hour with 10 gets a bar of 160 * 10 / 40 = 40 points.
void draw_chart(cairo_t* cr, Writer& writer, const ClubSummary& s) {
  constexpr double kHeight = 160;
  // Without hours there is nothing to divide the width by, and no space is taken.
  if (s.hours.empty()) return;
  // Asking for the whole chart at once keeps it on one page; the extra line is the gap below it.
  const double top = writer.room(kHeight + kLine);
  // Starting at 1 keeps the division below valid when no hour has a contact.
  int most = 1;
  for (const HourCount& hour : s.hours) most = std::max(most, hour.contacts);
  const double step = writer.width() / static_cast<double>(s.hours.size());
  cairo_set_line_width(cr, 0.5);
  cairo_move_to(cr, kMargin, top + kHeight);
  cairo_line_to(cr, kMargin + writer.width(), top + kHeight);
  cairo_stroke(cr);
  for (std::size_t i = 0; i < s.hours.size(); ++i) {
    const double height = kHeight * s.hours[i].contacts / most;
    // Each bar takes the middle 80 percent of its slot, leaving a tenth free on either side. The
    // rectangles gather in one path, which the single fill after the loop paints.
    cairo_rectangle(cr, kMargin + static_cast<double>(i) * step + step * 0.1,
                    top + kHeight - height, step * 0.8, height);
  }
  cairo_set_source_rgb(cr, 0.2, 0.45, 0.7);
  cairo_fill(cr);
  // Back to black, because the same context draws the text that follows.
  cairo_set_source_rgb(cr, 0, 0, 0);
  writer.advance(kHeight + kLine);
}

// Draws the sections as boxes, twelve to a row, shading those worked. Space is asked for row by
// row, so the grid may run over to another page but a row is not split. With 30 sections there are
// three rows, the last holding indexes 24 to 29.
void draw_sections(cairo_t* cr, Writer& writer, const ClubSummary& s) {
  constexpr int kPerRow = 12;
  constexpr double kCell = 18;
  const std::vector<std::string_view> sections = section_list();
  const double cell_width = writer.width() / kPerRow;
  for (std::size_t row = 0; row * kPerRow < sections.size(); ++row) {
    const double top = writer.room(kCell);
    for (std::size_t i = row * kPerRow; i < std::min(sections.size(), (row + 1) * kPerRow); ++i) {
      const double x = kMargin + static_cast<double>(i - row * kPerRow) * cell_width;
      const bool worked = std::find(s.sections_worked.begin(), s.sections_worked.end(),
                                    sections[i]) != s.sections_worked.end();
      // The inset of 1 point on each side leaves 2 points between neighbouring boxes.
      cairo_rectangle(cr, x + 1, top + 1, cell_width - 2, kCell - 2);
      if (worked) {
        cairo_set_source_rgb(cr, 0.75, 0.9, 0.75);
        // Preserving the path lets the stroke below outline the same box; a plain fill would clear
        // it.
        cairo_fill_preserve(cr);
      }
      cairo_set_source_rgb(cr, 0, 0, 0);
      cairo_stroke(cr);
      cairo_move_to(cr, x + 4, top + kCell - 5);
      cairo_show_text(cr, std::string(sections[i]).c_str());
    }
    writer.advance(kCell);
  }
}

}  // namespace

// Cuts the output of summary_text at its headings and replaces two parts with drawings: the hourly
// bars and the starred section list. The inner scopes set the order of the ending: drawing
// context, then surface, then file.
void write_summary_pdf(const ClubSummary& summary, const std::filesystem::path& out, Paper paper) {
  const PaperSize size = paper_size(paper);
  std::unique_ptr<cairo_font_face_t, decltype(&cairo_font_face_destroy)> font(
      printer_font_face(), cairo_font_face_destroy);
  // The text up to the chart, then the chart; the section list of the text is drawn as a grid.
  const std::string text = summary_text(summary);
  // Must match the heading written by summary_text letter for letter, or the text is cut in the
  // wrong place.
  const std::size_t chart_at = text.find("Contacts per hour (UTC)\n");
  // Found only at a Field Day. The match begins at the newline before the heading, which later
  // prints as a blank line under the chart.
  const std::size_t sections_at = text.find("\nSections worked:");
  try {
    OutputFile file(out.string());
    PdfSink sink{file};
    {
      std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)> surface(
          pdf_surface_into(sink, size), cairo_surface_destroy);
      cairo_pdf_surface_set_metadata(surface.get(), CAIRO_PDF_METADATA_TITLE, "Contest summary");
      {
        std::unique_ptr<cairo_t, decltype(&cairo_destroy)> cr(cairo_create(surface.get()),
                                                              cairo_destroy);
        cairo_set_font_face(cr.get(), font.get());
        cairo_set_font_size(cr.get(), kFontSize);
        cairo_set_source_rgb(cr.get(), 0, 0, 0);
        Writer writer(cr.get(), size);
        const auto lines = [&](std::string_view part) {
          std::istringstream in{std::string(part)};
          // An empty line still moves down by one line, so the blank lines of the text survive.
          for (std::string line; std::getline(in, line);) writer.line(line);
        };
        lines(std::string_view(text).substr(0, chart_at));
        writer.line("Contacts per hour (UTC)");
        draw_chart(cr.get(), writer, summary);
        if (sections_at != std::string::npos) {
          // The search starts one past sections_at, since that position is itself a newline.
          const std::size_t heading_end = text.find('\n', sections_at + 1);
          lines(std::string_view(text).substr(sections_at, heading_end - sections_at));
          draw_sections(cr.get(), writer, summary);
          const std::size_t also = text.find("Also received:", heading_end);
          if (also != std::string::npos) lines(std::string_view(text).substr(also));
        }
        cairo_show_page(cr.get());
        // An error in a cairo context sticks and later drawing calls do nothing, so one check at
        // the end covers all the drawing above.
        if (cairo_status(cr.get()) != CAIRO_STATUS_SUCCESS) {
          throw PdfError("cannot draw " + out.string() + ": " +
                         cairo_status_to_string(cairo_status(cr.get())));
        }
      }
      // Finishing writes out what the surface still holds, so the sink's error can be judged only
      // after it, and the file committed only after that.
      cairo_surface_finish(surface.get());
    }
    if (sink.error != 0) file.fail(sink.error);
    file.commit();
  } catch (const OutputError& error) {
    // Callers get the one exception type the header promises.
    throw PdfError(error.what());
  }
}

}  // namespace qvlox::reporter
