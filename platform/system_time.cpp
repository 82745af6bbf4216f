/*
 * Turns the system's UTC clock into local wall-clock milliseconds, and local dates back into UTC,
 * by the C library's time zone rules.
 */
#include "platform/system_time.hpp"

#include <time.h>

#include "shared/clock.hpp"

namespace qvlox {

std::int64_t system_local_milliseconds() {
  struct timespec now {};
  clock_gettime(CLOCK_REALTIME, &now);
  struct tm local {};
  localtime_r(&now.tv_sec, &local);
  // The offset makes the count local: at UTC-4 tm_gmtoff is -14400, so 18:03 UTC counts as 14:03.
  return (static_cast<std::int64_t>(now.tv_sec) + local.tm_gmtoff) * 1000 + now.tv_nsec / 1000000;
}

ZonedTime zoned_time_of_local(const ClockReading& local) {
  struct tm parts {};
  parts.tm_year = local.year - 1900;
  parts.tm_mon = local.month - 1;
  parts.tm_mday = local.day;
  parts.tm_hour = local.hour;
  parts.tm_min = local.minute;
  parts.tm_sec = local.second;
  parts.tm_isdst = -1;  // the zone's own rule for that date says whether summer time applies
  const time_t instant = mktime(&parts);
  // mktime fills in tm_gmtoff, so the offset is read only after that call.
  return ZonedTime{static_cast<std::int64_t>(instant), static_cast<int>(parts.tm_gmtoff)};
}

std::int64_t utc_seconds_of_local(const ClockReading& local) {
  return zoned_time_of_local(local).utc_seconds;
}

}  // namespace qvlox
