#pragma once
// The contest summary an entry asks for (the ARRL's Field Day entry among them): contacts and
// points by band and mode, the power multiplier and the bonus points as the setup holds them,
// the claimed score, contacts per hour and, at a Field Day, the sections worked. As text, and
// as a PDF on the PDF printer's paper and font, drawn by qvlox-prn2pdf.

#include <filesystem>
#include <string>

#include "club/club_summary.hpp"
#include "output/paper.hpp"
#include "output/summary_drawing.hpp"

namespace qvlox::reporter {

std::string summary_text(const ClubSummary& summary);

// What the summary's PDF shows.
SummaryDrawing summary_drawing(const ClubSummary& summary);

// Has qvlox-prn2pdf write the PDF, through a temporary file renamed over `out`. Throws
// ConversionError with its message.
void write_summary_pdf(const ClubSummary& summary, const std::filesystem::path& out, Paper paper);

}  // namespace qvlox::reporter
