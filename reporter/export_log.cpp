// Reading the log for the exports: the setup, then each contact classified and its time
// stamp taken apart and brought to UTC.

#include "reporter/export_log.hpp"

#include <algorithm>
#include <array>
#include <chrono>
#include <stdexcept>
#include <tuple>

#include "platform/system_time.hpp"
#include "reporter/club_log.hpp"
#include "reporter/export_names.hpp"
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

// The contact of `record`, which `contact` names already, read as `read` (its date and time
// both can be), with `zone` for the time when it carries none.
ExportContact export_contact(ExportContact contact, const ContactRecord& record,
                             const StoredContact& read, std::optional<int> utc_offset_minutes,
                             char zone_for_none) {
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
    contact.utc = utc_of_local(stamped, utc_offset_minutes, contact.utc_offset_minutes);
  }
  return contact;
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

ClockReading utc_of_local(const ClockReading& local, std::optional<int> utc_offset_minutes,
                          int& offset_used) {
  using namespace std::chrono;
  if (utc_offset_minutes) {
    const sys_seconds as_if_utc =
        sys_days{std::chrono::year{local.year} / local.month / local.day} + hours{local.hour} +
        minutes{local.minute} + seconds{local.second};
    offset_used = *utc_offset_minutes;
    return date_time_of(as_if_utc - minutes{*utc_offset_minutes});
  }
  const ZonedTime zoned = zoned_time_of_local(local);
  offset_used = zoned.utc_offset_seconds / 60;
  return date_time_of(sys_seconds{seconds{zoned.utc_seconds}});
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
    LeftOut peers_out = add_peer_stations(stations, setup, *club.peers);
    log.messages.insert(log.messages.end(), peers_out.lines.begin(), peers_out.lines.end());
    log.peers_unreadable = peers_out.unreadable;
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
      log.contacts.push_back(
          export_contact(named, record, read, utc_offset_minutes, zone_for_none));
    }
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
