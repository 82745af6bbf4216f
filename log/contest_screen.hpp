#pragma once
// The contest screen: the worked grid, the status panel and the entry fields; the static parts
// from a table of spans, the rest from the setup and the band and mode choice.

#include <optional>
#include <span>
#include <string>

#include "log/state.hpp"
#include "shared/screen_spans.hpp"

namespace qvlox {

// What the contest screen shows of the log.
struct ContestView {
  const ContestSetup& setup;
  const BandModeChoice& choice;
  const TallyTable& tallies;
  int contact_count = 0;
  std::optional<float> score;  // none for a CQ contest
  std::string date_text;       // the date at the top left, "15 Jun 24"
};

// The log as the contest screen shows it, with the date of the programs' clock now.
ContestView contest_view(const LogProgram& p);

// The screen for the current setup, band and mode without its counts; colour 7 on 0
// afterwards. Row 24 is blank after it. The hot keys are the entry loop's to switch on.
void draw_contest_screen(Console& console, const ContestView& view);
// The screen cleared and drawn again with the counts, the total, the score and the current
// cell.
void redraw_contest_screen(Console& console, const ContestView& view);
// The current band and mode cell of the grid in reverse video (nothing before a choice).
void mark_current_cell(Console& console, const BandModeChoice& choice);

// The static spans of the contest screen (frame, headings, labels, dashes).
std::span<const Span> contest_screen_spans();

}  // namespace qvlox
