#include "platform/printer_target.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

#include "pdf/pdf_printer.hpp"
#include "shared/run_error.hpp"

namespace qvlox {

namespace {

using SteadyClock = std::chrono::steady_clock;

// How often an open of a named pipe without a reader is tried again.
constexpr std::chrono::milliseconds kReaderRetry{25};
// How long a command may take to end by itself once its input is closed.
constexpr std::chrono::seconds kCommandEndWait{1};

// The process group of the running printer command, for end_printer_command_at_once.
volatile std::sig_atomic_t g_command_group = 0;

[[noreturn]] void fail(const std::string& target, const std::string& what, int err) {
  throw RunError(error_number::device_fault,
                 "printer " + target + ": " + what + ": " + std::strerror(err));
}

[[noreturn]] void fail_timeout(const std::string& target, const std::string& what,
                               std::chrono::milliseconds timeout) {
  char seconds[32];
  std::snprintf(seconds, sizeof seconds, "%g", static_cast<double>(timeout.count()) / 1000);
  throw RunError(error_number::device_fault,
                 "printer " + target + ": " + what + " for " + seconds +
                     (timeout.count() == 1000 ? " second" : " seconds"));
}

int milliseconds_until(SteadyClock::time_point until) {
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - SteadyClock::now());
  return static_cast<int>(std::clamp<long long>(left.count(), 0, 60'000));
}

// What both targets share: writing without blocking, with a deadline, while the wait break
// is watched.
class PatientPrinter : public PrinterTarget {
 public:
  explicit PatientPrinter(std::chrono::milliseconds timeout) : timeout_(timeout) {}

  void watch_while_waiting(WaitBreak wait_break) override { wait_break_ = std::move(wait_break); }

 protected:
  // Writes all of `bytes` to the non-blocking `fd`, waiting at most the timeout for each next
  // byte. The errno of the failure (ETIMEDOUT: nothing taken for that long), or 0.
  int write_patiently(int fd, std::string_view bytes) {
    auto deadline = SteadyClock::now() + timeout_;
    while (!bytes.empty()) {
      const ssize_t n = ::write(fd, bytes.data(), bytes.size());
      if (n > 0) {
        bytes.remove_prefix(static_cast<std::size_t>(n));
        deadline = SteadyClock::now() + timeout_;
        continue;
      }
      if (n < 0 && errno == EINTR) {
        check_break();
        continue;
      }
      if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return errno;
      if (!wait_writable(fd, deadline)) return ETIMEDOUT;
    }
    return 0;
  }

  // Waits until `fd` can take bytes (true) or `until` has come (false); with `fd` -1 only the
  // time passes. The break is checked whenever one of its descriptors stirs or a signal
  // interrupts the wait.
  bool wait_writable(int fd, SteadyClock::time_point until) {
    std::vector<pollfd> polled;
    if (fd >= 0) polled.push_back({fd, POLLOUT, 0});
    const std::size_t first_watched = polled.size();
    for (int watched : wait_break_.descriptors) polled.push_back({watched, POLLIN, 0});
    for (;;) {
      const int wait_ms = milliseconds_until(until);
      if (wait_ms == 0) return false;
      const int ready = ::poll(polled.data(), polled.size(), wait_ms);
      if (ready < 0 && errno != EINTR) return fd >= 0;  // let the write report the fault
      const bool stirred =
          ready < 0 || std::any_of(polled.begin() + static_cast<std::ptrdiff_t>(first_watched),
                                   polled.end(), [](const pollfd& p) { return p.revents != 0; });
      if (stirred) check_break();
      if (fd >= 0 && ready > 0 && polled[0].revents != 0) return true;
    }
  }

  void check_break() const {
    if (wait_break_.check) wait_break_.check();
  }

  std::chrono::milliseconds timeout_;

 private:
  WaitBreak wait_break_;
};

bool is_named_pipe(const std::string& path) {
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0 && S_ISFIFO(status.st_mode);
}

// A file, device or named pipe, opened for appending at the first send and kept open. After a
// failure it is closed, so that the next send opens it again (the printer may have been fixed).
class FilePrinter : public PatientPrinter {
 public:
  FilePrinter(std::string path, std::chrono::milliseconds timeout)
      : PatientPrinter(timeout), path_(std::move(path)) {}
  ~FilePrinter() override {
    if (fd_ >= 0) ::close(fd_);
  }

  void send(std::string_view bytes) override {
    if (fd_ < 0) fd_ = open_target();
    if (const int err = write_patiently(fd_, bytes)) {
      ::close(fd_);
      fd_ = -1;
      if (err == ETIMEDOUT) fail_timeout(path_, "took no byte", timeout_);
      fail(path_, "cannot write", err);
    }
  }

 private:
  // Opens without blocking; a named pipe without a reader is tried again until one comes or
  // the timeout has passed.
  int open_target() {
    const auto deadline = SteadyClock::now() + timeout_;
    for (;;) {
      const int fd = ::open(
          path_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0644);
      if (fd >= 0) return fd;
      const int err = errno;
      if (err == EINTR) {
        check_break();
        continue;
      }
      if (err != ENXIO || !is_named_pipe(path_)) fail(path_, "cannot open", err);
      if (SteadyClock::now() >= deadline) fail_timeout(path_, "had no reader", timeout_);
      wait_writable(-1, std::min(deadline, SteadyClock::now() + kReaderRetry));
    }
  }

  std::string path_;
  int fd_ = -1;
};

// A command run through /bin/sh -c at the first send, in a process group of its own, the
// bytes written to its standard input. Its output goes to /dev/null so that it cannot disturb
// the screen. When it has ended (the pipe is broken) or stopped taking bytes the send fails,
// and the next send starts the command again.
class CommandPrinter : public PatientPrinter {
 public:
  CommandPrinter(std::string command, std::chrono::milliseconds timeout)
      : PatientPrinter(timeout), command_(std::move(command)) {}
  ~CommandPrinter() override { end_command(); }

  void send(std::string_view bytes) override {
    if (fd_ < 0) start();
    if (const int err = write_patiently(fd_, bytes)) {
      end_command();
      if (err == ETIMEDOUT) fail_timeout("|" + command_, "took no byte", timeout_);
      fail("|" + command_, "cannot write", err);
    }
  }

 private:
  void start() {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) fail("|" + command_, "cannot make a pipe", errno);
    // Only this end waits with a deadline: the command reads its input as usual.
    ::fcntl(fds[1], F_SETFL, O_NONBLOCK);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[0], STDIN_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    for (int s : {SIGPIPE, SIGINT, SIGTERM, SIGHUP}) sigaddset(&defaults, s);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawnattr_setflags(
        &attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETPGROUP);
    const char* argv[] = {"sh", "-c", command_.c_str(), nullptr};
    int err =
        posix_spawn(&pid_, "/bin/sh", &actions, &attributes, const_cast<char**>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    ::close(fds[0]);
    if (err != 0) {
      ::close(fds[1]);
      pid_ = -1;
      fail("|" + command_, "cannot start", err);
    }
    g_command_group = pid_;
    fd_ = fds[1];
  }

  // Closes the command's input and gives it a second to end by itself; then its process
  // group is killed. Never waits longer than that.
  void end_command() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (pid_ <= 0) return;
    if (!reaped_within(kCommandEndWait)) {
      ::kill(-pid_, SIGKILL);
      reaped_within(std::chrono::milliseconds(100));
    }
    g_command_group = 0;
    pid_ = -1;
  }

  // Whether the command has ended (and is reaped) within `patience`.
  bool reaped_within(std::chrono::milliseconds patience) const {
    const auto deadline = SteadyClock::now() + patience;
    for (;;) {
      const pid_t done = ::waitpid(pid_, nullptr, WNOHANG);
      if (done == pid_ || (done < 0 && errno != EINTR)) return true;
      if (SteadyClock::now() >= deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }

  std::string command_;
  int fd_ = -1;
  pid_t pid_ = -1;
};

// A PDF file: the printout is gathered in memory and written at the end of each job, so a
// send never waits.
class PdfTarget : public PrinterTarget {
 public:
  PdfTarget(std::string path, Paper paper) : pdf_(std::move(path), paper) {}
  void send(std::string_view bytes) override { pdf_.send(bytes); }
  void end_job() override { pdf_.end_job(); }
  void watch_while_waiting(WaitBreak /*wait_break*/) override {}

 private:
  PdfPrinter pdf_;
};

}  // namespace

std::unique_ptr<PrinterTarget> open_printer_target(const std::string& target, Paper paper,
                                                   std::chrono::milliseconds timeout) {
  if (!target.empty() && target[0] == '|') {
    return std::make_unique<CommandPrinter>(target.substr(1), timeout);
  }
  if (is_pdf_target(target)) return std::make_unique<PdfTarget>(target, paper);
  return std::make_unique<FilePrinter>(target, timeout);
}

void end_printer_command_at_once() {
  const pid_t group = g_command_group;
  if (group > 0) ::kill(-group, SIGKILL);
}

}  // namespace qvlox
