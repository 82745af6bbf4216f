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

#include "bench/figures.hpp"
#include "bench/in_process_report.hpp"
#include "bench/pty_session.hpp"
#include "platform/test_platform.hpp"
#include "shared/records.hpp"
#include "tests/record_builder.hpp"

namespace {

using qvlox::bench::seconds_since;
using qvlox::bench::Timer;

// Builds the bytes of a contact file that holds kMaxContacts records, numbered from 1. The calls,
// bands and modes come from a fixed-seed generator, so two runs load the same log and their times
// can be compared.
std::string full_log() {
  static constexpr const char* kBands[] = {"160 Mtr", "80 Mtr", "40 Mtr", "20 Mtr",
                                           "15 Mtr",  "10 Mtr", " 6 Mtr", " 2 Mtr"};
  static constexpr const char* kModes[] = {"VOICE", "CODE", "RTTY"};
  std::string bytes;
  unsigned state = 12345;
  for (int k = 1; k <= qvlox::kMaxContacts; ++k) {
    // A linear congruential step. The state is unsigned because the product is meant to wrap,
    // which signed arithmetic may not do.
    state = state * 1103515245u + 12345u;
    const std::string call = qvlox::testing::made_up_call(state, 3);
    // Two contacts a minute: k = 125 gives hour 1, minute 2 and second 5.
    const std::string time = qvlox::testing::clock_time((k / 120) % 24, (k / 2) % 60, k % 60);
    // Band and mode are taken from bits 8 and 12 up, since the low bits of such a generator repeat
    // after a few steps. The first state, 3554416254, gives band index 6 and mode index 0: " 6
    // Mtr", VOICE.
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
  // The session kills and reaps the program when it goes out of scope, so the reporter need not be
  // led back to its menu.
  PtySession reporter(PtySession::program({std::string(QVLOX_BINARY_DIR) + "/reporter", "--home",
                                           home.string(), "--printer", printed.string()},
                                          "xterm-256color", "C.UTF-8"));
  // Each wait searches from the end of the text found before it, so the waits must follow the
  // order of the screens. A key is sent once its prompt has shown.
  reporter.wait_for("PRINT PROGRAM");
  reporter.send(" ");
  reporter.wait_for("Make sure the printer");
  reporter.send(" ");
  reporter.wait_for("Make your selection");
  // Started after the menu has shown, so that starting the program and its first two screens stay
  // out of the figure.
  const auto start = Timer::now();
  reporter.send("a");
  reporter.wait_for("another copy");
  const double total = seconds_since(start);
  using qvlox::bench::report_figure;
  report_figure("reporter: report A of 4000 contacts end to end, menu key to copy question",
                total * 1000, "ms", 1);
  report_figure("reporter: its printout of report A",
                static_cast<double>(std::filesystem::file_size(printed)), "B", 0);
  // Read while the reporter still stands at the copy question: its /proc entry goes once it has
  // ended and been reaped.
  report_figure("reporter: peak memory, report A of 4000 contacts",
                static_cast<double>(qvlox::bench::status_kib(reporter.pid(), "VmHWM")), "KiB", 0);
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
  // Given before run(), because main can press nothing while run() is under way.
  report.terminal.press("n");  // the copy question
  const auto start = Timer::now();
  const qvlox::bench::ReportSteps steps = report.run();
  const double total = seconds_since(start);

  rusage usage{};
  // The high-water mark of the whole process, so it takes in building the log as well as the
  // report.
  getrusage(RUSAGE_SELF, &usage);
  using qvlox::bench::report_figure;
  if (report.session.report_keys.size() != qvlox::kMaxContacts) {
    qvlox::bench::report_failed("reporter in-process", "not every contact was read");
  }
  report_figure("reporter in-process: report A of 4000 contacts, load", steps.load * 1000, "ms", 1);
  report_figure("reporter in-process: sort", steps.sort * 1000, "ms", 1);
  report_figure("reporter in-process: print to a file", steps.print * 1000, "ms", 1);
  report_figure("reporter in-process: load, sort and print", total * 1000, "ms", 1);
  report_figure("reporter in-process: peak memory of the benchmark",
                static_cast<double>(usage.ru_maxrss), "KiB", 0);
  // Comes last, as the reporter reads the log and setup written above under the same home.
  end_to_end(test_platform.home);
  return qvlox::bench::figures_exit_status();
}
