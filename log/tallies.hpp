#pragma once
// The contact tallies and the score: the band-by-mode counts, the totals, the contact total and
// the score in the panel of the contest screen.

#include <optional>

#include "log/state.hpp"

namespace qvlox {

// One more contact in the current band and mode cell; nothing before a band and a mode are
// chosen.
void count_contact(TallyTable& tallies, const BandModeChoice& choice);
// The count of the current band and mode cell at its cell in reverse video, as a contact just
// counted shows it; nothing before a band and a mode are chosen.
void show_new_count(Console& console, const TallyTable& tallies, const BandModeChoice& choice);
// Every count that is not 0 at its cell, in normal video.
void redraw_counts(Console& console, const TallyTable& tallies);
// The contacts of the log: those counted in the grid and the `restored` ones the restore read
// back, which the grid does not show.
int contact_total(const TallyTable& tallies, int restored);
// The contact total in the panel.
void show_total(Console& console, int total);
// The per-mode sums over all bands, which the score is computed from.
void sum_mode_totals(TallyTable& tallies);

// The score of the log from its point schedule, multiplier and mode totals; none for a CQ
// contest, which is not scored here.
std::optional<float> log_score(const LogProgram& p);
// The score in the panel ("NOT" / "CALCULATING" while it is 0); nothing without one.
void show_score(Console& console, std::optional<float> score);

}  // namespace qvlox
