/*
 * Lays the blocks of a summary one under another on cairo pages and commits the finished PDF to
 * its file. Blocks go in order through draw_block to a text line, a bar chart or a section grid.
 * They share one Writer, whose y_ is the top of the free space. A drawing taller than a line calls
 * room first, since that may turn the page, draws below the top it returns, then calls advance by
 * the height used.
 */
#include "pdf/summary_pdf.hpp"

#include <cairo-pdf.h>
#include <cairo.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "output/output_file.hpp"
#include "pdf/printout_pdf.hpp"

namespace qvlox {
namespace {

constexpr double kMargin = 54;  // three quarters of an inch
constexpr double kFontSize = 10;
constexpr double kLine = 13;

// Draws lines of text from `y` down, starting a page when the paper is full.
class Writer {
 public:
  Writer(cairo_t* cr, PaperSize paper) : cr_(cr), paper_(paper), y_(kMargin) {}
  void line(const std::string& text) {
    room(kLine);
    // Cairo places text by its baseline, so a line starting at 54 has its baseline at 64 and the
    // next line starts at 67.
    cairo_move_to(cr_, kMargin, y_ + kFontSize);
    cairo_show_text(cr_, text.c_str());
    y_ += kLine;
  }
  // Space for `height` points below, a new page when there is none.
  double room(double height) {
    // On paper 792 points high the limit is 738: a 13-point line at 730 would reach 743, so it
    // goes to a new page.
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

void draw_chart(cairo_t* cr, Writer& writer, const std::vector<int>& hours) {
  constexpr double kHeight = 160;
  if (hours.empty()) return;
  const double top = writer.room(kHeight + kLine);
  // Starting at 1 keeps the division below valid when every hour is zero.
  int most = 1;
  for (const int contacts : hours) most = std::max(most, contacts);
  const double step = writer.width() / static_cast<double>(hours.size());
  cairo_set_line_width(cr, 0.5);
  cairo_move_to(cr, kMargin, top + kHeight);
  cairo_line_to(cr, kMargin + writer.width(), top + kHeight);
  cairo_stroke(cr);
  for (std::size_t i = 0; i < hours.size(); ++i) {
    const double height = kHeight * hours[i] / most;
    // Bars hang from their top edge because y grows downwards. With 24 hours across 504 points a
    // step is 21 and a bar 16.8 wide, a tenth of the step free on each side.
    cairo_rectangle(cr, kMargin + static_cast<double>(i) * step + step * 0.1,
                    top + kHeight - height, step * 0.8, height);
  }
  cairo_set_source_rgb(cr, 0.2, 0.45, 0.7);
  cairo_fill(cr);
  cairo_set_source_rgb(cr, 0, 0, 0);
  writer.advance(kHeight + kLine);
}

void draw_sections(cairo_t* cr, Writer& writer,
                   const std::vector<std::pair<std::string, bool>>& sections) {
  constexpr int kPerRow = 12;
  constexpr double kCell = 18;
  const double cell_width = writer.width() / kPerRow;
  // 25 sections give rows 0, 1 and 2, the last holding index 24 alone. Room is asked for row by
  // row, so a long grid can continue on another page.
  for (std::size_t row = 0; row * kPerRow < sections.size(); ++row) {
    const double top = writer.room(kCell);
    for (std::size_t i = row * kPerRow; i < std::min(sections.size(), (row + 1) * kPerRow); ++i) {
      const double x = kMargin + static_cast<double>(i - row * kPerRow) * cell_width;
      const auto& [section, worked] = sections[i];
      cairo_rectangle(cr, x + 1, top + 1, cell_width - 2, kCell - 2);
      if (worked) {
        cairo_set_source_rgb(cr, 0.75, 0.9, 0.75);
        // Keeps the rectangle as the current path, which the stroke below still needs for the
        // outline.
        cairo_fill_preserve(cr);
      }
      cairo_set_source_rgb(cr, 0, 0, 0);
      cairo_stroke(cr);
      cairo_move_to(cr, x + 4, top + kCell - 5);
      cairo_show_text(cr, section.c_str());
    }
    writer.advance(kCell);
  }
}

void draw_block(cairo_t* cr, Writer& writer, const SummaryBlock& block) {
  switch (block.kind) {
    case SummaryBlock::Kind::line:
      writer.line(block.text);
      break;
    case SummaryBlock::Kind::chart:
      draw_chart(cr, writer, block.hour_counts);
      break;
    case SummaryBlock::Kind::grid:
      draw_sections(cr, writer, block.grid);
      break;
  }
}

}  // namespace

void write_summary_pdf(const SummaryDrawing& drawing, const std::filesystem::path& out,
                       Paper paper) {
  const PaperSize size = paper_size(paper);
  std::unique_ptr<cairo_font_face_t, decltype(&cairo_font_face_destroy)> font(
      printer_font_face(), cairo_font_face_destroy);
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
        for (const SummaryBlock& block : drawing) draw_block(cr.get(), writer, block);
        // Emits the last page, which room leaves open; an empty drawing still gives one blank
        // page.
        cairo_show_page(cr.get());
        // A cairo context keeps its first error, so one check covers all the drawing.
        if (cairo_status(cr.get()) != CAIRO_STATUS_SUCCESS) {
          throw PdfError("cannot draw " + out.string() + ": " +
                         cairo_status_to_string(cairo_status(cr.get())));
        }
      }
      // Finishing writes out the rest of the PDF, so sink.error is read only afterwards, and
      // before the commit.
      cairo_surface_finish(surface.get());
    }
    if (sink.error != 0) file.fail(sink.error);
    file.commit();
  } catch (const OutputError& error) {
    throw PdfError(error.what());
  }
}

}  // namespace qvlox
