#include "club/club_log.hpp"

#include <algorithm>
#include <array>
#include <numeric>
#include <string_view>
#include <unordered_set>

#include "club/claimed_score.hpp"
#include "club/report_sort.hpp"
#include "shared/contact_order.hpp"
#include "shared/contest_name.hpp"
#include "shared/run_error.hpp"
#include "shared/stored_contact.hpp"

namespace qvlox::reporter {

std::vector<ContactRecord> read_own_contacts(Drives& drives, std::vector<int>& damaged,
                                             std::optional<TornRecord>* torn) {
  // As the file holds them: the log ends before a last record cut short, whatever its bytes.
  const std::string bytes =
      drives.read_stored_records('A', kContactFile, kContactRecordLength, 1, kMaxContacts);
  ContactFileScan scan = scan_contact_records(bytes);
  std::vector<ContactRecord> contacts = decode_contacts(bytes, scan.count);
  if (torn != nullptr) {
    const std::string_view stored = bytes;
    const std::size_t length = kContactRecordLength;
    // The record after the log; when that holds nothing, the file's last one cut short.
    std::size_t at = std::min(static_cast<std::size_t>(scan.count) * length, stored.size());
    if (never_written(stored.substr(at, length)) && stored.size() % length != 0) {
      at = stored.size() / length * length;
    }
    const std::string_view record = stored.substr(at, length);
    *torn = never_written(record) ? std::nullopt
                                  : std::optional<TornRecord>({static_cast<int>(at / length) + 1,
                                                               static_cast<int>(record.size())});
  }
  damaged = std::move(scan.damaged);
  return contacts;
}

std::string damaged_record_line(int number, const std::string& station) {
  return "record " + std::to_string(number) + " of " + (station.empty() ? "drive A:" : station) +
         " is damaged (it holds no contact) and is left out";
}

bool StationContacts::is_damaged(int number) const {
  return std::binary_search(damaged.begin(), damaged.end(), number);
}

std::string torn_record_line(const TornRecord& torn) {
  const std::string record = "record " + std::to_string(torn.number) + " of drive A: is ";
  if (torn.bytes >= kContactRecordLength) {
    return record + "cut short (its end was never written) and is left out";
  }
  // In the words of the log's restore, which cuts such a record off.
  return record + "a torn last record of " + std::to_string(torn.bytes) +
         (torn.bytes == 1 ? " byte" : " bytes") + " (its end was never written) and is left out";
}

std::string read_own_frequencies(Drives& drives) {
  const std::vector<std::string> names = drives.list_files('A');
  if (std::find(names.begin(), names.end(), kFrequencyFile) == names.end()) return {};
  // The frequencies are extra to the log: a file that cannot be read leaves it without them.
  try {
    return drives.read_records('A', kFrequencyFile, kFrequencyRecordLength, 1, kMaxContacts);
  } catch (const RunError&) {
    return {};
  }
}

std::optional<ContactFrequency> StationContacts::frequency_of(int number) const {
  const auto at = static_cast<std::size_t>(number - 1) * kFrequencyRecordLength;
  if (number < 1 || at + kFrequencyRecordLength > frequencies.size()) return std::nullopt;
  return decode_frequency(std::string_view(frequencies).substr(at, kFrequencyRecordLength));
}

namespace {

// Whether a log set aside is an earlier log of the contest of `own_setup`: its setup names the
// same contest, of the same year when both years can be read.
bool of_same_contest(const SetupRecord& set_aside, const SetupRecord& own_setup) {
  const std::string contest = drop_trailing_blanks(own_setup.contest_name);
  if (contest.empty() || !same_contest(drop_trailing_blanks(set_aside.contest_name), contest)) {
    return false;
  }
  const std::optional<int> its_year = setup_year_of(set_aside);
  const std::optional<int> own_year = setup_year_of(own_setup);
  return !its_year || !own_year || its_year == own_year;
}

// The logs of the contest that `station` (`named` "peer TENT4's", or "drive A:'s") set aside: taken
// in as that station's contacts with `include`, else each named by a line of its own. A log set
// aside that holds no contact or is of another contest is passed over in silence (the station's own
// log is what its operator chose), and so is one that cannot be read unless it is asked for.
void take_set_aside(std::vector<StationContacts>& stations, LeftOut& left_out,
                    std::vector<PeerLog>& logs, const std::string& station,
                    const std::string& named, const SetupRecord& own_setup, bool include) {
  for (PeerLog& log : logs) {
    if (!log.problem.empty() && include) {
      left_out.lines.push_back(named + " log set aside in " + log.station +
                               " left out: " + log.problem);
      ++left_out.unreadable;
      continue;
    }
    if (!log.problem.empty() || !log.setup || log.contacts.empty() ||
        !of_same_contest(*log.setup, own_setup)) {
      continue;
    }
    const std::size_t count = log.contacts.size() - log.damaged.size();
    left_out.set_aside.push_back({station, log.station, static_cast<int>(count), include});
    if (!include) {
      left_out.lines.push_back(named + " log set aside in " + log.station + " left out, " +
                               std::to_string(count) + (count == 1 ? " contact" : " contacts") +
                               " (--include-set-aside takes them in)");
      continue;
    }
    for (const int number : log.damaged) {
      left_out.lines.push_back(damaged_record_line(number, station + "/" + log.station));
    }
    StationContacts& taken = stations.emplace_back(
        station, std::move(log.contacts), log.setup->operator_call, std::move(log.frequencies));
    taken.damaged = std::move(log.damaged);
  }
}

}  // namespace

LeftOut add_peer_stations(std::vector<StationContacts>& stations, const SetupRecord& own_setup,
                          PeerLogs& peers, bool include_set_aside) {
  const std::string contest = drop_trailing_blanks(own_setup.contest_name);
  LeftOut left_out;
  std::vector<std::string>& lines = left_out.lines;
  {
    std::vector<PeerLog> own = peers.own_set_aside();
    const std::string own_station = stations.empty() ? std::string() : stations.front().station;
    take_set_aside(stations, left_out, own, own_station, "drive A:'s", own_setup,
                   include_set_aside);
  }
  // The stations by name: a second folder of a name taken (a copy of drive A:'s log among the
  // peers, say) would count the same station's contacts twice.
  std::vector<std::string> names;
  names.reserve(stations.size());
  for (const StationContacts& station : stations) names.push_back(station.station);
  for (PeerLog& peer : peers.read()) {
    const std::string leaving = "peer " + peer.station + " left out: ";
    if (std::find(names.begin(), names.end(), peer.station) != names.end()) {
      lines.push_back(leaving +
                      (names.front() == peer.station
                           ? "drive A:'s station has that name too (a copy of drive A:'s folder?)"
                           : "another peer has that name too") +
                      "; a station's contacts are counted once");
      continue;
    }
    names.push_back(peer.station);
    take_set_aside(stations, left_out, peer.set_aside, peer.station, "peer " + peer.station + "'s",
                   own_setup, include_set_aside);
    if (!peer.problem.empty()) {
      lines.push_back(leaving + peer.problem);
      ++left_out.unreadable;
    } else if (!peer.setup) {
      lines.push_back(leaving + "its folder holds no log");
    } else if (contest.empty()) {
      lines.push_back(leaving + "drive A: holds no log to match its contest with");
    } else if (const std::string its = drop_trailing_blanks(peer.setup->contest_name);
               !same_contest(its, contest)) {
      lines.push_back(std::string(leaving)
                          .append("its log is of another contest, \"")
                          .append(its)
                          .append("\""));
    } else {
      for (const int number : peer.damaged)
        lines.push_back(damaged_record_line(number, peer.station));
      StationContacts& taken =
          stations.emplace_back(std::move(peer.station), std::move(peer.contacts),
                                peer.setup->operator_call, std::move(peer.frequencies));
      taken.damaged = std::move(peer.damaged);
    }
  }
  return left_out;
}

std::vector<ContactRecord> merge_station_contacts(std::span<const StationContacts> stations) {
  std::vector<ContactRecord> merged;
  std::size_t total = 0;
  for (const StationContacts& station : stations) total += station.contacts.size();
  merged.reserve(total);
  for (const StationContacts& station : stations) {
    merged.insert(merged.end(), station.contacts.begin(), station.contacts.end());
  }
  return merged;
}

DupeRule dupe_rule_of(const SetupRecord& setup) {
  return dupe_rule(is_field_day_name(drop_trailing_blanks(setup.contest_name)),
                   setup.same_station_rule);
}

std::vector<bool> earliest_of_each_key(std::span<const StationContacts> stations,
                                       const DupeRule& rule, std::optional<int> setup_year) {
  // Each contact of the merged table: its moment, its station, and its contact number there.
  struct Place {
    LoggedAt at;
    const ContactRecord* record;
  };
  std::vector<Place> places;
  for (const StationContacts& station : stations) {
    for (std::size_t n = 0; n < station.contacts.size(); ++n) {
      const ContactRecord& record = station.contacts[n];
      places.push_back(
          {{contact_moment(record.date, record.time, setup_year), station.station, n + 1},
           &record});
    }
  }
  std::vector<std::size_t> order(places.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return logged_before(places[a].at, places[b].at);
  });

