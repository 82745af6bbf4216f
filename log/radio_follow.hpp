#pragma once
// The log following its radio: a change of band or mode at the radio taken as a choice in the
// band and mode menus, row 25 of the entry screen telling what the radio says, and the
// frequency of each contact kept in the frequency file.

#include "log/state.hpp"

namespace qvlox {

// Reads the radio and takes a band or mode it changed to as the current one, the contest
// screen drawn again as after a choice in the menus; true when it did. The operator's own
// choice stands until the radio next changes. Nothing without a radio.
bool follow_radio(LogProgram& p);

// Row 25 of the entry screen: "RIG 14.025.00 CW" while the radio answers, "RIG: no answer
// since 18:04:10" while it does not. Nothing without a radio.
void show_radio_line(LogProgram& p);

// Stores the frequency of the contact just stored as record contact_count + 1 of the
// frequency file, when the radio last gave one on the contact's band; an empty record where
// the file holds one of a contact the restore did not take back. The contact is on disk
// already: a drive that refuses the frequency shows the error box, and the contact counts.
void store_contact_frequency(LogProgram& p);

}  // namespace qvlox
