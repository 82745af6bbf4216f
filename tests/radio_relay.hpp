#pragma once
// A relay on 127.0.0.1 in front of a radio's rigctld, for the tests and benchmarks of a radio
// that is slow, hung or cut off: each command reaches the radio `delay` after it was sent, a
// hung relay passes nothing on either way until it is let go, and a cut closes every
// connection open. Every wait in it is bounded; the destructor ends and joins its threads.

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "tests/loopback.hpp"

namespace qvlox::testing {

class RadioRelay {
 public:
  // Listens at a port of its own (port(); 0 when it could not) for connections to the radio's.
  explicit RadioRelay(int radio_port) : radio_port_(radio_port) {
    listener_ = listen_on_loopback(port_);
    if (listener_ < 0) {
      port_ = 0;
      return;
    }
    threads_.emplace_back([this] { accept_all(); });
  }

  ~RadioRelay() {
    stopping_ = true;
    cut();
    std::vector<std::thread> threads;
    {
      std::lock_guard lock(mutex_);
      threads.swap(threads_);
    }
    for (std::thread& thread : threads) thread.join();
    if (listener_ >= 0) ::close(listener_);
  }

  RadioRelay(const RadioRelay&) = delete;
  RadioRelay& operator=(const RadioRelay&) = delete;

  int port() const { return port_; }
  // How long each command is held before it goes on to the radio.
  void set_delay(std::chrono::milliseconds delay) { delay_ms_ = delay.count(); }
  // While hung, nothing goes either way: the radio seems to take the command and never answer.
  void hang(bool hung) { hung_ = hung; }
  // Closes every connection open now, as a cable pulled out; new ones are taken as before.
  void cut() {
    std::lock_guard lock(mutex_);
    for (const int fd : open_) ::shutdown(fd, SHUT_RDWR);
  }
  // The connections taken so far.
  int connections() const { return connections_; }
  // The command lines passed on to the radio so far.
  int commands() const { return commands_; }

 private:
  static constexpr int kTickMs = 20;

  // Waits until `fd` has bytes or the relay stops; false when it stops.
  bool wait_readable(int fd) const {
    while (!stopping_) {
      pollfd ready{fd, POLLIN, 0};
      if (::poll(&ready, 1, kTickMs) > 0) return true;
    }
    return false;
  }

  // Sleeps `ms` in ticks, or until the relay stops.
  void pause(long long ms) const {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!stopping_ && std::chrono::steady_clock::now() < until) {
      std::this_thread::sleep_for(std::chrono::milliseconds(kTickMs));
    }
  }

  void accept_all() {
    while (wait_readable(listener_)) {
      const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      if (client < 0) continue;
      const int radio = connect_to_loopback(radio_port_);
      if (radio < 0) {
        ::close(client);
        continue;
      }
      ++connections_;
      std::lock_guard lock(mutex_);
      open_.push_back(client);
      open_.push_back(radio);
      threads_.emplace_back([this, client, radio] { pass_on(client, radio, true); });
      threads_.emplace_back([this, client, radio] { pass_on(radio, client, false); });
    }
  }

  // Copies one direction of a connection until either end closes; the commands (`delayed`)
  // each after the delay. The direction that ends first closes both ends' descriptors once
  // the other has seen the end.
  void pass_on(int from, int to, bool delayed) {
    char buffer[4096];
    while (wait_readable(from)) {
      while (hung_ && !stopping_) pause(kTickMs);
      const ssize_t n = ::read(from, buffer, sizeof buffer);
      if (n <= 0) break;
      if (delayed) pause(delay_ms_);
      while (hung_ && !stopping_) pause(kTickMs);
      if (::send(to, buffer, static_cast<std::size_t>(n), MSG_NOSIGNAL) != n) break;
      if (delayed) commands_ += static_cast<int>(std::count(buffer, buffer + n, '\n'));
    }
    ::shutdown(to, SHUT_RDWR);
    ::shutdown(from, SHUT_RDWR);
    std::lock_guard lock(mutex_);
    // The second of the pair to end closes both.
    const long long pair = pair_key(from, to);
    if (++ended_[pair] == 2) {
      ended_.erase(pair);
      open_.erase(std::remove_if(open_.begin(), open_.end(),
                                 [&](int fd) { return fd == from || fd == to; }),
                  open_.end());
      ::close(from);
      ::close(to);
    }
  }

  static long long pair_key(int a, int b) {
    return static_cast<long long>(std::min(a, b)) << 32 | static_cast<unsigned>(std::max(a, b));
  }

  int radio_port_;
  int port_ = 0;
  int listener_ = -1;
  std::atomic<bool> stopping_{false};
  std::atomic<bool> hung_{false};
  std::atomic<long long> delay_ms_{0};
  std::atomic<int> connections_{0};
  std::atomic<int> commands_{0};
  std::mutex mutex_;
  std::vector<int> open_;
  std::map<long long, int> ended_;  // of each connection's pair: the directions that ended
  std::vector<std::thread> threads_;
};

}  // namespace qvlox::testing
