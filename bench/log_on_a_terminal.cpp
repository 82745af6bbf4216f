// log on a real pseudo-terminal (TERM xterm-256color, UTF-8): the time from process start to
// the title box, the bytes written to the terminal for each keystroke of a call sign and for
// a whole contact, and the peak memory of the program with a log of 4000 contacts restored.

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/pty_session.hpp"
#include "log/start_up.hpp"
#include "platform/ncurses_terminal.hpp"
#include "platform/test_platform.hpp"
#include "shared/console.hpp"
#include "shared/number_form.hpp"
#include "shared/records.hpp"
#include "shared/run_error.hpp"

namespace {

using namespace qvlox;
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

// A terminal that tells the benchmark, through a pipe, each time the program waits for a
// key: the number of keys it has taken so far. By then everything the program drew for
// those keys has been written to the terminal.
class ReportingTerminal : public Terminal {
 public:
  ReportingTerminal(Terminal& inner, int fd) : inner_(inner), fd_(fd) {}
  void show(const Grid& grid, int row, int column, bool visible) override {
    inner_.show(grid, row, column, visible);
  }
  std::string read_key(std::chrono::milliseconds timeout) override {
    const std::uint32_t taken = keys_taken_;
    if (write(fd_, &taken, sizeof taken) != sizeof taken) _exit(3);
    std::string key = inner_.read_key(timeout);
    if (!key.empty()) ++keys_taken_;
    return key;
  }
  void bell() override { inner_.bell(); }
  void tone(int frequency, int ticks) override { inner_.tone(frequency, ticks); }

 private:
  Terminal& inner_;
  int fd_;
  std::uint32_t keys_taken_ = 0;
};

// The program in this process's child on the real ncurses terminal, with the test platform's
// clock standing still so that no clock tick writes to the terminal between keys.
class KeyedSession {
 public:
  KeyedSession() : pipe_(make_pipe()), session_([this] { run_child(); }) { close(pipe_[1]); }
  ~KeyedSession() { close(pipe_[0]); }

  // Sends one key and waits until the program has taken it and waits for the next; the
  // bytes it wrote to the terminal meanwhile.
  std::size_t key(std::string_view bytes) {
    const std::size_t before = session_.output().size();
    ++keys_sent_;
    session_.send(bytes);
    const auto deadline = Timer::now() + PtySession::kDeadline;
    for (bool waiting = true; waiting;) {
      if (Timer::now() > deadline) session_.fail("the program did not take a key");
      bool reported = false;
      session_.read_some(1000, pipe_[0], &reported);
      std::uint32_t taken = 0;
      while (reported && read(pipe_[0], &taken, sizeof taken) == sizeof taken) {
        if (taken >= keys_sent_) waiting = false;
        reported = false;  // one report a pass; the next poll reads on
      }
    }
    session_.settle();
    return session_.output().size() - before;
  }

  // Each character one key; the bytes of them all.
  std::size_t keys(std::string_view text) {
    std::size_t bytes = 0;
    for (const char ch : text) bytes += key(std::string_view(&ch, 1));
    return bytes;
  }

 private:
  static std::array<int, 2> make_pipe() {
    std::array<int, 2> fds{};
    if (pipe(fds.data()) != 0) std::exit(1);
    return fds;
  }

  void run_child() {
    close(pipe_[0]);
    setenv("TERM", kTerm, 1);
    setenv("LC_ALL", kLocale, 1);
    TestPlatform tp;
    Platform platform = tp.platform();
    std::unique_ptr<Terminal> real = open_ncurses_terminal();
    ReportingTerminal reporting(*real, pipe_[1]);
    Console console(reporting, tp.printer);
    try {
      run_log(console, platform);
    } catch (const ProgramExit&) {
    }
    _exit(0);
  }

  std::array<int, 2> pipe_;
  PtySession session_;
  std::uint32_t keys_sent_ = 0;
};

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

std::string call_of(int i) {
  std::string call = "W1";
  call += static_cast<char>('A' + (i / 676) % 26);
  call += static_cast<char>('A' + (i / 26) % 26);
  call += static_cast<char>('A' + i % 26);
  return call;
}

// A saved log of 4000 contacts on drive A; the program restores it and reaches the contest
// screen, where its peak memory is read.
void restored_memory() {
  TestPlatform home;
  std::string file;
  for (int i = 1; i <= kMaxContacts; ++i) {
    file += encode(ContactRecord{call_of(i) + "20 Mtr", call_of(i), "15 Jun 24", "14:03:00L",
                                 "20 Mtr", "CW", "599", "", text_form(static_cast<float>(i))});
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
      "KiB, %ld KiB of it its own (goal < 8192 KiB): %s\n",
      kMaxContacts, restore_ms, peak, bench::status_kib(log.pid(), "RssAnon"),
      peak < 8192 ? "ok" : "OVER THE GOAL");
}

}  // namespace

int main() {
  start_up();
  keystroke_bytes();
  restored_memory();
  return 0;
}
