#pragma once
// The built log program on a pseudo-terminal, as an operator's terminal runs it (TERM
// xterm-256color, UTF-8), with its data home in a test folder; and the time it takes from
// process start to its title box.

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "bench/pty_session.hpp"
#include "bench/timing.hpp"
#include "platform/test_platform.hpp"

namespace qvlox::bench {

inline const std::string kLogProgram = std::string(QVLOX_BINARY_DIR) + "/log";

// log --home <home's folder>, then `extra`.
inline std::function<void()> log_program(const TestPlatform& home,
                                         const std::vector<std::string>& extra = {}) {
  std::vector<std::string> argv{kLogProgram, "--home", home.home.string()};
  argv.insert(argv.end(), extra.begin(), extra.end());
  return PtySession::program(argv, "xterm-256color", "C.UTF-8");
}

struct StartUpTimes {
  double median_ms = 0;
  double best_ms = 0;
};

// From fork to the title box on the screen (its last line inside the frame, then the frame's
// bottom right corner), over `runs` starts of log with the options `extra`.
inline StartUpTimes title_box_times(int runs, const std::vector<std::string>& extra = {}) {
  TestPlatform home;
  std::vector<double> times;
  for (int i = 0; i < runs; ++i) {
    const auto start = Timer::now();
    PtySession session(log_program(home, extra));
    session.wait_for("Version C.4");
    session.wait_for("\u255d");
    times.push_back(milliseconds_since(start));
  }
  std::sort(times.begin(), times.end());
  return {times[times.size() / 2], times.front()};
}

// The times from each key of a call sign to its echo, over `calls` calls of 5 keys, each call
// then left with "/" and Enter.
inline void time_call_keys(PtySession& log, int calls, std::vector<double>& times) {
  for (int call = 0; call < calls; ++call) {
    log.settle(std::chrono::milliseconds(30));
    for (const char key : std::string_view("w1abc")) {
      const auto start = Timer::now();
      log.send(std::string(1, key));
      log.wait_for(std::string(1, key));
      times.push_back(milliseconds_since(start));
      log.settle(std::chrono::milliseconds(5));
    }
    log.send("/\r");
  }
}

// The middle of `times`.
inline double median(std::vector<double> times) {
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

}  // namespace qvlox::bench
