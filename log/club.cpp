#include "log/club.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "log/contest_places.hpp"
#include "log/dialogue.hpp"
#include "platform/peer_reader.hpp"
#include "shared/band_mode_tables.hpp"
#include "shared/console.hpp"
#include "shared/dupe_key.hpp"
#include "shared/records.hpp"
#include "shared/run_error.hpp"
#include "shared/screen_colours.hpp"
#include "shared/station_log.hpp"
#include "shared/station_status.hpp"

namespace qvlox {
namespace {

constexpr std::string_view kStationsPrompt = "Fn3, Stations";
constexpr std::string_view kSyncthingDown =
    "This station's Syncthing is not running: the others' contacts do not come";
using contest_place::kStationLineRow;
// Row 24 is written short of column 80, so that the cursor never waits at the row's end.
constexpr int kStationLineWidth = 79;

constexpr Span kOtherContestSpans[] = {
    {8, 9, 7, 0, "These stations log another contest; their contacts are left out:"},
};
constexpr int kOtherContestFirstRow = 10;
constexpr int kOtherContestLastRow = 21;
constexpr int kOtherContestNameColumn = 12;
constexpr int kOtherContestNameWidth = 18;

// The columns of the stations screen.
constexpr int kNameColumn = 1;
constexpr int kNameWidth = 12;
constexpr int kContactsColumn = 14;
constexpr int kContactsWidth = 8;
constexpr int kBandColumn = 23;
constexpr int kBandWidth = 7;
constexpr int kModeColumn = 31;
constexpr int kModeWidth = 5;
constexpr int kTimeColumn = 37;
constexpr int kHeardColumn = 45;
constexpr int kHeardWidth = 12;
constexpr int kNotesColumn = 58;
constexpr int kNotesWidth = 22;
constexpr int kHeadingRow = 2;
constexpr int kFirstStationRow = 3;
constexpr int kLastStationRow = 22;

constexpr Span kStationsSpans[] = {
    {1, 36, 15, 0, "STATIONS"},
    {kHeadingRow, kNameColumn, 15, 0, "Station"},
    {kHeadingRow, kContactsColumn, 15, 0, "Contacts"},
    {kHeadingRow, kBandColumn, 15, 0, "Band"},
    {kHeadingRow, kModeColumn, 15, 0, "Mode"},
    {kHeadingRow, kTimeColumn, 15, 0, "Last at"},
    {kHeadingRow, kHeardColumn, 15, 0, "Heard"},
    {kHeadingRow, kNotesColumn, 15, 0, "Notes"},
    {23, 1, 7, 0, "Press any key to return to the log."},
};

// The status file is written at least this often while the log runs.
constexpr std::int64_t kStatusInterval = 60;  // seconds
// The peers are read at least this often while the entry screen waits for a call sign.
constexpr std::int64_t kPeersInterval = 5;  // seconds
// A station whose status file has not come for this long is offline.
constexpr auto kOffline = std::chrono::minutes(3);
// Clocks that differ by more than this are shown.
constexpr std::int64_t kClockTolerance = 120;  // seconds

constexpr NamedScreen kScreens[] = {
    {"other contest notice", kOtherContestSpans},
    {"stations", kStationsSpans},
};

// Gives the peers this log's contest and rule; a peer makes its keys again only when the
// rule changed.
void follow_contest(LogProgram& p) {
  p.club.settings.peers->set_contest(p.setup.contest_name,
                                     dupe_rule(p.setup.is_field_day(), p.setup.same_station_rule));
}

std::string right_aligned(const std::string& text, int width) {
  const auto padding = static_cast<std::size_t>(std::max(0, width - static_cast<int>(text.size())));
  return std::string(padding, ' ') + text;
}

// "45 s ago", "12 min ago", "3 h ago".
std::string age_text(std::chrono::system_clock::duration age) {
  using namespace std::chrono;
  const auto ago = std::max(duration_cast<seconds>(age), seconds(0));
  if (ago < 2min) return std::to_string(ago.count()) + " s ago";
  if (ago < 2h) return std::to_string(duration_cast<minutes>(ago).count()) + " min ago";
  return std::to_string(duration_cast<hours>(ago).count()) + " h ago";
}

// The programs' clock as seconds since 1970-01-01 00:00 of its own (local) time.
std::int64_t clock_seconds(const ClockReading& now) {
  return days_from_civil(now.year, now.month, now.day) * 86400 + std::int64_t{now.hour} * 3600 +
         std::int64_t{now.minute} * 60 + now.second;
}

// This station's clock in UTC: as read when it is set to Zulu or UTC, else by the time zone.
std::int64_t own_utc_seconds(const LogProgram& p, const ClockReading& now) {
  if (p.clock_texts.zone_letter == "Z" || p.clock_texts.zone_letter == "U")
    return clock_seconds(now);
  return p.club.settings.local_utc_seconds(now);
}

// Whether a peer is offline: no status file of it, or none has arrived for kOffline.
bool offline(const PeerReader& peer, std::chrono::system_clock::time_point now) {
  return !peer.status() || now - peer.status()->arrived > kOffline;
}

// When a peer wrote its status file, by this machine's clock: the machine's clock the file
// holds, as the club's machines share one time, but never after the file arrived here; the
// time it arrived for a file without it (of an earlier version). A replicated file may arrive
// a minute or more after it was written.
std::chrono::system_clock::time_point written_at(const PeerStatus& status) {
  using namespace std::chrono;
  if (!status.status.machine_utc_seconds) return status.arrived;
  const system_clock::time_point stamp{seconds{*status.status.machine_utc_seconds}};
  return std::min(stamp, status.arrived);
}

// How far a peer's clock was ahead of this one when it wrote its status file, in seconds;
// none without a status, or when the station is offline.
std::optional<std::int64_t> clock_lead(const PeerReader& peer, std::int64_t own_utc_now,
                                       std::chrono::system_clock::time_point now) {
  using namespace std::chrono;
  if (offline(peer, now)) return std::nullopt;
  const auto age = now - written_at(*peer.status());
  const std::int64_t own_at_writing = own_utc_now - duration_cast<seconds>(age).count();
  return peer.status()->status.utc_seconds - own_at_writing;
}

// "5 h 02 min" or "4 min" of a difference in seconds, to the nearest minute.
std::string difference_text(std::int64_t seconds) {
  const std::int64_t minutes = (std::llabs(seconds) + 30) / 60;
  char text[48];
  if (minutes >= 60) {
    std::snprintf(text, sizeof text, "%lld h %02lld min", static_cast<long long>(minutes / 60),
                  static_cast<long long>(minutes % 60));
  } else {
    std::snprintf(text, sizeof text, "%lld min", static_cast<long long>(minutes));
  }
  return text;
}

// "clock 5 h 02 min slow" of a clock `lead` seconds ahead of the one it is compared with;
// empty within the tolerance.
std::string clock_note(std::int64_t lead) {
  if (std::llabs(lead) <= kClockTolerance) return {};
  return "clock " + difference_text(lead) + (lead > 0 ? " fast" : " slow");
}

// How far this station's clock is ahead of the median of its peers' clocks; none when no
// peer that is online has told its clock.
std::optional<std::int64_t> own_clock_lead(const LogProgram& p) {
  if (!p.club.with_peers()) return std::nullopt;
  const std::int64_t own_now = own_utc_seconds(p, p.platform.clock.now());
  const auto now = p.club.settings.now();
  std::vector<std::int64_t> leads;
  for (const PeerReader& peer : p.club.settings.peers->peers()) {
    if (const auto lead = clock_lead(peer, own_now, now)) leads.push_back(*lead);
  }
  if (leads.empty()) return std::nullopt;
  std::sort(leads.begin(), leads.end());
  const std::size_t middle = leads.size() / 2;
  const std::int64_t median =
      leads.size() % 2 == 1 ? leads[middle] : (leads[middle - 1] + leads[middle]) / 2;
  return -median;
}

// "log replaced: had 57", or "log gone: had 57".
std::string loss_note(const PeerLoss& loss) {
  return std::string(loss.gone ? "log gone" : "log replaced") + ": had " + std::to_string(loss.had);
}

// This station's own Syncthing is known not to run: the other stations' files do not come.
bool own_syncthing_down(const LogProgram& p) {
  const auto& running = p.club.settings.syncthing_running;
  return running && running() == false;
}

// When the station was last heard from, as it wrote its status file: "45 s ago", or
// "offline" when its status file has not come for three minutes or never came. While this
// station's own Syncthing does not run, no station is offline for that: the last status is
// told however old, or "not heard".
std::string heard_text(const LogProgram& p, const PeerReader& peer) {
  const auto now = p.club.settings.now();
  if (offline(peer, now) && !own_syncthing_down(p)) return "offline";
  if (!peer.status()) return "not heard";
  return age_text(now - written_at(*peer.status()));
}

// What F3 notes of a peer, the weightiest first.
std::string notes_text(const LogProgram& p, const PeerReader& peer, std::int64_t own_utc_now) {
  switch (peer.state()) {
    case PeerState::unreachable:
      return "unreachable";
    case PeerState::other_contest:
      return "another contest";
    case PeerState::setup_missing:
    case PeerState::no_log:
    case PeerState::following:
      break;
  }
  if (peer.loss()) return loss_note(*peer.loss());
  if (peer.state() == PeerState::setup_missing) return "setup missing";
  if (const auto lead = clock_lead(peer, own_utc_now, p.club.settings.now())) {
    return clock_note(*lead);
  }
  return {};
}

// The names of the stations screen, each cut to `width` so that no two read alike where the
// names differ: a longer name keeps its start and its end, joined by "~", its end as long as
// it must be ("STATION-W~07" of "STATION-WITH-A-LONG-NAME-07" among -01 to -25, at 12).
std::vector<std::string> station_labels(const std::vector<std::string_view>& names, int width) {
  const auto cut = static_cast<std::size_t>(width);
  std::vector<std::string> labels(names.size());
  for (std::size_t tail = 0; tail < cut; ++tail) {
    for (std::size_t i = 0; i < names.size(); ++i) {
      const std::string_view name = names[i];
      labels[i] = name.size() <= cut ? std::string(name)
                                     : std::string(name.substr(0, cut - 1 - tail)) + "~" +
                                           std::string(name.substr(name.size() - tail));
    }
    std::vector<std::string> sorted = labels;
    std::sort(sorted.begin(), sorted.end());
    if (std::adjacent_find(sorted.begin(), sorted.end()) == sorted.end()) break;
  }
  return labels;
}

void put_station_line(Console& c, int row, const StationLine& line) {
  c.put_at(row, kNameColumn, {fit_field(line.name, kNameWidth)});
  c.put_at(row, kContactsColumn, {right_aligned(std::to_string(line.contacts), kContactsWidth)});
  c.put_at(row, kBandColumn, {fit_field(line.band, kBandWidth)});
  c.put_at(row, kModeColumn, {fit_field(line.mode, kModeWidth)});
  c.put_at(row, kTimeColumn, {line.last_at});
  c.put_at(row, kHeardColumn, {fit_field(line.heard, kHeardWidth)});
  c.put_at(row, kNotesColumn, {fit_field(line.notes, kNotesWidth)});
}

StationLine peer_line(const LogProgram& p, const PeerReader& peer, std::int64_t own_utc_now) {
  StationLine line;
  line.contacts = peer.log().size() - peer.log().deleted();
  if (const std::optional<StationContact> last = peer.last_contact()) {
    line.band = last->band;
    line.mode = last->mode;
    line.last_at = hours_minutes_zone(last->time);
  }
  if (peer.status()) {
    line.band = peer.status()->status.band;
    line.mode = peer.status()->status.mode;
  }
  line.heard = heard_text(p, peer);
  line.notes = notes_text(p, peer, own_utc_now);
  return line;
}

// This station's last contact, read back from its contact file; none when there is none or
// it cannot be read.
std::optional<StationContact> own_last_contact(LogProgram& p) {
  if (p.contact_count == 0) return std::nullopt;
  try {
    const std::string bytes = p.platform.drives.read_record(p.setup.data_drive, kContactFile,
                                                            kContactRecordLength, p.contact_count);
    if (!holds_contact(bytes)) return std::nullopt;
    return StationContact::from_record(decode_contact(bytes));
  } catch (const RunError&) {
    return std::nullopt;
  }
}

// Writes the status file now. A failed write is tried again with the next one: the status
// is a help to the other stations, and the contacts' own writes report a failing drive.
void write_status(LogProgram& p, const ClockReading& now) {
  ClubState& club = p.club;
  club.status_band = std::string(band_stamp(p.choice.current_band));
  club.status_mode = p.choice.current_mode;
  club.status_written_at = clock_seconds(now);
  const StationStatus status{
      own_station_name(p),
      club.status_band,
      club.status_mode,
      own_utc_seconds(p, now),
      p.contact_count,
      std::chrono::duration_cast<std::chrono::seconds>(club.settings.now().time_since_epoch())
          .count()};
  try {
    p.platform.drives.write_record(p.setup.data_drive, kStatusFile, kStatusRecordLength, 1,
                                   encode_status(status));
  } catch (const RunError&) {
  }
}

// What row 24 has not yet said of the club: this station's Syncthing not running, its clock
// off the others', or a peer whose contacts dropped. Each is said once (the Syncthing again
// after it ran again).
std::optional<std::string> next_club_warning(LogProgram& p) {
  ClubState& club = p.club;
  if (club.settings.syncthing_running) {
    const std::optional<bool> running = club.settings.syncthing_running();
    if (running == true) club.syncthing_warned = false;
    if (running == false && !club.syncthing_warned) {
      club.syncthing_warned = true;
      return std::string(kSyncthingDown);
    }
  }
  if (!club.clock_warned) {
    if (const auto lead = own_clock_lead(p); lead && std::llabs(*lead) > kClockTolerance) {
      club.clock_warned = true;
      return "This station's clock is " + difference_text(*lead) + (*lead > 0 ? " fast" : " slow") +
             " against the other stations'";
    }
  }
  for (const PeerReader& peer : club.settings.peers->peers()) {
    auto warned = club.losses_warned.find(peer.name());
    if (warned == club.losses_warned.end()) {
      warned = club.losses_warned.emplace(peer.name(), 0).first;
    }
    if (warned->second >= peer.losses()) continue;
    warned->second = peer.losses();
    if (!peer.loss()) continue;  // back to what it had
    const PeerLoss& loss = *peer.loss();
    std::string text = peer.name() + ": " + loss_note(loss);
    if (!loss.gone) text += ", has " + std::to_string(loss.has) + " now";
    return text;
  }
  return std::nullopt;
}

}  // namespace

const std::string& own_station_name(const LogProgram& p) {
  return p.club.settings.station_names[static_cast<std::size_t>(p.setup.data_drive - 'A')];
}

void refresh_peers(LogProgram& p) {
  if (!p.club.with_peers()) return;
  follow_contest(p);
  p.club.settings.peers->refresh();
}

void notice_other_contests(LogProgram& p) {
  if (!p.club.with_peers()) return;
  refresh_peers(p);
  std::vector<const PeerReader*> others;
  for (const PeerReader& peer : p.club.settings.peers->peers()) {
    if (peer.state() == PeerState::other_contest) others.push_back(&peer);
  }
  if (others.empty()) return;
  Console& c = p.console;
  set_colours(c, colour::kNormal);
  c.clear_screen();
  paint(c, kOtherContestSpans);
  int row = kOtherContestFirstRow;
  for (std::size_t i = 0; i < others.size(); ++i, ++row) {
    if (row == kOtherContestLastRow && i + 1 < others.size()) {
      c.put_at(row, kOtherContestNameColumn, {"and ", std::to_string(others.size() - i), " more"});
      break;
    }
    c.put_at(row, kOtherContestNameColumn,
             {fit_field(others[i]->name(), kOtherContestNameWidth), "  ",
              others[i]->contest_name().value_or("")});
  }
  press_any_key(p);
}

std::optional<std::string> worked_by_peer(LogProgram& p, std::string_view key) {
  if (!p.club.with_peers()) return std::nullopt;
  refresh_peers(p);
  const auto match = p.club.settings.peers->find(key);
  if (!match) return std::nullopt;
  if (!match->contact) return "Worked by " + match->peer->name();  // its record unreadable now
  return worked_by_text(match->peer->name(), *match->contact);
}

void show_stations_prompt(Console& console, const ClubState& club) {
  if (!club.with_peers() || club.worked_by_shown) return;
  console.put_at(kStationLineRow, 1, {fit_field(kStationsPrompt, kStationLineWidth)});
}

void show_worked_by(Console& console, std::string_view text) {
  console.put_at(kStationLineRow, 1, {fit_field(text, kStationLineWidth)});
}

void clear_station_line(Console& console, const ClubState& club) {
  if (!club.with_peers()) return;
  console.put_at(kStationLineRow, 1, {fit_field("", kStationLineWidth)});
}

StationsScreen stations_screen(LogProgram& p) {
  refresh_peers(p);
  const ClockReading clock_now = p.platform.clock.now();
  const std::int64_t own_utc_now = own_utc_seconds(p, clock_now);
  const std::vector<PeerReader>& peers = p.club.settings.peers->peers();
  // The stations shown: the last row says how many more there are when they do not fit.
  const std::size_t rows = static_cast<std::size_t>(kLastStationRow - kFirstStationRow);
  const std::size_t shown = peers.size() <= rows ? peers.size() : rows - 1;
  std::vector<std::string_view> names{own_station_name(p)};
  for (std::size_t i = 0; i < shown; ++i) names.push_back(peers[i].name());
  const std::vector<std::string> labels = station_labels(names, kNameWidth);
  StationsScreen screen;
  StationLine& own = screen.lines.emplace_back();
  own.name = labels[0];
  own.contacts = static_cast<std::size_t>(p.contact_count) - p.dupe_keys.deleted();
  own.band = band_stamp(p.choice.current_band);
  own.mode = p.choice.current_mode;
  if (const std::optional<StationContact> last = own_last_contact(p)) {
    own.last_at = hours_minutes_zone(last->time);
  }
  own.heard = "this station";
  if (own_syncthing_down(p)) {
    own.notes = "Syncthing not running";
  } else if (const auto lead = own_clock_lead(p)) {
    own.notes = clock_note(*lead);
  }
  for (std::size_t i = 0; i < shown; ++i) {
    StationLine line = peer_line(p, peers[i], own_utc_now);
    line.name = labels[i + 1];
    screen.lines.push_back(std::move(line));
  }
  screen.more = peers.size() - shown;
  return screen;
}

void show_stations(Console& c, const StationsScreen& screen) {
  set_colours(c, colour::kNormal);
  c.clear_screen();
  paint(c, kStationsSpans);
  int row = kFirstStationRow;
  for (const StationLine& line : screen.lines) put_station_line(c, row++, line);
  if (screen.more > 0) {
    c.put_at(kLastStationRow, kNameColumn, {"and ", std::to_string(screen.more), " more"});
  }
}

void club_tick(LogProgram& p) {
  ClubState& club = p.club;
  const ClockReading now = p.platform.clock.now();
  const std::int64_t at = clock_seconds(now);
  if (club.settings.keeps_status) {
    const bool due = !club.status_written_at || at - *club.status_written_at >= kStatusInterval ||
                     at < *club.status_written_at ||
                     band_stamp(p.choice.current_band) != club.status_band ||
                     p.choice.current_mode != club.status_mode;
    if (due) write_status(p, now);
  }
  if (!club.with_peers()) return;
  if (!club.peers_read_at || at - *club.peers_read_at >= kPeersInterval ||
      at < *club.peers_read_at) {
    club.peers_read_at = at;
    refresh_peers(p);
  }
  if (club.worked_by_shown) return;  // row 24 says something else for now
  if (const auto warning = next_club_warning(p)) {
    show_worked_by(p.console, *warning);
    club.worked_by_shown = true;
  }
}

std::span<const NamedScreen> club_screens() {
  return kScreens;
}

}  // namespace qvlox
