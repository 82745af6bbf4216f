// Reading the log for the exports: the setup, then each contact classified and its time
// stamp taken apart and brought to UTC.

#include "reporter/export_log.hpp"

#include <algorithm>
#include <array>
#include <chrono>
#include <ctime>
#include <stdexcept>
#include <tuple>

#include "reporter/club_log.hpp"
#include "shared/clock.hpp"
#include "shared/contest_name.hpp"
#include "shared/records.hpp"
#include "shared/untrusted_text.hpp"

namespace qvlox::reporter {
namespace {

std::string trimmed(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return std::string(text);
}

bool is_digit(char ch) {
  return ch >= '0' && ch <= '9';
}

// The number of `text` when it is one or more digits and nothing else.
std::optional<int> digits_value(std::string_view text) {
  if (text.empty() || !std::all_of(text.begin(), text.end(), is_digit)) return std::nullopt;
  int value = 0;
  for (char ch : text) value = value * 10 + (ch - '0');
  return value;
}

bool has_control_byte(std::string_view field) {
  return std::any_of(field.begin(), field.end(), [](char ch) {
    const auto code = static_cast<unsigned char>(ch);
    return code < 32 || code == 127;
  });
}

bool holds_control_bytes(const ContactRecord& record) {
  const auto fields = {&record.call_sign, &record.date,       &record.time,      &record.band,
                       &record.mode,      &record.exchange_2, &record.exchange_3};
  return std::ranges::any_of(fields,
                             [](const std::string* field) { return has_control_byte(*field); });
}

// The four-digit year of the two-digit `short_year` that lies nearest the setup's year.
int full_year(int short_year, int setup_year) {
  int year = setup_year - setup_year % 100 + short_year;
  if (year - setup_year > 50) year -= 100;
  if (setup_year - year > 50) year += 100;
  return year;
}

// "15 Jun 24": day, month name, two-digit year.
std::optional<ClockReading> read_date(std::string_view text, int setup_year) {
  const std::string date = trimmed(text);
  if (date.size() != 9 || date[2] != ' ' || date[6] != ' ') return std::nullopt;
  const auto day = digits_value(std::string_view(date).substr(0, 2));
  const auto short_year = digits_value(std::string_view(date).substr(7, 2));
  const auto* const name = std::find(kMonthNames.begin(), kMonthNames.end(), date.substr(3, 3));
  if (!day || !short_year || name == kMonthNames.end()) return std::nullopt;
  ClockReading when;
  when.year = full_year(*short_year, setup_year);
  when.month = static_cast<int>(name - kMonthNames.begin()) + 1;
  when.day = *day;
  if (!is_valid_date(when.year, when.month, when.day)) return std::nullopt;
  return when;
}

// "14:03:00Z": hours, minutes, seconds, and the zone letter L, Z or U (either case).
bool read_time(std::string_view time, ClockReading& when, char& zone) {
  if (time.size() != 9 || time[2] != ':' || time[5] != ':') return false;
  const auto hour = digits_value(time.substr(0, 2));
  const auto minute = digits_value(time.substr(3, 2));
  const auto second = digits_value(time.substr(6, 2));
  if (!hour || !minute || !second || *hour > 23 || *minute > 59 || *second > 59) return false;
  zone = static_cast<char>(time[8] & ~0x20);  // upper case
  if (zone != 'L' && zone != 'Z' && zone != 'U') return false;
  when.hour = *hour;
  when.minute = *minute;
  when.second = *second;
  return true;
}

[[noreturn]] void unreadable_stamp(const ExportContact& contact, std::string_view what,
                                   std::string_view text) {
  throw std::runtime_error(contact_label(contact) + ": the " + std::string(what) + " \"" +
                           std::string(text) + "\" cannot be read; nothing was written");
}

// The contact of `record`, which `contact` names already.
ExportContact export_contact(ExportContact contact, const ContactRecord& record, int setup_year,
                             std::optional<int> utc_offset_minutes) {
  contact.call_sign = trimmed(record.call_sign);
  contact.band = trimmed(record.band);
  contact.mode = trimmed(record.mode);
  contact.exchange_2 = trimmed(record.exchange_2);
  contact.exchange_3 = trimmed(record.exchange_3);

  const auto date = read_date(record.date, setup_year);
  if (!date) unreadable_stamp(contact, "date", record.date);
  ClockReading stamped = *date;
  char zone = 0;
  if (!read_time(record.time, stamped, zone)) unreadable_stamp(contact, "time", record.time);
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
  std::tm parts{};
  parts.tm_year = local.year - 1900;
  parts.tm_mon = local.month - 1;
  parts.tm_mday = local.day;
  parts.tm_hour = local.hour;
  parts.tm_min = local.minute;
  parts.tm_sec = local.second;
  parts.tm_isdst = -1;  // the zone's own rule for that date says whether summer time applies
  const std::time_t instant = std::mktime(&parts);
  offset_used = static_cast<int>(parts.tm_gmtoff / 60);
  return date_time_of(sys_seconds{seconds{instant}});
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
  const auto year = setup.year.size() == 4 ? digits_value(setup.year) : std::nullopt;
  if (!year) {
    // Escaped here: a zero byte would end the message's text where it stands.
    throw std::runtime_error("the year \"" + escape_control_bytes(setup.year) +
                             "\" of the setup cannot be read; nothing was written");
  }
  log.year = *year;
  log.points = point_schedule_of(setup);
  log.multiplier = setup.multiplier;

  std::vector<int> damaged;
  // A last record cut short holds no contact to export, and counts as one that cannot be read.
  int torn = 0;
  std::vector<StationContacts> stations{
      {club.own_station, read_own_contacts(drives, damaged, &torn), setup.operator_call}};
  for (const int number : damaged) log.left_out.push_back(damaged_record_line(number));
  log.unreadable += torn;
  const bool of_club = club.peers != nullptr;
  if (of_club) {
    const std::vector<std::string> peers_out = add_peer_stations(stations, setup, *club.peers);
    log.left_out.insert(log.left_out.end(), peers_out.begin(), peers_out.end());
  }
  const std::vector<ContactRecord> merged = merge_station_contacts(stations);
  const std::vector<bool> kept = club.drop_dupes
                                     ? earliest_of_each_key(stations, dupe_rule_of(setup))
                                     : std::vector<bool>(merged.size(), true);

  std::size_t position = 0;
  for (const StationContacts& station : stations) {
    ExportContact named;
    named.station = of_club ? station.station : std::string();
    named.own_call = trimmed(station.operator_call);
    const bool own = &station == &stations.front();
    for (const ContactRecord& record : station.contacts) {
      ++named.number;
      if (own && std::binary_search(damaged.begin(), damaged.end(), named.number)) {
        ++position;
        ++log.damaged;
      } else if (!kept[position++]) {
        ++log.repeats;
      } else if (holds_control_bytes(record)) {
        ++log.unreadable;
      } else if (trimmed(record.call_sign).empty()) {
        ++log.deleted;
      } else {
        log.contacts.push_back(export_contact(named, record, log.year, utc_offset_minutes));
      }
    }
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
