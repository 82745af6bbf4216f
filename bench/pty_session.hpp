#pragma once
// A program on the slave side of an 80 x 25 pseudo-terminal, for the benchmarks that need a
// real terminal: keys go in through the master side and everything the program writes to
// the terminal is kept, byte for byte. Every wait has a deadline; a benchmark whose program
// does not show what it waits for ends with a message and status 1.

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "bench/timing.hpp"

namespace qvlox::bench {

// A kibibyte figure of /proc/<pid>/status ("VmHWM", "VmRSS"); -1 when missing.
inline long status_kib(pid_t pid, const char* field) {
  const std::string path = "/proc/" + std::to_string(pid) + "/status";
  FILE* in = std::fopen(path.c_str(), "r");
  if (in == nullptr) return -1;
  char line[256];
  long value = -1;
  const std::string prefix = std::string(field) + ":";
  while (std::fgets(line, sizeof line, in) != nullptr) {
    if (std::string_view(line).starts_with(prefix)) {
      value = std::strtol(line + prefix.size(), nullptr, 10);
      break;
    }
  }
  std::fclose(in);
  return value;
}

class PtySession {
 public:
  static constexpr auto kDeadline = std::chrono::seconds(20);

  // Runs `child` in a new process whose terminal is the pty; `child` must not return.
  explicit PtySession(const std::function<void()>& child) {
    struct winsize size {};
    size.ws_row = 25;
    size.ws_col = 80;
    pid_ = forkpty(&master_, nullptr, nullptr, &size);
    if (pid_ < 0) fail("forkpty failed");
    if (pid_ == 0) {
      child();
      _exit(127);
    }
    fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
  }

  // Runs a program with its arguments, under TERM and LC_ALL as given.
  static std::function<void()> program(std::vector<std::string> argv, std::string term,
                                       std::string locale) {
    return [argv = std::move(argv), term = std::move(term), locale = std::move(locale)] {
      setenv("TERM", term.c_str(), 1);
      setenv("LC_ALL", locale.c_str(), 1);
      std::vector<char*> args;
      for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
      args.push_back(nullptr);
      execv(args[0], args.data());
    };
  }

  ~PtySession() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0) close(master_);
  }

  PtySession(const PtySession&) = delete;
  PtySession& operator=(const PtySession&) = delete;

  pid_t pid() const { return pid_; }
  const std::string& output() const { return output_; }

  void send(std::string_view bytes) const {
    while (!bytes.empty()) {
      const ssize_t n = write(master_, bytes.data(), bytes.size());
      if (n < 0) fail("cannot write to the terminal");
      bytes.remove_prefix(static_cast<std::size_t>(n));
    }
  }

  // Waits up to `timeout_ms` for output (and, when `other_fd` is given, for it to become
  // readable); keeps what the program wrote. False on the timeout.
  bool read_some(int timeout_ms, int other_fd = -1, bool* other_ready = nullptr) {
    struct pollfd fds[2] = {{master_, POLLIN, 0}, {other_fd, POLLIN, 0}};
    const int ready = poll(fds, other_fd >= 0 ? 2 : 1, timeout_ms);
    if (ready <= 0) return false;
    if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
      char buffer[65536];
      const ssize_t n = read(master_, buffer, sizeof buffer);
      if (n > 0) output_.append(buffer, static_cast<std::size_t>(n));
      if (n <= 0) fail("the program ended");
    }
    if (other_ready != nullptr) *other_ready = other_fd >= 0 && (fds[1].revents & POLLIN);
    return true;
  }

  // Reads until `text` has been written since the last text waited for.
  void wait_for(std::string_view text) {
    const auto deadline = Timer::now() + kDeadline;
    for (;;) {
      const std::size_t at = output_.find(text, seen_);
      if (at != std::string::npos) {
        seen_ = at + text.size();
        return;
      }
      if (Timer::now() > deadline)
        fail(std::string(text).insert(0, 1, '"').append("\" never showed"));
      read_some(50);
    }
  }

  // One step of a scripted run: the text the program shows, then the keys sent to it.
  struct Step {
    std::string_view shows;
    std::string_view keys;
  };

  // Each step in turn: waits for its text, then sends its keys.
  void converse(std::initializer_list<Step> steps) {
    for (const Step& step : steps) {
      wait_for(step.shows);
      send(step.keys);
    }
  }

  // Reads until the program has written nothing for `quiet`.
  void settle(std::chrono::milliseconds quiet = std::chrono::milliseconds(100)) {
    const auto deadline = Timer::now() + kDeadline;
    while (read_some(static_cast<int>(quiet.count()))) {
      if (Timer::now() > deadline) fail("the program never stopped writing");
    }
    seen_ = output_.size();
  }

  [[noreturn]] void fail(const std::string& why) const {
    std::string tail = output_.substr(output_.size() > 400 ? output_.size() - 400 : 0);
    for (char& ch : tail) {
      if (ch == '\x1b') ch = '~';
    }
    std::fprintf(stderr, "FAILED: %s; the last output:\n%s\n", why.c_str(), tail.c_str());
    std::exit(1);
  }

 private:
  pid_t pid_ = -1;
  int master_ = -1;
  std::string output_;
  std::size_t seen_ = 0;
};

}  // namespace qvlox::bench
