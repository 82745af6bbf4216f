#pragma once
// The contact entry loop: the contest screen waiting for a call sign, each contact from its
// first key to its storing, counting and printing, and the F1 and F2 screens it opens.

#include "log/state.hpp"

namespace qvlox {

// F1 opens the help menu and F2 the section abbreviations; both keys are on only while the
// entry loop waits for a call sign.
void install_hot_keys(LogProgram& p);

// The contest screen (with the counts of this run when the setup is fresh, the current cell
// and the total), then the entry loop; never returns.
[[noreturn]] void enter_log(LogProgram& p, bool fresh_setup);

// Compares p.entry.dupe_key with the key of every stored contact; on a hit shows
// "  WORKED BEFORE  ", empties the key and returns false.
bool check_duplicate(LogProgram& p);

}  // namespace qvlox
