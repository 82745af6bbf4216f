#include "log/call_check.hpp"

#include <algorithm>
#include <optional>

#include "log/contest_places.hpp"
#include "platform/peer_reader.hpp"
#include "shared/dupe_key.hpp"
#include "shared/keys.hpp"
#include "shared/records.hpp"
#include "shared/screen_colours.hpp"

namespace qvlox {

namespace {

// Row 23 from column 1, as the help line is blanked.
constexpr int kCheckRow = contest_place::kHotKeysRow;
constexpr std::size_t kCheckWidth = 79;
// The typed text the row waits for, and the shortest a complete call can be.
constexpr std::size_t kFirstCheckedLength = 3;
constexpr std::size_t kShortestCall = 4;
// The N+1 part of the row takes at most this much of it, so that the partial matches show.
constexpr std::size_t kOneAwayWidth = 40;
constexpr std::string_view kOneAwayLabel = "N+1:";
// A station's name beside its call, cut to this.
constexpr std::size_t kStationMarkWidth = 8;

std::size_t shown_width(const CheckedCall& call) {
  return call.call.size() + (call.station.empty() ? 0 : call.station.size() + 2);
}

}  // namespace

std::vector<CheckedCall> check_calls(const KnownCalls& known, std::string_view typed,
                                     const std::function<WorkedBefore(std::string_view)>& worked) {
  std::vector<CheckedCall> row;
  if (typed.size() < kFirstCheckedLength) return row;
  const auto take = [&worked](std::string_view call, bool one_away) {
    WorkedBefore before = worked ? worked(call) : WorkedBefore{};
    before.station.resize(std::min(before.station.size(), kStationMarkWidth));
    return CheckedCall{std::string(call), before.worked, std::move(before.station), one_away};
  };
  const std::vector<std::string_view> holding = known.holding(typed, kCheckWidth / 4);
  std::vector<CheckedCall> near;
  if (typed.size() >= kShortestCall) {
    std::size_t width = kOneAwayLabel.size();
    for (const std::string_view call : known.one_away(typed, kCheckWidth / 4)) {
      // One with a character added at the end holds the text: it is a partial match.
      if (call.starts_with(typed) || call.find(typed) != std::string_view::npos) continue;
      CheckedCall checked = take(call, true);
      if (width + 1 + shown_width(checked) > kOneAwayWidth) break;
      width += 1 + shown_width(checked);
      near.push_back(std::move(checked));
    }
  }
  const std::size_t near_width = near.empty() ? 0 : kOneAwayLabel.size() + 1 + [&near] {
    std::size_t sum = 0;
    for (const CheckedCall& c : near) sum += shown_width(c) + 1;
    return sum;
  }();
  std::size_t width = 0;
  for (const std::string_view call : holding) {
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
  if (p.call_check.known == nullptr) return;
  const std::string call = keys::upper_case(std::string(typed));
  const auto worked = [&p](std::string_view known) {
    const std::string key =
        make_dupe_key(dupe_rule(p.setup.is_field_day(), p.setup.same_station_rule), known,
                      p.choice.current_band, p.choice.current_mode);
    if (p.dupe_keys.contains(key)) return WorkedBefore{true, {}};
    if (p.club.with_peers()) {
      if (const std::optional<PeerMatch> match = p.club.settings.peers->find(key)) {
        return WorkedBefore{true, match->peer->name()};
      }
    }
    return WorkedBefore{};
  };
  const std::vector<CheckedCall> row = check_calls(*p.call_check.known, call, worked);
  Console& c = p.console;
  if (!p.call_check.shown && row.empty()) return;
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
    set_colours(c, checked.worked ? colour::kReverse : colour::kNormal);
    c.put_text({checked.call}, false);
    set_colours(c, colour::kNormal);
    if (!checked.station.empty()) c.put_text({"(" + checked.station + ")"}, false);
  }
  p.call_check.shown = !row.empty();
}

void clear_call_check(LogProgram& p) {
  if (!p.call_check.shown) return;
  p.console.put_at(kCheckRow, 1, {spaces(static_cast<int>(kCheckWidth))});
  p.call_check.shown = false;
}

}  // namespace qvlox
