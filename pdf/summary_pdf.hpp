#pragma once
// The contest summary's drawing as a PDF on the printer's paper: its lines in the printer's
// font, the contacts-per-hour chart as bars and the sections as a grid, the worked ones shaded.

#include <filesystem>

#include "output/paper.hpp"
#include "output/summary_drawing.hpp"

namespace qvlox {

// Writes the PDF through a temporary file renamed over `out`. Throws PdfError.
void write_summary_pdf(const SummaryDrawing& drawing, const std::filesystem::path& out,
                       Paper paper);

}  // namespace qvlox
