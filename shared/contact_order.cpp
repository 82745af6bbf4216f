#include "shared/contact_order.hpp"

#include <algorithm>
#include <tuple>

#include "shared/clock.hpp"

namespace qvlox {
namespace {

// Two digits at `at`, or -1.
int two_digits(std::string_view text, std::size_t at) {
  if (text.size() < at + 2) return -1;
  const char tens = text[at];
  const char ones = text[at + 1];
  if (tens < '0' || tens > '9' || ones < '0' || ones > '9') return -1;
  return (tens - '0') * 10 + (ones - '0');
}

}  // namespace

std::int64_t contact_moment(std::string_view date, std::string_view time) {
  const int day = two_digits(date, 0);
  const int short_year = two_digits(date, 7);
  const std::string_view month_name = date.size() >= 6 ? date.substr(3, 3) : std::string_view();
  const auto* const month = std::find(kMonthNames.begin(), kMonthNames.end(), month_name);
  const int hours = two_digits(time, 0);
  const int minutes = two_digits(time, 3);
  const int seconds = two_digits(time, 6);
  if (day < 0 || short_year < 0 || month == kMonthNames.end() || hours < 0 || minutes < 0 ||
      seconds < 0) {
    return kUnknownMoment;
  }
  // Two-digit years as the clock takes them: 80 to 99 are 1980 to 1999, the rest 2000 onwards.
  const std::int64_t year = short_year >= 80 ? 1900 + short_year : 2000 + short_year;
  const std::int64_t date_number = (year * 12 + (month - kMonthNames.begin())) * 31 + day;
  return date_number * 86400 + std::int64_t{hours} * 3600 + std::int64_t{minutes} * 60 + seconds;
}

bool logged_before(const LoggedAt& a, const LoggedAt& b) {
  return std::tie(a.moment, a.station, a.number) < std::tie(b.moment, b.station, b.number);
}

}  // namespace qvlox
