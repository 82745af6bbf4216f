/*
 * Finds the converter program, runs it as a child process and turns its outcome into a plain
 * return or a ConversionError. The input goes down one pipe while the child's error output comes
 * back on another, both served by a single poll loop, so neither side can block the other on a
 * full pipe. The loop ends when the child closes its error output, the deadline passes or poll
 * fails. The child is then waited for before its status or messages are judged.
 */
#include "platform/pdf_converter.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "platform/child_spawn.hpp"
#include "platform/file_handle.hpp"

namespace qvlox {
namespace {

using SteadyClock = std::chrono::steady_clock;

// The most of the converter's messages kept: its own are a line or two.
constexpr std::size_t kMessagesKept = 4096;

// Whether `path` is a file this process may run.
bool is_program(const std::filesystem::path& path) {
  // The regular file test matters because a folder may pass the X_OK check too.
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) &&
         ::access(path.c_str(), X_OK) == 0;
}

// The converter's messages without its name in front, one line.
std::string converter_message(std::string messages) {
  while (!messages.empty() && messages.back() == '\n') messages.pop_back();
  // "qvlox-prn2pdf: bad page" becomes "bad page", and several lines are joined with "; ". Empty
  // messages make one pass and stay empty, which run_pdf_converter relies on to report the exit
  // status instead.
  const std::string prefix = std::string(kPdfConverter) + ": ";
  std::string message;
  std::size_t from = 0;
  while (from <= messages.size()) {
    std::size_t end = messages.find('\n', from);
    if (end == std::string::npos) end = messages.size();
    std::string_view line = std::string_view(messages).substr(from, end - from);
    if (line.starts_with(prefix)) line.remove_prefix(prefix.size());
    if (!message.empty()) message += "; ";
    message += line;
    from = end + 1;
  }
  return message;
}

// Writes what it can of `input` to the non-blocking `fd`; false when the reader has gone.
bool write_some(int fd, std::string_view& input) {
  const ssize_t n = ::write(fd, input.data(), input.size());
  // A short write only moves the view forward; the rest goes out when poll next reports room.
  if (n >= 0) {
    input.remove_prefix(static_cast<std::size_t>(n));
    return true;
  }
  return errno == EAGAIN || errno == EINTR;
}

// Takes what the converter said into `messages`; false at the end of its output.
bool read_some(int fd, std::string& messages) {
  char buffer[1024];
  const ssize_t n = ::read(fd, buffer, sizeof buffer);
  if (n > 0) {
    // Bytes beyond the limit are still read but dropped, so a talkative converter never stalls on
    // a full pipe. With 4000 bytes held and 1024 read, room is 96 and 96 are kept.
    const std::size_t room = kMessagesKept - std::min(kMessagesKept, messages.size());
    messages.append(buffer, std::min(room, static_cast<std::size_t>(n)));
    return true;
  }
  return n < 0 && (errno == EAGAIN || errno == EINTR);
}

pid_t start_converter(const std::string& program, std::vector<std::string> arguments, int input_fd,
                      int messages_fd) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The copies made by dup2 stay open across the exec, while the pipe ends themselves are
  // close-on-exec. Whatever the converter prints on standard output is discarded.
  posix_spawn_file_actions_adddup2(&actions, input_fd, STDIN_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, messages_fd, STDERR_FILENO);
  posix_spawnattr_t attributes;
  init_child_attributes(attributes, false);
  arguments.insert(arguments.begin(), kPdfConverter);
  std::vector<char*> argv = spawn_arguments(arguments);
  pid_t pid = -1;
  const int err = posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  // posix_spawn returns the error number itself, so errno is not consulted.
  if (err != 0) {
    throw ConversionError("cannot start " + program + ": " + std::strerror(err));
  }
  return pid;
}

}  // namespace

std::string find_pdf_converter() {
  std::error_code error;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  const std::filesystem::path beside = self.parent_path();
  // When the link cannot be read, self is empty and beside with it; the error test keeps that from
  // being searched as the current folder.
  if (!error && is_program(beside / kPdfConverter)) return (beside / kPdfConverter).string();
  const char* path = std::getenv("PATH");
  std::string_view folders = path != nullptr ? path : "";
  // An empty entry means the current folder: "/a::/b" tries /a, then ".", then /b.
  while (!folders.empty()) {
    const std::size_t colon = folders.find(':');
    const std::string_view folder = folders.substr(0, colon);
    folders.remove_prefix(colon == std::string_view::npos ? folders.size() : colon + 1);
    const std::filesystem::path candidate =
        std::filesystem::path(folder.empty() ? "." : std::string(folder)) / kPdfConverter;
    if (is_program(candidate)) return candidate.string();
  }
  throw ConversionError(std::string("cannot find ") + kPdfConverter + " in " +
                        (error ? std::string("the program's folder") : beside.string()) +
                        " or on PATH");
}

