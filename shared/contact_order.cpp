/*
 * Turns stored date and time texts into one sortable number and orders contacts by it, then
 * station, then number.
 */
#include "shared/contact_order.hpp"

#include <tuple>

#include "shared/stored_contact.hpp"

namespace qvlox {
std::int64_t contact_moment(std::string_view date, std::string_view time,
                            std::optional<int> setup_year) {
  const std::optional<StoredDate> day = read_stored_date(date, setup_year);
  const std::optional<StoredTime> at = read_stored_time(time);
  if (!day || !at) return kUnknownMoment;
  // Each month takes 31 numbers: 30 Apr 2024 gives 753051 and 1 May 753053. The value orders dates
  // but does not count days.
  const std::int64_t date_number = (std::int64_t{day->year} * 12 + day->month - 1) * 31 + day->day;
  return date_number * 86400 + std::int64_t{at->hour} * 3600 + std::int64_t{at->minute} * 60 +
         at->second;
}

bool logged_before(const LoggedAt& a, const LoggedAt& b) {
  return std::tie(a.moment, a.station, a.number) < std::tie(b.moment, b.station, b.number);
}

}  // namespace qvlox
