// Whole-program runs of the logging program: a new setup, then contacts accepted, refused and
// cancelled, with the screen and the data files checked.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/log_test_kit.hpp"

namespace qvlox::testing {
namespace {

// Scripts an operator's keystrokes for one run of the program, then compares what the program drew
// and what it stored. Most tests build a LogRun, queue setup keys and contacts, and call run(),
// after which the contact and setup files are read back byte by byte. Checks passed to then() sit
// in the same script as the keys, so they see the screen at that moment, while checks after run()
// see the final state. Tests of restored or refused entries depend on this order, since a message
// is blanked by the next key.
TEST(LogEntry, NewSetupWritesTheSetupRecordAndDrawsTheContestScreen) {
  LogRun run;
  run.new_log("spring sprint", "rst", "", "y");
  run.run();

  const std::string setup = run.tp.file_bytes('C', kSetupFile);
  // The record is fixed width: 10 + 26 + 12 + 12 characters of text, 4 for the year, two
  // one-letter answers, then ten 4-character numbers, 106 bytes in all. Names typed in lower case
  // are expected in upper case.
  const std::string expected = fit_field("K1ABC", 10) + fit_field("SPRING SPRINT", 26) +
                               fit_field("RST", 12) + fit_field("", 12) + "2024" + "N" + "Y" +
                               std::string("0   0   0   0   0   0   0   0   0   1   ");
  EXPECT_EQ(setup, expected);

  // The contest screen: name centred by half to even, date, call, labels, no 3rd item.
  EXPECT_EQ(run.screen(1, 34, 13), "SPRING SPRINT");
  EXPECT_EQ(run.screen(1, 2, 9), "15 Jun 24");
  EXPECT_EQ(run.screen(4, 68, 5), "K1ABC");
  EXPECT_EQ(run.screen(3, 11, 50), "VOICE  CODE  RTTY  PACK  SSTV  ASCII  AMTOR  EXTRA");
  EXPECT_EQ(run.screen(18, 3, 7), "??? Xxx");
  EXPECT_EQ(run.screen(20, 33, 5), "RST: ");
  // These 14 columns would hold the third item's 12-character field and its two brackets. With a
  // third name in the setup, "[" stands at column 59, as the Field Day test checks.
  EXPECT_EQ(run.screen(20, 59, 14), std::string(14, ' '));
  EXPECT_EQ(run.screen(21, 59, 14), std::string(14, ' '));
  EXPECT_EQ(run.screen(21, 8, 1), "[");
  EXPECT_EQ(run.screen(21, 46, 1), "]");
  EXPECT_EQ(run.screen(12, 13, 46), "-     -     -     -     -      -      -      -");
  EXPECT_EQ(run.screen(14, 70, 3), "NOT");
  EXPECT_EQ(run.screen(15, 66, 11), "CALCULATING");
  EXPECT_EQ(run.screen(7, 70, 2), " 0");
  EXPECT_EQ(run.screen(23, 1, 22), "Fn1, Help:  Fn2, Abbr.");
  // The current cell (20 m, CW) is marked, "CALL SIGN: " blinks.
  EXPECT_EQ(run.console.cell(13, 18).bg, 7);
  EXPECT_EQ(run.console.cell(13, 20).bg, 7);
  EXPECT_EQ(run.console.cell(20, 8).fg, 31);
  EXPECT_EQ(run.screen(1, 69, 11), "14:03:00(L)");
}

TEST(LogEntry, AcceptedContactsAreStoredCountedAndTotalled) {
  LogRun run;
  run.new_log("spring sprint", "rst", "", "y");
  run.contact("w1aw", "");  // RST default in CW
  run.contact("k2xyz", "57");
  run.run();

  // The first argument is the duplicate key. Under rule Y it is the call sign followed at once by
  // the band, so W1AW on 20 m gives "W1AW20 Mtr" and the mode plays no part.
  EXPECT_EQ(run.record('C', 1), contact_bytes("W1AW20 Mtr", "W1AW", "15 Jun 24", "14:03:00L",
                                              "20 Mtr", "CW", "599", "", " 1"));
  EXPECT_EQ(run.record('C', 2), contact_bytes("K2XYZ20 Mtr", "K2XYZ", "15 Jun 24", "14:03:00L",
                                              "20 Mtr", "CW", "57", "", " 2"));
  EXPECT_EQ(run.records('C'), 2);
  EXPECT_EQ(run.screen(13, 18, 3), " 2 ");
  EXPECT_EQ(run.console.cell(13, 19).bg, 7);  // the count keeps the marker's reverse video
  EXPECT_EQ(run.screen(7, 70, 2), " 2");
  // The fields are blank again, waiting for the next call sign.
  EXPECT_EQ(run.screen(21, 9, 10), std::string(10, ' '));
  EXPECT_EQ(run.screen(21, 34, 12), std::string(12, ' '));
}

TEST(LogEntry, RstDefaultIs59OutsideCwAndOtherNamesAskAgain) {
  LogRun run;
  run.new_log("sprint", "rst", "grid", "y", Printout::off, "j", "1");
  // The first Enter ends the call sign; the second leaves the RST empty, which fills in the
  // default. VOICE gives 59 where CW gives 599.
  run.term.type("w1aw").press("Enter").press("Enter").then(
      [&] { EXPECT_EQ(run.screen(21, 34, 2), "59"); });
  // Only the RST item has a default, so an empty GRID answer is refused and the same question
  // stays open for fn42.
  run.term.press("Enter").then([&] {
    EXPECT_EQ(run.screen(12, 63, 17), "    TRY AGAIN    ");
    EXPECT_EQ(run.console.cell(12, 63).fg, 16);
  });
  run.term.line("fn42");
  run.run();
  EXPECT_EQ(run.record('C', 1), contact_bytes("W1AW20 Mtr", "W1AW", "15 Jun 24", "14:03:00L",
                                              "20 Mtr", "VOICE", "59", "FN42", " 1"));
  EXPECT_EQ(run.screen(12, 63, 17), std::string(17, ' '));  // cleared by the next key
}

struct Refusal {
  const char* call;
  const char* message;
};

TEST(LogEntry, MalformedCallSignsAreRefusedWithTheirMessage) {
  // The too-long call has 11 characters, one more than the stored field's 10. Compared with ka1b,
  // which is accepted below, k1a has only three characters, kab1 ends in its digit, abcd has no
  // digit and aa1 zz contains a space.
  const Refusal cases[] = {
      {"k1a", "  BAD CALL SIGN  "},  {"kab1", "  BAD CALL SIGN  "},
      {"abcd", "  BAD CALL SIGN  "}, {"w1abcdefghi", "    TOO  LONG    "},
      {"", "    TRY AGAIN    "},     {"aa1 zz", "  BAD CALL SIGN  "},
  };
  for (const Refusal& c : cases) {
    SCOPED_TRACE(c.call);
    LogRun run;
    run.new_log("sprint", "rst", "", "y");
    run.term.line(c.call).then([&] {
      EXPECT_EQ(run.screen(12, 63, 17), c.message);
      EXPECT_EQ(run.tp.file_bytes('C', kContactFile), "");
    });
    run.contact("ka1b", "");  // a good one right after: accepted as number 1
    run.run();
    EXPECT_EQ(run.records('C'), 1);
    EXPECT_EQ(field_bytes(run.record('C', 1), kContactCallSign), fit_field("KA1B", 10));
    EXPECT_EQ(run.screen(7, 70, 2), " 1");
  }
}

TEST(LogEntry, SlashCancelsAtEveryField) {
  LogRun run;
  run.new_log("sprint", "name", "qth", "y");
  // A slash at the end of an answer drops the whole contact, not just that field, so each
  // following line starts again at the call sign.
  run.term.line("w1aw/");
  run.term.line("w1aw").line("bob/");
  run.term.line("w1aw").line("bob").line("ct/");
  run.contact("w1aw", "bob", "ct");  // not a duplicate: nothing was stored before
  run.run();
  EXPECT_EQ(run.records('C'), 1);
  EXPECT_EQ(field_bytes(run.record('C', 1), kContactExchange2, kContactExchange3),
            fit_field("BOB", 12) + fit_field("CT", 12));
  EXPECT_EQ(run.screen(7, 70, 2), " 1");
}

TEST(LogEntry, OverlongExchangeIsAskedAgain) {
  LogRun run;
  run.new_log("sprint", "name", "", "y");
  run.term.line("w1aw").line("abcdefghijklm").then([&] {
    EXPECT_EQ(run.screen(12, 63, 17), "    TOO  LONG    ");
    // All 12 columns of the field are blank again and the closing bracket is intact, so the 13th
    // letter left nothing behind on the screen.
    EXPECT_EQ(run.screen(21, 34, 13), std::string(12, ' ') + "]");
  });
  run.term.line("abcdefghijkl");
  run.run();
  EXPECT_EQ(field_bytes(run.record('C', 1), kContactExchange2), "ABCDEFGHIJKL");
}

struct DupeCase {
  const char* name;
  const char* contest;
  const char* rule;
  // W1AW first on 20 m CW, then on the band and mode of these menu keys.
  const char* second_band;
  const char* second_mode;
  bool second_accepted;
};

TEST(LogEntry, DuplicateRules) {
  // What counts as a duplicate follows from the stored key: call and band under rule Y, the call
  // alone under rule N, and call, band and mode for Field Day. That is why the Field Day case with
  // mode 1 passes on the same band, while rule N refuses even another band.
  const DupeCase cases[] = {
      {"rule Y, other band", "sprint", "y", "l", "2", true},
      {"rule Y, same band", "sprint", "y", "j", "2", false},
      {"rule N, other band", "sprint", "n", "l", "2", false},
      {"field day, other mode", "field day", "", "j", "1", true},
      {"field day, same band and mode", "field day", "", "j", "2", false},
  };
  for (const DupeCase& c : cases) {
    SCOPED_TRACE(c.name);
    LogRun run;
    const bool field_day = std::string(c.contest) == "field day";
    run.start().term.type("c");
    run.setup("k1abc", c.contest, field_day ? "" : "class", "", c.rule);
    run.term.type("j").type("2");
    run.contact("w1aw", "1a", field_day ? "ct" : "");
    // The second contact comes in a run that restores the log and picks its band and mode.
    run.run();

    LogRun second;
    second.tp.write_file('A', kContactFile, run.tp.file_bytes('C', kContactFile));
    second.tp.write_file('A', kSetupFile, run.tp.file_bytes('C', kSetupFile));
    // A Field Day log has a third data file, which is copied along with the other two for the
    // restore.
    if (field_day) {
      second.tp.write_file('A', kFieldDayFile, run.tp.file_bytes('C', kFieldDayFile));
    }
    second.start(true).term.press("Space");  // the disk prompt
    second.term.type(c.second_band).type(c.second_mode);
    second.term.line("w1aw").then([&] {
      EXPECT_EQ(second.screen(12, 63, 17),
                c.second_accepted ? std::string(17, ' ') : "  WORKED BEFORE  ");
    });
    // A refused call sign never reaches the exchange questions, so answers are typed only after an
    // accepted one. Outside Field Day there is no third item, and the extra Enter falls on an
    // empty call sign field, which stores nothing.
    if (c.second_accepted) second.term.line("1a").line(field_day ? "ct" : "");
    second.run();
    EXPECT_EQ(second.records('A'), c.second_accepted ? 2 : 1);
  }
}

TEST(LogEntry, LowerCaseCallIsStoredAndComparedInUpperCase) {
  LogRun run;
  run.new_log("sprint", "rst", "", "n");
  run.contact("w1aw", "");
  // Only the call sign is typed, because the refusal comes before any exchange question.
  run.term.line("W1Aw");
  run.run();
  EXPECT_EQ(run.records('C'), 1);
  EXPECT_EQ(run.screen(12, 63, 17), "  WORKED BEFORE  ");
  EXPECT_EQ(field_bytes(run.record('C', 1), kContactDupeKey), fit_field("W1AW", 18));
}

TEST(LogEntry, FieldDaySetupSkipsTheExchangeQuestions) {
  LogRun run;
  run.start().term.type("c");
  run.setup("k1abc", "field day");
  run.term.type("e").type("1");
  run.contact("w1aw", "2a", "ct");
  run.run();
  const std::string setup = run.tp.file_bytes('C', kSetupFile);
  EXPECT_EQ(field_bytes(setup, kSetupContestName, kSetupExch3Name),
            fit_field("FIELD DAY", 26) + fit_field("CLASS", 12) + fit_field("SECTION", 12));
  // The same-station question is not asked for Field Day, so its answer is stored as a blank
  // rather than Y or N.
  EXPECT_EQ(field_bytes(setup, kSetupSameStationRule), " ");
  EXPECT_EQ(run.tp.file_bytes('C', kFieldDayFile),
            std::string("0   0   0   0   0   0   0   0   0   "));
  // The band keeps its leading space inside the key, and the key also carries the mode: "W1AW", "
  // 2 Mtr" and "VOICE" run together.
  EXPECT_EQ(run.record('C', 1), contact_bytes("W1AW 2 MtrVOICE", "W1AW", "15 Jun 24", "14:03:00L",
                                              " 2 Mtr", "VOICE", "2A", "CT", " 1"));
  EXPECT_EQ(run.screen(20, 33, 7), "CLASS: ");
  EXPECT_EQ(run.screen(20, 59, 9), "SECTION: ");
  EXPECT_EQ(run.screen(21, 59, 1), "[");
  EXPECT_EQ(run.screen(8, 12, 3), " 1 ");
}

TEST(LogEntry, CtrlCEndsTheProgramAtTheTitleAtAQuestionAndWhileIdle) {
  for (int where = 0; where < 3; ++where) {
    SCOPED_TRACE(where);
    LogRun run;
    if (where == 1) run.start();
    if (where == 2) run.new_log("sprint", "rst", "", "y").contact("w1aw", "");
    run.term.press("Ctrl+C");
    run.expect_exit(0).run();
    EXPECT_EQ(run.console.text_at(1, 1, 80), std::string(80, ' '));
    // The contact was written when it was accepted, so ending the program with Ctrl+C does not
    // lose it.
    if (where == 2) {
      EXPECT_EQ(run.records('C'), 1);
    }
  }
}

TEST(LogEntry, DateAndElapsedTimeCarryOnAcrossMidnight) {
  LogRun run;
  run.tp.set_time(2024, 6, 15, 23, 59, 30);
  run.new_log("sprint", "rst", "", "y");
  run.term.wait(std::chrono::seconds(59)).then([&] {
    EXPECT_EQ(run.screen(10, 64, 15), " 0 Min  59 Sec ");
  });
  // 59 + 62 = 121 seconds have passed, shown as 2 minutes 1 second, and 23:59:30 plus 121 seconds
  // is 00:01:31 on the next day. The elapsed time must not restart or go negative when the clock
  // wraps.
  run.term.wait(std::chrono::seconds(62)).then([&] {
    EXPECT_EQ(run.screen(1, 69, 11), "00:01:31(L)");
    EXPECT_EQ(run.screen(1, 2, 9), "16 Jun 24");
    EXPECT_EQ(run.screen(10, 64, 14), " 2 Min  1 Sec ");
  });
  run.contact("w1aw", "");
  run.run();
  EXPECT_EQ(field_bytes(run.record('C', 1), kContactTime), "00:01:31L");
  EXPECT_EQ(field_bytes(run.record('C', 1), kContactDate), "16 Jun 24");
}

// Waiting for a call sign, the program sleeps until its clock turns to the next second: it
// wakes once a second, and each time the clock shows the new second.
TEST(LogEntry, IdleContestScreenWakesOnceASecondWhenTheClockTurns) {
  LogRun run;
  run.tp.advance(250);  // 14:03:00.250
  std::vector<std::int64_t> sleeps;
  // This handler must move the test clock itself as well as record the sleep, or the displayed
  // time would stand still.
  run.term.on_idle = [&](std::chrono::milliseconds passed) {
    sleeps.push_back(passed.count());
    run.tp.advance(passed.count());
  };
  run.new_log("sprint", "rst", "", "y");
  run.term.wait(3s).then([&] {
    // Starting at .250, the first sleep is the 750 ms left in that second, then two full seconds
    // follow. The last 250 ms is only the rest of the 3 s wait: 750 + 1000 + 1000 + 250 = 3000.
    EXPECT_EQ(sleeps, (std::vector<std::int64_t>{750, 1000, 1000, 250}));
    EXPECT_EQ(run.screen(1, 69, 11), "14:03:03(L)");
  });
  run.run();
  // Shows that the whole script was used, so the check inside then() really ran.
  EXPECT_TRUE(run.term.script_done());
}

}  // namespace
}  // namespace qvlox::testing
