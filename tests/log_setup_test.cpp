// Whole-program runs of start-up: the clock screen, the setup dialogues with their checks,
// the blank-disk dialogue, the printout question, and the band and mode menus.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/log_test_kit.hpp"

namespace qvlox::testing {
namespace {

// Scripts whole start-up runs: keys, typed lines, waits and checks are queued on the fake
// terminal, and the program starts once run.run() is called. A check queued with then() sees the
// screen as the keys before it left it, while expectations after run.run() see the final screen
// and the data files. Bell counts add up over a run, so a later number includes earlier beeps. The
// test clock stands at 14:03:00 on 15 June 2024 and moves on as the script waits.
TEST(LogStartup, TitleBoxAndRunningClock) {
  LogRun run;
  run.term.then([&] {
    EXPECT_EQ(run.screen(8, 37, 5), "QVLOX");
    EXPECT_EQ(run.screen(9, 31, 17), "ZEPHYRQUILLBINDER");
    EXPECT_EQ(run.screen(10, 34, 11), "Version C.4");
    EXPECT_EQ(run.screen(7, 29, 1), "\xC9");
    EXPECT_EQ(run.console.cell(8, 37).fg, 15);
  });
  // Idling advances the test clock, so 2100 ms after 14:03:00 the display must read 14:03:02; the
  // extra 100 ms keeps the check clear of the second boundary.
  run.term.press("Space").wait(std::chrono::milliseconds(2100)).then([&] {
    EXPECT_EQ(run.screen(3, 22, 18), " 14:03:02 (Local) ");
    EXPECT_EQ(run.console.cell(3, 22).bg, 7);
    EXPECT_EQ(run.screen(5, 22, 18), "    15 Jun 24     ");
    EXPECT_EQ(run.screen(7, 26, 8), "SATURDAY");
    EXPECT_EQ(run.screen(9, 1, 28), "Are these correct (Y or N) ?");
  });
  run.run();
}

struct DateCase {
  const char* typed;
  const char* date_text;
  // Right-aligned to eight characters, as the screen shows it; a shorter text would make the check
  // on day_name[8] read past its end.
  const char* day_name;
};

TEST(LogStartup, NewDateShowsItsDayOfWeek) {
  // The cases cover four-digit and two-digit years, slashes and dashes, and a leap day. "12-31-99"
  // must give FRIDAY, which proves the year is taken as 1999, since 31 December 2099 is a
  // Thursday.
  const DateCase cases[] = {
      {"1/1/2024", "01 Jan 24", "  MONDAY"},
      {"6/15/1991", "15 Jun 91", "SATURDAY"},
      {"2/29/2000", "29 Feb 00", " TUESDAY"},
      {"12-31-99", "31 Dec 99", "  FRIDAY"},
  };
  for (const DateCase& c : cases) {
    SCOPED_TRACE(c.typed);
    LogRun run;
    run.term.press("Space").type("n").then([&] {
      EXPECT_EQ(run.screen(11, 1, 55), "Would you like to change the (D)ate, (T)ime or (N)one ?");
      EXPECT_EQ(run.screen(5, 60, 19), "\xBA  DATE and TIME  \xBA");
    });
    run.term.type("d").then(
        [&] { EXPECT_EQ(run.screen(13, 1, 33), "Enter the new DATE here: MM/DD/YY"); });
    run.term.line(c.typed).then([&] {
      EXPECT_EQ(run.screen(5, 26, 9), c.date_text);
      // The screen part is nine cells wide, enough for WEDNESDAY. An eight-character name has its
      // terminator at index 8, so one blank is added: "  MONDAY" is compared as "  MONDAY ".
      EXPECT_EQ(run.screen(7, 26, 9), std::string(c.day_name) + (c.day_name[8] ? "" : " "));
      EXPECT_EQ(run.screen(13, 1, 20), std::string(20, ' '));  // the screen starts afresh
    });
    run.run();
  }
}

TEST(LogStartup, RefusedDateShowsErrorFiveAndTheClockAgain) {
  LogRun run;
  // Month 13 and day 45 are both out of range, so the error box must replace the date dialogue.
  run.term.press("Space").type("n").type("d").line("13/45/2024").then([&] {
    EXPECT_EQ(run.screen(10, 19, 42), " THERE HAS BEEN AN ERROR IN YOUR RESPONSE ");
    EXPECT_EQ(run.screen(20, 1, 15), "Error number 5 ");
  });
  // Any refused input must leave the clock as it was: the old date is back, not a partly changed
  // one.
  run.term.press("Space").then([&] {
    EXPECT_EQ(run.screen(1, 33, 15), "TIME & DATE SET");
    EXPECT_EQ(run.screen(5, 26, 9), "15 Jun 24");
  });
  run.run();
}

TEST(LogStartup, NewTimeAsksTheZoneAndStampsContactsWithIt) {
  LogRun run;
  run.term.press("Space").type("n").type("t").line("10:20:30").then([&] {
    EXPECT_EQ(run.screen(14, 1, 40), "Is this (L)ocal, (Z)ulu, or (U)tc time ?");
  });
  // An unknown zone key puts the same question one row lower, on row 15 instead of 14, and keeps
  // the time already typed.
  run.term.type("x").then(
      [&] { EXPECT_EQ(run.screen(15, 1, 40), "Is this (L)ocal, (Z)ulu, or (U)tc time ?"); });
  // The short wait lets the clock be drawn again without reaching the next second, so the typed
  // 10:20:30 is still showing.
  run.term.type("z").wait(std::chrono::milliseconds(100)).then([&] {
    EXPECT_EQ(run.screen(3, 22, 18), " 10:20:30 (Zulu)  ");
  });
  // Accepts the new clock, declines the restore and picks drive C, which start() would do had the
  // clock not been changed first.
  run.term.type("y").type("n").type("c");
  run.setup("k1abc", "sprint", "rst", "", "y");
  run.term.type("j").type("2");
  run.contact("w1aw", "");
  run.run();
  // The zone chosen at start-up shortens to one letter here: "(Z)" on the contest screen and a
  // bare "Z" after the time in the stored record.
  EXPECT_EQ(run.screen(1, 69, 11), "10:20:30(Z)");
  EXPECT_EQ(field_bytes(run.record('C', 1), kContactTime), "10:20:30Z");
}

TEST(LogStartup, NoneLeavesTheClockAndOtherKeysBeep) {
  LogRun run;
  run.term.press("Space").type("n").type("q").then([&] { EXPECT_EQ(run.term.bells(), 1); });
  run.term.type("n").then(
      [&] { EXPECT_EQ(run.screen(10, 21, 39), "Are you RESTORing the memory (Y or N) ?"); });
  run.run();
}

TEST(LogStartup, OwnCallSignContestAndExchangeNamesAreChecked) {
  LogRun run;
  run.start().term.type("c").type("n");
  // A call sign of three characters and one ending in its digit are both refused, while "ka1b"
  // further down is taken.
  run.term.line("k1a").then([&] {
    EXPECT_EQ(run.screen(12, 33, 15), " BAD CALL SIGN ");
    EXPECT_EQ(run.console.cell(12, 33).fg, 16);
  });
  run.term.line("kab1").then([&] { EXPECT_EQ(run.screen(12, 33, 15), " BAD CALL SIGN "); });
  // Eleven characters do not fit the ten-byte call field. The check spans columns 30 to 59, so it
  // also proves that the wider BAD CALL SIGN text, which began at column 33, has been wiped.
  run.term.line("k1abcdefghi").then([&] {
    EXPECT_EQ(run.screen(12, 30, 30), std::string(5, ' ') + " TOO LONG " + std::string(15, ' '));
  });
  run.term.line("ka1b");
  // The count is 1 here, so the three refused call signs rang no bell; an empty contest name does.
  run.term.line("").then([&] { EXPECT_EQ(run.term.bells(), 1); });
  // These 27 characters are one more than the contest field of the setup record holds.
  run.term.line("abcdefghijklmnopqrstuvwxyz1").then([&] {
    EXPECT_EQ(run.screen(12, 35, 10), " TOO LONG ");
  });
  run.term.line("sprint").then([&] { EXPECT_EQ(run.screen(4, 6, 20), "The first piece of i"); });
  run.term.line("").then([&] { EXPECT_EQ(run.term.bells(), 2); });
  // The third exchange name may be empty, unlike the second: the one new beep comes from "x" at
  // the yes-or-no question after it.
  run.term.line("rst").line("").type("x").then([&] { EXPECT_EQ(run.term.bells(), 3); });
  run.term.type("n").type("j").type("2");
  run.run();
  // The setup record keeps the call in capitals, padded to its full width, and the last answer as
  // "N".
  const std::string setup = run.tp.file_bytes('C', kSetupFile);
  EXPECT_EQ(field_bytes(setup, kSetupOperatorCall), fit_field("KA1B", 10));
  EXPECT_EQ(field_bytes(setup, kSetupSameStationRule), "N");
}

TEST(LogStartup, DriveKeysOutsideAToDBeep) {
  LogRun run;
  run.start().term.type("e").type("1").press("Up").then([&] {
    EXPECT_EQ(run.term.bells(), 3);
    EXPECT_EQ(run.screen(12, 7, 12), "(D) Drive D:");
  });
  run.term.type("d").then([&] { EXPECT_EQ(run.screen(10, 13, 20), "Do you wish a printo"); });
  run.run();
}

// "Erasing" the disk deletes nothing: its regular files go into a new archive folder, which
// the screen names; a subfolder stays where it is. Hidden entries (a replication's marker and
// its files) are neither listed nor moved.
TEST(LogStartup, BlankDiskListsAndSetsAsideOnlyRegularFiles) {
  LogRun run;
  std::filesystem::create_directory(run.tp.drive_folder('A') / ".stfolder");
  run.tp.write_file('A', ".stignore", "#");
  run.tp.write_file('A', "NOTES.TXT", "x");
  run.tp.write_file('A', kContactFile, "old");
  std::filesystem::create_directory(run.tp.drive_folder('A') / "KEEP");
  std::ofstream(run.tp.drive_folder('A') / "KEEP" / "INSIDE.TXT") << "y";
  run.start().term.type("a").then([&] {
    EXPECT_EQ(run.screen(8, 17, 46), "Insert a blank formatted DSDD disk in drive A:");
    EXPECT_EQ(run.screen(23, 1, 24), "Press ANY KEY when done.");
  });
  run.term.press("Space").then([&] {
    EXPECT_EQ(run.screen(2, 1, 35), "There are these files on the disk. ");
    // Names stand in order in columns 20 cells apart. The folder KEEP is listed too, although it
    // is not moved.
    EXPECT_EQ(run.screen(5, 1, 4), "KEEP");
    EXPECT_EQ(run.screen(5, 21, 9), "NOTES.TXT");
    EXPECT_EQ(run.screen(5, 41, 9), "QVLOX.DTA");
    EXPECT_EQ(run.screen(23, 1, 36), "Do you want to erase them (Y or N) ?");
  });
  // The folder name comes from the test clock, still at 14:03:00 because the script has not
  // waited.
  run.term.type("y").then([&] {
    EXPECT_EQ(run.screen(10, 1, 80),
              fit_field("         The files were moved into the folder OLD-20240615-140300", 80));
    EXPECT_EQ(run.screen(12, 1, 80), fit_field("         on drive A:, nothing was deleted.", 80));
    EXPECT_EQ(run.screen(23, 1, 28), "Press any key to continue...");
  });
  run.term.press("Space").then([&] { EXPECT_EQ(run.screen(10, 13, 20), "Do you wish a printo"); });
  // A new log on the same disk shows that the old contact file is out of the way: its three bytes
  // must not end up in the new one.
  run.setup("k1abc", "sprint", "rst", "", "y");
  run.term.type("j").type("2");
  run.contact("w1aw", "");
  run.run();
  const std::filesystem::path folder = run.tp.drive_folder('A');
  EXPECT_EQ(run.records('A'), 1);
  EXPECT_EQ(field_bytes(run.tp.file_bytes('A', kSetupFile), kSetupContestName).substr(0, 6),
            "SPRINT");
  EXPECT_FALSE(std::filesystem::exists(folder / "NOTES.TXT"));
  EXPECT_EQ(run.tp.file_bytes('A', "OLD-20240615-140300/NOTES.TXT"), "x");
  EXPECT_EQ(run.tp.file_bytes('A', "OLD-20240615-140300/QVLOX.DTA"), "old");
  EXPECT_EQ(run.tp.file_bytes('A', kContactFile).size(), 87u);
  EXPECT_TRUE(std::filesystem::exists(folder / "KEEP" / "INSIDE.TXT"));
  EXPECT_EQ(run.tp.file_bytes('A', ".stignore"), "#");
  EXPECT_TRUE(std::filesystem::is_directory(folder / ".stfolder"));
}

// A disk that holds hidden entries alone, as a replicated folder's marker, is empty.
TEST(LogStartup, EmptyBlankDiskGoesStraightToThePrintoutQuestion) {
  LogRun run;
  std::filesystem::create_directories(run.tp.drive_folder('B') / ".stfolder");
  run.start().term.type("b").press("Space").then([&] {
    EXPECT_EQ(run.screen(10, 13, 20), "Do you wish a printo");
    EXPECT_EQ(run.screen(9, 18, 1), " ");  // no error box on the way
  });
  run.setup("k1abc", "sprint", "rst", "", "y");
  run.term.type("j").type("2");
  run.contact("w1aw", "");
  run.run();
  EXPECT_EQ(run.records('B'), 1);
}

TEST(LogStartup, PrinterOffAtThePrintoutQuestionAsksAgain) {
  LogRun run;
  run.tp.printer.failing = true;
  run.start().term.type("c").type("y").then([&] {
    EXPECT_EQ(run.screen(13, 12, 56), "         Turn on the printer and align the paper.       ");
  });
  run.term.press("Space").then([&] {
    EXPECT_EQ(run.screen(20, 1, 23), "Turn the printer on ...");
    EXPECT_EQ(run.console.cell(20, 1).fg, 31);
    // The printer recovers inside a queued step; set outside, the flag would change before run()
    // and the failed attempt would never happen.
    run.tp.printer.failing = false;
  });
  // The space bar brings back the printout question, so it needs a fresh "y". The failed attempt
  // must have left no bytes behind.
  run.term.press("Space").type("y").press("Space").line("k1abc").then(
      [&] { EXPECT_EQ(run.tp.printer.bytes, "\x1b@"); });
  run.run();
}

TEST(LogStartup, BandAndModeMenusWithTheExtraBandAndMode) {
  LogRun run;
  run.start().term.type("c");
  run.setup("k1abc", "sprint", "rst", "", "y");
  run.term.then([&] {
    EXPECT_EQ(run.screen(3, 1, 45), "You are presently on the \"Not assigned\" band.");
    EXPECT_EQ(run.screen(6, 1, 54), " A      23 Centimeters        1240.0 MHz to 1300.0 MHz");
  });
  run.term.type("p").then([&] { EXPECT_EQ(run.term.bells(), 1); });
  run.term.type("o").line("1296").then([&] {
    EXPECT_EQ(run.screen(7, 45, 13), "TOO LONG     ");
    EXPECT_EQ(run.console.cell(7, 45).fg, 31);
  });
  run.term.line("2m").then([&] { EXPECT_EQ(run.screen(7, 45, 13), "NUMBERS ONLY!"); });
  // One beep for the unknown key "p" and one for each of the three refused band numbers make four.
  run.term.line("").then([&] { EXPECT_EQ(run.term.bells(), 4); });
  run.term.line("12").then(
      [&] { EXPECT_EQ(run.screen(9, 1, 48), "Is this (M)eters, (C)entimeters or (G)egaHertz ?"); });
  run.term.type("x").type("g").then([&] {
    EXPECT_EQ(run.term.bells(), 5);
    EXPECT_EQ(run.screen(1, 38, 4), "MODE");
  });
  run.term.type("9").then([&] { EXPECT_EQ(run.term.bells(), 6); });
  // "8" opens the extra mode, whose name must be short: "olivia" is refused and "fax" is taken.
  run.term.type("8").line("olivia").then([&] { EXPECT_EQ(run.screen(7, 35, 8), "TOO LONG"); });
  run.term.line("fax").then([&] {
    EXPECT_EQ(run.screen(18, 3, 6), "12 GHz");
    EXPECT_EQ(run.screen(3, 56, 3), "FAX");
    // Row 18 belongs to the extra band and column 57 to the extra mode; the light background marks
    // the current cell.
    EXPECT_EQ(run.console.cell(18, 57).bg, 7);
  });
  run.contact("w1aw", "");
  run.run();
  EXPECT_EQ(field_bytes(run.record('C', 1), kContactBand, kContactMode), "12 GHz FAX  ");
  // Enter alone at the RST question stored a default report, which begins with 59 in this mode.
  EXPECT_EQ(field_bytes(run.record('C', 1), kContactExchange2).substr(0, 2), "59");
  EXPECT_EQ(run.screen(18, 57, 3), " 1 ");
}

}  // namespace
}  // namespace qvlox::testing
