/*
 * Each pass of the watch thread loads config.xml, takes the GUI port from it, puts one small HTTP
 * request to that port and stores the result in an atomic that running() reads without a lock. The
 * mutex and condition variable serve only the stop flag and the sleep between looks. The
 * configuration is searched as plain text, not parsed as XML. The free functions share no state
 * with the watch and can be called by themselves.
 */
#include "platform/syncthing_watch.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>

#include "platform/file_handle.hpp"
#include "platform/read_up_to.hpp"

namespace qvlox {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr std::size_t kMaxConfig = std::size_t{4} * 1024 * 1024;
// One second for a whole look: connecting, sending and receiving all draw on the same deadline.
constexpr auto kAnswerDeadline = std::chrono::seconds(1);

// The milliseconds left until `deadline`, at least 0.
int left_ms(Clock::time_point deadline) {
  // A deadline already passed gives 0, which makes poll return at once; a negative timeout would
  // make it wait without end.
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  return static_cast<int>(std::max<std::int64_t>(left.count(), 0));
}

// Waits until `fd` is ready for `events` or `deadline` passes.
bool ready(int fd, short events, Clock::time_point deadline) {
  // An interrupted poll starts again with the time then left, so signals do not stretch the
  // deadline. True can also mean an error or a hang-up on `fd`; the caller's next call on the
  // socket finds that out.
  for (;;) {
    pollfd entry{fd, events, 0};
    const int n = ::poll(&entry, 1, left_ms(deadline));
    if (n > 0) return true;
    if (n == 0 || errno != EINTR) return false;
  }
}

// Whether a Syncthing answers on 127.0.0.1 at `port` within the deadline: its answer's
// headers name it (X-Syncthing-Id).
bool answers(int port) {
  const Clock::time_point deadline = Clock::now() + kAnswerDeadline;
  const FileHandle socket_fd(::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
  if (socket_fd.get() < 0) return false;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(socket_fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) !=
      0) {
    // A non-blocking connect normally reports EINPROGRESS. The socket turns writable when the
    // attempt ends, whether it succeeded or failed, so SO_ERROR has to be read to tell a refused
    // connection from a made one.
    if (errno != EINPROGRESS || !ready(socket_fd.get(), POLLOUT, deadline)) return false;
    int error = 0;
    socklen_t length = sizeof error;
    if (::getsockopt(socket_fd.get(), SOL_SOCKET, SO_ERROR, &error, &length) != 0 || error != 0) {
      return false;
    }
  }
  constexpr std::string_view kRequest =
      "GET /rest/noauth/health HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n";
  std::size_t sent = 0;
  // A send may take only part of the request; `sent` marks where the next one goes on.
  // MSG_NOSIGNAL turns a connection closed by the other side into an error here instead of a
  // SIGPIPE.
  while (sent < kRequest.size()) {
    if (!ready(socket_fd.get(), POLLOUT, deadline)) return false;
    const ssize_t n =
        ::send(socket_fd.get(), kRequest.data() + sent, kRequest.size() - sent, MSG_NOSIGNAL);
    if (n < 0 && errno != EAGAIN && errno != EINTR) return false;
    if (n > 0) sent += static_cast<std::size_t>(n);
  }
  // The headers are enough: the answer is read until they end, the deadline, or 8 KB.
  std::string answer;
  char buffer[1024];
  // The size is checked before each read, so the text can end up to 1023 bytes past 8192. Leaving
  // the loop early is no failure in itself: whatever has arrived is still judged below.
  while (answer.find("\r\n\r\n") == std::string::npos && answer.size() < 8192) {
    if (!ready(socket_fd.get(), POLLIN, deadline)) break;
    const ssize_t n = ::recv(socket_fd.get(), buffer, sizeof buffer, 0);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EAGAIN || errno == EINTR) continue;
      break;
    }
    answer.append(buffer, static_cast<std::size_t>(n));
  }
  if (!answer.starts_with("HTTP/1.")) return false;
  // Header names may come in any case, so the answer is lowered before the search. The leading
  // line break in the pattern ties the name to the start of a line.
  for (char& ch : answer) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  return answer.find("\r\nx-syncthing-id:") != std::string::npos;
}

std::string xml_unescaped(std::string_view text) {
  std::string plain;
  for (std::size_t at = 0; at < text.size(); ++at) {
    bool replaced = false;
    for (const auto& [entity, ch] : {std::pair<std::string_view, char>{"&amp;", '&'},
                                     {"&lt;", '<'},
                                     {"&gt;", '>'},
                                     {"&quot;", '"'},
                                     {"&apos;", '\''}}) {
      // One pass, so text that was replaced is not looked at again: "&amp;lt;" becomes "&lt;", not
      // "<". In "a&amp;b" the match at 1 moves `at` to 5, and the loop's own step then reaches the
      // "b" at 6.
      if (text.substr(at, entity.size()) == entity) {
        plain += ch;
        at += entity.size() - 1;
        replaced = true;
        break;
      }
    }
    if (!replaced) plain += text[at];
  }
  return plain;
}

// The value of attribute `name` in the tag text `tag`; none without it.
std::optional<std::string> attribute(std::string_view tag, std::string_view name) {
  // The leading space keeps `name` from matching the tail of a longer attribute name, as "path"
  // would in "xpath".
  const std::string pattern = " " + std::string(name) + "=\"";
  const std::size_t start = tag.find(pattern);
  if (start == std::string_view::npos) return std::nullopt;
  const std::size_t from = start + pattern.size();
  const std::size_t end = tag.find('"', from);
  if (end == std::string_view::npos) return std::nullopt;
  return xml_unescaped(tag.substr(from, end - from));
}

}  // namespace

