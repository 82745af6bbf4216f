#include "log/club.hpp"

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "log/dialogue.hpp"
#include "platform/peer_reader.hpp"
#include "shared/console.hpp"
#include "shared/dupe_key.hpp"
#include "shared/records.hpp"
#include "shared/run_error.hpp"
#include "shared/station_log.hpp"

namespace qvlox {
namespace {

constexpr std::string_view kStationsPrompt = "Fn3, Stations";
constexpr int kStationLineRow = 24;
// Row 24 is written short of column 80, so that the cursor never waits at the row's end.
constexpr int kStationLineWidth = 79;

constexpr Span kOtherContestSpans[] = {
    {8, 9, 7, 0, "These stations log another contest; their contacts are left out:"},
};
constexpr int kOtherContestFirstRow = 10;
constexpr int kOtherContestLastRow = 21;
constexpr int kOtherContestNameColumn = 12;

// The columns of the stations screen.
constexpr int kNameColumn = 1;
constexpr int kNameWidth = 18;
constexpr int kContactsColumn = 21;
constexpr int kContactsWidth = 8;
constexpr int kBandColumn = 31;
constexpr int kModeColumn = 40;
constexpr int kTimeColumn = 47;
constexpr int kChangedColumn = 56;
constexpr int kChangedWidth = 24;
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
    {kHeadingRow, kChangedColumn, 15, 0, "Files changed"},
    {23, 1, 7, 0, "Press any key to return to the log."},
};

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

std::string changed_text(const LogProgram& p, const PeerReader& peer) {
  switch (peer.state()) {
    case PeerState::unreachable:
      return "unreachable";
    case PeerState::other_contest:
      return "another contest";
    case PeerState::no_log:
    case PeerState::following:
      break;
  }
  const auto changed = peer.last_change();
  if (!changed) return "unreachable";
  return age_text(p.club.settings.now() - *changed);
}

// One line of the stations screen; the band, mode and time are those of the last contact.
void put_station_line(Console& c, int row, std::string_view name, std::size_t contacts,
                      const StationContact* last, std::string_view changed) {
  c.put_at(row, kNameColumn, {fit_field(name, kNameWidth)});
  c.put_at(row, kContactsColumn, {right_aligned(std::to_string(contacts), kContactsWidth)});
  if (last) {
    c.put_at(row, kBandColumn, {last->band});
    c.put_at(row, kModeColumn, {last->mode});
    c.put_at(row, kTimeColumn, {hours_minutes_zone(last->time)});
  }
  c.put_at(row, kChangedColumn, {fit_field(changed, kChangedWidth)});
}

// This station's last contact, read back from its contact file; none when there is none or
// it cannot be read.
std::optional<StationContact> own_last_contact(LogProgram& p) {
  if (p.session.contact_count == 0) return std::nullopt;
  try {
    const std::string bytes = p.platform.drives.read_record(
        p.setup.data_drive, kContactFile, kContactRecordLength, p.session.contact_count);
    if (!holds_contact(bytes)) return std::nullopt;
    return StationContact::from_record(decode_contact(bytes));
  } catch (const RunError&) {
    return std::nullopt;
  }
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
  c.set_color(7, 0);
  c.clear_screen();
  paint(c, kOtherContestSpans);
  int row = kOtherContestFirstRow;
  for (std::size_t i = 0; i < others.size(); ++i, ++row) {
    if (row == kOtherContestLastRow && i + 1 < others.size()) {
      c.put_at(row, kOtherContestNameColumn, {"and ", std::to_string(others.size() - i), " more"});
      break;
    }
    c.put_at(
        row, kOtherContestNameColumn,
        {fit_field(others[i]->name(), kNameWidth), "  ", others[i]->contest_name().value_or("")});
  }
  press_any_key(p);
}

std::optional<std::string> worked_by_peer(LogProgram& p, std::string_view key) {
  if (!p.club.with_peers()) return std::nullopt;
  refresh_peers(p);
  const auto match = p.club.settings.peers->find(key);
  if (!match) return std::nullopt;
  return worked_by_text(match->peer->name(), *match->contact);
}

void show_stations_prompt(LogProgram& p) {
  if (!p.club.with_peers() || p.club.worked_by_shown) return;
  p.console.put_at(kStationLineRow, 1, {fit_field(kStationsPrompt, kStationLineWidth)});
}

void show_worked_by(LogProgram& p, std::string_view text) {
  p.console.put_at(kStationLineRow, 1, {fit_field(text, kStationLineWidth)});
  p.club.worked_by_shown = true;
}

void clear_station_line(LogProgram& p) {
  if (!p.club.with_peers()) return;
  p.console.put_at(kStationLineRow, 1, {fit_field("", kStationLineWidth)});
  p.club.worked_by_shown = false;
}

void show_stations(LogProgram& p) {
  Console& c = p.console;
  c.hot_key_stop(HotKey::F1);
  c.hot_key_stop(HotKey::F2);
  refresh_peers(p);
  c.set_color(7, 0);
  c.clear_screen();
  paint(c, kStationsSpans);
  const std::optional<StationContact> own_last = own_last_contact(p);
  put_station_line(c, kFirstStationRow, own_station_name(p),
                   static_cast<std::size_t>(p.session.contact_count),
                   own_last ? &*own_last : nullptr, "this station");
  const std::vector<PeerReader>& peers = p.club.settings.peers->peers();
  int row = kFirstStationRow + 1;
  for (std::size_t i = 0; i < peers.size(); ++i, ++row) {
    if (row == kLastStationRow && i + 1 < peers.size()) {
      c.put_at(row, kNameColumn, {"and ", std::to_string(peers.size() - i), " more"});
      break;
    }
    const PeerReader& peer = peers[i];
    put_station_line(c, row, peer.name(), peer.log().size(), peer.log().last(),
                     changed_text(p, peer));
  }
  c.wait_key();
}

std::span<const NamedScreen> club_screens() {
  return kScreens;
}

}  // namespace qvlox
