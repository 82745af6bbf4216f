#include "platform/printer_target.hpp"

#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <optional>
#include <thread>
#include <vector>

#include "output/output_file.hpp"
#include "output/pdf_printer.hpp"
#include "output/printed_pages.hpp"
#include "platform/child_spawn.hpp"
#include "platform/pdf_converter.hpp"
#include "shared/run_error.hpp"

namespace qvlox {

namespace {

using SteadyClock = std::chrono::steady_clock;

// How often an open of a named pipe without a reader is tried again while the program waits
// for the printer at its end.
constexpr std::chrono::milliseconds kReaderRetry{25};
// How often a pipe's buffer is looked at while the reader empties it: a pipe reports room for
// more only once a whole page of it is free, long after its reader began taking bytes.
constexpr std::chrono::milliseconds kPipeLook{50};
// How long a command that has ended its input (the pipe is broken) may take to end by itself
// before it is killed.
constexpr std::chrono::seconds kCommandEndWait{1};
// How long a printer command may take to end at the end of the printout before the operator
// is told that the program waits for it.
constexpr std::chrono::milliseconds kTellWaitAfter{200};

// The process group of the running printer command, for end_printer_command_at_once.
volatile std::sig_atomic_t g_command_group = 0;

std::string seconds_text(std::chrono::milliseconds timeout) {
  char seconds[32];
  std::snprintf(seconds, sizeof seconds, "%g", static_cast<double>(timeout.count()) / 1000);
  return std::string(seconds) + (timeout.count() == 1000 ? " second" : " seconds");
}

std::string lines_text(long lines) {
  return std::to_string(lines) + (lines == 1 ? " line" : " lines");
}

long line_ends(std::string_view bytes) {
  return static_cast<long>(std::count(bytes.begin(), bytes.end(), '\n'));
}

int milliseconds_until(SteadyClock::time_point until) {
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - SteadyClock::now());
  return static_cast<int>(std::clamp<long long>(left.count(), 0, 60'000));
}

// SIGINT, SIGTERM and SIGHUP noted through a pipe while the program waits for its printer at
// the end; the actions before are put back afterwards.
int g_signal_pipe[2] = {-1, -1};
volatile std::sig_atomic_t g_caught_signal = 0;

void on_exit_signal(int sig) {
  const int saved_errno = errno;
  if (g_caught_signal == 0) g_caught_signal = sig;
  if (g_signal_pipe[1] >= 0) {
    const ssize_t ignored = ::write(g_signal_pipe[1], "", 1);
    (void)ignored;
  }
  errno = saved_errno;
}

class ExitSignalWatch {
 public:
  ExitSignalWatch() {
    g_caught_signal = 0;
    if (::pipe2(g_signal_pipe, O_CLOEXEC | O_NONBLOCK) != 0) g_signal_pipe[0] = -1;
    struct sigaction action {};
    action.sa_handler = on_exit_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;  // no SA_RESTART: a wait is interrupted
    for (std::size_t i = 0; i < kSignals.size(); ++i) {
      ::sigaction(kSignals[i], &action, &before_[i]);
    }
  }
  ~ExitSignalWatch() {
    for (std::size_t i = 0; i < kSignals.size(); ++i)
      ::sigaction(kSignals[i], &before_[i], nullptr);
    for (int& fd : g_signal_pipe) {
      if (fd >= 0) ::close(fd);
      fd = -1;
    }
  }
  ExitSignalWatch(const ExitSignalWatch&) = delete;
  ExitSignalWatch& operator=(const ExitSignalWatch&) = delete;

  int descriptor() const { return g_signal_pipe[0]; }
  // The signal caught, or 0.
  static int caught() { return g_caught_signal; }

 private:
  static constexpr std::array<int, 3> kSignals{SIGINT, SIGTERM, SIGHUP};
  std::array<struct sigaction, 3> before_{};
};

// What the file and command targets share: the queue, written without blocking whenever the
// program gives the chance, the deadline from the last byte the target took, the fault kept
// for the next send, and the wait at the end.
class QueuedPrinter : public PrinterTarget {
 public:
  // `label` opens every fault's text: "printer NAME".
  QueuedPrinter(std::string label, std::chrono::milliseconds timeout)
      : label_(std::move(label)), timeout_(timeout) {}

  void send(std::string_view bytes) override {
    // A send after a fault was reported tries the printer again: it may have been fixed.
    if (!fault_) closed_by_fault_ = false;
    write_now();
    raise_fault();
    if (queued() + bytes.size() > kPrinterQueueBytes) {
      throw RunError(error_number::device_fault, label_ + ": " + lines_text(lines_waiting()) +
                                                     " wait for the printer and its queue is full");
    }
    if (queued() == 0) last_taken_ = SteadyClock::now();
    const std::size_t before = queue_.size();
    queue_.append(bytes);
    lines_ += line_ends(bytes);
    write_now();
    if (fault_) {
      // What of these bytes the printer has not taken is not printed.
      const std::size_t kept = std::max(before, head_);
      lines_ -= line_ends(std::string_view(queue_).substr(kept));
      queue_.resize(kept);
      raise_fault();
    }
  }

  void write_waiting() override {
    write_now();
    sync_file();
    look_after_ended_command();
  }

  // The queue's lines and those of a pipe's buffer that its reader has not taken yet.
  long lines_waiting() const override {
    if (piped_line_ends_.empty()) return lines_;
    const std::uint64_t read =
        piped_ - std::min(piped_, static_cast<std::uint64_t>(bytes_in_pipe()));
    const auto unread = std::lower_bound(piped_line_ends_.begin(), piped_line_ends_.end(), read);
    return lines_ + static_cast<long>(piped_line_ends_.end() - unread);
  }

  bool needs_writing() const override { return waiting() || command_ending(); }

  void watch_while_waiting(WaitBreak wait_break) override { wait_break_ = std::move(wait_break); }

  void wait_taking() override {
    const auto since = SteadyClock::now();
    wait_until([&] { return queued() == 0 || last_taken_ > since; });
  }

  void wait_taken() override {
    wait_until([&] { return !waiting(); });
  }

  void finish(bool command_result_counts) override {
    // A wait that Ctrl+C or a signal ended has ended the command: nothing is waited for.
    if (abandoned_) return;
    const ExitSignalWatch signals;
    if (!fault_) closed_by_fault_ = false;
    write_until([&] { return !waiting(); }, &signals);
    sync_file();
    raise_fault_ending();
    end_target(command_result_counts, &signals);
  }

  // The end of a job whose result is the command's: waits as wait_taken does, then closes
  // the command's input and waits for it to end, as finish does with its result counting,
  // but watching the wait break as wait_taken does. A wait that it ends ends the command.
  void complete() {
    if (!fault_) closed_by_fault_ = false;
    std::optional<ExitSignalWatch> signals;
    if (!wait_break_.check) signals.emplace();
    const ExitSignalWatch* watched = signals ? &*signals : nullptr;
    try {
      write_until([&] { return !waiting(); }, watched);
      sync_file();
      raise_fault_ending();
      end_target(true, watched);
    } catch (const ProgramExit&) {
      end_at_once();
      abandoned_ = true;
      throw;
    }
  }

 protected:
  // Opens the target into fd_: true when open, false when it cannot be yet (a named pipe
  // without a reader). A fault is noted through note_open_fault.
  virtual bool open_target() = 0;
  // The target's descriptor is closed; a command's input was closed with it.
  virtual void target_closed(bool by_fault) { (void)by_fault; }
  // At the end: waits for a command to end, or kills it, after its input was closed.
  // With `signals` those are watched, else the wait break (see watch_or_end).
  virtual void end_target(bool /*command_result_counts*/, const ExitSignalWatch* /*signals*/) {}
  // Ends a command at once.
  virtual void end_at_once() { close_target(false); }
  // Looks whether a command that has ended its input is done, without waiting.
  virtual void look_after_ended_command() {}
  // Whether a command whose input is closed has not been seen to end yet.
  virtual bool command_ending() const { return false; }

  [[noreturn]] void fail(const std::string& what) const {
    throw RunError(error_number::device_fault, label_ + ": " + what);
  }

  void note_fault(const std::string& what) {
    fault_ = label_ + ": " + what;
    close_target(true);
  }
  void note_fault(const std::string& what, int err) {
    note_fault(what + ": " + std::strerror(err));
  }

  // The open-time half of the fault: after a failed open the deadline runs from now again.
  void note_waiting_for_reader() {
    if (SteadyClock::now() - last_taken_ >= timeout_) {
      fault_ = label_ + ": had no reader for " + seconds_text(timeout_);
      last_taken_ = SteadyClock::now();
    }
  }

  // `shared`: the descriptor's open file is shared with other processes (standard output),
  // so it is left blocking as they have it, and written only what it takes at once.
  void adopt(int fd, bool shared = false) {
    fd_ = fd;
    shared_ = shared;
    struct stat status {};
    const bool known = ::fstat(fd, &status) == 0;
    regular_file_ = known && S_ISREG(status.st_mode);
    pipe_ = known && S_ISFIFO(status.st_mode);
    pipe_level_ = 0;
    piped_ = 0;
    piped_line_ends_.clear();
  }

  void close_target(bool by_fault) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    pipe_level_ = 0;
    piped_ = 0;
    piped_line_ends_.clear();
    unsynced_ = false;
    if (by_fault) closed_by_fault_ = true;
    target_closed(by_fault);
  }

  // Adds what a wait watches to `polled`: the signals when given, else the wait break's
  // descriptors.
  void add_watched(std::vector<pollfd>& polled, const ExitSignalWatch* signals) const {
    if (signals != nullptr) {
      polled.push_back({signals->descriptor(), POLLIN, 0});
    } else {
      for (int watched : wait_break_.descriptors) polled.push_back({watched, POLLIN, 0});
    }
  }

  // After a wait: throws ProgramExit for a signal caught, or when the wait break, `stirred`
  // (one of its descriptors ready or the wait interrupted), says the program ends.
  void watch_or_end(bool stirred, const ExitSignalWatch* signals) {
    if (signals != nullptr) {
      end_on_signal();
    } else if (stirred && wait_break_.check) {
      wait_break_.check();
    }
  }

  std::string label_;
  std::chrono::milliseconds timeout_;
  int fd_ = -1;

 private:
  std::size_t queued() const { return queue_.size() - head_; }
  bool waiting() const { return queued() > 0 || pipe_level_ > 0; }

  // wait_taking and wait_taken: the wait break is watched, or, where the program has none
  // (a batch job), the signals that end it. A fault is raised.
  template <class Done>
  void wait_until(const Done& done) {
    if (!fault_) closed_by_fault_ = false;
    std::optional<ExitSignalWatch> signals;
    if (!wait_break_.check) signals.emplace();
    try {
      write_until(done, signals ? &*signals : nullptr);
    } catch (const ProgramExit&) {
      end_at_once();
      abandoned_ = true;
      throw;
    }
    sync_file();
    raise_fault();
  }

  // Writes what the target takes, waiting for it, until `done` holds or a fault is noted; the
  // deadline runs from the last byte taken. With `signals` those are watched, else the wait
  // break; either throws ProgramExit.
  template <class Done>
  void write_until(const Done& done, const ExitSignalWatch* signals) {
    for (;;) {
      write_now();
      if (fault_ || done()) return;
      std::vector<pollfd> polled;
      if (fd_ >= 0) polled.push_back({fd_, static_cast<short>(queued() > 0 ? POLLOUT : 0), 0});
      const std::size_t first_watched = polled.size();
      add_watched(polled, signals);
      int wait_ms = milliseconds_until(last_taken_ + timeout_);
      if (fd_ < 0) wait_ms = std::min(wait_ms, static_cast<int>(kReaderRetry.count()));
      if (pipe_) wait_ms = std::min(wait_ms, static_cast<int>(kPipeLook.count()));
      const int ready = ::poll(polled.data(), polled.size(), wait_ms);
      const bool stirred =
          ready < 0 || std::any_of(polled.begin() + static_cast<std::ptrdiff_t>(first_watched),
                                   polled.end(), [](const pollfd& p) { return p.revents != 0; });
      watch_or_end(stirred, signals);
      if (ready > 0 && first_watched > 0 && (polled[0].revents & (POLLERR | POLLHUP)) != 0) {
        // The reader has gone: done if it took everything.
        if (pipe_) pipe_level_ = bytes_in_pipe();
        if (done()) return;
        note_fault("stopped reading with " + std::to_string(queued() + pipe_level_) +
                   " bytes not taken");
        return;
      }
    }
  }

  std::string timeout_text() const { return "took no byte for " + seconds_text(timeout_); }

  // Writes what the target takes now; never waits, never throws: a fault is kept in fault_.
  void write_now() {
    if (closed_by_fault_ || fault_) return;
    if (fd_ < 0) {
      if (queued() == 0) return;
      if (!open_target()) {
        if (!fault_) note_waiting_for_reader();
        return;
      }
    }
    look_at_pipe();
    while (queued() > 0) {
      std::size_t size = queued();
      if (shared_) {
        // Room for PIPE_BUF bytes at least once poll says it may be written; an error or a
        // hang-up is left to the write to report.
        pollfd ready{fd_, POLLOUT, 0};
        if (::poll(&ready, 1, 0) <= 0) break;
        size = std::min<std::size_t>(size, PIPE_BUF);
      }
      const ssize_t n = ::write(fd_, queue_.data() + head_, size);
      if (n > 0) {
        take(static_cast<std::size_t>(n));
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
      note_fault("cannot write", n < 0 ? errno : EIO);
      return;
    }
    if (pipe_) pipe_level_ = bytes_in_pipe();
    if (waiting() && SteadyClock::now() - last_taken_ >= timeout_) {
      // Reported once for each time limit that passes without a byte taken.
      fault_ = label_ + ": " + timeout_text();
      last_taken_ = SteadyClock::now();
    }
  }

  void take(std::size_t n) {
    const std::string_view taken = std::string_view(queue_).substr(head_, n);
    lines_ -= line_ends(taken);
    if (pipe_) note_piped(taken);
    head_ += n;
    if (head_ == queue_.size()) {
      queue_.clear();
      head_ = 0;
    } else if (head_ > (std::size_t{1} << 16) && head_ > queue_.size() / 2) {
      queue_.erase(0, head_);
      head_ = 0;
    }
    unsynced_ = regular_file_;
    last_taken_ = SteadyClock::now();
  }

  // Bytes written into a pipe: where their line ends are in all the pipe was given, so that
  // those its reader has not taken yet are known by the pipe's level. Those it took are
  // forgotten.
  void note_piped(std::string_view bytes) {
    const std::uint64_t read = piped_ - std::min(piped_, static_cast<std::uint64_t>(pipe_level_));
    while (!piped_line_ends_.empty() && piped_line_ends_.front() < read) {
      piped_line_ends_.pop_front();
    }
    for (std::size_t at = bytes.find('\n'); at != std::string_view::npos;
         at = bytes.find('\n', at + 1)) {
      piped_line_ends_.push_back(piped_ + at);
    }
    piped_ += bytes.size();
  }

  // A pipe's reader takes bytes long before the pipe has room for more: bytes that left the
  // pipe count as taken.
  void look_at_pipe() {
    if (!pipe_) return;
    const int level = bytes_in_pipe();
    if (level < pipe_level_) last_taken_ = SteadyClock::now();
    pipe_level_ = level;
  }

  int bytes_in_pipe() const {
    int level = 0;
    if (::ioctl(fd_, FIONREAD, &level) != 0) return 0;
    return level;
  }

  void sync_file() {
    if (!unsynced_ || fd_ < 0) return;
    unsynced_ = false;
    if (::fsync(fd_) != 0 && errno != EINVAL) note_fault("cannot sync", errno);
  }

  void raise_fault() {
    if (!fault_) return;
    std::string detail = std::move(*fault_);
    fault_.reset();
    throw RunError(error_number::device_fault, detail);
  }

  // At the end a fault loses what waits: the message says how much.
  void raise_fault_ending() {
    if (!fault_) return;
    if (lines_ > 0) *fault_ += " (" + lines_text(lines_) + " not printed)";
    end_at_once();
    raise_fault();
  }

  void end_on_signal() {
    if (const int sig = ExitSignalWatch::caught()) {
      end_at_once();
      throw ProgramExit{128 + sig};
    }
  }

  std::string queue_;
  std::size_t head_ = 0;
  long lines_ = 0;
  std::optional<std::string> fault_;
  bool closed_by_fault_ = false;
  bool regular_file_ = false;
  bool shared_ = false;
  bool pipe_ = false;
  bool unsynced_ = false;
  int pipe_level_ = 0;
  std::uint64_t piped_ = 0;                    // the bytes written into the pipe so far
  std::deque<std::uint64_t> piped_line_ends_;  // where among them the unread line ends are
  bool abandoned_ = false;
  WaitBreak wait_break_;
  SteadyClock::time_point last_taken_ = SteadyClock::now();
};

bool is_named_pipe(const std::string& path) {
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0 && S_ISFIFO(status.st_mode);
}

// A file, device or named pipe, opened for appending when there is first something to print
// and kept open. After a fault it is closed, so that the next send opens it again.
class FilePrinter : public QueuedPrinter {
 public:
  FilePrinter(std::string path, std::chrono::milliseconds timeout)
      : QueuedPrinter("printer " + path, timeout), path_(std::move(path)) {}
  ~FilePrinter() override { close_target(false); }

 protected:
  // Opens without blocking; a named pipe without a reader is tried again later.
  bool open_target() override {
    for (;;) {
      const int fd = ::open(
          path_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0644);
      if (fd >= 0) {
        // A file that is there is appended to only when the user may write it, as an output
        // is replaced (a privileged user is not let past a file made read-only).
        struct stat status {};
        const int refused = ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode)
                                ? write_permission(path_, status)
                                : 0;
        if (refused != 0) {
          ::close(fd);
          note_fault("cannot open", refused);
          return false;
        }
        adopt(fd);
        return true;
      }
      const int err = errno;
      if (err == EINTR) continue;
      if (err == ENXIO && is_named_pipe(path_)) return false;
      note_fault("cannot open", err);
      return false;
    }
  }

 private:
  std::string path_;
};

// Standard output ("-"), for a run without a terminal: a copy of its descriptor, which the
// program's shell may share, written without changing how it blocks.
class StandardOutputPrinter : public QueuedPrinter {
 public:
  explicit StandardOutputPrinter(std::chrono::milliseconds timeout)
      : QueuedPrinter("printer standard output", timeout) {}
  ~StandardOutputPrinter() override { close_target(false); }