  std::vector<bool> kept(places.size(), true);
  std::unordered_set<std::string> keys_seen;
  for (const std::size_t at : order) {
    const ContactRecord& record = *places[at].record;
    if (drop_trailing_blanks(record.call_sign).empty()) continue;
    // Only a Field Day's rule holds the mode: there a call counts once per mode group.
    const std::string key =
        rule.with_mode
            ? field_day_key(trimmed(record.call_sign), trimmed(record.band), trimmed(record.mode))
            : contact_dupe_key(rule, record);
    kept[at] = keys_seen.insert(key).second;
  }
  return kept;
}

std::vector<ContactRecord> drop_repeated_keys(std::span<const StationContacts> stations,
                                              const DupeRule& rule, std::optional<int> setup_year) {
  const std::vector<bool> kept = earliest_of_each_key(stations, rule, setup_year);
  const std::vector<ContactRecord> merged = merge_station_contacts(stations);
  std::vector<ContactRecord> result;
  for (std::size_t at = 0; at < merged.size(); ++at) {
    if (kept[at]) result.push_back(merged[at]);
  }
  return result;
}

void fill_report_keys(ReportSession& session, std::span<const ContactRecord> contacts) {
  session.report_keys.clear();
  session.report_keys.reserve(contacts.size());
  for (const ContactRecord& contact : contacts) {
    session.report_keys.push_back(build_key(session.choice, contact));
  }
}

}  // namespace qvlox::reporter
