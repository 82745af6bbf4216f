#pragma once
// A whole run of the report program against the fake terminal and the test platform: a log of
// contacts and a setup on drive A, scripted keys, and the screens it showed.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <source_location>
#include <string>
#include <string_view>
#include <vector>

#include "platform/fake_terminal.hpp"
#include "platform/test_platform.hpp"
#include "reporter/reporter_program.hpp"
#include "shared/console.hpp"
#include "shared/platform.hpp"
#include "shared/records.hpp"
#include "tests/program_run.hpp"
#include "tests/record_builder.hpp"

namespace qvlox::testing {

// A fake terminal that also keeps the text of every screen it was shown.
class RecordingTerminal : public FakeTerminal {
 public:
  void show(const Grid& grid, int cursor_row, int cursor_column, bool cursor_visible) override {
    FakeTerminal::show(grid, cursor_row, cursor_column, cursor_visible);
    shown.push_back(screen_text());
  }
  bool was_shown(std::string_view text) const {
    return std::any_of(shown.begin(), shown.end(), [&](const std::string& screen) {
      return screen.find(text) != std::string::npos;
    });
  }
  std::vector<std::string> shown;
};

// Runs the program until the script ends, or until it ends itself where the test expects it.
// The printer is the test platform's capture unless another is given.
class ReporterRun : public ProgramRun<ReporterRun, RecordingTerminal> {
 public:
  explicit ReporterRun(Printer* target = nullptr) : ProgramRun(target) {
    tp.write_file('A', kSetupFile, encode(test_setup()));
    console.set_poll_interval(std::chrono::milliseconds(0));
  }
  void write_log(const std::vector<Contact>& contacts) {
    tp.write_file('A', kContactFile, log_bytes(contacts));
  }
  // Past the title and the printer check.
  FakeTerminal& start() { return term.press("Space Space"); }
  void run(std::source_location where = std::source_location::current()) {
    run_program([this]() -> int { run_reporter(console, platform, club); }, where);
  }
  // The printer bytes after the reset that start-up sends.
  std::string report_bytes() const {
    const std::string& bytes = tp.printer.bytes;
    EXPECT_EQ(bytes.substr(0, 2), "\x1b@");
    return bytes.size() < 2 ? std::string() : bytes.substr(2);
  }

  Platform platform{tp.clock, tp.drives, printer};
  reporter::ClubSettings club;  // drive A:'s log alone unless a test gives peers
};

}  // namespace qvlox::testing
