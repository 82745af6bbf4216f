#pragma once
// The help menu behind F1 and the section abbreviations behind F2: both end on the contest
// screen at the top of the contact entry loop.

#include <span>

#include "log/state.hpp"
#include "shared/screen_spans.hpp"

namespace qvlox {

// The F1 operation: the menu and its commands, again and again, until the space bar (or
// Ctrl+A) returns to the log or Q ends the program. Never returns.
void help_menu(LogProgram& p);

// The F2 operation: the two pages of section abbreviations, then the contest screen and the
// entry loop. Never returns.
void show_abbreviations_and_return(LogProgram& p);

// The menu screen, for the check that every static screen fits the screen.
std::span<const NamedScreen> help_menu_screens();

}  // namespace qvlox
