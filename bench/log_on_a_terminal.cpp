// log on a real pseudo-terminal (TERM xterm-256color, UTF-8): the time from process start to
// the title box, the bytes written to the terminal for each keystroke of a call sign and for
// a whole contact, and the peak memory of the program with a log of 4000 contacts restored.

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/keyed_session.hpp"
#include "bench/log_on_pty.hpp"
#include "bench/pty_session.hpp"
#include "bench/sprint_log.hpp"
#include "platform/test_platform.hpp"
#include "shared/records.hpp"

namespace {

using namespace qvlox;
using namespace qvlox::bench;

void start_up() {
  constexpr int kRuns = 20;
  const StartUpTimes times = title_box_times(kRuns);
  std::printf("log: process start to the title box: median %.1f ms, best %.1f ms (%d runs)\n",
              times.median_ms, times.best_ms, kRuns);
}

void keystroke_bytes() {
  KeyedSession log;
  // A new log on drive C for a contest with an RST exchange, 20 m CW: the contest screen.
  log.keys(" ync");
  log.keys("nk1abc\rsprint\rrst\r\ryj2");
  // One contact: a call sign key by key, then the report.
  const std::size_t first = log.key("k");
  std::vector<std::size_t> rest;
  for (const char ch : std::string_view("9zzz")) rest.push_back(log.key(std::string(1, ch)));
  const std::size_t call_end = log.key("\r");
  const std::size_t report = log.keys("599\r");
  std::size_t whole = first + call_end + report;
  std::string each;
  for (const std::size_t n : rest) {
    whole += n;
    each += (each.empty() ? "" : ", ") + std::to_string(n);
  }
  const std::size_t most = *std::max_element(rest.begin(), rest.end());
  std::printf(
      "log: bytes to the terminal for a call sign key: first %zu, then %s (goal <= 32): %s\n",
      first, each.c_str(), most <= 32 ? "ok" : "OVER THE GOAL");
  std::printf("log: bytes to the terminal for one whole contact (K9ZZZ 599, 10 keys): %zu\n",
              whole);
}

// A saved log of 4000 contacts on drive A; the program restores it and reaches the contest
// screen, where its peak memory is read.
void restored_memory() {
  TestPlatform home;
  write_sprint_log(home, kMaxContacts);

  PtySession log(log_program(home));
  log.converse({{"ZEPHYRQUILLBINDER", " "}, {"Are these correct", "y"}, {"RESTOR", "y"}});
  log.wait_for("Insert the data disk");
  const auto start = Timer::now();
  log.send(" ");
  log.wait_for("BAND");
  const double restore_ms = milliseconds_since(start);
  log.send("j");
  log.wait_for("MODE");
  log.send("2");
  log.wait_for("CALL SIGN:");
  log.settle();
  // The peak counts the pages of the shared libraries the program has touched; its own
  // memory is the anonymous part.
  const long peak = status_kib(log.pid(), "VmHWM");
  std::printf(
      "log: with %d contacts restored (%.1f ms from the key to the band menu): peak memory %ld "
      "KiB, %ld KiB of it its own (goal <= 5632 KiB): %s\n",
      kMaxContacts, restore_ms, peak, status_kib(log.pid(), "RssAnon"),
      peak <= 5632 ? "ok" : "OVER THE GOAL");
}

}  // namespace

int main() {
  start_up();
  keystroke_bytes();
  restored_memory();
  return 0;
}
