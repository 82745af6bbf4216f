// log on a real pseudo-terminal (TERM xterm-256color, UTF-8): the time from process start to
// the title box, the bytes written to the terminal for each keystroke of a call sign and for
// a whole contact, and the peak memory of the program with a log of 4000 contacts restored.
//
// The goal for a key of a call sign is at most 32 bytes, but the first key of a contact has more
// to change than its echo: it removes the help line of row 23 (9 bytes: the cursor to row 23 and
// a clear to the end of the screen), writes "CALL SIGN: " again steady where it blinked while
// idle (18 bytes: ncurses changes the colour of a cell only by writing it again), shows
// the cursor, hidden while idle (12 bytes: the terminal's own sequence), and echoes the key at its
// place (8 bytes): 47 bytes, none of which can go without a cell or the cursor showing otherwise.
// The goal of that key is 48 bytes, one to spare for a cursor move one digit longer; each
// further key keeps the goal of 32.

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/figures.hpp"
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
  static_assert(kRuns == 20, "the figures' names say 20 runs");
  report_figure("log: process start to the title box, median of 20 runs", times.median_ms, "ms", 1);
  report_figure("log: process start to the title box, best of 20 runs", times.best_ms, "ms", 1);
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
  for (const std::size_t n : rest) whole += n;
  const std::size_t most = *std::max_element(rest.begin(), rest.end());
  report_figure("log: bytes to the terminal for the first key of a call sign",
                static_cast<double>(first), "B", 0, Goal{Comparison::at_most, 48});
  report_figure("log: bytes to the terminal for a further key of a call sign, the most",
                static_cast<double>(most), "B", 0, Goal{Comparison::at_most, 32});
  report_figure("log: bytes to the terminal for one whole contact (K9ZZZ 599, 10 keys)",
                static_cast<double>(whole), "B", 0);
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
  const double peak = static_cast<double>(status_kib(log.pid(), "VmHWM"));
  const double own = static_cast<double>(status_kib(log.pid(), "RssAnon"));
  report_figure("log: from the restore key to the band menu, 4000 contacts", restore_ms, "ms", 1);
  report_figure("log: peak memory with 4000 contacts restored", peak, "KiB", 0,
                Goal{Comparison::at_most, 5632});
  report_figure("log: the part of that memory that is its own", own, "KiB", 0);
}

}  // namespace

int main() {
  start_up();
  keystroke_bytes();
  restored_memory();
  return figures_exit_status();
}