void run_pdf_converter(const std::vector<std::string>& arguments, std::string_view input,
                       std::chrono::milliseconds deadline) {
  const std::string program = find_pdf_converter();
  int input_pipe[2];
  int messages_pipe[2];
  // Close-on-exec keeps the converter from inheriting the write end of its own input, which would
  // stop it from ever seeing the end of that input.
  if (::pipe2(input_pipe, O_CLOEXEC) != 0) {
    throw ConversionError(std::string("cannot make a pipe: ") + std::strerror(errno));
  }
  FileHandle input_read(input_pipe[0]);
  FileHandle input_write(input_pipe[1]);
  if (::pipe2(messages_pipe, O_CLOEXEC) != 0) {
    throw ConversionError(std::string("cannot make a pipe: ") + std::strerror(errno));
  }
  FileHandle messages_read(messages_pipe[0]);
  FileHandle messages_write(messages_pipe[1]);
  // The steady clock keeps the deadline unmoved when the system time is set.
  const auto ends_by = SteadyClock::now() + deadline;
  const pid_t pid = start_converter(program, arguments, input_read.get(), messages_write.get());
  // The child has its own copies now. While this process held messages_write, reading the messages
  // would never reach an end and the loop would run to the deadline.
  input_read = FileHandle();
  messages_write = FileHandle();
  ::fcntl(input_write.get(), F_SETFL, O_NONBLOCK);
  ::fcntl(messages_read.get(), F_SETFL, O_NONBLOCK);

  // Input in while its messages come out, until it has closed its side of both.
  std::string messages;
  bool timed_out = false;
  int poll_error = 0;
  while (messages_read.get() >= 0) {
    // Closing the write end is how the converter learns its input is complete; with no input at
    // all this happens on the first pass.
    if (input.empty()) input_write = FileHandle();
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(ends_by - SteadyClock::now());
    // Stopping at zero also keeps a negative timeout from poll, which would take it as a wait
    // without limit.
    if (left.count() <= 0) {
      timed_out = true;
      break;
    }
    pollfd polled[2] = {{messages_read.get(), POLLIN, 0}, {input_write.get(), POLLOUT, 0}};
    const int ready =
        ::poll(polled, input_write.get() >= 0 ? 2 : 1, static_cast<int>(left.count()));
    // An interrupted poll is no failure: the next pass works out the time left anew.
    if (ready < 0 && errno != EINTR) {
      poll_error = errno;
      break;
    }
    // Any event counts, not just POLLOUT, since a reader that has gone shows as POLLERR.
    if (polled[1].revents != 0 && input_write.get() >= 0 && !write_some(input_write.get(), input)) {
      input_write = FileHandle();  // it ends without reading all: its status says why
      input = {};
    }
    // A hang-up also leads to a read, so messages still in the pipe are taken before the end is
    // seen.
    if (polled[0].revents != 0 && !read_some(messages_read.get(), messages)) {
      messages_read = FileHandle();
    }
  }
  // The kill comes before the wait, which would otherwise last as long as the converter does. The
  // wait itself is needed in either case, to collect the status and leave no zombie.
  if (timed_out || poll_error != 0) ::kill(pid, SIGKILL);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // Tested ahead of the status, which after the kill would only tell of signal 9. A deadline of
  // 30000 ms reads as 30 seconds.
  if (timed_out) {
    throw ConversionError(std::string(kPdfConverter) + " did not end within " +
                          std::to_string(deadline.count() / 1000) + " seconds");
  }
  if (poll_error != 0) {
    throw ConversionError(std::string("cannot wait for ") + kPdfConverter + ": " +
                          std::strerror(poll_error));
  }
  // Status 0 alone decides success; messages that came with it are dropped.
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return;
  std::string message = converter_message(std::move(messages));
  // A converter that failed silently is described by its status, as in "qvlox-prn2pdf failed with
  // status 2".
  if (message.empty()) {
    message = WIFSIGNALED(status) ? std::string(kPdfConverter) + " was ended by signal " +
                                        std::to_string(WTERMSIG(status))
                                  : std::string(kPdfConverter) + " failed with status " +
                                        std::to_string(WEXITSTATUS(status));
  }
  throw ConversionError(message);
}

}  // namespace qvlox