std::optional<int> local_gui_port(const std::string& config) {
  const std::size_t gui = config.find("<gui ");
  if (gui == std::string::npos) return std::nullopt;
  const std::size_t gui_end = config.find("</gui>", gui);
  const std::size_t start = config.find("<address>", gui);
  // An address found after the end of the gui element belongs to something else and is not taken.
  if (start == std::string::npos || start > gui_end) return std::nullopt;
  const std::size_t from = start + 9;
  const std::size_t end = config.find("</address>", from);
  if (end == std::string::npos) return std::nullopt;
  const std::string address = config.substr(from, end - from);
  for (const std::string_view host : {"127.0.0.1:", "localhost:"}) {
    if (!address.starts_with(host)) continue;
    const std::string port = address.substr(host.size());
    if (port.empty() || port.size() > 5 ||
        port.find_first_not_of("0123456789") != std::string::npos) {
      return std::nullopt;
    }
    const int number = std::stoi(port);
    if (number < 1 || number > 65535) return std::nullopt;
    return number;
  }
  return std::nullopt;
}

bool sends_folder(const std::string& config, const std::vector<fs::path>& folders) {
  std::vector<fs::path> wanted;
  for (const fs::path& folder : folders) {
    std::error_code error;
    // Both sides of the comparison are resolved, so a folder reached through a symbolic link still
    // matches. The weak form accepts a path whose last parts do not exist; if resolving fails, the
    // path is compared as given.
    const fs::path real = fs::weakly_canonical(folder, error);
    wanted.push_back(error ? folder : real);
  }
  for (std::size_t at = config.find("<folder "); at != std::string::npos;
       at = config.find("<folder ", at + 1)) {
    const std::size_t end = config.find('>', at);
    if (end == std::string::npos) break;
    const std::string_view tag(config.data() + at, end - at);
    // A folder tag without a type gives no value, which differs from "sendonly", so it is passed
    // over as well.
    if (attribute(tag, "type") != "sendonly") continue;
    const std::optional<std::string> path = attribute(tag, "path");
    if (!path) continue;
    std::error_code error;
    const fs::path real = fs::weakly_canonical(*path, error);
    for (const fs::path& folder : wanted) {
      if ((error ? fs::path(*path) : real) == folder) return true;
    }
  }
  return false;
}

std::optional<fs::path> default_club_home(const char* xdg_state_home, const char* home) {
  // A variable that is set but empty counts as unset, so an empty XDG_STATE_HOME falls through to
  // HOME.
  if (xdg_state_home != nullptr && *xdg_state_home != '\0') {
    return fs::path(xdg_state_home) / "qvlox" / "syncthing";
  }
  if (home != nullptr && *home != '\0') {
    return fs::path(home) / ".local" / "state" / "qvlox" / "syncthing";
  }
  return std::nullopt;
}

std::optional<std::string> read_syncthing_config(const fs::path& home) {
  // O_NONBLOCK keeps the open from hanging on a FIFO of that name. The type and size are then
  // taken from the open descriptor, so they describe the very file that is read.
  const FileHandle file(
      ::open((home / "config.xml").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  struct stat status {};
  if (file.get() < 0 || ::fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode) ||
      static_cast<std::size_t>(status.st_size) > kMaxConfig) {
    return std::nullopt;
  }
  std::string text(static_cast<std::size_t>(status.st_size), '\0');
  const ssize_t n = read_up_to(file.get(), text.data(), text.size(), 0);
  if (n < 0) return std::nullopt;
  // If the file shrank after its size was taken, the unread zero bytes at the end are cut off.
  text.resize(static_cast<std::size_t>(n));
  return text;
}

// The thread starts inside the initializer list and uses the other members at once. That holds
// because `thread_` is declared last in the class, so it is initialized after them.
SyncthingWatch::SyncthingWatch(fs::path home, std::chrono::milliseconds interval)
    : home_(std::move(home)), interval_(interval), thread_([this] { watch(); }) {}

SyncthingWatch::~SyncthingWatch() {
  {
    // The flag is set under the mutex so that the change cannot fall between the thread's check of
    // it and its sleep, where the wake-up would be lost. The join then waits for a look already
    // under way to end.
    const std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  thread_.join();
}

std::optional<bool> SyncthingWatch::running() const {
  const int state = state_.load();
  if (state < 0) return std::nullopt;
  return state == 1;
}

void SyncthingWatch::watch() {
  std::unique_lock lock(mutex_);
  while (!stopping_) {
    // The lock is let go during the look, so the destructor can set the flag without waiting for
    // the network. It is taken again for the wait, and the interval counts from the end of a look.
    lock.unlock();
    // The configuration is read again each time: a set-up made while the log runs counts.
    const std::optional<std::string> config = read_syncthing_config(home_);
    const std::optional<int> port = config ? local_gui_port(*config) : std::nullopt;
    state_.store(!port ? -1 : answers(*port) ? 1 : 0);
    lock.lock();
    wake_.wait_for(lock, interval_, [this] { return stopping_; });
  }
}

}  // namespace qvlox
