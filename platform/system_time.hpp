#pragma once
// The system's time source for the programs' clock.

#include <cstdint>

namespace qvlox {

// The system's local wall-clock time as milliseconds since 1970-01-01 00:00 local.
std::int64_t system_local_milliseconds();

}  // namespace qvlox
