// Help menu commands met on a restored log: what the saved setup brings along must not leave
// a command half-done.

#include <gtest/gtest.h>

#include <string>

#include "tests/log_help_kit.hpp"

namespace qvlox::help_testing {
namespace {

// A Field Day log saved on drive A: its setup record holds a blank same-station rule.
void restore_field_day(HelpRun& run) {
  run.tp.write_file('A', kSetupFile,
                    fit_field("K1ABC", 10) + fit_field("FIELD DAY", 26) + fit_field("CLASS", 12) +
                        fit_field("SECTION", 12) + "2024" + "N" + " " +
                        "0   0   0   0   0   0   0   0   0   1   ");
  run.tp.write_file('A', kFieldDayFile, std::string(36, ' '));
  run.term.press("Space").type("y").type("y").press("Space").type("j").type("2");
}

// Renamed into another contest, a restored Field Day log is asked the same-station question
// as a new one is, and the answer is stored with the new name.
TEST(AuditHelpMenu, RestoredFieldDayRenamedAsksTheSameStationRule) {
  HelpRun run;
  restore_field_day(run);
  run.term.wait(10ms).press("F1").type("n").line("sprint").then(
      [&] { EXPECT_EQ(run.screen(8, 25, 36), "Is it OK to contact the same station"); });
  run.term.type("n").then(
      [&] { EXPECT_NE(run.row(1).find("HELP SCREEN MENU"), std::string::npos); });
  run.term.press("Space");
  run.contact("w1aw", "3a", "ct");
  // Rule N: the same station on another band is worked before.
  run.term.wait(10ms).press("F1").type("b").type("i").press("Space");
  run.term.wait(10ms).line("w1aw").then(
      [&] { EXPECT_EQ(run.screen(12, 63, 17), "  WORKED BEFORE  "); });
  run.run();
  const std::string setup = run.file(kSetupFile, 'A');
  EXPECT_EQ(setup.substr(10, 26), fit_field("SPRINT", 26));
  EXPECT_EQ(setup.substr(65, 1), "N");
  EXPECT_EQ(run.record(1, 'A').substr(0, 18), fit_field("W1AW", 18));
}

}  // namespace
}  // namespace qvlox::help_testing
