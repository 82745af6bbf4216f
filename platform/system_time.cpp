#include "platform/system_time.hpp"

#include <time.h>

#include <chrono>
#include <utility>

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

LocalReadings zoned_times_of_local(const ClockReading& local) {
  using namespace std::chrono;
  const std::int64_t wall =
      duration_cast<seconds>((sys_days{year{local.year} / local.month / local.day} +
                              hours{local.hour} + minutes{local.minute} + seconds{local.second})
                                 .time_since_epoch())
          .count();
  const auto offset_at = [](std::int64_t instant) {
    const auto at = static_cast<time_t>(instant);
    struct tm parts {};
    localtime_r(&at, &parts);
    return static_cast<int>(parts.tm_gmtoff);
  };
  // The offsets a day before and a day after are those on either side of a change near the
  // time; each that gives back the time read is a reading of it.
  std::optional<ZonedTime> readings[2];
  int found = 0;
  for (const int offset : {offset_at(wall - 86400), offset_at(wall + 86400)}) {
    if (found == 1 && readings[0]->utc_offset_seconds == offset) continue;
    if (offset_at(wall - offset) == offset) readings[found++] = ZonedTime{wall - offset, offset};
  }
  if (found < 2) return {zoned_time_of_local(local), std::nullopt};
  if (readings[1]->utc_seconds < readings[0]->utc_seconds) std::swap(readings[0], readings[1]);
  return {*readings[0], readings[1]};
}

std::int64_t utc_seconds_of_local(const ClockReading& local) {
  return zoned_time_of_local(local).utc_seconds;
}

}  // namespace qvlox
