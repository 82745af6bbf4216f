#pragma once
// The band and mode menus, with the operator's own extra band and extra mode.

#include "log/state.hpp"

namespace qvlox {

// The band menu until a band is chosen, or "No Changes" once one is.
void choose_band(LogProgram& p);
// The mode menu until a mode is chosen, or "No Changes" once one is.
void choose_mode(LogProgram& p);

}  // namespace qvlox
