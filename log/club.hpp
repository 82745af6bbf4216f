#pragma once
// The log among a club's stations: the other stations' contacts in the duplicate check, the
// line of row 24 that names the station holding a duplicate or warns of the club, the notice
// of stations of another contest, the status file the others read, and the stations screen
// behind F3. Without peers none of it shows.

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "log/state.hpp"
#include "shared/screen_spans.hpp"

namespace qvlox {

// This station's name for the drive it logs on.
const std::string& own_station_name(const LogProgram& p);

// Gives the peers this log's contest and duplicate rule (the setup may have changed since),
// then reads what is new at them.
void refresh_peers(LogProgram& p);

// After the setup or the restore: the peers read for the first time, and, when some log
// another contest, a notice naming them that waits for a key.
void notice_other_contests(LogProgram& p);

// What row 24 says of a key another station holds ("Worked by STATION2 at 18:04Z on 20 Mtr
// CW"), after the peers are read; nothing when none holds it.
std::optional<std::string> worked_by_peer(LogProgram& p, std::string_view key);

// Row 24 while the entry loop waits for a call sign: "Fn3, Stations", unless it names the
// station of the last duplicate.
void show_stations_prompt(Console& console, const ClubState& club);
// Row 24 naming the station that holds the duplicate just refused, or a warning of the club;
// the caller notes that row 24 holds a message (ClubState::worked_by_shown).
void show_worked_by(Console& console, std::string_view text);
// Row 24 blanked with peers, as a contact starts; nothing without them.
void clear_station_line(Console& console, const ClubState& club);

// Each second the entry screen waits for a call sign: the status file written when it is due
// (a minute after the last, or at a new band or mode), the peers read every few seconds, and
// row 24 warned once of this station's clock off the others' or of a peer whose contacts
// dropped, unless it shows a duplicate's station.
void club_tick(LogProgram& p);

// A line of the stations screen.
struct StationLine {
  std::string name;
  std::size_t contacts = 0;  // deleted entries left out
  std::string band;          // the band and mode it is on now, or those of its last contact
  std::string mode;
  std::string last_at;  // the time of its last contact
  std::string heard;
  std::string notes;
};

// What the stations screen shows: one line per station, this one first, as many as fit; and
// how many peers did not fit.
struct StationsScreen {
  std::vector<StationLine> lines;
  std::size_t more = 0;
};

// The stations screen of the club as the peers are read anew now.
StationsScreen stations_screen(LogProgram& p);
// The stations screen drawn; the caller waits for the key that returns to the log.
void show_stations(Console& console, const StationsScreen& screen);

// The static parts of the stations screen and of the notice.
std::span<const NamedScreen> club_screens();

}  // namespace qvlox