 protected:
  bool open_target() override {
    const int fd = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
    if (fd < 0) {
      note_fault("cannot open", errno);
      return false;
    }
    adopt(fd, true);
    return true;
  }
};

// A program the printer's bytes are given to on its standard input.
struct ChildProgram {
  std::string label;              // opens every fault's text
  std::string path;               // the file run
  std::vector<std::string> argv;  // its arguments, its name first
  // Whether what it writes to standard error is kept: its first line, its name taken off,
  // is then the fault when it fails, after `failure_label`. Otherwise that goes to
  // /dev/null.
  bool keeps_errors = false;
  std::string failure_label;
};

// A child process started when there is first something to print, in a process group of its
// own, the bytes written to its standard input. Its output goes to /dev/null so that it
// cannot disturb the screen. When it has ended (the pipe is broken) the next send starts it
// again; the one that ended gets a second to end by itself, then it is killed.
class ChildPrinter : public QueuedPrinter {
 public:
  ChildPrinter(ChildProgram program, std::chrono::milliseconds timeout)
      : QueuedPrinter(program.label, timeout), program_(std::move(program)) {}
  ~ChildPrinter() override {
    end_at_once();
    close_errors();
  }
  ChildPrinter(const ChildPrinter&) = delete;
  ChildPrinter& operator=(const ChildPrinter&) = delete;

