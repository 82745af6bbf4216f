#pragma once
// The records of the logging program that live for the whole run, and the bundle of them that
// the routines which run its screens and change what it keeps receive by reference. A drawing
// takes only what it shows, read-only.

#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "log/dupe_keys.hpp"
#include "log/known_calls.hpp"
#include "platform/system_time.hpp"
#include "platform/wsjtx_link.hpp"
#include "shared/band_mode_tables.hpp"
#include "shared/console.hpp"
#include "shared/contest_name.hpp"
#include "shared/keyer.hpp"
#include "shared/platform.hpp"
#include "shared/printer_stream.hpp"
#include "shared/radio.hpp"
#include "shared/radio_plan.hpp"
#include "shared/records.hpp"
#include "shared/score.hpp"

namespace qvlox {

// The contest as the operator set it up; every text is upper case.
struct ContestSetup {
  char data_drive = 'A';                  // A to D
  std::string print_while_logging = "N";  // "Y" or "N"
  std::string operator_call;              // 4 to 10 characters
  std::string contest_name;               // 1 to 26 characters
  std::string exch2_name;                 // 1 to 12 characters
  std::string exch3_name;                 // empty: no 3rd item is asked
  std::string same_station_rule;          // "Y", "N", empty for Field Day

  // The name is exactly "FIELD DAY" or "FIELDDAY".
  bool is_field_day() const { return is_field_day_name(contest_name); }
  // The name begins with "CQ".
  bool is_cq_contest() const { return is_cq_contest_name(contest_name); }
};

inline constexpr std::string_view kNotAssigned = "\"Not assigned\"";

// The band and mode the next contact is stamped with, and the grid cell it is counted in.
struct BandModeChoice {
  std::string current_band{kNotAssigned};  // short name stamped on contacts
  std::string current_mode{kNotAssigned};
  int band_row = 0;  // grid row of the current band, 4 to 18; 0 until chosen
  int mode_col = 0;  // grid print column of the current mode, 12 to 57; 0 until chosen
  std::string extra_band_label{"??? Xxx"};
  std::string extra_mode_label{"EXTRA"};

  bool band_chosen() const { return band_row != 0; }
  bool mode_chosen() const { return mode_col != 0; }
};

// The time since the last contact, as the panel shows it, and its alarm.
struct ElapsedTime {
  int minutes = 0;
  int seconds = 0;
  double start = 0;  // seconds since midnight when the count last restarted
  float alarm_interval = 86400;
};

// The clock as the screens and the contacts took it last.
struct ClockTexts {
  std::string last_time;    // "hh:mm:ss" of the last idle pass (or of printing)
  std::string zone_letter;  // "L", "Z" or "U"
  std::string zone_text;    // "(Local)", "(Zulu)", "(UTC)"; empty until the clock screen
  std::string date_text;    // "15 Jun 24"
  std::string day_name;     // "SATURDAY"
};

// Where the printout while logging stands on its page.
struct PrintPaging {
  int page_number = 1;
  int line_count = 0;
  bool first_header_pending = true;
};

// The contact being entered, upper case.
struct ContactEntry {
  std::string dupe_key;
  std::string call_sign;
  std::string exchange_2;
  std::string exchange_3;
};

// Contacts worked in this run, per band (grid order, 0 = 23 cm ... 14 = extra band) and mode
// (grid order, 0 = VOICE ... 7 = extra mode). Mode totals are the per-mode sums over all bands.
struct TallyTable {
  std::array<std::array<float, kGridModes>, kGridBands> slots{};
  ModeTotals mode_totals{};
};

// The Field Day bonus items, each in points: the fields of the Field Day record itself.
using FieldDayBonuses = FieldDayRecord;

class PeerSet;

// The club this station logs with: the other stations' logs, read from their replicated drive
// folders, and this station's own name.
struct LogClub {
  PeerSet* peers = nullptr;  // none: the station logs alone
  // This station's name while it logs on drive A to D.
  std::array<std::string, 4> station_names;
  // The time the peers' file times are compared with.
  std::function<std::chrono::system_clock::time_point()> now = std::chrono::system_clock::now;
  // The station keeps a status file in its drive folder (with peers, or with a name given).
  bool keeps_status = false;
  // Seconds since 1970-01-01 00:00 UTC of a reading of the programs' clock in local time.
  std::function<std::int64_t(const ClockReading&)> local_utc_seconds = utc_seconds_of_local;
  // Whether this station's own Syncthing, which brings the others' files here, runs: none
  // while it is not known; no function when no Syncthing is watched.
  std::function<std::optional<bool>()> syncthing_running;
};

// What the log keeps of its club while it runs.
struct ClubState {
  LogClub settings;
  bool worked_by_shown = false;  // row 24 holds a message: a duplicate's station or a warning

  // The status file as last written: the band, the mode and the clock's local seconds then.
  std::string status_band;
  std::string status_mode;
  std::optional<std::int64_t> status_written_at;
  std::optional<std::int64_t> peers_read_at;  // the clock's local seconds of the last reading
  // The drops of each peer's contacts row 24 has warned of, by station name.
  std::map<std::string, int, std::less<>> losses_warned;
  bool clock_warned = false;  // row 24 said this station's clock is off
  // Row 24 said this station's Syncthing is not running; said again after it ran again.
  bool syncthing_warned = false;

