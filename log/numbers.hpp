#pragma once
// Contact tallies: the band-by-mode counts, the totals and the contact total on screen.

#include "log/state.hpp"

namespace qvlox {

enum class TallyAction : int { total = 1, mode_totals = 2, count_contact = 3, redraw_counts = 4 };

// One entry point for the four actions; any other value beeps and acts as total.
void update_tallies(LogProgram& p, TallyAction action);

// The column of a number text of `length` characters in the panel (total and score).
int panel_column(int length);

}  // namespace qvlox
