// log sending CW: the echo of a call sign's keys on a pseudo-terminal while a long message is
// being sent, against the keyer idle. The keyer is a stand-in for cwdaemon at 127.0.0.1 that
// takes the message (F4, about 40 seconds of CW at 28 WPM) and holds back its echo, as
// cwdaemon does until the last character has been keyed; between the blocks of calls typed
// while sending it lets the echo go, and the log is idle again.
//
// The goal, no more than a tenth over the idle echo, is that the operator types the next call
// while the CQ goes out and does not feel it.

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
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

// The stand-in keyer, served from its own thread: each ESC h answered once the text after it
// has come, at once, or, while holding, only when released.
class HoldingKeyer {
 public:
  HoldingKeyer() : fd_(testing::bind_udp_loopback(port_)), thread_([this] { serve(); }) {}
  ~HoldingKeyer() {
    stop_ = true;
    thread_.join();
    if (fd_ >= 0) ::close(fd_);
  }
  HoldingKeyer(const HoldingKeyer&) = delete;
  HoldingKeyer& operator=(const HoldingKeyer&) = delete;

  int port() const { return port_; }
  bool open() const { return fd_ >= 0; }

  // From now on the echo of the next text is held.
  void hold() {
    const std::lock_guard lock(mutex_);
    holding_ = true;
  }
  // The held echo sent, if any; echoes go at once again.
  void release() {
    const std::lock_guard lock(mutex_);
    holding_ = false;
    if (!held_.empty()) answer(held_);
    held_.clear();
  }
  // The texts taken so far (spaces aside).
  int texts() const { return texts_; }

 private:
  void serve() {
    while (!stop_ && fd_ >= 0) {
      pollfd ready{fd_, POLLIN, 0};
      if (::poll(&ready, 1, 10) <= 0) continue;
      std::array<char, 512> buffer{};
      sockaddr_storage from{};
      socklen_t length = sizeof from;
      const ssize_t got = ::recvfrom(fd_, buffer.data(), buffer.size(), 0,
                                     reinterpret_cast<sockaddr*>(&from), &length);
      if (got <= 0) continue;
      const std::string bytes(buffer.data(), static_cast<std::size_t>(got));
      const std::lock_guard lock(mutex_);
      from_ = from;
      from_length_ = length;
      if (bytes.starts_with("\x1bh")) {
        echo_ = "h" + bytes.substr(2) + "\r\n";
        continue;
      }
      if (bytes[0] == '\x1b') continue;
      if (bytes != " ") ++texts_;
      if (echo_.empty()) continue;
      if (holding_) {
        held_ = echo_;
      } else {
        answer(echo_);
      }
      echo_.clear();
    }
  }

  // Under the lock.
  void answer(const std::string& echo) {
    ::sendto(fd_, echo.data(), echo.size(), 0, reinterpret_cast<const sockaddr*>(&from_),
             from_length_);
  }

  int port_ = 0;
  int fd_ = -1;
  std::mutex mutex_;
  sockaddr_storage from_{};
  socklen_t from_length_ = 0;
  std::string echo_;
  std::string held_;
  bool holding_ = false;
  std::atomic<int> texts_{0};
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

}  // namespace

int main() {
  HoldingKeyer keyer;
  if (!keyer.open()) {
    report_failed("cw: key echo while a message is sent", "no UDP port on 127.0.0.1");
    return figures_exit_status();
  }
  TestPlatform home;
  const std::filesystem::path messages = home.home / "messages";
  std::ofstream(messages) << "4 CQ CQ CQ TEST {MYCALL} {MYCALL} {MYCALL} TEST TEST TEST "
                             "CQ CQ CQ TEST {MYCALL} {MYCALL} {MYCALL} TEST TEST TEST\n";
  PtySession log(log_program(home, {"--keyer", "cwdaemon:127.0.0.1:" + std::to_string(keyer.port()),
                                    "--cw-messages", messages.string()}));
  log.converse({{"Version C.4", " "},
                {"Are these correct", "ync"},
                {"printout", "nk1abc\rsprint\rrst\r\ryj2"}});
  log.wait_for("CW 28 WPM");
  log.settle();

  // Blocks of 10 calls, idle and sending in turn, so that both see the same machine.
  constexpr int kBlocks = 4;
  std::vector<double> idle;
  std::vector<double> sending;
  for (int block = 0; block < kBlocks; ++block) {
    time_call_keys(log, 10, idle);

    keyer.hold();
    const int before = keyer.texts();
    log.settle();
    log.send("\x1bOS");  // F4
    const auto deadline = Timer::now() + PtySession::kDeadline;
    while (keyer.texts() == before) {
      if (Timer::now() > deadline) log.fail("the keyer never got F4's message");
      log.read_some(10);
    }
    log.wait_for("CQ CQ CQ TEST K1ABC");
    time_call_keys(log, 10, sending);
    keyer.release();
    log.settle();
  }

  // The keyer was answering throughout: the held echoes were never overdue.
  if (log.output().find("keyer not answering") != std::string::npos)
    log.fail("the log took the keyer for not answering");

  const double echo_idle = median(idle);
  const double echo_sending = median(sending);
  report_figure("cw: key echo of a call sign, keyer idle, median", echo_idle, "ms", 3);
  report_figure("cw: key echo of a call sign while a message is sent, median", echo_sending, "ms",
                3);
  report_figure("cw: key echo while a message is sent against idle", echo_sending / echo_idle, "x",
                2, Goal{Comparison::at_most, 1.1});
  return figures_exit_status();
}
