#pragma once
// log in a child process on the real ncurses terminal of a pseudo-terminal, driven one key at a
// time: each key is sent, and the benchmark learns (through a pipe) when the program has taken
// it and waits for the next, with the bytes it wrote to the terminal meanwhile and the time
// that took. The test platform's clock stands still, so no clock tick writes between keys.

#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "bench/pty_session.hpp"
#include "log/start_up.hpp"
#include "platform/ncurses_terminal.hpp"
#include "platform/test_platform.hpp"
#include "shared/console.hpp"
#include "shared/radio.hpp"
#include "shared/run_error.hpp"

namespace qvlox::bench {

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
  // The radio the program follows, made in the child; none when empty.
  using RadioMaker = std::function<std::unique_ptr<Radio>()>;

  explicit KeyedSession(RadioMaker radio = {})
      : radio_(std::move(radio)), pipe_(make_pipe()), session_([this] { run_child(); }) {
    close(pipe_[1]);
  }
  ~KeyedSession() { close(pipe_[0]); }

  // Sends one key and waits until the program has taken it and waits for the next; the
  // bytes it wrote to the terminal meanwhile.
  std::size_t key(std::string_view bytes) {
    const std::size_t before = session_.output().size();
    ++keys_sent_;
    const auto sent = Timer::now();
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
    latencies_.push_back(milliseconds_since(sent));
    session_.settle();
    return session_.output().size() - before;
  }

  // Each character one key; the bytes of them all.
  std::size_t keys(std::string_view text) {
    std::size_t bytes = 0;
    for (const char ch : text) bytes += key(std::string_view(&ch, 1));
    return bytes;
  }

  // From sending each key to the program waiting for the next, in milliseconds.
  const std::vector<double>& latencies() const { return latencies_; }

 private:
  static std::array<int, 2> make_pipe() {
    std::array<int, 2> fds{};
    if (pipe(fds.data()) != 0) std::exit(1);
    return fds;
  }

  void run_child() {
    close(pipe_[0]);
    setenv("TERM", "xterm-256color", 1);
    setenv("LC_ALL", "C.UTF-8", 1);
    std::unique_ptr<Radio> radio = radio_ ? radio_() : nullptr;
    TestPlatform tp;
    Platform platform = tp.platform();
    std::unique_ptr<Terminal> real = open_ncurses_terminal();
    ReportingTerminal reporting(*real, pipe_[1]);
    Console console(reporting, tp.printer);
    try {
      run_log(console, platform, {}, LogRadio{radio.get(), std::string(kDefaultDataMode)});
    } catch (const ProgramExit&) {
    }
    _exit(0);
  }

  RadioMaker radio_;
  std::array<int, 2> pipe_;
  PtySession session_;
  std::vector<double> latencies_;
  std::uint32_t keys_sent_ = 0;
};

}  // namespace qvlox::bench
