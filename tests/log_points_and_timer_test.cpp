// The point schedule and the timer through the help menu: the Field Day bonus answers, the
// point values screen, what reaches the setup and Field Day records; the alarm interval.

#include <gtest/gtest.h>

#include <string>

#include "tests/log_test_kit.hpp"

namespace qvlox::testing {
namespace {

// The value shown for a Field Day item of `row`.
std::string field_day_value(const LogRun& run, int row) {
  return run.shown(row, 40, 20);
}

TEST(PointSchedule, FieldDayBonusAnswersAndTheirTotal) {
  LogRun run;
  run.new_log("field day", "");
  run.term.wait(10ms).press("F1").type("p").then([&] {
    EXPECT_EQ(run.shown(1, 29, 22), "FIELD DAY BONUS POINTS");
    EXPECT_EQ(run.shown(1, 73, 8), "QST 5/88");
    EXPECT_EQ(run.term.row_colors(1), "1-80:0/7");
    EXPECT_EQ(run.shown(5, 5, 16), "(A) Packet Radio");
    EXPECT_EQ(field_day_value(run, 5), " 0 Points           ");
    EXPECT_EQ(field_day_value(run, 14), " 0 Points           ");  // QST contacts
    EXPECT_EQ(run.shown(16, 55, 23), "Total Bonus Points: 0  ");
    EXPECT_EQ(run.shown(17, 55, 23), "Your Multiplier is: 1  ");
  });
  const auto expect_value = [&](int row, const std::string& value, const std::string& total) {
    run.term.then([&run, row, value, total] {
      EXPECT_EQ(field_day_value(run, row).substr(0, value.size() + 12), value + " Points     ")
          << "row " << row;
      EXPECT_EQ(run.shown(16, 74, 6), total + std::string(6 - total.size(), ' '));
      EXPECT_EQ(run.shown(21, 1, 80), std::string(80, ' '));
    });
  };
  run.term.type("b").then(
      [&] { EXPECT_EQ(run.shown(21, 1, 46), "How many transmitters are on Emergency Power ?"); });
  run.term.type("3");
  expect_value(6, " 300", " 300 ");
  run.term.type("b").type("x");  // not a digit: 0
  expect_value(6, " 0", " 0 ");
  run.term.type("b").type("3");
  run.term.type("e").line("7");
  expect_value(9, " 70", " 370 ");
  run.term.type("e").line("12");
  expect_value(9, " 100", " 400 ");
  run.term.type("e").line("-2");
  expect_value(9, "-20", " 280 ");
  run.term.type("j").type("0");
  expect_value(14, " 100", " 380 ");
  run.term.type("j").type("1");
  expect_value(14, " 100", " 380 ");
  run.term.type("j").type("2");
  expect_value(14, " 110", " 390 ");
  run.term.type("j").type("9");
  expect_value(14, " 180", " 460 ");
  run.term.type("a").type("x");  // neither Y nor N: unchanged
  expect_value(5, " 0", " 460 ");
  run.term.type("a").type("y");
  expect_value(5, " 100", " 560 ");
  run.term.type("i").type("Y").type("i").type("n");
  expect_value(13, " 0", " 560 ");
  // Keys that are no category beep.
  int bells = 0;
  run.term.then([&] { bells = run.term.bells(); });
  run.term.type("z").then([&] { EXPECT_EQ(run.term.bells(), bells + 1); });
  // K: the point values screen, where A is refused for Field Day; K there returns to the menu.
  run.term.type("k").then([&] {
    EXPECT_EQ(run.shown(1, 27, 26), "BONUS POINTS & MULTIPLIERS");
    EXPECT_EQ(run.shown(5, 50, 12), " 560 Points ");
    bells = run.term.bells();
  });
  run.term.type("a").then([&] {
    EXPECT_EQ(run.term.bells(), bells + 1);
    EXPECT_EQ(run.shown(21, 1, 10), std::string(10, ' '));
  });
  run.term.type("j").line("0").then([&] { EXPECT_EQ(run.shown(14, 50, 4), " 1  "); });
  run.term.type("b").line("2").then([&] { EXPECT_EQ(run.shown(6, 50, 14), " 2 Points     "); });
  run.term.type("k").then([&] { EXPECT_TRUE(run.menu_shown()); });
  // Opened again, the screen starts the QST item at 0 and the total without it.
  run.term.type("p").then([&] { EXPECT_EQ(run.shown(16, 74, 6), " 380  "); });
  run.term.type("l").then([&] { EXPECT_TRUE(run.menu_shown()); });
  run.run();

  const std::string setup = run.file(kSetupFile);
  EXPECT_EQ(field_bytes(setup, setup_number_field(&SetupRecord::bonus_points),
                        setup_number_field(&SetupRecord::multiplier)),
            std::string("380 ") + "2   " + "0   0   0   0   0   0   0   " + "1   ");
  EXPECT_EQ(run.file(kFieldDayFile), std::string("100 300 0   0   -20 0   0   0   0   "));
}

TEST(PointSchedule, FieldDayWithoutItsBlankGetsThePointValuesScreen) {
  LogRun run;
  run.new_log("fieldday", "");
  run.term.wait(10ms).press("F1").type("p").then([&] {
    EXPECT_EQ(run.shown(1, 27, 26), "BONUS POINTS & MULTIPLIERS");
    EXPECT_EQ(run.term.row_colors(1), "1-80:0/7");
    EXPECT_EQ(run.shown(5, 5, 22), "(A) Total Bonus Points");
    EXPECT_EQ(run.shown(5, 50, 12), " 0 Points   ");
    EXPECT_EQ(run.shown(14, 5, 24), "(J) Reset the multiplier");
    EXPECT_EQ(run.shown(14, 50, 4), " 1  ");
    EXPECT_EQ(run.shown(19, 1, 51), "Press the letter of the catagory you wish to change");
  });
  run.term.type("a").then(
      [&] { EXPECT_EQ(run.shown(21, 1, 44), "How many BONUS points are you entitled to ? "); });
  run.term.line("25");
  run.term.type("j").line("5").then([&] { EXPECT_EQ(run.shown(14, 50, 4), " 5  "); });
  run.term.type("c").line("12.5").type("h").line("-3").type("k");
  run.run();
  EXPECT_EQ(field_bytes(run.file(kSetupFile), setup_number_field(&SetupRecord::bonus_points),
                        setup_number_field(&SetupRecord::multiplier)),
            std::string("25  ") + "0   " + "12.5" + "0   0   0   0   " + "-3  " + "0   " + "5   ");
  // FIELDDAY counts as Field Day elsewhere: its bonus record is written too.
  EXPECT_EQ(run.file(kFieldDayFile), "0   0   0   0   0   0   0   0   0   ");
}

// The Field Day screen draws its rule on row 18 after the sums: a multiplier the saved log
// holds as "9E-7" shows as " .0000009 " from column 74 and runs on to row 18, where the rule is
// drawn over it.
TEST(PointSchedule, TheFieldDayRuleIsDrawnOverALongMultiplier) {
  LogRun run;
  run.tp.write_file('A', kContactFile, log_bytes({Contact{}}, KeyOf::call_band_and_mode));
  run.tp.write_file('A', kSetupFile,
                    setup_bytes("FIELD DAY", "CLASS", "SECTION", " ",
                                "0   0   0   0   0   0   0   0   0   9E-7"));
  run.restore_saved();
  std::string rule;
  for (int i = 0; i < 80; ++i) rule += "═";
  run.term.wait(10ms).press("F1").type("p").then([&] {
    EXPECT_EQ(run.shown(17, 55, 26), "Your Multiplier is: .00000");
    EXPECT_EQ(run.row(18), rule);
    EXPECT_EQ(run.shown(19, 1, 51), "Press the letter of the catagory you wish to change");
  });
  run.term.type("l");
  run.run();
}

// A value written where a longer one stood blanks the rest of its row first: nothing of the
// old text is left beside the new one. (The Field Day total does the same, " 0 " after " 300 ",
// in FieldDayBonusAnswersAndTheirTotal.)
TEST(PointSchedule, AShorterValueLeavesNothingOfTheOldOne) {
  LogRun run;
  run.new_log("SPRINT");
  run.term.wait(10ms).press("F1").type("p");
  run.term.type("j").line("1234").then([&] { EXPECT_EQ(run.shown(14, 50, 6), " 1234 "); });
  run.term.type("j").line("5").then([&] { EXPECT_EQ(run.shown(14, 50, 31), " 5 " + blanks(28)); });
  run.term.type("k");
  run.run();
}

// A value is stored without its leading blank in 4 characters. One that would come back from
// them as another number is refused as a line that is no number is, and asked for again: the
// screen shows, and the setup record keeps, only the value typed next.
TEST(PointSchedule, AValueItsFieldCannotHoldIsAskedForAgain) {
  struct Case {
    std::string key;
    std::string refused;
    std::string taken;
    int row;             // where the value is shown, at column 50
    std::string shown;   // the value's text there
    std::size_t field;   // its field in the setup record
    std::string stored;  // the field's 4 characters
  };
  const std::vector<Case> cases = {
      {"a", "-12.5", "-.25", 5, "-.25 Points", 66, "-.25"},
      {"b", "10000", "9999", 6, " 9999 Points", 70, "9999"},
      {"c", "9E38", "1.25", 7, " 1.25 Points", 74, "1.25"},
      {"d", "-1000", "-999", 8, "-999 Points", 78, "-999"},
      {"e", ".0001", ".001", 9, " .001 Points", 82, ".001"},
      {"f", "12.25", "1E+3", 10, " 1000 Points", 86, "1000"},
      {"j", "1.0000001", "2", 14, " 2 ", 102, "2   "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key + " " + c.refused);
    LogRun run;
    run.new_log("SPRINT");
    run.term.wait(10ms).press("F1").type("p").type(c.key);
    std::string prompt;
    std::string value_before;
    run.term.then([&] {
      prompt = run.row(21).substr(0, run.row(21).find_last_not_of(' ') + 1);
      value_before = run.row(c.row);
    });
    run.term.line(c.refused).then([&] {
      EXPECT_EQ(run.shown(23, 1, 16), "Redo from start ");
      EXPECT_EQ(run.row(24).substr(0, prompt.size()), prompt);
      EXPECT_EQ(run.row(c.row), value_before);
    });
    run.term.line(c.taken).then([&] {
      EXPECT_EQ(run.shown(c.row, 50, 15), c.shown + std::string(15 - c.shown.size(), ' '));
    });
    run.term.type("k");
    run.run();
    EXPECT_EQ(run.file(kSetupFile).substr(c.field, 4), c.stored);
  }
}

// The message relay is kept as its points: an answer is refused when they would not fit their
// field or would not be whole (the total bonus points, kept in a field as wide, stay whole);
// an answer above 10 messages is 100 points, whatever its size.
TEST(PointSchedule, ARelayAnswerWhosePointsCannotBeStoredIsAskedForAgain) {
  LogRun run;
  run.new_log("field day", "");
  run.term.wait(10ms).press("F1").type("p");
  const auto refused = [&](const std::string& typed) {
    run.term.type("e").line(typed).then([&run, typed] {
      EXPECT_EQ(run.shown(23, 1, 15), "Redo from start") << typed;
      EXPECT_EQ(run.shown(24, 1, 41), "How many messages did your station relay?") << typed;
    });
  };
  refused(".25");  // 2.5 points
  run.term.line("-99").then([&] {
    EXPECT_EQ(field_day_value(run, 9), "-990 Points         ");
    EXPECT_EQ(run.shown(16, 74, 6), "-990  ");
  });
  refused("-100");  // -1000 points
  run.term.line("9E38").then([&] { EXPECT_EQ(run.shown(16, 74, 6), " 100  "); });
  run.term.type("l");
  run.run();
  EXPECT_EQ(field_bytes(run.file(kFieldDayFile), field_day_field(&FieldDayRecord::message_relay)),
            "100 ");
  EXPECT_EQ(field_bytes(run.file(kSetupFile), setup_number_field(&SetupRecord::bonus_points)),
            "100 ");
}

TEST(Timer, TheIntervalTakesSecondsAndZeroOrTooMuchMeansADay) {
  LogRun run;
  run.new_log("SPRING SPRINT");
  run.term.wait(10ms).press("F1").type("s").then([&] {
    EXPECT_EQ(run.shown(3, 3, 57), "The Elapsed time indicator has been set for 86400 seconds");
    EXPECT_EQ(run.term.cell(3, 47).fg, 15);
    EXPECT_EQ(run.term.cell(3, 53).fg, 7);
    EXPECT_EQ(run.shown(7, 19, 42), "║        86400 seconds = 24 Hours.       ║");
    EXPECT_EQ(run.shown(11, 3, 27), "Set the new time delay at: ");
    EXPECT_EQ(run.shown(23, 1, 35), "Press ENTER to return or no changes");
  });
  for (const std::string typed : {"0", "100000", "abc"}) {
    run.term.line(typed).then(
        [&run, typed] { EXPECT_EQ(run.shown(3, 46, 7), " 86400 ") << typed; });
  }
  run.term.line("300").then([&] { EXPECT_EQ(run.shown(3, 46, 12), " 300 seconds"); });
  run.term.press("Enter").then([&] { EXPECT_TRUE(run.menu_shown()); });
  // 300 seconds in force: idle for five minutes and the label flashes.
  run.term.press("Space").wait(299s).then([&] { EXPECT_EQ(run.term.cell(9, 65).fg, 7); });
  run.term.wait(2s).then([&] {
    EXPECT_EQ(run.shown(9, 65, 13), "Elapsed  Time");
    EXPECT_EQ(run.term.cell(9, 65).fg, 31);
  });
  run.run();
}

// Fractions and negative intervals stand as typed; only 0 and more than a day become a day.
TEST(Timer, FractionsAndNegativeIntervalsStand) {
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
