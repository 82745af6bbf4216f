#pragma once
// The log on disk: each contact stored as it is made, the setup record (with the Field Day
// record), the restore of a saved log, and an older log moved aside before a new one begins.
// Every routine here throws RunError when a drive refuses it, unless it says otherwise.

#include <span>

#include "log/state.hpp"
#include "shared/screen_spans.hpp"

namespace qvlox {

// Stores the contact in p.entry as record contact_count + 1 of the contact file on the data
// drive.
void write_contact(LogProgram& p);
// Clears the screen and writes the setup record (and, for Field Day, the Field Day record).
// A failed write shows the error box and returns; the setup stays in memory for the next
// write_setup.
void write_setup(LogProgram& p);
// Reads the saved log of drive A: the setup, the duplicate keys and the count of the
// contacts, the Field Day record. Returns false, after telling the operator, when drive A
// holds no saved log.
bool restore_log(LogProgram& p);
void read_field_day_record(LogProgram& p);
// Moves an older log of the data drive aside into a folder named for the time, so that none
// of its contacts joins the new log and nothing of it is lost.
void move_old_log_aside(LogProgram& p);

// The restore's disk prompt, for the list of every static screen.
std::span<const NamedScreen> restore_screens();

}  // namespace qvlox
