#pragma once
// The contest screen: the worked grid, the status panel and the entry fields; the static parts
// from a table of spans, the rest from the setup and the band and mode choice.

#include <span>

#include "log/state.hpp"
#include "shared/screen_spans.hpp"

namespace qvlox {

// The screen for the current setup, band and mode without its counts; colour 7 on 0
// afterwards. The hot keys are the entry loop's to switch on.
void draw_contest_screen(LogProgram& p);
// The screen cleared and drawn again with the counts, the total, the score and the current
// cell.
void redraw_contest_screen(LogProgram& p);
// The current band and mode cell of the grid in reverse video (nothing before a choice).
void mark_current_cell(Console& console, const BandModeChoice& choice);

// The static spans of the contest screen (frame, headings, labels, dashes).
std::span<const Span> contest_screen_spans();

}  // namespace qvlox
