#pragma once
// "(L)ist all contacts": the stored contacts from a starting number on, fifteen to a page.

#include "log/state.hpp"

namespace qvlox {

// Asks for the starting number on the help menu's screen and lists the contacts from there
// to the last one, read from the contact file; then the help menu again (Next::stay). A
// refused starting number leaves for the contact entry loop at once, on the screen as it
// stands (Next::back_to_entry).
Next list_contacts(LogProgram& p);

}  // namespace qvlox
