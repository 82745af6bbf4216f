#pragma once
// "(L)ist all contacts": the stored contacts from a starting number on, fifteen to a page.

#include "log/state.hpp"

namespace qvlox {

// Asks for the starting number on the help menu's screen and lists the contacts from there
// to the last one, read from the contact file. A refused starting number leaves for the
// contact entry loop at once (throws RestartMainLoop).
void list_contacts(LogProgram& p);

}  // namespace qvlox
