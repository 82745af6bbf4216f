#include "platform/system_time.hpp"

#include <time.h>

namespace qvlox {

std::int64_t system_local_milliseconds() {
  struct timespec now {};
  clock_gettime(CLOCK_REALTIME, &now);
  struct tm local {};
  localtime_r(&now.tv_sec, &local);
  return (static_cast<std::int64_t>(now.tv_sec) + local.tm_gmtoff) * 1000 + now.tv_nsec / 1000000;
}

}  // namespace qvlox
