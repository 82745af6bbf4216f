#include "log/call_check.hpp"

#include <algorithm>
#include <optional>
#include <utility>

#include "log/club.hpp"
#include "log/contest_places.hpp"
#include "platform/peer_reader.hpp"
#include "shared/dupe_key.hpp"
#include "shared/keys.hpp"
#include "shared/records.hpp"
#include "shared/run_error.hpp"
#include "shared/screen_colours.hpp"

namespace qvlox {

namespace {

// Row 23 from column 1, as the help line is blanked.
constexpr int kCheckRow = contest_place::kHotKeysRow;
constexpr std::size_t kCheckWidth = 79;
// The typed text the row waits for, and the shortest a complete call can be.
constexpr std::size_t kFirstCheckedLength = 3;
constexpr std::size_t kShortestCall = 4;
// The calls looked for: more than a row holds.
constexpr std::size_t kLookedFor = kCheckWidth / 4;
// The N+1 part of the row takes at most this much of it, so that the partial matches show.
constexpr std::size_t kOneAwayWidth = 40;
constexpr std::string_view kOneAwayLabel = "N+1:";
// A station's name beside its call, cut to this.
constexpr std::size_t kStationMarkWidth = 8;
// The records of the club's logs taken into the known calls at one idle pass: this log's in
// one read, the peers' one record at a time.
constexpr std::size_t kOwnRecordsAtOnce = 1000;
constexpr std::size_t kPeerRecordsAtOnce = 500;

std::size_t shown_width(const CheckedCall& call) {
  return call.call.size() + (call.marks.station.empty() ? 0 : call.marks.station.size() + 2);
}

// How well `call` matches `part`: 0 it is the part, 1 it starts with it, 2 it holds it.
int match_rank(std::string_view call, std::string_view part) {
  if (call == part) return 0;
  return call.starts_with(part) ? 1 : 2;
}

// The calls of both indexes holding `part`, best first, each once.
std::vector<std::string_view> holding_in(const KnownCalls& known, const KnownCalls& club,
                                         std::string_view part) {
  std::vector<std::string_view> calls = known.holding(part, kLookedFor);
  const std::vector<std::string_view> more = club.holding(part, kLookedFor);
  calls.insert(calls.end(), more.begin(), more.end());
  std::sort(calls.begin(), calls.end(), [part](std::string_view a, std::string_view b) {
    return std::pair(match_rank(a, part), a) < std::pair(match_rank(b, part), b);
  });
  calls.erase(std::unique(calls.begin(), calls.end()), calls.end());
  return calls;
}

std::vector<std::string_view> one_away_in(const KnownCalls& known, const KnownCalls& club,
                                          std::string_view call) {
  std::vector<std::string_view> calls = known.one_away(call, kLookedFor);
  const std::vector<std::string_view> more = club.one_away(call, kLookedFor);
  calls.insert(calls.end(), more.begin(), more.end());
  std::sort(calls.begin(), calls.end());
  calls.erase(std::unique(calls.begin(), calls.end()), calls.end());
  return calls;
}

void take_club_call(CallCheckState& check, const std::string& call, const std::string& station) {
  if (!is_known_call_form(call)) return;
  if (check.club_calls.emplace(call, station).second) check.club_index_stale = true;
}

// This log's contacts stored since the last pass.
void take_own_calls(LogProgram& p) {
  CallCheckState& check = p.call_check;
  const auto count = static_cast<std::size_t>(p.contact_count);
  if (check.own_taken >= count) return;
  const std::size_t take = std::min(count - check.own_taken, kOwnRecordsAtOnce);
  try {
    const std::string bytes = p.platform.drives.read_records(
        p.setup.data_drive, kContactFile, kContactRecordLength,
        static_cast<int>(check.own_taken) + 1, static_cast<int>(take));
    for (const ContactRecord& record : decode_contacts(bytes, static_cast<int>(take))) {
      take_club_call(check, drop_trailing_blanks(record.call_sign), own_station_name(p));
    }
    check.own_taken += take;
  } catch (const RunError&) {
    // The list only helps: a drive that cannot be read now is read at a later pass.
  }
}

void take_peer_calls(LogProgram& p) {
  if (!p.club.with_peers()) return;
  CallCheckState& check = p.call_check;
  std::size_t budget = kPeerRecordsAtOnce;
  for (const PeerReader& peer : p.club.settings.peers->peers()) {
    if (!peer.counts_in_check(p.setup.contest_name)) continue;
    std::size_t& taken = check.peer_taken[peer.name()];
    // A log replaced by a shorter one is taken again from its start.
    if (peer.log().size() < taken) taken = 0;
    while (taken < peer.log().size() && budget > 0) {
      ++taken;
      --budget;
      if (const std::optional<StationContact> contact = peer.contact(taken)) {
        take_club_call(check, contact->call_sign, peer.name());
      }
    }
  }
}

}  // namespace

std::vector<CheckedCall> check_calls(const KnownCalls& known, const KnownCalls& club,
                                     std::string_view typed,
                                     const std::function<CallMarks(std::string_view)>& marks) {
  std::vector<CheckedCall> row;
  if (typed.size() < kFirstCheckedLength) return row;
  const auto take = [&marks](std::string_view call, bool one_away) {
    CallMarks said = marks ? marks(call) : CallMarks{};
    said.station.resize(std::min(said.station.size(), kStationMarkWidth));
    return CheckedCall{std::string(call), std::move(said), one_away};
  };
  std::vector<CheckedCall> near;
  std::size_t near_width = 0;
  if (typed.size() >= kShortestCall) {
    std::size_t width = kOneAwayLabel.size();
    for (const std::string_view call : one_away_in(known, club, typed)) {
      // One with a character added that holds the text is among the partial matches.
      if (call.find(typed) != std::string_view::npos) continue;
      CheckedCall checked = take(call, true);
      if (width + 1 + shown_width(checked) > kOneAwayWidth) break;
      width += 1 + shown_width(checked);
      near.push_back(std::move(checked));
    }
    // The blank before the label, when partial matches precede it.
    if (!near.empty()) near_width = width + 1;
  }
  std::size_t width = 0;
  for (const std::string_view call : holding_in(known, club, typed)) {
    CheckedCall checked = take(call, false);
    const std::size_t after = width + (width == 0 ? 0 : 1) + shown_width(checked);
    if (after + near_width > kCheckWidth) break;
    width = after;
    row.push_back(std::move(checked));
  }
  for (CheckedCall& call : near) row.push_back(std::move(call));
  return row;
}

void show_call_check(LogProgram& p, std::string_view typed) {
  CallCheckState& check = p.call_check;
  if (check.known == nullptr) return;
  if (check.club_index_stale) {
    std::vector<std::string> calls;
    calls.reserve(check.club_calls.size());
    for (const auto& entry : check.club_calls) calls.push_back(entry.first);
    check.club_index = KnownCalls::from_calls(std::move(calls));
    check.club_index_stale = false;
  }
  const std::string call = keys::upper_case(std::string(typed));
  const DupeRule rule = dupe_rule(p.setup.is_field_day(), p.setup.same_station_rule);
  const auto marks = [&p, &rule](std::string_view known) {
    const std::string key =
        make_dupe_key(rule, known, p.choice.current_band, p.choice.current_mode);
    CallMarks said;
    said.worked = p.dupe_keys.contains(key);
    if (!p.club.with_peers()) return said;
    if (!said.worked) {
      if (const std::optional<PeerMatch> match = p.club.settings.peers->find(key)) {
        return CallMarks{true, match->peer->name()};
      }
    }
    if (const auto club = p.call_check.club_calls.find(known);
        club != p.call_check.club_calls.end()) {
      said.station = club->second;
    }
    return said;
  };
  const std::vector<CheckedCall> row = check_calls(*check.known, check.club_index, call, marks);
  Console& c = p.console;
  if (!check.shown && row.empty()) return;
  c.put_at(kCheckRow, 1, {spaces(static_cast<int>(kCheckWidth))});
  c.move_cursor(kCheckRow, 1);
  bool one_away_begun = false;
  bool first = true;
  for (const CheckedCall& checked : row) {
    if (!first) c.put_text({" "}, false);
    first = false;
    if (checked.one_away && !one_away_begun) {
      c.put_text({std::string(kOneAwayLabel), " "}, false);
      one_away_begun = true;
    }
    set_colours(c, checked.marks.worked ? colour::kReverse : colour::kNormal);
    c.put_text({checked.call}, false);
    set_colours(c, colour::kNormal);
    if (!checked.marks.station.empty()) {
      c.put_text({"(" + checked.marks.station + ")"}, false);
    }
  }
  check.shown = !row.empty();
}

void clear_call_check(LogProgram& p) {
  if (!p.call_check.shown) return;
  p.console.put_at(kCheckRow, 1, {spaces(static_cast<int>(kCheckWidth))});
  p.call_check.shown = false;
}

void tend_club_calls(LogProgram& p) {
  if (p.call_check.known == nullptr) return;
  take_own_calls(p);
  take_peer_calls(p);
}

}  // namespace qvlox
