// Reading the log for the exports: the setup, then each contact classified and its time
// stamp taken apart and brought to UTC.

#include "club/export_log.hpp"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <tuple>

#include "club/club_log.hpp"
#include "club/export_names.hpp"
#include "platform/system_time.hpp"
#include "shared/clock.hpp"
#include "shared/contest_name.hpp"
#include "shared/records.hpp"
#include "shared/stored_contact.hpp"
#include "shared/untrusted_text.hpp"

namespace qvlox::reporter {
namespace {

bool has_control_byte(std::string_view field) {
  return std::any_of(field.begin(), field.end(), is_control_byte);
}

// The name of the first field of `record` that holds a control byte; empty when none does.
std::string_view field_with_control_byte(const ContactRecord& record) {
  const std::pair<std::string_view, const std::string*> fields[] = {
      {"call sign", &record.call_sign},
      {"date", &record.date},
      {"time", &record.time},
      {"band", &record.band},
      {"mode", &record.mode},
      {"2nd exchange", &record.exchange_2},
      {"3rd exchange", &record.exchange_3}};
  for (const auto& [name, field] : fields) {
    if (has_control_byte(*field)) return name;
  }
  return {};
}

// The zone letter the time of `record` carries; none when it carries none or cannot be read.
std::optional<char> zone_letter_of(const ContactRecord& record) {
  const std::optional<StoredTime> time = read_stored_time(record.time);
  if (!time || time->zone == ' ') return std::nullopt;
  return time->zone;
}

// The zone letter each of `records` carries, in record order.
std::vector<std::optional<char>> zone_letters_of(const std::vector<ContactRecord>& records) {
  std::vector<std::optional<char>> zones;
  zones.reserve(records.size());
  for (const ContactRecord& record : records) zones.push_back(zone_letter_of(record));
  return zones;
}

// The zone for a time stored without one in record `number` (from 1) of a station whose
// records carry `zones`: the zone most of its other records carry; between zones carried
// equally often, that of the nearest record carrying one of them, the earlier first. None
// when no other record carries a zone.
std::optional<char> zone_of_others(const std::vector<std::optional<char>>& zones, int number) {
  constexpr std::string_view kZones = "LZU";
  std::array<int, 3> counts{};
  for (const std::optional<char>& zone : zones) {
    if (zone) ++counts[kZones.find(*zone)];
  }
  const int most = *std::max_element(counts.begin(), counts.end());
  if (most == 0) return std::nullopt;
  const auto most_common = [&](std::optional<char> zone) {
    return zone && counts[kZones.find(*zone)] == most;
  };
  const int size = static_cast<int>(zones.size());
  for (int distance = 1; distance < size; ++distance) {
    for (const int other : {number - distance, number + distance}) {
      if (other >= 1 && other <= size && most_common(zones[other - 1])) return zones[other - 1];
    }
  }
  return std::nullopt;  // not reached: some other record carries the most common zone
}

// Why the date or time of `record` cannot be read, for the line that names it; empty when
// both can be.
std::string unreadable_stamp(const StoredContact& read, const ContactRecord& record) {
  if (!read.date) return "the date \"" + record.date + "\" cannot be read";
  if (!read.time) return "the time \"" + record.time + "\" cannot be read";
  return {};
}

// A contact whose local time the repeated hour of a change back to winter time gives twice:
// it stands at `index` of the log's contacts, placed in the earlier pass for now.
struct RepeatedHourContact {
  std::size_t index = 0;
  ClockReading local;
  ClockReading later_utc;
  int later_offset_minutes = 0;
};

// The contact of `record`, which `contact` names already, read as `read` (its date and time
// both can be), with `zone` for the time when it carries none. `twice` receives the later
// pass of a local time that the zone gives twice.
ExportContact export_contact(ExportContact contact, const ContactRecord& record,
                             const StoredContact& read, std::optional<int> utc_offset_minutes,
                             char zone_for_none, std::optional<RepeatedHourContact>& twice) {
  contact.call_sign = trimmed(record.call_sign);
  contact.band = read.band;
  contact.mode = read.mode;
  contact.exchange_2 = trimmed(record.exchange_2);
  contact.exchange_3 = trimmed(record.exchange_3);

  ClockReading stamped;
  stamped.year = read.date->year;
  stamped.month = read.date->month;
  stamped.day = read.date->day;
  stamped.hour = read.time->hour;
  stamped.minute = read.time->minute;
  stamped.second = read.time->second;
  const char zone = read.time->zone == ' ' ? zone_for_none : read.time->zone;
  contact.utc = stamped;
  if (zone == 'L') {
    contact.logged_local = true;
    const UtcOfLocal utc = utc_of_local(stamped, utc_offset_minutes);
    contact.utc = utc.utc;
    contact.utc_offset_minutes = utc.offset_minutes;
    if (utc.later_utc) twice = {0, stamped, *utc.later_utc, utc.later_offset_minutes};
  }
  return contact;
}

std::int64_t seconds_of(const ClockReading& t) {
  using namespace std::chrono;
  const sys_seconds instant = sys_days{year{t.year} / t.month / t.day} + hours{t.hour} +
                              minutes{t.minute} + seconds{t.second};
  return instant.time_since_epoch().count();
}

// "01:30:00 on 2026-11-01"
std::string local_text(const ClockReading& t) {
  char text[48];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d on %04d-%02d-%02d", t.hour, t.minute, t.second,
                t.year, t.month, t.day);
  return text;
}

// Places each contact of `twice` (in contact number order, all of one station whose contacts
// start at `first` of the log's) in the pass of its repeated hour that its station's order
// leaves: a station logs its contacts in time order, so the passes of each run of such contacts
// must keep that order between the contacts around it. A contact that both passes or neither
// leave placed is taken out of the log and named.
void place_in_repeated_hours(ExportLog& log, std::size_t first,
                             const std::vector<RepeatedHourContact>& twice) {
  std::vector<std::size_t> unplaced;
  for (std::size_t begin = 0; begin < twice.size();) {
    // A run: contacts one after another in the log, in one repeated hour.
    const std::int64_t run_start = seconds_of(log.contacts[twice[begin].index].utc);
    const std::int64_t repeat = seconds_of(twice[begin].later_utc) - run_start;
    std::size_t end = begin + 1;
    while (end < twice.size() && twice[end].index == twice[end - 1].index + 1 &&
           std::abs(seconds_of(log.contacts[twice[end].index].utc) - run_start) < repeat) {
      ++end;
    }
    const std::size_t before = twice[begin].index;
    const std::size_t after = twice[end - 1].index + 1;
    const auto bound = [&](std::size_t at) -> std::optional<std::int64_t> {
      if (at < first || at >= log.contacts.size()) return std::nullopt;
      const bool also_twice =
          std::any_of(twice.begin(), twice.end(), [at](const auto& c) { return c.index == at; });
      if (also_twice) return std::nullopt;
      return seconds_of(log.contacts[at].utc);
    };
    const std::optional<std::int64_t> earliest = before > first ? bound(before - 1) : std::nullopt;
    const std::optional<std::int64_t> latest = bound(after);
    // The splits that keep the order: the run's first `split` contacts in the earlier pass,
    // the others in the later.
    const std::size_t count = end - begin;
    std::optional<std::size_t> fewest;
    std::optional<std::size_t> most;
    for (std::size_t split = 0; split <= count; ++split) {
      std::optional<std::int64_t> last = earliest;
      bool in_order = true;
      for (std::size_t i = 0; i < count && in_order; ++i) {
        const RepeatedHourContact& contact = twice[begin + i];
        const std::int64_t at =
            i < split ? seconds_of(log.contacts[contact.index].utc) : seconds_of(contact.later_utc);
        in_order = !last || *last <= at;
        last = at;
      }
      if (in_order && latest && last && *last > *latest) in_order = false;
      if (!in_order) continue;
      if (!fewest) fewest = split;
      most = split;
    }
    for (std::size_t i = 0; i < count; ++i) {
      const RepeatedHourContact& contact = twice[begin + i];
      if (fewest && *fewest > i) continue;  // the earlier pass, where it stands
      if (most && *most <= i) {
        log.contacts[contact.index].utc = contact.later_utc;
        log.contacts[contact.index].utc_offset_minutes = contact.later_offset_minutes;
        continue;
      }
      unplaced.push_back(contact.index);
      ++log.unreadable;
      log.messages.push_back(contact_label(log.contacts[contact.index]) +
                             " left out: its local time " + local_text(contact.local) +
                             " comes twice as the clocks go back, and the contacts logged "
                             "around it do not tell which: give --utc-offset");
    }
    begin = end;
  }
  for (auto at = unplaced.rbegin(); at != unplaced.rend(); ++at) {
    log.contacts.erase(log.contacts.begin() + static_cast<std::ptrdiff_t>(*at));
  }
}

// The order of every export: UTC date and time, then station, then contact number. A log
// whose clock was set back while logging still goes out in time order, which the sponsors'
// checkers require.
bool earlier(const ExportContact& a, const ExportContact& b) {
  const auto key = [](const ExportContact& c) {
    const ClockReading& t = c.utc;
    return std::tie(t.year, t.month, t.day, t.hour, t.minute, t.second, c.station, c.number);
  };
  return key(a) < key(b);
}

ClockReading date_time_of(std::chrono::sys_seconds instant) {
  using namespace std::chrono;
  const sys_days day = floor<days>(instant);
  const year_month_day date{day};
  const hh_mm_ss time{instant - day};
  ClockReading result;
  result.year = static_cast<int>(date.year());
  result.month = static_cast<int>(static_cast<unsigned>(date.month()));
  result.day = static_cast<int>(static_cast<unsigned>(date.day()));
  result.hour = static_cast<int>(time.hours().count());
  result.minute = static_cast<int>(time.minutes().count());
  result.second = static_cast<int>(time.seconds().count());
  return result;
}

}  // namespace

