#pragma once
// The log following its radio: a change of band or mode at the radio taken as a choice in the
// band and mode menus, row 25 of the entry screen telling what the radio says, and the
// frequency of each contact kept in the frequency file.

#include "log/state.hpp"

namespace qvlox {

// Reads the radio and takes a band or mode it changed to as the current one, the contest
// screen drawn again as after a choice in the menus; true when it did. When the radio moves to
// another band or mode, the log takes both its band and its mode: the operator's own choice
// stands until then. Nothing without a radio.
bool follow_radio(LogProgram& p);

// Row 25 of the entry screen: "RIG 14.025.00 CW" while the radio answers (marked while a
// contact is entered and the radio has moved since its first key, and outside every amateur
// band), "RIG: no answer since 18:04:10" and the like while it does not. Row 24 while the
// radio is on an extra band the grid cannot take. Nothing without a radio.
void show_radio_line(LogProgram& p);
// The radio read again and row 25 drawn with it, on any screen: the console's task while a
// key is awaited.
void watch_radio(LogProgram& p);

// At the first key of a contact: what the radio says is kept for the contact, and it is asked
// once more at once, without waiting for its answer.
void read_radio_at_first_key(LogProgram& p);
// Once the call sign is in: the band and mode the radio was on at the contact's first key (the
// answer to that question when it came, else what it said before) taken as follow_radio takes
// them; true when the choice changed.
bool take_radio_at_first_key(LogProgram& p);
// The contact is stored or dropped: what the radio says applies again.
void end_of_contact_reading(LogProgram& p);

// Stores the frequency of the contact just stored as record contact_count + 1 of the
// frequency file, when the radio gave one on the contact's band at its first key; an empty record
// where the file holds one of a contact the restore did not take back. The contact is on disk
// already: a drive that refuses the frequency shows the error box, and the contact counts.
void store_contact_frequency(LogProgram& p);

}  // namespace qvlox
