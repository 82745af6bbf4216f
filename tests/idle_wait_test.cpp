// How long the key waits sleep: a screen without a clock until the key comes, one with a clock
// until the clock's next second. The fake terminal reports the length of every wait that
// ended without a key.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "platform/fake_terminal.hpp"
#include "shared/console.hpp"
#include "shared/platform.hpp"
#include "tests/log_test_kit.hpp"

namespace qvlox::testing {
namespace {

using std::chrono::milliseconds;

// A printer that has work to do, or none, and counts the chances it is given to do it.
class WorkPrinter : public Printer {
 public:
  explicit WorkPrinter(bool has_work) : has_work_(has_work) {}
  void send(std::string_view /*bytes*/) override {}
  void write_waiting() override { ++chances; }
  bool needs_writing() const override { return has_work_; }
  int chances = 0;

 private:
  bool has_work_;
};

// A key wait and a typed line, 300 ms before their key: with nothing to do meanwhile the wait
// sleeps through in one go; while the printer has bytes to take, it wakes each poll interval
// and the printer gets its chance each time.
TEST(IdleWait, KeyWaitsSleepUntilTheKeyUnlessThePrinterHasWork) {
  struct Case {
    const char* name;
    bool printer_has_work;
    std::vector<milliseconds> sleeps;
  };
  const std::vector<Case> cases = {
      {"nothing to do", false, {milliseconds(300)}},
      {"printer has work", true, {milliseconds(100), milliseconds(100), milliseconds(100)}},
  };
  for (const Case& c : cases) {
    for (const bool typed_line : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (typed_line ? ", typed line" : ", key wait"));
      FakeTerminal terminal;
      WorkPrinter printer(c.printer_has_work);
      Console console(terminal, printer);
      std::vector<milliseconds> sleeps;
      terminal.on_idle = [&](milliseconds passed) { sleeps.push_back(passed); };
      terminal.wait(milliseconds(300)).type("x");
      if (typed_line) {
        terminal.press("Enter");
        EXPECT_EQ(console.input_line("", InputKind::raw_line), "x");
      } else {
        EXPECT_EQ(console.wait_key(), "x");
      }
      EXPECT_EQ(sleeps, c.sleeps);
      EXPECT_GE(printer.chances, static_cast<int>(c.sleeps.size()));
      EXPECT_TRUE(terminal.script_done());
    }
  }
}

// The clock question shows the running time: the time is there as the screen opens, then it
// sleeps until each turn of the second, which the programs' clock (set to 14:03:00.250 here)
// makes at 750 ms, then every 1000 ms. Each sleep notes the time field as it stood when the
// sleep began.
TEST(IdleWait, TheClockScreenShowsTheTimeAtOnceThenWakesAtEachSecond) {
  LogRun r;
  r.tp.advance(250);
  std::vector<milliseconds> sleeps;
  std::vector<std::string> shown;
  r.term.on_idle = [&](milliseconds passed) {
    sleeps.push_back(passed);
    shown.push_back(r.term.text_at(3, 23, 8));
    r.tp.advance(passed.count());
  };
  r.term.press("Space").wait(milliseconds(2750)).then([&] {
    EXPECT_EQ(sleeps, (std::vector<milliseconds>{milliseconds(0), milliseconds(750),
                                                 milliseconds(1000), milliseconds(1000)}));
    EXPECT_EQ(shown, (std::vector<std::string>{"        ", "14:03:00", "14:03:01", "14:03:02"}));
    EXPECT_EQ(r.term.text_at(3, 23, 8), "14:03:03");
  });
  r.run();
}

}  // namespace
}  // namespace qvlox::testing
