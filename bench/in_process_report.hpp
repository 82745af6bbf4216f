#pragma once
// Report A printed in this process by the reporter's own steps (load, sort, print), for the
// benchmarks that time them: a real printer target and the stream printed to it, a fake
// terminal whose keys the benchmark presses, and a console over it that does not pause between
// key polls.

#include <chrono>
#include <filesystem>
#include <memory>

#include "bench/timing.hpp"
#include "club/report_session.hpp"
#include "club/report_sort.hpp"
#include "platform/fake_terminal.hpp"
#include "platform/printer_target.hpp"
#include "platform/test_platform.hpp"
#include "reporter/report_print.hpp"
#include "reporter/reporter_program.hpp"
#include "shared/console.hpp"
#include "shared/printer_stream.hpp"

namespace qvlox::bench {

// The wall time of each step of one report.
struct ReportSteps {
  double load = 0;
  double sort = 0;
  double print = 0;
};

class InProcessReport {
 public:
  // Report A of drive A: of `drives`, on the clock of `clock_of`, printed to the printer
  // target `printed` (a .pdf name makes a PDF).
  InProcessReport(TestPlatform& clock_of, Drives& drives, const std::filesystem::path& printed)
      : printer_(open_printer_target(printed.string())),
        platform_{clock_of.clock, drives, *printer_},
        console(terminal, *printer_),
        printout(*printer_) {
    console.set_poll_interval(std::chrono::milliseconds(0));
    session.choice = 'A';
  }

  // Reads drive A:'s log (with the peers of `club`) and sorts it for the report.
  ReportSteps load_and_sort(const reporter::ClubSettings& club = {}) {
    ReportSteps steps;
    auto start = Timer::now();
    reporter::load_log(session, &console, platform_, club);
    steps.load = seconds_since(start);
    start = Timer::now();
    reporter::sort_keys(session, &console);
    steps.sort = seconds_since(start);
    return steps;
  }

  // Prints the report; the time it took, up to and with the copy questions.
  double print() {
    const auto start = Timer::now();
    reporter::print_report(session, printout, console);
    return seconds_since(start);
  }

  // All three steps in turn.
  ReportSteps run(const reporter::ClubSettings& club = {}) {
    ReportSteps steps = load_and_sort(club);
    steps.print = print();
    return steps;
  }

 private:
  std::unique_ptr<Printer> printer_;
  Platform platform_;

 public:
  FakeTerminal terminal;   // the keys of the copy questions
  Console console;         // the progress shown and the keys read
  PrinterStream printout;  // what the report prints
  reporter::ReportSession session;
};

}  // namespace qvlox::bench
