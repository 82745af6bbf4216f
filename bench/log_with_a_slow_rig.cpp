// log following a radio that is slow or quick to answer, against log without one. Hamlib's dummy
// radio is served by a real rigctld on 127.0.0.1; the tests' relay makes it a radio that takes
// 2 s to answer each command (each command reaches rigctld 2 s after log sent it).
// Measured: the bytes written to the terminal and the time taken for each key of a contact with
// the slow radio and without one; the time from process start to the title box; and, on the
// contest screen with a radio that answers at once, the program's wake-ups a second (its main
// thread, and all its threads) and its CPU time.

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/figures.hpp"
#include "bench/keyed_session.hpp"
#include "bench/log_on_pty.hpp"
#include "bench/pty_session.hpp"
#include "platform/rig_control.hpp"
#include "tests/loopback.hpp"
#include "tests/radio_relay.hpp"

namespace {

using namespace qvlox;
using namespace qvlox::bench;

constexpr auto kSlowAnswer = std::chrono::milliseconds(2000);

// A socket listening on 127.0.0.1 at a port the system picked; the benchmark ends when there
// is none.
int listen_on_loopback(int& port) {
  const int fd = testing::listen_on_loopback(port);
  if (fd < 0) {
    std::fprintf(stderr, "FAILED: no port on 127.0.0.1\n");
    std::exit(1);
  }
  return fd;
}

// rigctld -m 1 on a free port of 127.0.0.1, for the life of the benchmark.
class Rigctld {
 public:
  Rigctld() {
    const int probe = listen_on_loopback(port_);
    ::close(probe);
    pid_ = fork();
    if (pid_ == 0) {
      const std::string port = std::to_string(port_);
      if (std::freopen("/dev/null", "w", stderr) == nullptr) _exit(127);
      execlp("rigctld", "rigctld", "-m", "1", "-T", "127.0.0.1", "-t", port.c_str(), nullptr);
      _exit(127);
    }
    const auto deadline = Timer::now() + std::chrono::seconds(10);
    for (int fd = -1; (fd = testing::connect_to_loopback(port_)) < 0;) {
      if (Timer::now() > deadline) {
        std::fprintf(stderr, "FAILED: rigctld never listened\n");
        std::exit(1);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }
  ~Rigctld() {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  int port() const { return port_; }
  void set(const std::string& commands) const {
    const std::string line =
        "rigctl -m 2 -r 127.0.0.1:" + std::to_string(port_) + " " + commands + " >/dev/null";
    if (std::system(line.c_str()) != 0) std::fprintf(stderr, "rigctl failed: %s\n", line.c_str());
  }

 private:
  int port_ = 0;
  pid_t pid_ = 0;
};

struct KeyFigures {
  std::size_t first_call_key = 0;
  std::size_t most_other_call_key = 0;
  std::size_t contact = 0;
  double median_ms = 0;
  double slowest_ms = 0;
};

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// A new log on drive C, 20 m CW, then contacts key by key.
KeyFigures keys_of_contacts(KeyedSession::RadioMaker radio) {
  KeyedSession log(std::move(radio));
  log.keys(" ync");
  log.keys("nk1abc\rsprint\rrst\r\ryj2");
  const std::size_t setup_keys = log.latencies().size();
  KeyFigures figures;
  constexpr int kContacts = 5;
  for (int i = 0; i < kContacts; ++i) {
    const std::string call = std::string("K9Z") + static_cast<char>('A' + i) + "Z";
    std::size_t whole = log.key(call.substr(0, 1));
    if (i == 0) figures.first_call_key = whole;
    for (const char ch : call.substr(1)) {
      const std::size_t n = log.key(std::string(1, ch));
      whole += n;
      figures.most_other_call_key = std::max(figures.most_other_call_key, n);
    }
    whole += log.key("\r") + log.keys("599\r");
    if (i == 0) figures.contact = whole;
  }
  const std::vector<double> contact_keys(
      log.latencies().begin() + static_cast<std::ptrdiff_t>(setup_keys), log.latencies().end());
  figures.median_ms = median(contact_keys);
  figures.slowest_ms = *std::max_element(contact_keys.begin(), contact_keys.end());
  return figures;
}

void key_figures(int slow_port) {
  const KeyFigures alone = keys_of_contacts({});
  const KeyFigures slow = keys_of_contacts([slow_port] {
    return open_hamlib_radio(RigAddress{2, "127.0.0.1:" + std::to_string(slow_port), 0});
  });
  for (const auto& [name, f] : {std::pair{"without a radio", alone},
                                std::pair{"with a radio taking 2 s an answer", slow}}) {
    const std::string log = std::string("log ") + name + ": ";
    report_figure(log + "bytes for the first key of a call sign",
                  static_cast<double>(f.first_call_key), "B", 0);
    report_figure(log + "bytes for a further key of a call sign, the most",
                  static_cast<double>(f.most_other_call_key), "B", 0);
    report_figure(log + "bytes for one whole contact", static_cast<double>(f.contact), "B", 0);
    report_figure(log + "each key of 5 contacts, median", f.median_ms, "ms", 2);
    report_figure(log + "each key of 5 contacts, slowest", f.slowest_ms, "ms", 2);
  }
  // The goal: with the slow radio within 10% of without. Below a millisecond the times are the
  // machine's noise: 0.1 ms is allowed besides 10%.
  const auto within = [](const std::string& what, double with, double without, double slack,
                         const char* unit, int decimals) {
    report_figure("log with the slow radio: " + what, with, unit, decimals,
                  Goal{Comparison::at_most, without * 1.1 + slack});
  };
  within("bytes for the first key of a call sign", static_cast<double>(slow.first_call_key),
         static_cast<double>(alone.first_call_key), 0, "B", 0);
  within("bytes for a further key of a call sign", static_cast<double>(slow.most_other_call_key),
         static_cast<double>(alone.most_other_call_key), 0, "B", 0);
  within("bytes for one whole contact", static_cast<double>(slow.contact),
         static_cast<double>(alone.contact), 0, "B", 0);
  within("median key time", slow.median_ms, alone.median_ms, 0.1, "ms", 2);
}

void start_up(const std::string& label, const std::vector<std::string>& extra) {
  constexpr int kRuns = 10;
  const StartUpTimes times = title_box_times(kRuns, extra);
  static_assert(kRuns == 10, "the names say 10 runs");
  report_figure("log " + label + ": process start to the title box, median of 10 runs",
                times.median_ms, "ms", 1);
  report_figure("log " + label + ": process start to the title box, best of 10 runs", times.best_ms,
                "ms", 1);
}

long field_of(const std::string& path, const std::string& field) {
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) {
    if (line.rfind(field, 0) == 0) return std::stol(line.substr(field.size()));
  }
  return 0;
}

struct Idle {
  double main_wakes = 0;
  double all_wakes = 0;
  double cpu_percent = 0;
};

// Sleeps (the program's switches while waiting) of the main thread and of every thread, and
// the nanoseconds on a CPU of every thread.
void counts(pid_t pid, long& main, long& all, long long& cpu_ns) {
  const std::string proc = "/proc/" + std::to_string(pid);
  main = field_of(proc + "/status", "voluntary_ctxt_switches:");
  all = 0;
  cpu_ns = 0;
  DIR* tasks = opendir((proc + "/task").c_str());
  if (tasks == nullptr) return;
  while (const dirent* entry = readdir(tasks)) {
    if (entry->d_name[0] == '.') continue;
    const std::string task = proc + "/task/" + entry->d_name;
    all += field_of(task + "/status", "voluntary_ctxt_switches:");
    std::ifstream stat(task + "/schedstat");
    long long ns = 0;
    stat >> ns;
    cpu_ns += ns;
  }
  closedir(tasks);
}

Idle idle_on_the_contest_screen(const std::vector<std::string>& extra) {
  TestPlatform home;
  PtySession log(log_program(home, extra));
  log.converse({{"ZEPHYRQUILLBINDER", " "},
                {"Are these correct", "ync"},
                {"printout while", "nk1abc\r"},
                {"name of the contest", "sprint\r"},
                {"2nd piece", "rst\r"},
                {"Press enter if not needed", "\r"},
                {"same station", "yj2"}});
  log.wait_for("CALL SIGN:");
  // Past the first reading of the radio and its redraw.
  const auto warm = Timer::now() + std::chrono::seconds(3);
  while (Timer::now() < warm) log.read_some(100);
  long main0 = 0;
  long all0 = 0;
  long main1 = 0;
  long all1 = 0;
  long long cpu0 = 0;
  long long cpu1 = 0;
  counts(log.pid(), main0, all0, cpu0);
  const auto start = Timer::now();
  const auto end = start + std::chrono::seconds(10);
  while (Timer::now() < end) log.read_some(200);
  counts(log.pid(), main1, all1, cpu1);
  const double seconds = milliseconds_since(start) / 1000;
  return Idle{static_cast<double>(main1 - main0) / seconds,
              static_cast<double>(all1 - all0) / seconds,
              static_cast<double>(cpu1 - cpu0) / 1e9 / seconds * 100};
}

}  // namespace

int main() {
  if (std::system("command -v rigctld >/dev/null 2>&1") != 0) {
    report_skipped("log with a radio: every figure and goal", "rigctld is not installed");
    return 0;
  }
  const Rigctld rigctld;
  // The radio stands on the band and mode the setup chooses: its first answer moves nothing.
  rigctld.set("F 14025000 M CW 500");
  // A radio that takes 2 s to answer each command: rigctld behind the tests' relay.
  testing::RadioRelay slow_radio(rigctld.port());
  slow_radio.set_delay(kSlowAnswer);
  const int slow_port = slow_radio.port();

  key_figures(slow_port);
  start_up("without a radio", {});
  start_up("with a radio taking 2 s an answer",
           {"--rig", "rigctld:127.0.0.1:" + std::to_string(slow_port)});

  const Idle alone = idle_on_the_contest_screen({});
  const Idle quick =
      idle_on_the_contest_screen({"--rig", "rigctld:127.0.0.1:" + std::to_string(rigctld.port())});
  report_figure("log idle on the contest screen without a radio: wake-ups", alone.main_wakes, "/s",
                1);
  report_figure("log idle on the contest screen without a radio: CPU, of one core",
                alone.cpu_percent, "%", 3);
  // Row 25 shows the radio as often as it is asked: the goal is of the main thread.
  report_figure("log idle with a radio answering at once: wake-ups of its main thread",
                quick.main_wakes, "/s", 1, Goal{Comparison::at_most, 5});
  report_figure("log idle with a radio answering at once: wake-ups of all its threads",
                quick.all_wakes, "/s", 1);
  report_figure("log idle with a radio answering at once: CPU, of one core", quick.cpu_percent, "%",
                3);
  return figures_exit_status();
}
