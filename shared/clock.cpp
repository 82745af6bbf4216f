/*
 * Turns a count of local milliseconds since 1970-01-01 into a date and time, and lets either be
 * set without touching the source of the count. The setters change only offset_ms_, which
 * local_now adds to every reading: set_date shifts it by whole days and keeps the time of day,
 * set_time shifts it within the current day and keeps the date. Both take their text apart with
 * split_numbers and throw RunError before the offset changes if the text does not fit.
 */
#include "shared/clock.hpp"

#include <array>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <vector>

#include "shared/run_error.hpp"
#include "shared/stored_contact.hpp"

namespace qvlox {
namespace {

constexpr std::int64_t kMsPerDay = 86'400'000;

// Monday first, as the days from 1970-01-01 (a Thursday) count them.
constexpr std::array<std::string_view, 7> kWeekdayNames{
    "  MONDAY", " TUESDAY", "WEDNESDAY", "THURSDAY", "  FRIDAY", "SATURDAY", "  SUNDAY"};
// The index of Thursday in the names above, added because day 0 was a Thursday.
constexpr int kThursday = 3;

std::string two_digits(int value) {
  // The remainder lets a full year be passed too: 1995 gives "95".
  char buffer[8];
  std::snprintf(buffer, sizeof buffer, "%02d", value % 100);
  return buffer;
}

std::int64_t floor_div(std::int64_t a, std::int64_t b) {
  // Plain division rounds toward zero, which would put a moment just before 1970 into day 0. Here
  // -1 ms belongs to day -1, and the rest of the day stays zero or more.
  return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}

// Splits "a<sep>b<sep>c" into its numbers, each of 1 to `max_digits` digits, where every
// separator is one of `separators`. Empty when the text has another shape.
std::vector<std::pair<int, int>> split_numbers(std::string_view text, std::string_view separators,
                                               std::size_t max_digits) {
  // The digit count is kept because the value alone cannot tell "99" from "0099", and set_date
  // treats them differently.
  std::vector<std::pair<int, int>> parts;  // value, digit count
  std::size_t i = 0;
  for (;;) {
    std::size_t digits = 0;
    int value = 0;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) {
      value = value * 10 + (text[i] - '0');
      ++i;
      ++digits;
    }
    // Also catches empty text and a separator at either end or doubled, as in "12:", since each
    // leaves a number without digits.
    if (digits == 0 || digits > max_digits) return {};
    parts.emplace_back(value, static_cast<int>(digits));
    if (i == text.size()) return parts;
    if (separators.find(text[i]) == std::string_view::npos) return {};
    ++i;
  }
}

std::chrono::year_month_day calendar_date(int year, int month, int day) {
  return std::chrono::year_month_day{std::chrono::year{year},
                                     std::chrono::month{static_cast<unsigned>(month)},
                                     std::chrono::day{static_cast<unsigned>(day)}};
}

// The calendar date of a count of days from 1970-01-01.
void civil_from_days(std::int64_t days, int& year, int& month, int& day) {
  const std::chrono::year_month_day date{std::chrono::sys_days{std::chrono::days{days}}};
  year = static_cast<int>(date.year());
  month = static_cast<int>(static_cast<unsigned>(date.month()));
  day = static_cast<int>(static_cast<unsigned>(date.day()));
}

}  // namespace

bool is_valid_date(int year, int month, int day) {
  return calendar_date(year, month, day).ok();
}

std::string ClockReading::time_text() const {
  return two_digits(hour) + ":" + two_digits(minute) + ":" + two_digits(second);
}

std::string ClockReading::date_text() const {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%02d-%02d-%04d", month, day, year);
  return buffer;
}

std::string ClockReading::day_month_year_text() const {
  const std::string_view month_name =
      month >= 1 && month <= 12 ? kMonthNames[static_cast<std::size_t>(month - 1)] : "???";
  return two_digits(day) + " " + std::string(month_name) + " " + two_digits(year);
}

std::string_view ClockReading::weekday_name() const {
  const std::int64_t days = days_from_civil(year, month, day) + kThursday;
  // The second remainder brings negative days into 0 to 6: day -5 gives -2, then 5, a Saturday.
  return kWeekdayNames[static_cast<std::size_t>((days % 7 + 7) % 7)];
}

std::int64_t days_from_civil(int year, int month, int day) {
  // The month must be a real one, as the conversion is not defined otherwise; set_date checks the
  // date before it calls this.
  return std::chrono::sys_days{calendar_date(year, month, day)}.time_since_epoch().count();
}

Clock::Clock(std::function<std::int64_t()> local_milliseconds)
    : source_(std::move(local_milliseconds)) {}

std::int64_t Clock::local_now() const {
  return source_() + offset_ms_;
}

ClockReading Clock::now() const {
  // The source is read once, so all fields describe the same moment. With 45,296,789 ms into the
  // day they come to 12:34:56.789.
  const std::int64_t ms = local_now();
  const std::int64_t days = floor_div(ms, kMsPerDay);
  const std::int64_t in_day = ms - days * kMsPerDay;
  ClockReading reading;
  civil_from_days(days, reading.year, reading.month, reading.day);
  reading.hour = static_cast<int>(in_day / 3'600'000);
  reading.minute = static_cast<int>(in_day / 60'000 % 60);
  reading.second = static_cast<int>(in_day / 1000 % 60);
  reading.millisecond = static_cast<int>(in_day % 1000);
  return reading;
}

void Clock::set_date(std::string_view text) {
  const auto parts = split_numbers(trimmed(text), "/-", 4);
  // Month and day take one or two digits, the year exactly two or four.
  if (parts.size() != 3 || parts[0].second > 2 || parts[1].second > 2 ||
      (parts[2].second != 2 && parts[2].second != 4)) {
    throw RunError(error_number::illegal_function_call, "date");
  }
  const int month = parts[0].first;
  const int day = parts[1].first;
  int year = parts[2].first;
  // Two-digit years from 80 to 99 fall in 1980 to 1999, and 00 to 79 in 2000 to 2079. A year
  // written with four digits is taken as it stands.
  if (parts[2].second == 2) year += year >= 80 ? 1900 : 2000;
  if (!is_valid_date(year, month, day)) throw RunError(error_number::illegal_function_call, "date");
  const std::int64_t ms = local_now();
  const std::int64_t current_day = floor_div(ms, kMsPerDay);
  // The current day already includes the old offset, so the difference is added to it rather than
  // replacing it.
  offset_ms_ += (days_from_civil(year, month, day) - current_day) * kMsPerDay;
}

void Clock::set_time(std::string_view text) {
  const auto parts = split_numbers(trimmed(text), ":", 2);
  if (parts.size() < 2 || parts.size() > 3) {
    throw RunError(error_number::illegal_function_call, "time");
  }
  const int hour = parts[0].first;
  const int minute = parts[1].first;
  // Seconds left out count as zero.
  const int second = parts.size() == 3 ? parts[2].first : 0;
  if (hour > 23 || minute > 59 || second > 59) {
    throw RunError(error_number::illegal_function_call, "time");
  }
  const std::int64_t ms = local_now();
  const std::int64_t day_start = floor_div(ms, kMsPerDay) * kMsPerDay;
  const std::int64_t wanted = day_start + (hour * 3600 + minute * 60 + second) * 1000LL;
  // The wanted time starts on a whole second. Setting "10:05" at 10:00:00.250 therefore adds
  // 299,750 ms.
  offset_ms_ += wanted - ms;
}

}  // namespace qvlox
