// log taking WSJT-X's contacts (--wsjtx): the time from a QSO Logged datagram, sent to the
// port of --wsjtx as WSJT-X sends it, to its record in QVLOX.DTA, with the entry screen idle;
// and the echo of a call sign's keys on a pseudo-terminal while 100 Decode datagrams a second
// arrive, against none.
//
// The goal for the record, at most 50 ms, is well inside the time WSJT-X's operator takes to
// look from its window to the log's. The echo may grow by no more than a tenth under the
// decodes of a busy band: a station that only listens to WSJT-X must not slow typing.

#include <sys/socket.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "bench/figures.hpp"
#include "bench/log_on_pty.hpp"
#include "bench/pty_session.hpp"
#include "bench/timing.hpp"
#include "platform/test_platform.hpp"
#include "shared/records.hpp"
#include "tests/wsjtx_kit.hpp"

namespace {

using namespace qvlox;
using namespace qvlox::bench;
namespace fs = std::filesystem;

// The size of a file; -1 while it is missing.
long long size_of(const fs::path& file) {
  struct stat status {};
  return ::stat(file.c_str(), &status) == 0 ? static_cast<long long>(status.st_size) : -1;
}

// A port on 127.0.0.1 that was free a moment ago, for log's --wsjtx.
int free_port() {
  const testing::UdpSocket probe;
  return probe.port();
}

// log on drive C: of `home`, a new Field Day log on 20 m CW, hearing WSJT-X at `port`; on its
// idle entry screen.
class WsjtxLog {
 public:
  WsjtxLog(TestPlatform& home, int port)
      : session_(log_program(home, {"--wsjtx", "127.0.0.1:" + std::to_string(port)})),
        contacts_(home.drive_folder('C') / std::string(kContactFile)) {
    session_.converse({{"Version C.4", " "},
                       {"Are these correct", "ync"},
                       {"printout", "nk1abc\rfield day\rj2"}});
    session_.wait_for("CALL SIGN:");
    session_.settle();
  }

  PtySession& session() { return session_; }
  const fs::path& contacts() const { return contacts_; }

 private:
  PtySession session_;
  fs::path contacts_;
};

// The call of WSJT-X's contact `i` of 20: K0ABA, K1ABB, ... K9ABT.
std::string worked_call(int i) {
  return "K" + std::to_string(i % 10) + "AB" + static_cast<char>('A' + i);
}

// A Status of 20 m FT8, then Decode datagrams of a busy band, every other one a call already
// worked (each highlighted once), sent to `port` at 100 a second from its own thread until
// destroyed; the Highlight Callsign answers are counted and dropped.
class DecodeStream {
 public:
  explicit DecodeStream(int port)
      : thread_([this, port] {
          const testing::WsjtxInstance instance;
          // The band and mode the log needs to tell which decoded calls are worked.
          socket_.send_to(port, instance.status(14074000, "FT8"));
          auto next = Timer::now();
          for (unsigned i = 0; !stop_; ++i) {
            const std::string call = i % 2 == 0 ? worked_call(static_cast<int>(i / 2 % 20))
                                                : "W" + std::to_string(i % 10) + "A" +
                                                      static_cast<char>('A' + i % 26) +
                                                      static_cast<char>('A' + i / 26 % 26);
            socket_.send_to(port, instance.decode("CQ " + call + " FN42"));
            char answer[512];
            while (::recv(socket_.fd(), answer, sizeof answer, MSG_DONTWAIT) > 0) ++answers_;
            next += std::chrono::milliseconds(10);
            std::this_thread::sleep_until(next);
            ++sent_;
          }
        }) {}
  ~DecodeStream() {
    stop_ = true;
    thread_.join();
  }
  DecodeStream(const DecodeStream&) = delete;
  DecodeStream& operator=(const DecodeStream&) = delete;

  unsigned sent() const { return sent_; }
  // The Highlight Callsign messages the log sent back.
  unsigned answers() const { return answers_; }

 private:
  testing::UdpSocket socket_;
  std::atomic<bool> stop_{false};
  std::atomic<unsigned> sent_{0};
  std::atomic<unsigned> answers_{0};
  std::thread thread_;
};

}  // namespace

int main() {
  TestPlatform home;
  const int port = free_port();
  WsjtxLog log(home, port);

  // QSO Logged to the record on disk: 20 contacts of different calls, each waited for.
  {
    const testing::UdpSocket wsjtx;
    const testing::WsjtxInstance instance;
    constexpr int kRounds = 20;
    std::vector<double> times;
    for (int i = 0; i < kRounds; ++i) {
      testing::LoggedQso qso;
      qso.dx_call = worked_call(i);
      const std::string datagram = instance.qso_logged(qso);
      const long long before = std::max(0LL, size_of(log.contacts()));
      const auto sent = Timer::now();
      if (!wsjtx.send_to(port, datagram)) log.session().fail("cannot send to --wsjtx's port");
      const auto deadline = sent + PtySession::kDeadline;
      while (size_of(log.contacts()) < before + kContactRecordLength) {
        if (Timer::now() > deadline) log.session().fail("no record came for QSO Logged");
        std::this_thread::sleep_for(std::chrono::microseconds(100));
      }
      times.push_back(milliseconds_since(sent));
      // The screen drawn for the contact before the next.
      log.session().settle();
    }
    std::sort(times.begin(), times.end());
    static_assert(kRounds == 20, "the figures' names say 20 contacts");
    report_figure("wsjtx: QSO Logged to its record on disk, median of 20", times[times.size() / 2],
                  "ms", 2, Goal{Comparison::at_most, 50});
    report_figure("wsjtx: QSO Logged to its record on disk, worst of 20", times.back(), "ms", 2,
                  Goal{Comparison::at_most, 50});
  }

  // The key echo in blocks of 10 calls, with no datagrams and with 100 Decode datagrams a
  // second in turn, so that both see the same machine; the log answers the decodes of the
  // calls worked above with Highlight Callsign.
  constexpr int kBlocks = 4;
  std::vector<double> quiet;
  std::vector<double> busy;
  double decodes_sent = 0;
  double busy_seconds = 0;
  unsigned answers = 0;
  for (int block = 0; block < kBlocks; ++block) {
    time_call_keys(log.session(), 10, quiet);
    const auto start = Timer::now();
    const DecodeStream decodes(port);
    time_call_keys(log.session(), 10, busy);
    decodes_sent += decodes.sent();
    answers += decodes.answers();
    busy_seconds += seconds_since(start);
  }
  const double echo_without = median(quiet);
  const double echo_with = median(busy);
  const double rate = decodes_sent / busy_seconds;
  report_figure("wsjtx: key echo of a call sign, no datagrams, median", echo_without, "ms", 3);
  report_figure("wsjtx: key echo of a call sign, 100 decodes a second, median", echo_with, "ms", 3);
  std::printf("(%.0f decodes a second sent, %u highlights answered)\n", rate, answers);
  report_figure("wsjtx: key echo with 100 decodes a second against none", echo_with / echo_without,
                "x", 2, Goal{Comparison::at_most, 1.1});
  return figures_exit_status();
}
