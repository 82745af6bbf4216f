#pragma once
// The contact tallies and the score: the band-by-mode counts, the totals, the contact total and
// the score in the panel of the contest screen.

#include "log/state.hpp"

namespace qvlox {

// One more contact in the current band and mode cell, shown there in reverse video; nothing
// before a band and a mode are chosen.
void count_contact(Console& console, TallyTable& tallies, const BandModeChoice& choice);
// Every count that is not 0 at its cell, in normal video.
void redraw_counts(Console& console, const TallyTable& tallies);
// The band totals and the contact total (the restored contacts included) summed again; the
// total is shown in the panel and becomes the contact count.
void show_total(LogProgram& p);
// The per-mode sums over all bands, which the score is computed from.
void sum_mode_totals(TallyTable& tallies);

// Computes the score and shows it in the panel ("NOT" / "CALCULATING" while it is 0);
// nothing for a CQ contest.
void show_score(LogProgram& p);

}  // namespace qvlox