 protected:
  bool open_target() override {
    if (pid_ > 0) {
      // The command before, whose input is closed, has the rest of its second.
      if (!reaped_within(std::chrono::duration_cast<std::chrono::milliseconds>(
              ended_at_ + kCommandEndWait - SteadyClock::now()))) {
        kill_group();
      }
    }
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) {
      note_fault("cannot make a pipe", errno);
      return false;
    }
    // Only this end never blocks: the command reads its input as usual.
    ::fcntl(fds[1], F_SETFL, O_NONBLOCK);
    close_errors();
    int errors[2] = {-1, -1};
    if (program_.keeps_errors && ::pipe2(errors, O_CLOEXEC) != 0) {
      const int err = errno;
      ::close(fds[0]);
      ::close(fds[1]);
      note_fault("cannot make a pipe", err);
      return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[0], STDIN_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    if (errors[1] >= 0) {
      posix_spawn_file_actions_adddup2(&actions, errors[1], STDERR_FILENO);
    } else {
      posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    }
    posix_spawnattr_t attributes;
    init_child_attributes(attributes, true);
    std::vector<char*> argv = spawn_arguments(program_.argv);
    const int err =
        posix_spawn(&pid_, program_.path.c_str(), &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    ::close(fds[0]);
    if (errors[1] >= 0) ::close(errors[1]);
    errors_fd_ = errors[0];
    if (errors_fd_ >= 0) ::fcntl(errors_fd_, F_SETFL, O_NONBLOCK);
    if (err != 0) {
      ::close(fds[1]);
      pid_ = -1;
      note_fault("cannot start", err);
      return false;
    }
    g_command_group = pid_;
    adopt(fds[1]);
    return true;
  }

  // The input was closed: from now the command has its second to end.
  void target_closed(bool /*by_fault*/) override { ended_at_ = SteadyClock::now(); }

  bool command_ending() const override { return pid_ > 0 && fd_ < 0; }

  void look_after_ended_command() override {
    if (pid_ <= 0 || fd_ >= 0) return;
    if (reaped_within(std::chrono::milliseconds(0))) return;
    if (SteadyClock::now() >= ended_at_ + kCommandEndWait) kill_group();
  }

  void end_at_once() override {
    close_target(false);
    if (pid_ > 0 && !reaped_within(std::chrono::milliseconds(0))) kill_group();
  }

  void end_target(bool command_result_counts, const ExitSignalWatch* signals) override {
    close_target(false);
    if (pid_ <= 0) return;
    const auto start = SteadyClock::now();
    const auto deadline = start + timeout_;
    bool told = false;
    int status = 0;
    for (;;) {
      const pid_t done = ::waitpid(pid_, &status, WNOHANG);
      if (done == pid_ || (done < 0 && errno != EINTR)) break;
      // Without the terminal (the signals watched), a command that does not end at once is
      // said to be waited for.
      if (!told && signals != nullptr && tell_ && SteadyClock::now() - start >= kTellWaitAfter) {
        told = true;
        tell_("waiting up to " + seconds_text(timeout_) +
              " for the printer to end (Ctrl+C ends at once)");
      }
      if (SteadyClock::now() >= deadline) {
        kill_group();
        if (command_result_counts) fail("did not end within " + seconds_text(timeout_));
        return;
      }
      std::vector<pollfd> polled;
      add_watched(polled, signals);
      const int ready =
          ::poll(polled.data(), polled.size(), std::min(10, milliseconds_until(deadline)));
      read_errors();
      const bool stirred = ready < 0 || std::any_of(polled.begin(), polled.end(),
                                                    [](const pollfd& p) { return p.revents != 0; });
      try {
        watch_or_end(stirred, signals);
      } catch (const ProgramExit&) {
        kill_group();
        throw;
      }
    }
    forget_command();
    read_errors();
    if (!command_result_counts) return;
    if ((WIFSIGNALED(status) || WEXITSTATUS(status) != 0) && !errors_.empty()) {
      throw RunError(error_number::device_fault, program_.failure_label + first_error_line());
    }
    if (WIFSIGNALED(status)) {
      fail("ended by signal " + std::to_string(WTERMSIG(status)));
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) != 0) {
      fail("ended with status " + std::to_string(WEXITSTATUS(status)));
    }
  }

