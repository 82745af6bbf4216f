// The help menu behind F1 and the abbreviations behind F2, through whole runs of the logging
// program: the menu screen, when the hot keys act, every command and its way back, quitting.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/log_test_kit.hpp"

namespace qvlox::testing {
namespace {

std::string repeat(std::string_view glyph, int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += glyph;
  return s;
}

TEST(HelpMenu, F1WhileIdleOpensTheMenuScreen) {
  LogRun run;
  run.new_log("SPRING SPRINT");
  run.term.wait(100ms).press("F1").then([&] {
    const std::string change_gap = blanks(17);
    const std::string misc_gap = blanks(14);
    const std::string expected =
        blanks(31) + "HELP SCREEN MENU\n" + "\n" + "Press the appropriate key(s):\n" + "\n" +
        blanks(4) + "╔Change" + repeat("═", 12) + "╗" + change_gap + "╔Frequency allocations" +
        repeat("═", 5) + "╗\n" +                                                              //
        blanks(4) + "║  (M)ode  (B)and  ║" + change_gap + "║ Alt A ... 23 Centimeters ║\n" +  //
        blanks(4) + "║  (T)ime  (D)ate  ║" + change_gap + "║ Alt B ... 33 Centimeters ║\n" +  //
        blanks(4) + "║  Contest (N)ame  ║" + change_gap + "║ Alt C ... 70 Centimeters ║\n" +  //
        blanks(4) + "║ (P)oint schedule ║" + change_gap + "║ Alt D ... 1¼ Meters      ║\n" +  //
        blanks(4) + "║  (2)nd Exchange  ║" + change_gap + "║ Alt E ... 2 Meters       ║\n" +  //
        blanks(4) + "║  (3)rd Exchange  ║" + change_gap + "║ Alt F ... 6 Meters       ║\n" +  //
        blanks(4) + "║ (Y)our call sign ║" + change_gap + "║ Alt G ... 10 Meters      ║\n" +  //
        blanks(4) + "╚" + repeat("═", 18) + "╝" + change_gap + "║ Alt H ... 12 Meters      ║\n" +
        blanks(41) + "║ Alt I ... 15 Meters      ║\n" +  //
        blanks(2) + "╔Misc" + repeat("═", 19) + "╗" + misc_gap + "║ Alt J ... 20 Meters      ║\n" +
        blanks(2) + "║  (L)ist all contacts  ║" + misc_gap + "║ Alt K ... 30 Meters      ║\n" +
        blanks(2) + "║ (C)hange contact info ║" + misc_gap + "║ Alt L ... 40 Meters      ║\n" +
        blanks(2) + "║    (S)et the timer    ║" + misc_gap + "║ Alt M ... 80 Meters      ║\n" +
        blanks(2) + "║     (Q)uit to DOS     ║" + misc_gap + "║ Alt N ... 160 Meters     ║\n" +
        blanks(2) + "╚" + repeat("═", 23) + "╝" + misc_gap + "╚" + repeat("═", 26) + "╝\n" +
        "\n\nPress \"SPACEBAR\" to return to the program.\n\n\n";
    EXPECT_EQ(run.term.screen_text(), expected);
    // The title bar in reverse video over 79 columns; the command keys in bright white.
    EXPECT_EQ(run.term.row_colors(1), "1-79:0/7 80-80:7/0");
    EXPECT_EQ(run.term.row_colors(6),
              "1-8:7/0 9-9:15/0 10-16:7/0 17-17:15/0 18-43:7/0 "
              "44-48:15/0 49-80:7/0");
    EXPECT_EQ(run.term.row_colors(8), "1-16:7/0 17-17:15/0 18-43:7/0 44-48:15/0 49-80:7/0");
    EXPECT_EQ(run.term.row_colors(19), "1-9:7/0 10-10:15/0 11-43:7/0 44-48:15/0 49-80:7/0");
    EXPECT_EQ(run.term.row_colors(23), "1-7:7/0 8-15:15/0 16-80:7/0");
  });
  run.run();
}

TEST(HelpMenu, F1TypedDuringAContactOpensTheMenuOnlyAfterTheContactIsStored) {
  LogRun run;
  run.new_log("SPRING SPRINT");
  run.term.wait(100ms).type("w1a").press("F1").then([&] {
    EXPECT_FALSE(run.menu_shown());
    EXPECT_EQ(run.shown(21, 9, 3), "w1a");
  });
  run.term.type("w").press("Enter").press("Enter").then([&] {
    EXPECT_TRUE(run.menu_shown());
    EXPECT_EQ(field_bytes(run.record('C', 1), kContactCallSign), "W1AW      ");
  });
  // Ctrl+A, like the space bar: back on the contest screen with the contact counted, and F1
  // works again.
  run.term.press("Ctrl+A").then([&] {
    EXPECT_EQ(run.shown(20, 8, 11), "CALL SIGN: ");
    EXPECT_EQ(run.shown(7, 70, 2), " 1");
    // The current cell is marked (a white block over its count).
    EXPECT_EQ(run.term.cell(13, 18).bg, 7);
  });
  run.term.wait(100ms).press("F1").then([&] { EXPECT_TRUE(run.menu_shown()); });
  run.run();
}

TEST(HelpMenu, F2PressedInTheMenuShowsTheAbbreviationsAfterTheSpaceBar) {
  LogRun run;
  run.new_log("SPRING SPRINT");
  run.contact_after_idle("w1aw");
  run.term.wait(100ms).press("F1").press("F2").then([&] { EXPECT_TRUE(run.menu_shown()); });
  run.term.press("Space").then(
      [&] { EXPECT_NE(run.row(1).find("SECTION ABBREVIATIONS"), std::string::npos); });
  run.term.wait(100ms).press("Space").wait(100ms).press("Space").then([&] {
    EXPECT_EQ(run.shown(20, 8, 11), "CALL SIGN: ");
    EXPECT_EQ(run.shown(7, 70, 2), " 1");
  });
  // F2 from the idle loop: the pages, then the contest screen again.
  run.term.wait(100ms).press("F2").then(
      [&] { EXPECT_NE(run.row(1).find("SECTION ABBREVIATIONS"), std::string::npos); });
  run.term.wait(100ms).press("x").wait(100ms).press("x").then([&] {
    EXPECT_EQ(run.shown(20, 8, 11), "CALL SIGN: ");
    EXPECT_EQ(run.shown(7, 70, 2), " 1");
  });
  run.run();
}

struct Command {
  std::string key;    // key names, as FakeTerminal::press takes them
  int row;            // where the command's screen shows
  std::string text;   // what it shows there
  std::string leave;  // key names that end the command
};

TEST(HelpMenu, EveryCommandOpensItsScreenAndComesBackToTheMenu) {
  const std::vector<Command> commands{
      {"M", 1, "MODE", "9"},
      {"B", 1, "BAND", "p"},
      {"T", 1, "TIME & DATE SET", "y"},
      {"D", 1, "TIME & DATE SET", "y"},
      {"S", 3, "The Elapsed time indicator has been set for 86400 seconds", "Enter"},
      {"L", 16, "║Add Starting Number ", "Enter Space"},
      {"C", 1, "CORRECT AN ENTRY", "q Enter"},
      {"2", 8, "Enter the name of the 2nd piece", "r s t Enter"},
      {"3", 8, "Enter the name of the 3rd piece", "Enter"},
      {"Y", 9, "Enter your call sign here:", "k 1 a b c Enter"},
      {"N", 9, "Enter the name of the contest", "s p r i n t Enter"},
      {"P", 1, "BONUS POINTS & MULTIPLIERS", "k"},
      {"Alt+A", 23, "Press any key to continue...", "x"},
      {"Alt+N", 23, "Press any key to continue...", "x"},
  };
  LogRun run;
  run.new_log("SPRING SPRINT");
  run.term.wait(100ms).press("F1");
  for (const Command& command : commands) {
    run.term.then([&run, command] { EXPECT_TRUE(run.menu_shown()) << "before " << command.key; });
    run.term.press(command.key).then([&run, command] {
      EXPECT_NE(run.row(command.row).find(command.text), std::string::npos)
          << command.key << " shows: " << run.row(command.row);
    });
    run.term.press(command.leave);
  }
  // Keys that are no command beep and show the menu again.
  int bells = 0;
  run.term.then([&] {
    EXPECT_TRUE(run.menu_shown());
    bells = run.term.bells();
  });
  run.term.press("7 F3 Up").then([&] {
    EXPECT_TRUE(run.menu_shown());
    EXPECT_EQ(run.term.bells(), bells + 3);
  });
  run.run();
  // The new contest name is on disk.
  EXPECT_EQ(field_bytes(run.file(kSetupFile), kSetupContestName), fit_field("SPRINT", 26));
}

TEST(HelpMenu, QuitEndsTheProgramOnAClearedScreenWithTheLogOnDisk) {
  LogRun run;
  run.new_log("SPRING SPRINT");
  run.contact_after_idle("w1aw").contact_after_idle("k2xyz", "57");
  run.term.wait(100ms).press("F1").type("q");
  run.expect_exit().run();
  run.console.refresh();
  for (int row = 1; row <= 24; ++row) EXPECT_EQ(run.row(row), blanks(80)) << "row " << row;
  EXPECT_EQ(run.record('C', 1), contact_bytes("W1AW20 Mtr", "W1AW", "15 Jun 24", "14:03:00L",
                                              "20 Mtr", "CW", "599", "", " 1"));
  EXPECT_EQ(run.record('C', 2), contact_bytes("K2XYZ20 Mtr", "K2XYZ", "15 Jun 24", "14:03:00L",
                                              "20 Mtr", "CW", "57", "", " 2"));
  EXPECT_EQ(field_bytes(run.file(kSetupFile), kSetupOperatorCall), fit_field("K1ABC", 10));
}

// Quit is the log's own end, not an exception: run_log returns status 0 on a blank screen,
// whether the menu opened while idle or after the contact during which F1 was typed (it opens
// as the entry fields open again); a key after the quit is never read.
TEST(HelpMenu, QuitReturnsStatusZeroFromRunLog) {
  struct QuitCase {
    const char* name;
    std::function<void(LogRun&)> reach_quit;
    int records;
  };
  const std::vector<QuitCase> cases = {
      {"while idle", [](LogRun& r) { r.term.wait(100ms).press("F1").type("q"); }, 0},
      {"F1 typed during a contact",
       [](LogRun& r) { r.term.wait(100ms).type("w1aw").press("F1 Enter Enter").type("q"); }, 1},
  };
  for (const QuitCase& c : cases) {
    SCOPED_TRACE(c.name);
    LogRun run;
    run.new_log("SPRING SPRINT");
    c.reach_quit(run);
    run.term.type("x");
    Platform platform = run.tp.platform();
    run.ran = true;  // run here rather than through the kit, to see what run_log returns
    int status = -1;
    EXPECT_NO_THROW(status = run_log(run.console, platform));
    EXPECT_EQ(status, 0);
    EXPECT_EQ(run.term.unread_script(), "x");
    run.console.refresh();
    for (int row = 1; row <= 24; ++row) EXPECT_EQ(run.row(row), blanks(80)) << "row " << row;
    EXPECT_EQ(run.records('C'), c.records);
  }
}

// A Field Day renamed into another contest gets the same-station question before the setup
// is written, so that a duplicate rule holds again.
TEST(HelpMenu, ContestNameChangedFromFieldDayAsksTheSameStationRule) {
  LogRun run;
  run.new_log("field day", "");
  run.term.wait(100ms).press("F1").type("n").line("spring sprint").then([&] {
    EXPECT_EQ(run.shown(8, 25, 36), "Is it OK to contact the same station");
  });
  run.term.type("n").then([&] { EXPECT_TRUE(run.menu_shown()); });
  run.term.press("Space");
  run.contact_after_idle("w1aw", "a", "b");
  run.term.wait(100ms).press("F1").type("b").type("i").press("Space");
  run.term.wait(100ms).line("w1aw").then(
      [&] { EXPECT_EQ(run.shown(12, 63, 17), "  WORKED BEFORE  "); });
  run.run();
  const std::string setup = run.file(kSetupFile);
  EXPECT_EQ(field_bytes(setup, kSetupContestName), fit_field("SPRING SPRINT", 26));
  EXPECT_EQ(field_bytes(setup, kSetupExch2Name, kSetupExch3Name),
            fit_field("CLASS", 12) + fit_field("SECTION", 12));
  EXPECT_EQ(field_bytes(setup, kSetupSameStationRule), "N");
  EXPECT_EQ(field_bytes(run.record('C', 1), kContactDupeKey), fit_field("W1AW", 18));
}

// A Field Day log saved on drive A: its setup record holds a blank same-station rule.
void restore_field_day(LogRun& run) {
  run.tp.write_file('A', kSetupFile, setup_bytes("FIELD DAY", "CLASS", "SECTION", " "));
  run.tp.write_file('A', kFieldDayFile, std::string(36, ' '));
  run.restore_saved();
}

// Renamed into another contest, a restored Field Day log is asked the same-station question
// as a new one is, and the answer is stored with the new name.
TEST(HelpMenu, RestoredFieldDayRenamedAsksTheSameStationRule) {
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
  EXPECT_EQ(field_bytes(setup, kSetupContestName), fit_field("SPRINT", 26));
  EXPECT_EQ(field_bytes(setup, kSetupSameStationRule), "N");
  EXPECT_EQ(field_bytes(run.record('A', 1), kContactDupeKey), fit_field("W1AW", 18));
}

}  // namespace
}  // namespace qvlox::testing
