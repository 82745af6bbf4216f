#pragma once
// The benchmarks' clock: the steady clock, and the time since a start in the unit a figure is
// printed in.

#include <chrono>

namespace qvlox::bench {

using Timer = std::chrono::steady_clock;

inline double seconds_since(Timer::time_point start) {
  return std::chrono::duration<double>(Timer::now() - start).count();
}

inline double milliseconds_since(Timer::time_point start) {
  return std::chrono::duration<double, std::milli>(Timer::now() - start).count();
}

// The time since `start` shared out over `repeats` runs, each in microseconds.
inline double microseconds_since(Timer::time_point start, int repeats = 1) {
  return std::chrono::duration<double, std::micro>(Timer::now() - start).count() / repeats;
}

}  // namespace qvlox::bench
