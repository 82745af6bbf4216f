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

#include "bench/pty_session.hpp"
#include "platform/fake_terminal.hpp"
#include "platform/printer_target.hpp"
#include "platform/test_platform.hpp"
#include "reporter/report_print.hpp"
#include "reporter/report_session.hpp"
#include "reporter/report_sort.hpp"
#include "reporter/reporter_program.hpp"
#include "shared/console.hpp"
#include "shared/printer_stream.hpp"
#include "shared/records.hpp"
#include "tests/record_builder.hpp"

namespace {

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

std::string full_log() {
  static constexpr const char* kBands[] = {"160 Mtr", "80 Mtr", "40 Mtr", "20 Mtr",
                                           "15 Mtr",  "10 Mtr", " 6 Mtr", " 2 Mtr"};
  static constexpr const char* kModes[] = {"VOICE", "CODE", "RTTY"};
  std::string bytes;
  unsigned state = 12345;
  for (int k = 1; k <= qvlox::kMaxContacts; ++k) {
    state = state * 1103515245u + 12345u;
    char call[11];
    std::snprintf(call, sizeof call, "%c%c%u%c%c%c", 'A' + static_cast<char>(state % 26),
                  'A' + static_cast<char>((state >> 5) % 26), (state >> 10) % 10,
                  'A' + static_cast<char>((state >> 14) % 26),
                  'A' + static_cast<char>((state >> 19) % 26),
                  'A' + static_cast<char>((state >> 24) % 26));
    char time[10];
    std::snprintf(time, sizeof time, "%02d:%02d:%02dZ", (k / 120) % 24, (k / 2) % 60, k % 60);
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
  const auto start = Clock::now();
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
  std::unique_ptr<qvlox::Printer> printer = qvlox::open_printer_target(printed.string());
  qvlox::Platform platform{test_platform.clock, test_platform.drives, *printer};

  qvlox::FakeTerminal terminal;
  terminal.press("n");  // the copy question
  qvlox::Console console(terminal, *printer);
  qvlox::PrinterStream printout(*printer);
  console.set_poll_interval(std::chrono::milliseconds(0));

  qvlox::reporter::ReportSession session;
  session.choice = 'A';

  const auto start = Clock::now();
  qvlox::reporter::load_log(session, &console, platform);
  const double load = seconds_since(start);
  auto step = Clock::now();
  qvlox::reporter::sort_keys(session, &console);
  const double sort = seconds_since(step);
  step = Clock::now();
  qvlox::reporter::print_report(session, printout, console);
  const double print = seconds_since(step);
  const double total = seconds_since(start);

  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  std::printf(
      "reporter_load_sort_print: %d contacts, report A: load %.3f s, sort %.3f s, print %.3f s, "
      "total %.3f s; %ju printer bytes; peak memory %ld KiB\n",
      static_cast<int>(session.report_keys.size()), load, sort, print, total,
      static_cast<std::uintmax_t>(std::filesystem::file_size(printed)), usage.ru_maxrss);
  end_to_end(test_platform.home);
  return 0;
}
