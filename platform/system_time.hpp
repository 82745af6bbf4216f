#pragma once
// The system's time source for the programs' clock.

#include <cstdint>
#include <optional>

namespace qvlox {

// The system's local wall-clock time as milliseconds since 1970-01-01 00:00 local.
std::int64_t system_local_milliseconds();

struct ClockReading;

// A local date and time placed by this machine's time zone and its summer-time rule on that
// date.
struct ZonedTime {
  std::int64_t utc_seconds = 0;  // since 1970-01-01 00:00 UTC
  int utc_offset_seconds = 0;    // east of UTC, summer time included
};
ZonedTime zoned_time_of_local(const ClockReading& local);

// The readings of a local date and time by this machine's time zone: that of
// zoned_time_of_local alone, or in the hour that a change back to winter time repeats, the
// earlier pass of that hour and the later one.
struct LocalReadings {
  ZonedTime first;
  std::optional<ZonedTime> second;
};
LocalReadings zoned_times_of_local(const ClockReading& local);

// Seconds since 1970-01-01 00:00 UTC of a local date and time, by this machine's time zone
// and its summer-time rule on that date.
std::int64_t utc_seconds_of_local(const ClockReading& local);

}  // namespace qvlox
