#pragma once
// cwdaemon for the tests and benchmarks of CW: the real daemon on a port of 127.0.0.1 that keys
// nothing and sounds nothing (-d null -x n), and a UDP relay in front of it that keeps every
// datagram the log sends, with the time it came, and passes the daemon's echoes back. Every
// wait in them is bounded; the destructors stop the daemon and join the relay's thread.

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace qvlox::testing {

// A UDP socket bound to 127.0.0.1 at `port` (0: one the system picks, stored in `port`); -1 when
// it failed.
inline int bind_udp_loopback(int& port) {
  const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  socklen_t length = sizeof address;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    ::close(fd);
    return -1;
  }
  port = ntohs(address.sin_port);
  return fd;
}

// A UDP port of 127.0.0.1 that was free a moment ago.
inline int free_udp_port() {
  int port = 0;
  const int fd = bind_udp_loopback(port);
  if (fd < 0) return 0;
  ::close(fd);
  return port;
}

// cwdaemon in the foreground at `port`, from start() until stop() or the end of the object.
class Cwdaemon {
 public:
  explicit Cwdaemon(int port) : port_(port) { start(); }
  ~Cwdaemon() { stop(); }
  Cwdaemon(const Cwdaemon&) = delete;
  Cwdaemon& operator=(const Cwdaemon&) = delete;

  int port() const { return port_; }

  // Starts it and waits (up to 5 s) until it echoes; whether it did.
  bool start() {
    if (pid_ > 0) return true;
    const std::string port = std::to_string(port_);
    pid_ = ::fork();
    if (pid_ == 0) {
      // It says where its debug output goes even when told to say nothing.
      const int null = ::open("/dev/null", O_WRONLY);
      ::dup2(null, STDOUT_FILENO);
      ::dup2(null, STDERR_FILENO);
      ::execlp("cwdaemon", "cwdaemon", "-n", "-d", "null", "-x", "n", "-y", "n", "-p", port.c_str(),
               static_cast<char*>(nullptr));
      ::_exit(127);
    }
    return pid_ > 0 && answers();
  }

  void stop() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (::waitpid(pid_, nullptr, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() >= deadline) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    pid_ = 0;
  }

 private:
  // Once its port is taken (within 5 s), one echo asked for and heard within 3 s. A request
  // asked again and again would queue a blank behind the other each time.
  bool answers() const {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    for (;;) {
      int port = port_;
      const int probe = bind_udp_loopback(port);
      if (probe < 0) break;
      ::close(probe);
      if (std::chrono::steady_clock::now() >= deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    int own = 0;
    const int fd = bind_udp_loopback(own);
    if (fd < 0) return false;
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    to.sin_port = htons(static_cast<std::uint16_t>(port_));
    if (::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
      ::close(fd);
      return false;
    }
    ::send(fd, "\x1bhup", 4, 0);
    ::send(fd, " ", 1, 0);
    pollfd in{fd, POLLIN, 0};
    std::array<char, 64> buffer{};
    const bool heard = ::poll(&in, 1, 3000) == 1 &&
                       ::recv(fd, buffer.data(), buffer.size(), 0) > 0 && buffer[0] == 'h';
    ::close(fd);
    return heard;
  }

  int port_;
  pid_t pid_ = 0;
};

// One datagram the relay passed on, and when it came.
struct Datagram {
  std::string bytes;
  std::chrono::steady_clock::time_point at;
  bool from_daemon = false;  // an echo, on its way back to the log
};

// A relay at port() of 127.0.0.1 in front of the daemon at `daemon_port`.
class CwRelay {
 public:
  explicit CwRelay(int daemon_port) {
    fd_ = bind_udp_loopback(port_);
    daemon_.sin_family = AF_INET;
    daemon_.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    daemon_.sin_port = htons(static_cast<std::uint16_t>(daemon_port));
    if (fd_ >= 0) thread_ = std::thread([this] { relay(); });
  }
  ~CwRelay() {
    stopping_ = true;
    if (thread_.joinable()) thread_.join();
    if (fd_ >= 0) ::close(fd_);
  }
  CwRelay(const CwRelay&) = delete;
  CwRelay& operator=(const CwRelay&) = delete;

  int port() const { return port_; }

  std::vector<Datagram> datagrams() const {
    std::lock_guard lock(mutex_);
    return datagrams_;
  }
  // The texts the log sent, requests (ESC ...) left out, in order.
  std::vector<std::string> texts() const {
    std::vector<std::string> texts;
    for (const Datagram& d : datagrams()) {
      if (!d.from_daemon && !d.bytes.empty() && d.bytes[0] != '\x1b' && d.bytes != " ") {
        texts.push_back(d.bytes);
      }
    }
    return texts;
  }
  // Whether `bytes` has passed (from the log, or from the daemon) within `patience`.
  bool passed(const std::string& bytes, bool from_daemon = false,
              std::chrono::milliseconds patience = std::chrono::seconds(5)) const {
    const auto deadline = std::chrono::steady_clock::now() + patience;
    for (;;) {
      for (const Datagram& d : datagrams()) {
        if (d.bytes == bytes && d.from_daemon == from_daemon) return true;
      }
      if (std::chrono::steady_clock::now() >= deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }

 private:
  void relay() {
    sockaddr_in log{};
    bool log_known = false;
    while (!stopping_) {
      pollfd in{fd_, POLLIN, 0};
      if (::poll(&in, 1, 50) != 1) continue;
      std::array<char, 1024> buffer{};
      sockaddr_in from{};
      socklen_t length = sizeof from;
      const ssize_t got = ::recvfrom(fd_, buffer.data(), buffer.size(), 0,
                                     reinterpret_cast<sockaddr*>(&from), &length);
      if (got < 0) continue;
      const bool from_daemon = from.sin_port == daemon_.sin_port;
      {
        std::lock_guard lock(mutex_);
        datagrams_.push_back({std::string(buffer.data(), static_cast<std::size_t>(got)),
                              std::chrono::steady_clock::now(), from_daemon});
      }
      if (from_daemon) {
        if (log_known) {
          ::sendto(fd_, buffer.data(), static_cast<std::size_t>(got), 0,
                   reinterpret_cast<sockaddr*>(&log), sizeof log);
        }
      } else {
        log = from;
        log_known = true;
        ::sendto(fd_, buffer.data(), static_cast<std::size_t>(got), 0,
                 reinterpret_cast<sockaddr*>(&daemon_), sizeof daemon_);
      }
    }
  }

  int fd_ = -1;
  int port_ = 0;
  sockaddr_in daemon_{};
  std::atomic<bool> stopping_{false};
  std::thread thread_;
  mutable std::mutex mutex_;
  std::vector<Datagram> datagrams_;
};

}  // namespace qvlox::testing
