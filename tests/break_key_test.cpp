// The break key (Ctrl+C) ends the logging program from every screen that waits for a key or a
// typed line: the run ends in order with status 0 once it has read the whole script, and
// nothing already stored is lost.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/log_test_kit.hpp"

namespace qvlox::testing {
namespace {

struct BreakCase {
  std::string screen;
  std::function<void(LogRun&)> reach;  // the keys that lead to the screen
  std::string shows;                   // a text the screen shows when Ctrl+C is pressed
};

// A new contest log with one stored contact, idle at the contact entry.
void logging(LogRun& run) {
  run.new_log("sprint", "rst", "", "y").contact("w1aw", "599");
}

TEST(BreakKey, CtrlCEndsTheLogProgramOnEveryScreen) {
  const std::vector<BreakCase> cases = {
      {"title", [](LogRun&) {}, "ZEPHYRQUILLBINDER"},
      {"clock question", [](LogRun& r) { r.term.press("Space"); }, "Are these correct"},
      {"new date typed", [](LogRun& r) { r.term.press("Space").type("nd06/1"); },
       "Enter the new DATE here: 06/1"},
      {"call sign of the setup typed", [](LogRun& r) { r.start().term.type("cnk1a"); }, "k1a"},
      {"contact entry, idle", logging, "CALL SIGN:"},
      {"call sign being typed",
       [](LogRun& r) {
         logging(r);
         r.term.type("w2a");
       },
       "w2a"},
      {"help menu",
       [](LogRun& r) {
         logging(r);
         r.term.press("F1");
       },
       "HELP SCREEN MENU"},
      {"mode menu",
       [](LogRun& r) {
         logging(r);
         r.term.press("F1").type("m");
       },
       "MODE"},
      {"point schedule",
       [](LogRun& r) {
         logging(r);
         r.term.press("F1").type("p");
       },
       "BONUS POINTS & MULTIPLIERS"},
      {"point value typed",
       [](LogRun& r) {
         logging(r);
         r.term.press("F1").type("pb3");
       },
       "How much will each VOICE contact be worth ? 3"},
      {"timer",
       [](LogRun& r) {
         logging(r);
         r.term.press("F1").type("s12");
       },
       "Set the new time delay at: 12"},
      {"correct an entry",
       [](LogRun& r) {
         logging(r);
         r.term.press("F1").type("c");
       },
       "Enter the number of the contact you wish to change"},
      {"correct an entry, item question",
       [](LogRun& r) {
         logging(r);
         r.term.press("F1").type("c").line("1");
       },
       "Which item do you wish to change ?"},
      {"listing's prompt",
       [](LogRun& r) {
         logging(r);
         r.term.press("F1").type("l");
       },
       "Add Starting Number"},
      {"listing's end",
       [](LogRun& r) {
         logging(r);
         r.term.press("F1").type("l").press("Enter");
       },
       "Press any key to continue..."},
      {"band reference screen",
       [](LogRun& r) {
         logging(r);
         r.term.press("F1 Alt+A");
       },
       "Press L for limitations"},
      {"band limitations screen",
       [](LogRun& r) {
         logging(r);
         r.term.press("F1 Alt+A").type("l");
       },
       "Press any key to continue..."},
      {"abbreviations, page 1",
       [](LogRun& r) {
         logging(r);
         r.term.press("F2");
       },
       "CANADA"},
      {"abbreviations, page 2",
       [](LogRun& r) {
         logging(r);
         r.term.press("F2").wait(100ms).type("x");
       },
       "ROCKY MOUNTAIN DIVISION"},
  };
  for (const BreakCase& c : cases) {
    SCOPED_TRACE(c.screen);
    LogRun run;
    c.reach(run);
    run.term.then([&] { EXPECT_NE(run.term.screen_text().find(c.shows), std::string::npos); })
        .press("Ctrl+C");
    run.expect_exit(0).run();
  }
}

// Ctrl+C while a contact is half typed ends the program: the contacts stored before it stay,
// and the half-typed one is not stored.
TEST(BreakKey, CtrlCDuringAContactKeepsTheStoredOnes) {
  LogRun run;
  logging(run);
  run.term.line("w2aw").type("57").press("Ctrl+C");
  run.expect_exit(0).run();
  EXPECT_EQ(run.records('C'), 1);
  EXPECT_EQ(field_bytes(run.record('C', 1), kContactCallSign).substr(0, 4), "W1AW");
}

}  // namespace
}  // namespace qvlox::testing
