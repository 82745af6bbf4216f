#pragma once
// The programs' clock: the system's local time plus an offset the operator sets, and the
// calendar arithmetic behind it. The system time source itself is the platform's.

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace qvlox {

// The month names as the log's dates write them: "15 Jun 24".
inline constexpr std::array<std::string_view, 12> kMonthNames{
    "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// The local date and time of the programs' clock.
struct ClockReading {
  int year = 1980;
  int month = 1;
  int day = 1;
  int hour = 0;
  int minute = 0;
  int second = 0;
  int millisecond = 0;

  double seconds_since_midnight() const {
    return hour * 3600.0 + minute * 60.0 + second + millisecond / 1000.0;
  }
  std::string time_text() const;  // "hh:mm:ss"
  std::string date_text() const;  // "mm-dd-yyyy"
  // The date as the log writes it: "15 Jun 24".
  std::string day_month_year_text() const;
  // The day of the week in capitals, nine characters wide: "  MONDAY", "WEDNESDAY".
  std::string_view weekday_name() const;
};

// The system's local time plus an offset the operator sets; the system clock is never changed.
class Clock {
 public:
  // `local_milliseconds` gives the system's local wall-clock time as milliseconds since
  // 1970-01-01 00:00 local (no time zone arithmetic is done here).
  explicit Clock(std::function<std::int64_t()> local_milliseconds);

  ClockReading now() const;
  // Month, day, year with "/" or "-"; years of two or four digits. Error 5 when refused.
  void set_date(std::string_view text);
  // Hours, minutes and optional seconds with ":", 24-hour. Error 5 when refused.
  void set_time(std::string_view text);

 private:
  std::int64_t local_now() const;
  std::function<std::int64_t()> source_;
  std::int64_t offset_ms_ = 0;
};

// Days from 1970-01-01 of a calendar date, and whether the calendar has a date.
std::int64_t days_from_civil(int year, int month, int day);
bool is_valid_date(int year, int month, int day);

}  // namespace qvlox