  bool with_peers() const { return settings.peers != nullptr; }
};

// The radio the log follows, as the options give it.
struct LogRadio {
  Radio* radio = nullptr;                   // none: the band and mode are the operator's alone
  std::string data_mode{kDefaultDataMode};  // the extra mode the radio's data modes become
};

// What the log keeps of its radio while it runs.
struct RadioState {
  LogRadio settings;
  RadioReading last;         // as the entry screen last read it
  std::string band_label;    // the band the radio last gave; empty before it gave one
  std::string radio_mode;    // the mode it last gave, in its own name; empty before
  std::string silent_since;  // "hh:mm:ss" of the radio's silence, while it lasts
  // What the radio said at the first key of the contact being entered, while one is.
  std::optional<RadioReading> at_first_key;
  // An extra band the radio is on that the grid's one extra row cannot take, as it holds the
  // contacts of another; empty when there is none. Row 24 says so.
  std::string band_held_off;
  std::string held_off_shown;  // what row 24 says of it

  bool with_radio() const { return settings.radio != nullptr; }
};

// The messages of F4 to F12, in that order, their fields not filled; empty: the key sends none.
using CwMessageTexts = std::array<std::string, 9>;

// The CW keyer the log sends through, as the options give it.
struct LogKeyer {
  Keyer* keyer = nullptr;  // none: no key sends CW and row 25 says nothing of it
  CwMessageTexts messages;
  std::string sent;  // this station's exchange, {EXCH}; empty: 5NN when the exchange is RST
  bool esm = false;  // Enter sends the message of the step of the contact
};

// What the log keeps of its keyer while it runs.
struct CwState {
  LogKeyer settings;

  bool with_keyer() const { return settings.keyer != nullptr; }
};

// The WSJT-X link the log takes contacts from, as the options open it.
struct LogWsjtx {
  WsjtxLink* link = nullptr;  // none: no WSJT-X is heard
  std::filesystem::path journal;
  std::vector<WsjtxArrival> journaled;  // the journal as the program started
};

// What the log keeps of WSJT-X (or JTDX) while it runs; nothing of it without --wsjtx.
struct WsjtxState {
  WsjtxLink* link = nullptr;      // none: no WSJT-X is heard
  std::filesystem::path journal;  // the link's journal file
  // What the journal held at the start, stored once the entry screen opens.
  std::vector<WsjtxArrival> journaled;
  // Each contact WSJT-X logged that was taken (stored, or refused as a repeat): its call sign,
  // band, mode, date and time as stored; a second message of the same contact is left.
  std::set<std::string, std::less<>> taken;
  // What its last Status said, for row 25 without a radio; nothing before one came.
  std::uint64_t dial_hertz = 0;
  std::string mode;
  std::string band_label;
  // The calls highlighted in its Band Activity as worked, each with its band and mode.
  std::set<std::string, std::less<>> highlighted;
  // When it was last heard (steady clock), and the clock's "hh:mm:ss" then.
  std::optional<std::chrono::steady_clock::time_point> heard_at;
  std::string heard_text;

  bool with_wsjtx() const { return link != nullptr; }
};

class CallHistory;

// The operator's aids of the options: the known calls of a super check partial file and a call
// history; none without the options.
struct CallAids {
  const KnownCalls* known_calls = nullptr;
  const CallHistory* history = nullptr;
};

// The row of known calls shown as a call sign is typed, and the call history.
struct CallCheckState {
  const CallHistory* history = nullptr;  // none: no exchange is offered
  const KnownCalls* known = nullptr;     // none: the row never shows
  bool shown = false;                    // the row holds calls
  // The club's own calls of this contest, this station's and its peers', each with the
  // station that logged it first as read; and the index over them, made anew when they grow.
  std::map<std::string, std::string, std::less<>> club_calls;
  KnownCalls club_index;
  bool club_index_stale = false;
  std::size_t own_taken = 0;  // this log's contacts taken into club_calls
  std::map<std::string, std::size_t, std::less<>> peer_taken;  // each peer's records taken
};

// Everything the logging program keeps, with its console and platform.
struct LogProgram {
  LogProgram(Console& c, Platform& p) : console(c), platform(p), printout(p.printer) {}
  LogProgram(const LogProgram&) = delete;
  LogProgram& operator=(const LogProgram&) = delete;

  Console& console;
  Platform& platform;
  PrinterStream printout;  // the printout while logging, on the platform's printer
  ContestSetup setup;
  PointSchedule points;
  float multiplier = 1;  // of the contacts' points in the score; kept in the setup record
  FieldDayBonuses field_day;
  BandModeChoice choice;
  ContactEntry entry;
  DupeKeys dupe_keys;
  TallyTable tallies;
  int contact_count = 0;            // contacts in the log; the next one is contact_count + 1
  int restored_count = 0;           // contacts read back by the restore; 0 without one
  std::string contact_number_text;  // the text form of a contact number, leading blank kept
  // The frequency file's records by contact number from 1, as the restore read them and the
  // log stored them since; nothing for a contact without one.
  std::vector<std::optional<ContactFrequency>> contact_frequencies;
  ElapsedTime elapsed;
  ClockTexts clock_texts;
  PrintPaging paging;
  std::string last_key;  // the last key wait_key returned, upper case
  int list_row = 0;      // the line of the contact listing's page the next contact goes to
  ClubState club;
  RadioState radio;
  CwState cw;
  WsjtxState wsjtx;
  CallCheckState call_check;
};

// What a screen reached from the contact entry loop leaves to happen next.
enum class Next {
  stay,           // the screen it was called from goes on (the help menu shows again)
  back_to_log,    // the contest screen drawn again, the entry loop waiting for a call sign
  back_to_entry,  // the entry loop waiting for a call sign on the screen as it stands
  quit,           // the program ends
};

}  // namespace qvlox