bool ExportLog::is_field_day() const {
  return is_field_day_name(contest_name);
}

bool ExportLog::is_cq_contest() const {
  return is_cq_contest_name(contest_name);
}

UtcOfLocal utc_of_local(const ClockReading& local, std::optional<int> utc_offset_minutes) {
  using namespace std::chrono;
  UtcOfLocal result;
  if (utc_offset_minutes) {
    const sys_seconds as_if_utc{seconds{seconds_of(local)}};
    result.offset_minutes = *utc_offset_minutes;
    result.utc = date_time_of(as_if_utc - minutes{*utc_offset_minutes});
    return result;
  }
  const LocalReadings zoned = zoned_times_of_local(local);
  result.offset_minutes = zoned.first.utc_offset_seconds / 60;
  result.utc = date_time_of(sys_seconds{seconds{zoned.first.utc_seconds}});
  if (zoned.second) {
    result.later_offset_minutes = zoned.second->utc_offset_seconds / 60;
    result.later_utc = date_time_of(sys_seconds{seconds{zoned.second->utc_seconds}});
  }
  return result;
}

ExportLog read_export_log(Drives& drives, std::optional<int> utc_offset_minutes,
                          const ClubSettings& club) {
  const std::string setup_bytes = drives.read_record('A', kSetupFile, kSetupRecordLength, 1);
  if (never_written(setup_bytes)) {
    throw std::runtime_error("drive A: holds no saved log; nothing was written");
  }
  const SetupRecord setup = decode_setup(setup_bytes);
  ExportLog log;
  log.operator_call = trimmed(setup.operator_call);
  log.contest_name = trimmed(setup.contest_name);
  log.exch2_name = trimmed(setup.exch2_name);
  log.exch3_name = trimmed(setup.exch3_name);
  log.year = setup_year_of(setup);
  if (!log.year) {
    // Escaped here: a zero byte would end the message's text where it stands.
    log.messages.push_back("the year \"" + escape_control_bytes(setup.year) +
                           "\" of the setup cannot be read; each contact is dated by its own "
                           "date's year");
  }
  log.points = point_schedule_of(setup);
  log.multiplier = setup.multiplier;
  if (club.power_multiplier) {
    log.multiplier = static_cast<float>(*club.power_multiplier);
    log.multiplier_given = true;
  }

  std::vector<int> damaged;
  // A last record cut short holds no contact to export, and counts as one that cannot be read.
  std::optional<TornRecord> torn;
  std::vector<StationContacts> stations{{club.own_station,
                                         read_own_contacts(drives, damaged, &torn),
                                         setup.operator_call, read_own_frequencies(drives)}};
  for (const int number : damaged) log.messages.push_back(damaged_record_line(number));
  stations.front().damaged = std::move(damaged);
  if (torn) {
    log.messages.push_back(torn_record_line(*torn));
    ++log.unreadable;
  }
  const bool of_club = club.peers != nullptr;
  if (of_club) {
    LeftOut peers_out = add_peer_stations(stations, setup, *club.peers, club.include_set_aside);
    log.messages.insert(log.messages.end(), peers_out.lines.begin(), peers_out.lines.end());
    log.peers_unreadable = peers_out.unreadable;
    log.set_aside = std::move(peers_out.set_aside);
  }
  std::size_t records = 0;
  for (const StationContacts& station : stations) records += station.contacts.size();
  const std::vector<bool> kept = club.drop_dupes
                                     ? earliest_of_each_key(stations, dupe_rule_of(setup), log.year)
                                     : std::vector<bool>(records, true);

  // A club's log is tens of thousands of contacts: the list is made at its size at once, and
  // each station's records are let go once its contacts are taken from them.
  log.contacts.reserve(records);
  std::size_t position = 0;
  for (StationContacts& station : stations) {
    ExportContact named;
    named.station = of_club ? station.station : std::string();
    named.own_call = trimmed(station.operator_call);
    std::vector<std::optional<char>> zones;  // of the station's records, once one lacks a zone
    const std::size_t station_first = log.contacts.size();
    std::vector<RepeatedHourContact> twice;
    for (const ContactRecord& record : station.contacts) {
      ++named.number;
      if (station.is_damaged(named.number)) {
        ++position;
        ++log.damaged;
        continue;
      }
      if (!kept[position++]) {
        ++log.repeats;
        continue;
      }
      if (const std::string_view field = field_with_control_byte(record); !field.empty()) {
        ++log.unreadable;
        log.messages.push_back(contact_label(named) + " left out: its " + std::string(field) +
                               " holds control bytes");
        continue;
      }
      if (trimmed(record.call_sign).empty()) {
        ++log.deleted;
        continue;
      }
      // A call is one field of a QSO line, and no station's call holds a blank.
      if (const std::string call = trimmed(record.call_sign); call.find(' ') != std::string::npos) {
        ++log.unreadable;
        log.messages.push_back(contact_label(named) + " left out: its call sign \"" + call +
                               "\" holds a blank");
        continue;
      }
      const StoredContact read = read_stored_contact(record, log.year);
      if (const std::string why = unreadable_stamp(read, record); !why.empty()) {
        ++log.unreadable;
        log.messages.push_back(contact_label(named) + " left out: " + why);
        continue;
      }
      char zone_for_none = ' ';
      if (read.time->zone == ' ') {
        const std::string time = "the time \"" + trimmed(record.time) + "\" has no zone letter";
        if (zones.empty()) zones = zone_letters_of(station.contacts);
        const std::optional<char> zone = zone_of_others(zones, named.number);
        if (!zone) {
          ++log.unreadable;
          log.messages.push_back(contact_label(named) + " left out: " + time +
                                 ", and no other contact of its station has one to take");
          continue;
        }
        zone_for_none = *zone;
        log.messages.push_back(contact_label(named) + ": " + time + "; taken as " + *zone +
                               ", as its station's other contacts are stamped");
      }
      named.frequency = station.frequency_of(named.number);
      if (named.frequency && !frequency_in_band(named.frequency->hertz, record.band)) {
        named.frequency.reset();
      }
      std::optional<RepeatedHourContact> repeated;
      log.contacts.push_back(
          export_contact(named, record, read, utc_offset_minutes, zone_for_none, repeated));
      if (repeated) {
        repeated->index = log.contacts.size() - 1;
        twice.push_back(*repeated);
      }
    }
    place_in_repeated_hours(log, station_first, twice);
    std::vector<ContactRecord>().swap(station.contacts);
    std::string().swap(station.frequencies);
  }
  std::sort(log.contacts.begin(), log.contacts.end(), earlier);
  return log;
}

std::string contact_label(const ExportContact& contact) {
  std::string label = "contact " + std::to_string(contact.number);
  if (!contact.station.empty()) label += " of " + contact.station;
  return label;
}

}  // namespace qvlox::reporter
