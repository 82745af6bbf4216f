// The summary as a PDF: the text of the summary in the printer's font on the printer's paper,
// then the contacts-per-hour chart and, at a Field Day, the section grid, drawn. The drawing is
// qvlox-prn2pdf's, as the PDF printer's pages are: this program loads no drawing library.

#include <algorithm>
#include <sstream>

#include "output/summary_drawing.hpp"
#include "platform/pdf_converter.hpp"
#include "reporter/summary_report.hpp"

namespace qvlox::reporter {
namespace {

// The lines of `part`, as getline splits them.
void add_lines(SummaryDrawing& drawing, std::string_view part) {
  std::istringstream in{std::string(part)};
  for (std::string line; std::getline(in, line);) {
    drawing.push_back(SummaryBlock{SummaryBlock::Kind::line, line, {}, {}});
  }
}

}  // namespace

SummaryDrawing summary_drawing(const ClubSummary& summary) {
  // The text up to the chart, then the chart; the section list of the text is drawn as a grid.
  const std::string text = summary_text(summary);
  const std::size_t chart_at = text.find("Contacts per hour (UTC)\n");
  const std::size_t sections_at = text.find("\nSections worked:");
  SummaryDrawing drawing;
  add_lines(drawing, std::string_view(text).substr(0, chart_at));
  add_lines(drawing, "Contacts per hour (UTC)");
  SummaryBlock chart{SummaryBlock::Kind::chart, {}, {}, {}};
  for (const HourCount& hour : summary.hours) chart.hour_counts.push_back(hour.contacts);
  drawing.push_back(std::move(chart));
  if (sections_at != std::string::npos) {
    const std::size_t heading_end = text.find('\n', sections_at + 1);
    add_lines(drawing, std::string_view(text).substr(sections_at, heading_end - sections_at));
    SummaryBlock grid{SummaryBlock::Kind::grid, {}, {}, {}};
    for (const std::string_view section : section_list()) {
      const bool worked = std::find(summary.sections_worked.begin(), summary.sections_worked.end(),
                                    section) != summary.sections_worked.end();
      grid.grid.emplace_back(std::string(section), worked);
    }
    drawing.push_back(std::move(grid));
    const std::size_t also = text.find("Also received:", heading_end);
    if (also != std::string::npos) add_lines(drawing, std::string_view(text).substr(also));
  }
  return drawing;
}

void write_summary_pdf(const ClubSummary& summary, const std::filesystem::path& out, Paper paper) {
  // A name that starts with "-" is not an option of the converter.
  const std::string name = out.string().starts_with('-') ? "./" + out.string() : out.string();
  run_pdf_converter({"--summary", "--paper", paper == Paper::a4 ? "a4" : "letter", "-", name},
                    drawing_text(summary_drawing(summary)));
}

}  // namespace qvlox::reporter
