#pragma once
// A whole run of the logging program for the help menu's tests: the fake terminal, the test
// platform, the key sequences of a new setup, and readers of the data files and the screen.

#include <chrono>
#include <string>
#include <string_view>

#include "log/log_program.hpp"
#include "platform/fake_terminal.hpp"
#include "platform/test_platform.hpp"
#include "shared/console.hpp"
#include "shared/records.hpp"
#include "shared/run_error.hpp"

namespace qvlox::help_testing {

using namespace std::chrono_literals;

struct HelpRun {
  FakeTerminal term;
  TestPlatform tp;
  Console console{term, tp.printer};
  bool ended_by_quit = false;

  HelpRun() {
    term.on_idle = [this](std::chrono::milliseconds passed) { tp.advance(passed.count()); };
  }

  // Runs the program until the script runs out or the operator quits.
  void run() {
    Platform platform = tp.platform();
    try {
      run_log(console, platform);
    } catch (const ScriptEnded&) {
    } catch (const ProgramExit&) {
      ended_by_quit = true;
    }
  }

  // A new log on drive C: title, clock accepted, no restore, the setup answers, band and mode
  // by their menu keys. An empty exch2 means Field Day (no exchange questions).
  HelpRun& new_log(std::string_view contest, std::string_view exch2 = "RST",
                   std::string_view exch3 = "", std::string_view rule = "Y", bool print = false,
                   std::string_view band = "j", std::string_view mode = "2") {
    term.press("Space").type("y").type("n").type("c");
    if (print) {
      term.type("y").press("Space");
    } else {
      term.type("n");
    }
    term.line("k1abc").line(contest);
    if (!exch2.empty()) term.line(exch2).line(exch3).type(rule);
    term.type(band).type(mode);
    return *this;
  }

  // One contact after a moment of idling: the call sign and its items ("" is Enter alone).
  HelpRun& contact(std::string_view call, std::string_view exch2 = "",
                   std::string_view exch3 = "") {
    term.wait(10ms).line(call).line(exch2);
    if (!exch3.empty()) term.line(exch3);
    return *this;
  }

  std::string screen(int row, int column, int length) const {
    return term.text_at(row, column, length);
  }
  std::string row(int r) const { return term.row_text(r); }
  std::string file(std::string_view name, char drive = 'C') { return tp.file_bytes(drive, name); }
  std::string record(int number, char drive = 'C') {
    const std::string bytes = file(kContactFile, drive);
    const std::size_t start = static_cast<std::size_t>(number - 1) * kContactRecordLength;
    if (bytes.size() < start + kContactRecordLength) return {};
    return bytes.substr(start, kContactRecordLength);
  }
};

// The bytes of a stored contact, field by field.
inline std::string contact_bytes(std::string_view key, std::string_view call, std::string_view date,
                                 std::string_view time, std::string_view band,
                                 std::string_view mode, std::string_view exch2,
                                 std::string_view exch3, std::string_view number) {
  return fit_field(key, 18) + fit_field(call, 10) + fit_field(date, 9) + fit_field(time, 9) +
         fit_field(band, 7) + fit_field(mode, 5) + fit_field(exch2, 12) + fit_field(exch3, 12) +
         fit_field(number, 5);
}

}  // namespace qvlox::help_testing