 private:
  void kill_group() {
    if (pid_ <= 0) return;
    ::kill(-pid_, SIGKILL);
    reaped_within(std::chrono::milliseconds(100));
    forget_command();
  }

  void forget_command() {
    g_command_group = 0;
    pid_ = -1;
  }

  // Whether the command has ended (and is reaped) within `patience`.
  bool reaped_within(std::chrono::milliseconds patience) {
    const auto deadline = SteadyClock::now() + patience;
    for (;;) {
      const pid_t done = ::waitpid(pid_, nullptr, WNOHANG);
      if (done == pid_ || (done < 0 && errno != EINTR)) {
        forget_command();
        return true;
      }
      if (SteadyClock::now() >= deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }

  // Takes in what the program wrote to standard error so far, keeping the start of it.
  void read_errors() {
    if (errors_fd_ < 0) return;
    char buffer[4096];
    for (;;) {
      const ssize_t n = ::read(errors_fd_, buffer, sizeof buffer);
      if (n > 0) {
        if (errors_.size() < kErrorsKept) errors_.append(buffer, static_cast<std::size_t>(n));
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      return;
    }
  }

  void close_errors() {
    if (errors_fd_ >= 0) ::close(errors_fd_);
    errors_fd_ = -1;
    errors_.clear();
  }

  // The first line the program wrote to standard error, without its name before it.
  std::string first_error_line() const {
    std::string line = errors_.substr(0, errors_.find('\n'));
    const std::string name = std::filesystem::path(program_.path).filename().string() + ": ";
    if (line.starts_with(name)) line.erase(0, name.size());
    return line;
  }

  static constexpr std::size_t kErrorsKept = 4096;
  ChildProgram program_;
  pid_t pid_ = -1;
  int errors_fd_ = -1;
  std::string errors_;
  SteadyClock::time_point ended_at_ = SteadyClock::now();
};

// The converter for a PDF target: a target that has none is a printer fault from the start,
// before anything is printed into it.
std::string converter_for_printer() {
  try {
    return find_pdf_converter();
  } catch (const ConversionError& error) {
    throw RunError(error_number::device_fault, std::string("PDF printer: ") + error.what());
  }
}

// A PDF file: the printout is gathered in memory, so a send never waits, and at the end of
// each job qvlox-prn2pdf is given all of it on its standard input and writes the file. The
// converter runs as a printer command does, with the same deadline, and its result is the
// job's: its failure is error 25 with its own message.
class PdfTarget : public PrinterTarget {
 public:
  PdfTarget(std::string path, Paper paper, std::chrono::milliseconds timeout)
      : path_(std::move(path)),
        paper_(paper),
        timeout_(timeout),
        converter_(converter_for_printer()) {}

  void send(std::string_view bytes) override { printout_ += bytes; }

  // Writes the PDF when pages came since the last job; a printout of no page writes nothing.
  void end_job() override {
    if (abandoned_ || written_ == printout_.size()) return;
    if (!prints_a_page(printout_)) {
      written_ = printout_.size();
      return;
    }
    // A name that starts with "-" is not an option of the converter.
    const std::string out = path_.starts_with('-') ? "./" + path_ : path_;
    ChildPrinter converter(
        ChildProgram{"PDF printer: " + std::string(kPdfConverter),
                     converter_,
                     {kPdfConverter, "--paper", paper_ == Paper::a4 ? "a4" : "letter", "-", out},
                     true,
                     "PDF printer: "},
        timeout_);
    converter.watch_while_waiting(wait_break_);
    try {
      // In parts, so that the printer queue's bound holds whatever the printout's size.
      constexpr std::size_t kPart = kPrinterQueueBytes / 4;
      for (std::size_t from = 0; from < printout_.size(); from += kPart) {
        converter.send(std::string_view(printout_).substr(from, kPart));
        converter.wait_taken();
      }
      converter.complete();
    } catch (const ProgramExit&) {
      abandoned_ = true;
      throw;
    }
    written_ = printout_.size();
  }

  void watch_while_waiting(WaitBreak wait_break) override { wait_break_ = std::move(wait_break); }
  void finish(bool /*command_result_counts*/) override {}

 private:
  std::string path_;
  Paper paper_;
  std::chrono::milliseconds timeout_;
  std::string converter_;
  WaitBreak wait_break_;
  std::string printout_;
  std::size_t written_ = 0;  // the bytes of printout_ the file already shows
  bool abandoned_ = false;   // a wait for the converter was ended: the program is ending
};

}  // namespace

std::unique_ptr<PrinterTarget> open_printer_target(const std::string& target, Paper paper,
                                                   std::chrono::milliseconds timeout) {
  if (!target.empty() && target[0] == '|') {
    const std::string command = target.substr(1);
    return std::make_unique<ChildPrinter>(
        ChildProgram{"printer " + target, "/bin/sh", {"sh", "-c", command}, false, {}}, timeout);
  }
  if (is_pdf_target(target)) return std::make_unique<PdfTarget>(target, paper, timeout);
  if (target == kStandardOutputPrinter) return std::make_unique<StandardOutputPrinter>(timeout);
  return std::make_unique<FilePrinter>(target, timeout);
}

void end_printer_command_at_once() {
  const pid_t group = g_command_group;
  if (group > 0) ::kill(-group, SIGKILL);
}

}  // namespace qvlox
