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
#include "bench/pty_session.hpp"
#include "log/start_up.hpp"
#include "platform/ncurses_terminal.hpp"
#include "platform/test_platform.hpp"
#include "shared/console.hpp"
#include "shared/records.hpp"
#include "shared/run_error.hpp"
#include "tests/record_builder.hpp"

namespace {

using namespace qvlox;
using bench::KeyedSession;
using bench::milliseconds_since;
using bench::PtySession;
using bench::Timer;

const std::string kLog = std::string(QVLOX_BINARY_DIR) + "/log";
constexpr const char* kTerm = "xterm-256color";
constexpr const char* kLocale = "C.UTF-8";

// From fork to the title box on the screen: its last line inside the frame, then the
// frame's bottom right corner.
void start_up() {
  TestPlatform home;
  constexpr int kRuns = 20;
  std::vector<double> times;
  for (int i = 0; i < kRuns; ++i) {
    const auto start = Timer::now();
    PtySession session(PtySession::program({kLog, "--home", home.home.string()}, kTerm, kLocale));
    session.wait_for("Version C.4");
    session.wait_for("\u255d");
    times.push_back(milliseconds_since(start));
  }
  std::sort(times.begin(), times.end());
  std::printf("log: process start to the title box: median %.1f ms, best %.1f ms (%d runs)\n",
              times[kRuns / 2], times.front(), kRuns);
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
  std::string file;
  for (int i = 1; i <= kMaxContacts; ++i) {
    file += testing::contact_bytes(
        {testing::long_call_of(i), "20 Mtr", "CW", "15 Jun 24", "14:03:00L", "599", ""}, i);
  }
  home.write_file('A', kContactFile, file);
  SetupRecord setup;
  setup.operator_call = "K1ABC";
  setup.contest_name = "SPRINT";
  setup.exch2_name = "RST";
  setup.same_station_rule = "Y";
  setup.print_while_logging = "N";
  setup.multiplier = 1;
  home.write_file('A', kSetupFile, encode(setup));

  PtySession log(PtySession::program({kLog, "--home", home.home.string()}, kTerm, kLocale));
  log.wait_for("ZEPHYRQUILLBINDER");
  log.send(" ");
  log.wait_for("Are these correct");
  log.send("y");
  log.wait_for("RESTOR");
  log.send("y");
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
  const long peak = bench::status_kib(log.pid(), "VmHWM");
  std::printf(
      "log: with %d contacts restored (%.1f ms from the key to the band menu): peak memory %ld "
      "KiB, %ld KiB of it its own (goal <= 5632 KiB): %s\n",
      kMaxContacts, restore_ms, peak, bench::status_kib(log.pid(), "RssAnon"),
      peak <= 5632 ? "ok" : "OVER THE GOAL");
}

}  // namespace

int main() {
  start_up();
  keystroke_bytes();
  restored_memory();
  return 0;
}
