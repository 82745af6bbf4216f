// log sending CW: the time from a message key (F4, as a terminal sends it to the real program
// on a pseudo-terminal) to its text arriving at the keyer's UDP port. The keyer is a stand-in
// for cwdaemon at 127.0.0.1 that echoes every message at once, so the log keeps it answering.
//
// The goal, at most 5 ms for the median, is what an operator cannot tell from a keyer wired to
// the key itself: a dot at 40 WPM is 30 ms.

#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "bench/figures.hpp"
#include "bench/log_on_pty.hpp"
#include "bench/pty_session.hpp"
#include "bench/timing.hpp"
#include "platform/test_platform.hpp"
#include "tests/cwdaemon_kit.hpp"

namespace {

using namespace qvlox;
using namespace qvlox::bench;

// The stand-in keyer: what it was sent, each ESC h answered as cwdaemon does once sent.
class EchoingKeyer {
 public:
  EchoingKeyer() { fd_ = testing::bind_udp_loopback(port_); }
  ~EchoingKeyer() {
    if (fd_ >= 0) ::close(fd_);
  }
  EchoingKeyer(const EchoingKeyer&) = delete;
  EchoingKeyer& operator=(const EchoingKeyer&) = delete;

  int port() const { return port_; }
  int fd() const { return fd_; }

  // Takes one datagram if one waits; true when it was a message's text.
  bool take() {
    std::array<char, 512> buffer{};
    sockaddr_storage from{};
    socklen_t length = sizeof from;
    const ssize_t got = ::recvfrom(fd_, buffer.data(), buffer.size(), MSG_DONTWAIT,
                                   reinterpret_cast<sockaddr*>(&from), &length);
    if (got <= 0) return false;
    const std::string bytes(buffer.data(), static_cast<std::size_t>(got));
    if (bytes.starts_with("\x1bh")) {
      echo_ = "h" + bytes.substr(2) + "\r\n";
      return false;
    }
    if (bytes[0] == '\x1b') return false;
    if (!echo_.empty()) {
      ::sendto(fd_, echo_.data(), echo_.size(), 0, reinterpret_cast<sockaddr*>(&from), length);
      echo_.clear();
    }
    return bytes != " ";
  }

 private:
  int fd_ = -1;
  int port_ = 0;
  std::string echo_;
};

}  // namespace

int main() {
  EchoingKeyer keyer;
  if (keyer.fd() < 0) {
    report_figure("log: message key to its datagram", 0, "", 0);
    return 1;
  }
  TestPlatform home;
  PtySession log(
      log_program(home, {"--keyer", "cwdaemon:127.0.0.1:" + std::to_string(keyer.port())}));
  log.converse({{"Version C.4", " "},
                {"Are these correct", "ync"},
                {"printout", "nk1abc\rsprint\rrst\r\ryj2"}});
  log.wait_for("CW 28 WPM");
  while (keyer.take() || log.read_some(50)) {
  }

  constexpr int kRounds = 50;
  std::vector<double> times;
  for (int i = 0; i < kRounds; ++i) {
    const auto pressed = Timer::now();
    log.send("\x1bOS");  // F4
    const auto deadline = pressed + PtySession::kDeadline;
    bool arrived = false;
    while (!arrived) {
      if (Timer::now() > deadline) log.fail("no datagram came for F4");
      bool ready = false;
      log.read_some(100, keyer.fd(), &ready);
      while (ready && !arrived) arrived = keyer.take();
      if (arrived) times.push_back(milliseconds_since(pressed));
    }
    // The screen drawn for the key, and the echo taken, before the next round.
    log.settle(std::chrono::milliseconds(30));
    while (keyer.take()) {
    }
  }
  std::sort(times.begin(), times.end());
  static_assert(kRounds == 50, "the figures' names say 50 rounds");
  report_figure("log: message key to its datagram, median of 50", times[times.size() / 2], "ms", 2,
                Goal{Comparison::at_most, 5});
  report_figure("log: message key to its datagram, worst of 50", times.back(), "ms", 2);
  return figures_exit_status();
}
