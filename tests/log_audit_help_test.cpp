// Help menu commands at their edges: a restored log's setup, the listing's starting values,
// the timer's fractions and negative intervals.

#include <gtest/gtest.h>

#include <string>

#include "tests/log_test_kit.hpp"

namespace qvlox::testing {
namespace {

// A Field Day log saved on drive A: its setup record holds a blank same-station rule.
void restore_field_day(LogRun& run) {
  run.tp.write_file('A', kSetupFile, setup_bytes("FIELD DAY", "CLASS", "SECTION", " "));
  run.tp.write_file('A', kFieldDayFile, std::string(36, ' '));
  run.restore_saved();
}

// Renamed into another contest, a restored Field Day log is asked the same-station question
// as a new one is, and the answer is stored with the new name.
TEST(AuditHelpMenu, RestoredFieldDayRenamedAsksTheSameStationRule) {
  LogRun run;
  restore_field_day(run);
  run.term.wait(10ms).press("F1").type("n").line("sprint").then(
      [&] { EXPECT_EQ(run.shown(8, 25, 36), "Is it OK to contact the same station"); });
  run.term.type("n").then(
      [&] { EXPECT_NE(run.row(1).find("HELP SCREEN MENU"), std::string::npos); });
  run.term.press("Space");
  run.contact_after_idle("w1aw", "3a", "ct");
  // Rule N: the same station on another band is worked before.
  run.term.wait(10ms).press("F1").type("b").type("i").press("Space");
  run.term.wait(10ms).line("w1aw").then(
      [&] { EXPECT_EQ(run.shown(12, 63, 17), "  WORKED BEFORE  "); });
  run.run();
  const std::string setup = run.file(kSetupFile, 'A');
  EXPECT_EQ(setup.substr(10, 26), fit_field("SPRINT", 26));
  EXPECT_EQ(setup.substr(65, 1), "N");
  EXPECT_EQ(run.record('A', 1).substr(0, 18), fit_field("W1AW", 18));
}

// A starting number with a sign, a blank or a fraction passes the character check; its value
// decides the first contact listed, and a value below 1 lists from the first contact.
TEST(AuditListContacts, TheStartingValueDecidesTheFirstContactListed) {
  struct Case {
    std::string typed;
    std::string first_row;  // row 6, columns 1 to 11
  };
  const Case cases[] = {
      {" 2", " 2     K2BB"}, {"+3", " 3     K3CC"}, {"2.6", " 3     K3CC"},
      {"-3", " 1     K1AA"}, {"0", " 1     K1AA"},  {"", " 1     K1AA"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("typed \"" + c.typed + "\"");
    LogRun run;
    run.new_log("SPRING SPRINT", "RST");
    run.contact_after_idle("k1aa").contact_after_idle("k2bb").contact_after_idle("k3cc");
    run.term.wait(10ms).press("F1").type("l").line(c.typed).then([&] {
      EXPECT_EQ(run.shown(6, 1, 11), c.first_row);
      EXPECT_NE(run.row(1).find("CONTACT LISTING"), std::string::npos);
    });
    run.run();
  }
}

// Fractions and negative intervals stand as typed; only 0 and more than a day become a day.
TEST(AuditTimer, FractionsAndNegativeIntervalsStand) {
  LogRun run;
  run.new_log("SPRING SPRINT");
  run.term.wait(10ms).press("F1").type("s");
  run.term.line("2.5").then([&] { EXPECT_EQ(run.shown(3, 46, 12), " 2.5 seconds"); });
  run.term.line("-5").then([&] {
    EXPECT_EQ(run.shown(3, 3, 53), "The Elapsed time indicator has been set for-5 seconds");
    EXPECT_EQ(run.term.cell(3, 46).fg, 15);
  });
  // Back on the contest screen the negative interval shows the alarm at once.
  run.term.press("Enter").press("Space").wait(1s).then([&] {
    EXPECT_EQ(run.shown(9, 65, 13), "Elapsed  Time");
    EXPECT_EQ(run.term.cell(9, 65).fg, 31);
  });
  run.run();
}

}  // namespace
}  // namespace qvlox::testing
