// The super check partial index of log --scp over a generated 40,000-call MASTER.SCP: the
// file's load (what --scp adds to the start), the index's size, and the row of known calls for
// a typed call sign of 3, 4 and 5 characters (what each key of a call sign costs): the calls
// holding the text and those one character away from it. A file of 10 MB of lines that are no
// calls is loaded too: it is skipped line by line, and leaves the index, and so each key's
// lookup, as small as its calls.

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>

#include "bench/figures.hpp"
#include "bench/log_on_pty.hpp"
#include "bench/pty_session.hpp"
#include "bench/timing.hpp"
#include "log/call_check.hpp"
#include "log/known_calls.hpp"

namespace {

namespace fs = std::filesystem;
using qvlox::bench::milliseconds_since;
using qvlox::bench::Timer;

// Calls as contest logs hold them: a prefix of one or two letters (or a digit and a letter),
// a digit, a suffix of one to three letters.
std::vector<std::string> generated_calls(std::size_t count) {
  std::mt19937 random(34);
  const auto letter = [&random] { return static_cast<char>('A' + random() % 26); };
  const auto digit = [&random] { return static_cast<char>('0' + random() % 10); };
  std::vector<std::string> calls;
  while (calls.size() < count) {
    std::string call;
    switch (random() % 4) {
      case 0:
        call += letter();
        break;
      case 3:
        call += digit();
        call += letter();
        break;
      default:
        call += letter();
        call += letter();
    }
    call += digit();
    const std::size_t suffix = 1 + random() % 3;
    for (std::size_t i = 0; i < suffix; ++i) call += letter();
    if (random() % 20 == 0) call += "/P";
    calls.push_back(std::move(call));
  }
  return calls;
}

// The median time from a key of a call sign to its echo on a pseudo-terminal, over 40 calls
// of 5 keys, for log with `extra` options; and the program's peak memory after them.
struct OnATerminal {
  double echo_ms = 0;
  double peak_kib = 0;
};

OnATerminal on_a_terminal(const std::vector<std::string>& extra) {
  qvlox::TestPlatform home;
  qvlox::bench::PtySession log(qvlox::bench::log_program(home, extra));
  log.converse({{"ZEPHYRQUILLBINDER", " "}, {"Are these correct", "y"}});
  // A new log on drive C for a sprint with an RST exchange, 20 m CW.
  for (const std::string_view keys :
       {"n", "c", "n", "k1abc\r", "sprint\r", "rst\r", "\r", "y", "j", "2"}) {
    log.settle();
    log.send(keys);
  }
  log.wait_for("CALL SIGN:");
  std::vector<double> times;
  qvlox::bench::time_call_keys(log, 40, times);
  log.settle();
  return {qvlox::bench::median(times),
          static_cast<double>(qvlox::bench::status_kib(log.pid(), "VmHWM"))};
}

}  // namespace

int main() {
  using namespace qvlox;
  using bench::Comparison;
  using bench::Goal;
  using bench::report_figure;

  const fs::path folder =
      fs::temp_directory_path() / ("qvlox-bench-scp-" + std::to_string(getpid()));
  fs::create_directories(folder);
  const std::vector<std::string> calls = generated_calls(40000);
  {
    std::ofstream out(folder / "MASTER.SCP", std::ios::binary);
    out << "# generated for the benchmark\n";
    for (const std::string& call : calls) out << call << "\n";
  }
  {
    std::ofstream out(folder / "JUNK.SCP", std::ios::binary);
    const std::string junk = "this line is no call sign at all, nor is the next one!\n";
    for (std::size_t written = 0; written < std::size_t{10} * 1024 * 1024; written += junk.size())
      out << junk;
    for (std::size_t i = 0; i < 1000; ++i) out << calls[i] << "\n";
  }

  std::size_t skipped = 0;
  std::string error;
  double load_ms = 1e9;
  std::optional<KnownCalls> known;
  for (int run = 0; run < 5; ++run) {
    const auto start = Timer::now();
    known = read_known_calls(folder / "MASTER.SCP", skipped, error);
    load_ms = std::min(load_ms, milliseconds_since(start));
  }
  if (!known) {
    bench::report_failed("scp: load of 40,000 calls", error);
    return bench::figures_exit_status();
  }
  report_figure("scp: load of 40,000 calls", load_ms, "ms", 2, Goal{Comparison::at_most, 50});
  const double index_mb = static_cast<double>(known->size() * (sizeof(std::uint32_t) + 1) +
                                              [&] {
                                                std::size_t bytes = 0;
                                                for (const std::string& call : calls)
                                                  bytes += call.size();
                                                return bytes;
                                              }()) /
                          (1024.0 * 1024.0);
  report_figure("scp: index of 40,000 calls", index_mb, "MB", 2, Goal{Comparison::at_most, 2});

  // Each key of a typed call: the row for its first 3, 4 and 5 characters, of known calls and
  // of calls not in the list (the whole text scanned, no early end).
  std::mt19937 random(7);
  std::vector<std::string> typed;
  for (int i = 0; i < 300; ++i) {
    std::string call = calls[random() % calls.size()];
    if (i % 2 == 1) call[call.size() - 1] = 'Q';
    for (std::size_t length = 3; length <= std::min<std::size_t>(5, call.size()); ++length) {
      typed.push_back(call.substr(0, length));
    }
  }
  std::vector<double> key_ms;
  std::size_t shown = 0;
  for (const std::string& text : typed) {
    const auto start = Timer::now();
    shown += check_calls(*known, KnownCalls{}, text, {}).size();
    key_ms.push_back(milliseconds_since(start));
  }
  std::sort(key_ms.begin(), key_ms.end());
  report_figure("scp: row of a typed call, median", key_ms[key_ms.size() / 2], "ms", 3);
  report_figure("scp: row of a typed call, worst", key_ms.back(), "ms", 3,
                Goal{Comparison::at_most, 1});
  std::printf("(%zu calls shown over %zu lookups)\n", shown, typed.size());

  const auto junk_start = Timer::now();
  const std::optional<KnownCalls> junk = read_known_calls(folder / "JUNK.SCP", skipped, error);
  report_figure("scp: load of 10 MB of junk lines", milliseconds_since(junk_start), "ms", 1);
  if (junk) std::printf("(%zu calls kept, %zu lines skipped)\n", junk->size(), skipped);

  // The key's echo with the file and without, and the start-up, on a real terminal.
  const OnATerminal without = on_a_terminal({});
  const OnATerminal with = on_a_terminal({"--scp", (folder / "MASTER.SCP").string()});
  const double echo_without = without.echo_ms;
  const double echo_with = with.echo_ms;
  report_figure("scp: key echo of a call sign without --scp, median", echo_without, "ms", 3);
  report_figure("scp: key echo of a call sign with 40,000 calls, median", echo_with, "ms", 3);
  report_figure("scp: key echo with 40,000 calls against without", echo_with / echo_without, "x", 2,
                Goal{Comparison::at_most, 1.1});
  report_figure("scp: peak memory of log added by 40,000 calls", with.peak_kib - without.peak_kib,
                "KiB", 0, Goal{Comparison::at_most, 2048});
  const double start_without = bench::title_box_times(10).median_ms;
  const double start_with =
      bench::title_box_times(10, {"--scp", (folder / "MASTER.SCP").string()}).median_ms;
  report_figure("scp: start-up added by 40,000 calls, median of 10 runs",
                start_with - start_without, "ms", 1, Goal{Comparison::at_most, 50});
  fs::remove_all(folder);
  return bench::figures_exit_status();
}
