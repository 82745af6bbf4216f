#pragma once
// The contact entry loop: the contest screen waiting for a call sign, each contact from its
// first key to its storing, counting and printing, and the screens its hot keys open (F1, F2
// and, with peers, F3).

#include "log/state.hpp"

namespace qvlox {

// F1 opens the help menu, F2 the section abbreviations and, with peers, F3 the stations
// screen; the keys are on only while the entry loop waits for a call sign.
void install_hot_keys(LogProgram& p);

// The contest screen (with the counts of this run when the setup is fresh, the current cell
// and the total), then the entry loop until the operator quits; returns the exit status.
int enter_log(LogProgram& p, bool fresh_setup);

// Compares p.entry.dupe_key with the key of every stored contact, then with those of the
// other stations (read afresh); on a hit shows "  WORKED BEFORE  " (and, for another
// station's contact, row 24 names it), empties the key and returns false.
bool check_duplicate(LogProgram& p);

// The contact just stored counted in the grid's current cell, printed, and the total and the
// score shown.
void count_and_print(LogProgram& p);

}  // namespace qvlox
