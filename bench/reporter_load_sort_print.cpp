// Loads a full log of 4000 contacts from drive A, sorts it for report A and prints it to a
// file printer; prints the wall time of each step and the peak memory. Then the same report
// end to end: the reporter program on a pseudo-terminal, from the menu key to the question
// for another copy, and its peak memory.

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "bench/in_process_report.hpp"
#include "bench/pty_session.hpp"
#include "platform/test_platform.hpp"
#include "shared/records.hpp"
#include "tests/record_builder.hpp"

namespace {

using qvlox::bench::seconds_since;
using qvlox::bench::Timer;

std::string full_log() {
  static constexpr const char* kBands[] = {"160 Mtr", "80 Mtr", "40 Mtr", "20 Mtr",
                                           "15 Mtr",  "10 Mtr", " 6 Mtr", " 2 Mtr"};
  static constexpr const char* kModes[] = {"VOICE", "CODE", "RTTY"};
  std::string bytes;
  unsigned state = 12345;
  for (int k = 1; k <= qvlox::kMaxContacts; ++k) {
    state = state * 1103515245u + 12345u;
    const std::string call = qvlox::testing::made_up_call(state, 3);
    const std::string time = qvlox::testing::clock_time((k / 120) % 24, (k / 2) % 60, k % 60);
    const qvlox::testing::Contact contact{call,
                                          kBands[(state >> 8) % 8],
                                          kModes[(state >> 12) % 3],
                                          k < 2000 ? "24 Jun 24" : "25 Jun 24",
                                          time,
                                          "3A",
                                          "EMA"};
    bytes += qvlox::testing::contact_bytes(contact, k);
  }
  return bytes;
}

// The reporter program itself prints report A of the drive A: of `home` to a file.
void end_to_end(const std::filesystem::path& home) {
  using qvlox::bench::PtySession;
  const std::filesystem::path printed = home / "END-TO-END.PRN";
  PtySession reporter(PtySession::program({std::string(QVLOX_BINARY_DIR) + "/reporter", "--home",
                                           home.string(), "--printer", printed.string()},
                                          "xterm-256color", "C.UTF-8"));
  reporter.wait_for("PRINT PROGRAM");
  reporter.send(" ");
  reporter.wait_for("Make sure the printer");
  reporter.send(" ");
  reporter.wait_for("Make your selection");
  const auto start = Timer::now();
  reporter.send("a");
  reporter.wait_for("another copy");
  const double total = seconds_since(start);
  std::printf(
      "reporter end to end: report A of %d contacts from the menu key to the copy question "
      "%.3f s; %ju printer bytes; peak memory %ld KiB\n",
      qvlox::kMaxContacts, total, static_cast<std::uintmax_t>(std::filesystem::file_size(printed)),
      qvlox::bench::status_kib(reporter.pid(), "VmHWM"));
}

}  // namespace

int main() {
  qvlox::TestPlatform test_platform;
  test_platform.write_file('A', qvlox::kContactFile, full_log());
  qvlox::SetupRecord setup;
  setup.operator_call = "W1AW";
  setup.contest_name = "FIELD DAY";
  setup.exch2_name = "CLASS";
  setup.exch3_name = "SECTION";
  setup.year = "2024";
  test_platform.write_file('A', qvlox::kSetupFile, qvlox::encode(setup));

  const std::filesystem::path printed = test_platform.home / "PRINTER.PRN";
  qvlox::bench::InProcessReport report(test_platform, test_platform.drives, printed);
  report.terminal.press("n");  // the copy question
  const auto start = Timer::now();
  const qvlox::bench::ReportSteps steps = report.run();
  const double total = seconds_since(start);

  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  std::printf(
      "reporter_load_sort_print: %d contacts, report A: load %.3f s, sort %.3f s, print %.3f s, "
      "total %.3f s; %ju printer bytes; peak memory %ld KiB\n",
      static_cast<int>(report.session.report_keys.size()), steps.load, steps.sort, steps.print,
      total, static_cast<std::uintmax_t>(std::filesystem::file_size(printed)), usage.ru_maxrss);
  end_to_end(test_platform.home);
  return 0;
}
