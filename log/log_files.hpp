#pragma once
// The log on disk: each contact stored as it is made, the setup record (with the Field Day
// record), the restore of a saved log, and an older log moved aside before a new one begins.
// Every routine here throws RunError when a drive refuses it, unless it says otherwise.

#include <span>
#include <string>

#include "log/state.hpp"
#include "shared/screen_spans.hpp"

namespace qvlox {

// The restore reads drive A:, and a restored log is written there.
inline constexpr char kRestoreDrive = 'A';
// Contact records the restore reads at a time: some 22,000 bytes of a file of up to 348,000,
// so that the file is never held whole beside the keys built from it.
inline constexpr int kRestorePieceRecords = 256;

// Stores the contact in p.entry as record contact_count + 1 of the contact file on the data
// drive.
void write_contact(LogProgram& p);
// Writes the setup record (and, for Field Day, the Field Day record), and from then on the
// data drive holds the log.
void store_setup(LogProgram& p);
// Clears the screen and stores the setup. A failed write shows the error box and returns; the
// setup stays in memory for the next write_setup.
void write_setup(LogProgram& p);
// One log writes a drive at a time: claims the drive for the rest of the run. A drive another
// log holds is refused on a screen of its own (with that log's process where it can be
// known) after which the operator presses a key; nothing of the drive is touched then. A
// drive that is not ready raises its error; claim_drive_if_ready lets it pass, for the first
// write to report.
bool claim_drive(LogProgram& p, char drive);
// The refusal of a drive that another log holds, on a screen of its own; the caller waits for
// the operator's key.
void show_drive_in_use(Console& console, char drive, long holder);
bool claim_drive_if_ready(LogProgram& p, char drive);

enum class RestoreOutcome { restored, no_saved_log, drive_in_use };
// Reads the saved log of drive A: the setup, the duplicate keys and the count of the
// contacts, the Field Day record. Tells the operator when drive A holds no saved log or is
// in use by another log.
RestoreOutcome restore_log(LogProgram& p);
void read_field_day_record(LogProgram& p);
// Moves an older log of the data drive aside into a folder named for the time, so that none
// of its contacts joins the new log and nothing of it is lost.
void move_old_log_aside(LogProgram& p);
// The name of a folder an older log is moved into: OLD- and the clock's date and time.
std::string archive_folder_name(LogProgram& p);

// The restore's disk prompt, for the list of every static screen.
std::span<const NamedScreen> restore_screens();

}  // namespace qvlox
