#include "platform/printer_target.hpp"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include "shared/run_error.hpp"

namespace qvlox {

namespace {

[[noreturn]] void fail(const std::string& target, const std::string& what, int err) {
  throw RunError(error_number::device_fault,
                 "printer " + target + ": " + what + ": " + std::strerror(err));
}

// Writes all of `bytes` to `fd`; the errno of the failure, or 0.
int write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return 0;
}

// A file or device, opened for appending at the first send and kept open. After a failure it
// is closed, so that the next send opens it again (the printer may have been fixed).
class FilePrinter : public Printer {
 public:
  explicit FilePrinter(std::string path) : path_(std::move(path)) {}
  ~FilePrinter() override {
    if (fd_ >= 0) ::close(fd_);
  }

  void send(std::string_view bytes) override {
    if (fd_ < 0) {
      fd_ = ::open(path_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY, 0644);
      if (fd_ < 0) fail(path_, "cannot open", errno);
    }
    if (int err = write_all(fd_, bytes)) {
      ::close(fd_);
      fd_ = -1;
      fail(path_, "cannot write", err);
    }
  }

 private:
  std::string path_;
  int fd_ = -1;
};

// A command run through /bin/sh -c at the first send, the bytes written to its standard
// input. Its output goes to /dev/null so that it cannot disturb the screen. When it has
// ended (the pipe is broken) the send fails, and the next send starts the command again.
class CommandPrinter : public Printer {
 public:
  explicit CommandPrinter(std::string command) : command_(std::move(command)) {
    // A broken pipe is reported by write as EPIPE instead of killing the program.
    ::signal(SIGPIPE, SIG_IGN);
  }
  ~CommandPrinter() override { finish(std::chrono::seconds(5)); }

  void send(std::string_view bytes) override {
    if (fd_ < 0) start();
    if (int err = write_all(fd_, bytes)) {
      finish(std::chrono::milliseconds(500));
      fail("|" + command_, "cannot write", err);
    }
  }

 private:
  void start() {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) fail("|" + command_, "cannot make a pipe", errno);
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
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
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
    fd_ = fds[1];
  }

  // Closes the pipe and waits at most `patience` for the command to end.
  void finish(std::chrono::milliseconds patience) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (pid_ <= 0) return;
    auto deadline = std::chrono::steady_clock::now() + patience;
    for (;;) {
      pid_t done = ::waitpid(pid_, nullptr, WNOHANG);
      if (done == pid_ || (done < 0 && errno != EINTR)) break;
      if (std::chrono::steady_clock::now() >= deadline) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    pid_ = -1;
  }

  std::string command_;
  int fd_ = -1;
  pid_t pid_ = -1;
};

}  // namespace

std::unique_ptr<Printer> open_printer_target(const std::string& target) {
  if (!target.empty() && target[0] == '|')
    return std::make_unique<CommandPrinter>(target.substr(1));
  return std::make_unique<FilePrinter>(target);
}

}  // namespace qvlox
