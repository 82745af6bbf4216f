/*
 * Reads the text fields of a stored contact into numbers and trimmed strings. read_stored_contact
 * reads each field on its own, so an unreadable date leaves the time, band and mode intact. The
 * setup year matters only to the date, where it picks the century. Lengths are tested before the
 * fixed offsets are used.
 */
#include "shared/stored_contact.hpp"

#include <algorithm>

#include "shared/clock.hpp"

namespace qvlox {
namespace {

bool is_digit(char ch) {
  return ch >= '0' && ch <= '9';
}

// The number of `text` when it is one or more digits and nothing else.
std::optional<int> digits_value(std::string_view text) {
  if (text.empty() || !std::all_of(text.begin(), text.end(), is_digit)) return std::nullopt;
  int value = 0;
  for (const char ch : text) value = value * 10 + (ch - '0');
  return value;
}

}  // namespace

int full_year(int short_year, std::optional<int> setup_year) {
  if (!setup_year) return short_year >= 80 ? 1900 + short_year : 2000 + short_year;
  // Starts in the setup year's century, then moves by 100 when more than 50 years off. With setup
  // 2024, 85 gives 2085, 61 ahead, so 1985; with 1999, 01 gives 1901, 98 behind, so 2001. Exactly
  // 50 stays.
  int year = *setup_year - *setup_year % 100 + short_year;
  if (year - *setup_year > 50) year -= 100;
  if (*setup_year - year > 50) year += 100;
  return year;
}

std::optional<int> setup_year_of(const SetupRecord& setup) {
  return setup.year.size() == 4 ? digits_value(setup.year) : std::nullopt;
}

std::optional<StoredDate> read_stored_date(std::string_view text, std::optional<int> setup_year) {
  const std::string date = trimmed(text);
  if (date.size() != 9 || date[2] != ' ' || date[6] != ' ') return std::nullopt;
  const auto day = digits_value(std::string_view(date).substr(0, 2));
  const auto short_year = digits_value(std::string_view(date).substr(7, 2));
  const auto* const name = std::find(kMonthNames.begin(), kMonthNames.end(), date.substr(3, 3));
  if (!day || !short_year || name == kMonthNames.end()) return std::nullopt;
  const StoredDate read{full_year(*short_year, setup_year),
                        static_cast<int>(name - kMonthNames.begin()) + 1, *day};
  // Checked with the full year, since 29 Feb exists only in some years.
  if (!is_valid_date(read.year, read.month, read.day)) return std::nullopt;
  return read;
}

std::optional<StoredTime> read_stored_time(std::string_view time) {
  // Not trimmed like the date: a blank ninth character is a zone value of its own.
  if (time.size() != 9 || time[2] != ':' || time[5] != ':') return std::nullopt;
  const auto hour = digits_value(time.substr(0, 2));
  const auto minute = digits_value(time.substr(3, 2));
  const auto second = digits_value(time.substr(6, 2));
  if (!hour || !minute || !second || *hour > 23 || *minute > 59 || *second > 59) {
    return std::nullopt;
  }
  // Clearing bit 0x20 turns 'z' (0x7a) into 'Z' (0x5a). A blank is 0x20 itself and would become 0,
  // so it is handled apart.
  const char zone = time[8] == ' ' ? ' ' : static_cast<char>(time[8] & ~0x20);
  if (zone != 'L' && zone != 'Z' && zone != 'U' && zone != ' ') return std::nullopt;
  return StoredTime{*hour, *minute, *second, zone};
}

std::string trimmed(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return std::string(text);
}

StoredContact read_stored_contact(const ContactRecord& record, std::optional<int> setup_year) {
  return {read_stored_date(record.date, setup_year), read_stored_time(record.time),
          trimmed(record.band), trimmed(record.mode)};
}

}  // namespace qvlox
