// Whole-program runs of the logging program that check the elapsed-time panel against clock
// changes and long absences from the entry loop.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <string>

#include "tests/log_test_kit.hpp"

namespace qvlox::testing {
namespace {

constexpr std::uint8_t kVertical = 0xBA;

// The panel shows the time since the last contact, and the frame around it stays whole,
// however the clock moved in between.
TEST(LogElapsedTime, ClockChangesAndLongAbsencesKeepTheCountAndThePanel) {
  struct Case {
    const char* name;
    const char* new_time;     // set at the clock screen; empty keeps the clock
    std::int64_t absence_ms;  // time passing without an idle pass
    const char* shown;        // row 10 from column 64, 5 seconds after the screen
  };
  const Case cases[] = {
      {"clock set back", "10:00:00", 0, " 0 Min  5 Sec "},
      {"clock set forward", "18:30:00", 0, " 0 Min  5 Sec "},
      {"two hours in the help screens", "", 7'260'000, " 121 Min  5 Sec "},
      {"ninety seconds away", "", 85'000, " 1 Min  30 Sec "},
      {"a night without a contact", "", 28'810'000, " 480 Min  15 Sec"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LogRun run;
    run.term.press("Space");
    if (std::string(c.new_time).empty()) {
      run.term.type("y");
    } else {
      run.term.type("n").type("t").line(c.new_time).type("l").type("y");
    }
    run.term.type("n").type("c");
    run.setup("k1abc", "sprint", "rst", "", "y");
    run.term.type("j").type("2");
    run.term.then([&] { run.tp.advance(c.absence_ms); });
    run.term.wait(std::chrono::seconds(5)).then([&] {
      const std::string shown(c.shown);
      EXPECT_EQ(run.screen(10, 64, static_cast<int>(shown.size())), shown);
      EXPECT_EQ(run.console.cell(10, 80).ch, kVertical);
      EXPECT_EQ(run.console.cell(11, 1).ch, kVertical);
    });
    run.run();
  }
}

}  // namespace
}  // namespace qvlox::testing
