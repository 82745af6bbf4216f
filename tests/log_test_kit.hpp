#pragma once
// A whole run of the logging program against the fake terminal and the test platform, with
// the key sequences of the usual dialogues.

#include <string>
#include <string_view>

#include "log/log_program.hpp"
#include "platform/fake_terminal.hpp"
#include "platform/test_platform.hpp"
#include "shared/console.hpp"
#include "shared/records.hpp"
#include "shared/run_error.hpp"

namespace qvlox::testing {

struct LogRun {
  FakeTerminal term;
  TestPlatform tp;
  Console console{term, tp.printer};

  LogRun() {
    term.on_idle = [this](std::chrono::milliseconds passed) { tp.advance(passed.count()); };
  }

  // Runs the program until the script runs out.
  void run() {
    Platform platform = tp.platform();
    try {
      run_log(console, platform);
    } catch (const ScriptEnded&) {
    }
  }

  // Title, clock accepted, restore answered `restore`.
  LogRun& start(bool restore = false) {
    term.press("Space").type("y").type(restore ? "y" : "n");
    return *this;
  }

  // The setup from the printout question on, printing off; an empty exch3 skips the 3rd item.
  LogRun& setup(std::string_view call, std::string_view contest, std::string_view exch2 = "",
                std::string_view exch3 = "", std::string_view rule = "") {
    term.type("n").line(call).line(contest);
    if (!exch2.empty()) term.line(exch2).line(exch3).type(rule);
    return *this;
  }

  // A new log on drive C with the band and mode chosen by their menu keys.
  LogRun& new_log(std::string_view contest, std::string_view exch2, std::string_view exch3,
                  std::string_view rule, std::string_view band = "j", std::string_view mode = "2") {
    start();
    term.type("c");
    setup("k1abc", contest, exch2, exch3, rule);
    term.type(band).type(mode);
    return *this;
  }

  // One contact: the call sign and the items ("" presses Enter alone).
  LogRun& contact(std::string_view call, std::string_view exch2 = "", std::string_view exch3 = "") {
    term.line(call);
    if (exch2 == "/" || call.ends_with('/')) return *this;
    term.line(exch2);
    if (!exch3.empty()) term.line(exch3);
    return *this;
  }

  std::string screen(int row, int column, int length) const {
    return console.text_at(row, column, length);
  }
  std::string record(char drive, int number) {
    const std::string bytes = tp.file_bytes(drive, kContactFile);
    const std::size_t start = static_cast<std::size_t>(number - 1) * kContactRecordLength;
    if (bytes.size() < start + kContactRecordLength) return {};
    return bytes.substr(start, kContactRecordLength);
  }
  int records(char drive) {
    return static_cast<int>(tp.file_bytes(drive, kContactFile).size() / kContactRecordLength);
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

}  // namespace qvlox::testing
