#pragma once
// The order in which a club's stations logged their contacts, taken alike by every station: by
// the stored date and time, then, within one second, by station name, then by contact number.
// The reports keep the earliest contact of each duplicate key by it, and the log names the
// station that logged a call first by it.

#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string_view>

namespace qvlox {

// A date or time that cannot be read: later than any that can.
inline constexpr std::int64_t kUnknownMoment = std::numeric_limits<std::int64_t>::max();

// A stored date ("15 Jun 24") and time ("18:04:33Z") as one number that grows with them, the
// two-digit year read against `setup_year` as the exports read it; the zone letter is not
// looked at.
std::int64_t contact_moment(std::string_view date, std::string_view time,
                            std::optional<int> setup_year);

// Where a contact stands in the club's order.
struct LoggedAt {
  std::int64_t moment;       // contact_moment of its date and time
  std::string_view station;  // the name of the station that logged it
  std::size_t number;        // its contact number there, from 1
};

// Whether `a` comes before `b` in the club's order.
bool logged_before(const LoggedAt& a, const LoggedAt& b);

}  // namespace qvlox
