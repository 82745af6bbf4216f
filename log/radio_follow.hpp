#pragma once
// The log following its radio: a change of band or mode at the radio taken as a choice in the
// band and mode menus, row 25 of the entry screen telling what the radio says, and the
// frequency of each contact kept in the frequency file.

#include <optional>
#include <string_view>

#include "log/state.hpp"

namespace qvlox {

// Reads the radio and takes a band or mode it changed to as the current one, as a choice in
// the band and mode menus does; true when it did, and the contest screen is to be drawn
// again. When the radio moves to another band or mode, the log takes both its band and its
// mode: the operator's own choice stands until then. Nothing without a radio.
bool follow_radio(LogProgram& p);
// Reads the radio and keeps what it says, without following it.
void read_radio(LogProgram& p);
// The time the radio's silence began, from its last reading, for row 25: kept from the first
// reading without an answer until it answers again.
void note_radio_silence(LogProgram& p);

// Row 25 of the entry screen: "RIG 14.025.00 CW" while the radio answers (marked while a
// contact is entered and the radio has moved since its first key, and outside every amateur
// band), "RIG: no answer since 18:04:10" and the like while it does not. Nothing without a
// radio.
void show_radio_line(Console& console, const RadioState& radio);
// Whether row 24 is to be drawn again for the extra band the radio is on that the grid cannot
// take (or its end); it is taken as drawn from now on.
bool band_held_off_due(RadioState& radio);
// Row 24 saying that the radio is on an extra band the grid cannot take; blanked after, the
// stations prompt back on it.
void show_band_held_off(Console& console, const RadioState& radio, const ClubState& club,
                        std::string_view extra_band_label);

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
// The same with the frequency given (none: no frequency of its own).
void store_frequency(LogProgram& p, const std::optional<ContactFrequency>& frequency);

}  // namespace qvlox
