#pragma once
// The help menu behind F1: its screen, built from the table of its commands, and the commands.

#include <span>

#include "log/state.hpp"
#include "shared/screen_spans.hpp"

namespace qvlox {

// The menu and its commands, again and again, until the space bar (or Ctrl+A) returns to the
// log (Next::back_to_log), a refused listing start returns to the entry loop as the screen
// stands (Next::back_to_entry), or Q ends the program (Next::quit).
Next help_menu(LogProgram& p);

// The menu screen, for the list of every static screen.
std::span<const NamedScreen> help_menu_screens();

}  // namespace qvlox
