// Correcting stored contacts and listing them, through whole runs: every item of the
// correction, the numbers it takes and refuses, the record bytes afterwards; the listing's
// pages, its early end and its refused starting numbers.

#include <gtest/gtest.h>

#include <string>

#include "tests/export_test_kit.hpp"
#include "tests/log_test_kit.hpp"

namespace qvlox::testing {
namespace {

std::string stored(int i, std::string_view exch3 = "FN42") {
  return contact_bytes(
      {call_of(i), "20 Mtr", "CW", "15 Jun 24", "14:03:00L", "599", std::string(exch3)}, i);
}

// A time corrected as its prompt shows it, "05:10:00", is stored with no zone letter, as the
// correction stores what is typed; the exports then give it the zone of the log's other
// contacts (the clock's local time here) and write the whole log.
TEST(CorrectEntry, ATimeTypedAsItsPromptShowsItIsExportedInTheLogsZone) {
  LogRun run;
  run.new_log("SPRING SPRINT", "RST", "STATE");
  run.contact_after_idle("w1aw", "", "ct");
  run.contact_after_idle("k3yy", "", "pa");
  run.term.wait(100ms).press("F1").type("c");
  run.term.line("2").line("d").then(
      [&] { EXPECT_EQ(run.shown(18, 1, 40), "What should the new TIME be (00:00:00) ?"); });
  run.term.line("05:10:00").line("q");
  run.run();
  EXPECT_EQ(field_bytes(run.record('C', 2), kContactTime), "05:10:00 ");

  const Outcome job =
      run_reporter_job(run.tp, {"--drive", "A=" + run.tp.drive_folder('C').string(), "--cabrillo=-",
                                "--sent=599 MA", "--utc-offset=-04:00"});
  EXPECT_EQ(job.status, 0) << job.err;
  EXPECT_EQ(job.err.substr(0, job.err.find('\n') + 1),
            "reporter: contact 2: the time \"05:10:00\" has no zone letter; taken as L, as its "
            "station's other contacts are stamped\n");
  EXPECT_NE(job.out.find(" 0910 K1ABC 599 MA K3YY "), std::string::npos) << job.out;
  EXPECT_NE(job.out.find(" K1ABC 599 MA W1AW "), std::string::npos) << job.out;
}

TEST(CorrectEntry, EachItemChangesOnlyItsFieldOfTheRecord) {
  LogRun run;
  run.new_log("SPRING SPRINT", "RST", "GRID");
  for (int i = 1; i <= 12; ++i) run.contact_after_idle(call_of(i), "", "fn42");
  run.term.wait(100ms).press("F1").type("c");
  // "12X" names contact 12.
  run.term.line("12x").then([&] {
    EXPECT_EQ(run.row(1).substr(30, 16), "CORRECT AN ENTRY");
    EXPECT_EQ(run.term.cell(1, 79).bg, 7);
    EXPECT_EQ(run.shown(6, 1, 40), "(A) The CALL SIGN is .......: W1AM      ");
    EXPECT_EQ(run.shown(7, 1, 37), "(B) The BAND is ............: 20 Mtr ");
    EXPECT_EQ(run.shown(8, 1, 35), "(C) The MODE is ............: CW   ");
    EXPECT_EQ(run.shown(9, 1, 39), "(D) The TIME is ............: 14:03:00L");
    EXPECT_EQ(run.shown(10, 1, 33), "(E) The RST is .............: 599");
    EXPECT_EQ(run.shown(11, 1, 34), "(F) The GRID is ............: FN42");
    EXPECT_EQ(run.shown(12, 1, 14), "(G) No changes");
    EXPECT_EQ(run.shown(13, 1, 27), "(H) Delete the entire entry");
    EXPECT_EQ(run.shown(15, 1, 35), "Which item do you wish to change ? ");
  });
  run.term.line("a").then(
      [&] { EXPECT_EQ(run.shown(18, 1, 34), "What should the new CALL SIGN be ?"); });
  run.term.line("w9zz");
  run.term.line("3").line("b").type("i");          // band 15 m
  run.term.line("2").line("b").type("d");          // 1.25 m, stored as for a new contact
  run.term.line("4").line("c").type("1");          // mode VOICE
  run.term.line("5").line("d").line("10:11:12z");  // typed as it is, not upper-cased
  run.term.line("6").line("e").then([&] {
    EXPECT_EQ(run.shown(18, 1, 29), "What should the new RST be ? ");
    EXPECT_EQ(run.term.cursor_row(), 18);
    EXPECT_EQ(run.term.cursor_column(), 30);
  });
  run.term.line("57");
  run.term.line("7").line("f").line("em10");
  run.term.line("8").line("g");
  run.term.line("9").line("h").line("y");
  run.term.line("10").line("h").line("n");
  // An item that is not on the list beeps and asks again.
  int bells = 0;
  run.term.line("11").then([&] { bells = run.term.bells(); });
  run.term.line("z").then([&] {
    EXPECT_EQ(run.term.bells(), bells + 1);
    EXPECT_EQ(run.shown(6, 31, 4), "W1AL");
  });
  run.term.line("g");
  // Numbers that do not start with a digit, or are below 1, beep and clear the screen.
  run.term.then([&] { bells = run.term.bells(); });
  run.term.line("x12").line("0").line("").then([&] {
    EXPECT_EQ(run.term.bells(), bells + 3);
    EXPECT_EQ(run.shown(6, 1, 40), std::string(40, ' '));
  });
  run.term.line("q").then(
      [&] { EXPECT_NE(run.row(1).find("HELP SCREEN MENU"), std::string::npos); });
  // Contact 12 is worked before under its new call; the old one is free.
  run.term.press("Space").wait(100ms).line("w9zz").then(
      [&] { EXPECT_EQ(run.shown(12, 63, 17), "  WORKED BEFORE  "); });
  run.contact_after_idle("w1am", "", "fn42");
  run.run();

  // A new call sign or band is keyed again; a new mode leaves this contest's key as it was.
  std::string r = stored(12);
  r.replace(0, 28, fit_field("W9ZZ20 Mtr", 18) + fit_field("W9ZZ", 10));
  EXPECT_EQ(run.record('C', 12), r);
  r = stored(3);
  r.replace(0, 18, fit_field(call_of(3) + "15 Mtr", 18));
  r.replace(46, 7, fit_field("15 Mtr", 7));
  EXPECT_EQ(run.record('C', 3), r);
  r = stored(2);
  r.replace(0, 18, fit_field(call_of(2) + "1.2 Mtr", 18));
  r.replace(46, 7, fit_field("1.2 Mtr", 7));
  EXPECT_EQ(run.record('C', 2), r);
  r = stored(4);
  r.replace(53, 5, fit_field("VOICE", 5));
  EXPECT_EQ(run.record('C', 4), r);
  r = stored(5);
  r.replace(37, 9, "10:11:12z");
  EXPECT_EQ(run.record('C', 5), r);
  r = stored(6);
  r.replace(58, 12, fit_field("57", 12));
  EXPECT_EQ(run.record('C', 6), r);
  r = stored(7);
  r.replace(70, 12, fit_field("EM10", 12));
  EXPECT_EQ(run.record('C', 7), r);
  EXPECT_EQ(run.record('C', 8), stored(8));
  // Deleted: only the key, the date and the number are left.
  EXPECT_EQ(run.record('C', 9), fit_field(call_of(9) + "20 Mtr", 18) + fit_field("", 10) +
                                    "15 Jun 24" + std::string(9 + 7 + 5 + 12 + 12, ' ') +
                                    fit_field(" 9", 5));
  EXPECT_EQ(run.record('C', 10), stored(10));
  EXPECT_EQ(run.record('C', 11), stored(11));
  EXPECT_EQ(run.record('C', 13), contact_bytes("W1AM20 Mtr", "W1AM", "15 Jun 24", "14:03:00L",
                                               "20 Mtr", "CW", "599", "FN42", " 13"));
}

// A refused item answer stays on row 15 when the question is asked again; the new typing
// covers it from the column after the prompt.
TEST(CorrectEntry, ARefusedItemIsAskedAgainOverTheRefusedAnswer) {
  LogRun run;
  run.new_log("SPRING SPRINT", "RST");
  run.contact_after_idle("w1aw");
  run.term.wait(10ms).press("F1").type("c").line("1").line("zzzz").then([&] {
    EXPECT_EQ(run.row(15), "Which item do you wish to change ? zzzz" + blanks(41));
    EXPECT_EQ(run.term.cursor_row(), 15);
    EXPECT_EQ(run.term.cursor_column(), 36);
  });
  run.term.type("g").then(
      [&] { EXPECT_EQ(run.shown(15, 1, 40), "Which item do you wish to change ? gzzz "); });
  run.term.press("Enter").line("q").then([&] { EXPECT_TRUE(run.menu_shown()); });
  run.run();
  EXPECT_EQ(field_bytes(run.record('C', 1), kContactCallSign), fit_field("W1AW", 10));
}

// A correction through the band or the mode menu puts the session's band and mode back, but
// the extra label of that menu reads as that pass through the menu left it: the default, or
// the extra band or mode typed in it.
TEST(CorrectEntry, AMenuPassOfACorrectionLeavesTheExtraLabelAsItSetIt) {
  struct Case {
    std::string_view item;
    std::string_view key;    // the menu key
    std::string_view extra;  // the extra band number or mode typed after key O or 8
    std::string_view unit;   // the extra band's unit key
    std::size_t field;       // the record field changed: its offset and length
    std::size_t field_length;
    std::string_view stored;
    std::string_view band_label;  // row 18, columns 3 to 9
    std::string_view mode_label;  // row 3, columns 56 to 60
  };
  const Case cases[] = {
      {"b", "i", "", "", 46, 7, "15 Mtr ", "??? Xxx", "FAX  "},
      {"b", "o", "10", "g", 46, 7, "10 GHz ", "10 GHz ", "FAX  "},
      {"c", "1", "", "", 53, 5, "VOICE", "432 Cm ", "EXTRA"},
      {"c", "8", "psk31", "", 53, 5, "PSK31", "432 Cm ", "PSK31"},
  };
  for (const Case& t : cases) {
    SCOPED_TRACE(std::string(t.item) + " " + std::string(t.key));
    LogRun run;
    run.start().term.type("c");
    run.setup("k1abc", "SPRING SPRINT", "RST", "", "Y");
    run.term.type("o").line("432").type("c").type("8").line("fax");
    run.contact_after_idle("w1aw");
    run.term.then([&] {
      EXPECT_EQ(run.shown(18, 3, 7), "432 Cm ");
      EXPECT_EQ(run.shown(3, 56, 5), "FAX  ");
    });
    run.term.wait(10ms).press("F1").type("c").line("1").line(t.item).type(t.key);
    if (!t.extra.empty()) run.term.line(t.extra);
    if (!t.unit.empty()) run.term.type(t.unit);
    run.term.line("q").press("Space").then([&] {
      EXPECT_EQ(run.shown(18, 3, 7), t.band_label);
      EXPECT_EQ(run.shown(3, 56, 5), t.mode_label);
    });
    run.contact_after_idle("k2xyz");
    run.run();
    EXPECT_EQ(run.record('C', 1).substr(t.field, t.field_length), t.stored);
    // The session is still on its extra band and mode.
    EXPECT_EQ(field_bytes(run.record('C', 2), kContactBand, kContactMode), "432 Cm FAX  ");
  }
}

// A new call sign gets contact entry's form test: one with a blank, too short, without its
// digit or too long beeps, and the question is asked again on its row cleared. An empty one
// asks the deletion question, and deletes the entry as item H does on "Y" alone.
TEST(CorrectEntry, ANewCallSignPassesContactEntrysTestAndAnEmptyOneDeletes) {
  LogRun run;
  run.new_log("SPRING SPRINT", "RST");
  run.contact_after_idle("w1aw");
  run.contact_after_idle("k2aa");
  run.term.wait(100ms).press("F1").type("c").line("1").line("a");
  int bells = 0;
  run.term.then([&] { bells = run.term.bells(); });
  for (const char* refused : {"aa1 zz", "k1a", "kab1", "w1abcdefghi"}) {
    run.term.line(refused).then([&run, &bells, refused] {
      SCOPED_TRACE(refused);
      EXPECT_EQ(run.term.bells(), ++bells);
      EXPECT_EQ(run.shown(18, 1, 79), fit_field("What should the new CALL SIGN be ?", 79));
      EXPECT_EQ(run.term.cursor_row(), 18);
      EXPECT_EQ(run.term.cursor_column(), 35);
    });
  }
  run.term.line("w9zz");
  run.term.line("2").line("a").line("").then([&] {
    EXPECT_EQ(run.shown(20, 1, 54), "Are you sure you want to delete this entry ? (Y or N) ");
  });
  run.term.line("n");
  run.term.then(
      [&] { EXPECT_EQ(field_bytes(run.record('C', 2), kContactCallSign), fit_field("K2AA", 10)); });
  run.term.line("2").line("a").line("").line("y").line("q");
  run.run();
  EXPECT_EQ(field_bytes(run.record('C', 1), kContactDupeKey, kContactCallSign),
            fit_field("W9ZZ20 Mtr", 18) + fit_field("W9ZZ", 10));
  std::string deleted = contact_bytes("K2AA20 Mtr", "", "15 Jun 24", "", "", "", "", "", " 2");
  EXPECT_EQ(run.record('C', 2), deleted);
}

// A number beyond the last contact shows an empty entry; a change writes that record, which
// no reader counts as a contact, and a later contact takes its place.
TEST(CorrectEntry, ANumberBeyondTheLastContactWritesARecordNoReaderCounts) {
  LogRun run;
  run.new_log("SPRING SPRINT", "RST");
  run.contact_after_idle("w1aw");
  run.term.wait(100ms).press("F1").type("c").line("3").then(
      [&] { EXPECT_EQ(run.shown(6, 1, 40), "(A) The CALL SIGN is .......:           "); });
  run.term.line("a").line("k9xx").line("q").press("Space");
  run.contact_after_idle("k2aa").contact_after_idle("k3bb");
  run.run();
  EXPECT_EQ(field_bytes(run.record('C', 2), kContactCallSign), fit_field("K2AA", 10));
  EXPECT_EQ(run.record('C', 3), contact_bytes("K3BB20 Mtr", "K3BB", "15 Jun 24", "14:03:00L",
                                              "20 Mtr", "CW", "599", "", " 3"));
}

// A disk that refuses the corrected record: the error box with its number, then the contest
// screen, where logging goes on and the menu opens again.
TEST(CorrectEntry, ADiskErrorEndsOnTheContestScreenWithTheHandlerStillInForce) {
  LogRun run;
  run.new_log("SPRING SPRINT", "RST");
  run.contact_after_idle("w1aw");
  run.term.wait(10ms).press("F1").type("c").line("1").line("a");
  run.term.then([&] { run.tp.drives.write_error = 70; }).line("w9zz").then([&] {
    EXPECT_EQ(run.shown(10, 20, 41), "THERE HAS BEEN AN ERROR IN YOUR RESPONSE ");
    EXPECT_EQ(run.shown(20, 1, 16), "Error number 70 ");
  });
  run.term.then([&] { run.tp.drives.write_error = 0; }).press("Space").then([&] {
    EXPECT_EQ(run.shown(20, 8, 11), "CALL SIGN: ");
    EXPECT_EQ(run.shown(7, 70, 2), " 1");
  });
  run.contact_after_idle("k2xyz");
  run.term.wait(10ms).press("F1").then(
      [&] { EXPECT_NE(run.row(1).find("HELP SCREEN MENU"), std::string::npos); });
  run.run();
  EXPECT_EQ(field_bytes(run.record('C', 1), kContactCallSign), fit_field("W1AW", 10));
  EXPECT_EQ(field_bytes(run.record('C', 2), kContactCallSign), fit_field("K2XYZ", 10));
}

TEST(ListContacts, FortyContactsComeInPagesOfFifteen) {
  LogRun run;
  run.new_log("SPRING SPRINT", "RST");
  for (int i = 1; i <= 40; ++i) run.contact_after_idle(call_of(i));
  run.term.wait(100ms).press("F1").type("l").then([&] {
    EXPECT_EQ(run.shown(16, 4, 20), "Add Starting Number ");
    EXPECT_EQ(run.term.cell(16, 4).fg, 15);
    EXPECT_EQ(run.shown(16, 24, 1), " ");  // the menu line is emptied
  });
  const std::string line1 =
      " 1     W1AB         20 Mtr     CW       599                           14:03:00  ";
  run.term.press("Enter").then([&] {
    EXPECT_EQ(run.row(1), std::string(32, ' ') + "CONTACT LISTING" + std::string(33, ' '));
    EXPECT_EQ(run.term.row_colors(1), "1-80:0/7");
    EXPECT_EQ(run.row(3),
              " #     CALL SIGN    BAND       MODE     RST" + std::string(27, ' ') + "TIME      ");
    EXPECT_EQ(run.row(6), line1);
    EXPECT_EQ(run.shown(20, 1, 11), " 15    W1AP");
    EXPECT_EQ(run.shown(21, 1, 10), std::string(10, ' '));
    EXPECT_EQ(run.shown(23, 1, 28), "Press any key to continue...");
  });
  run.term.press("Space").then([&] {
    EXPECT_EQ(run.shown(6, 1, 11), " 16    W1AQ");
    EXPECT_EQ(run.shown(20, 1, 11), " 30    W1BE");
  });
  run.term.press("x").then([&] {
    EXPECT_EQ(run.shown(6, 1, 11), " 31    W1BF");
    EXPECT_EQ(run.shown(15, 1, 11), " 40    W1BO");
    EXPECT_EQ(run.row(16), std::string(80, ' '));
    EXPECT_EQ(run.shown(17, 1, 11), "       END ");
    EXPECT_EQ(run.term.cell(17, 8).fg, 15);
  });
  // Enter at a page prompt ends the listing at once; the next one starts at row 6 again.
  run.term.press("x").type("l").press("Enter").press("Enter").then(
      [&] { EXPECT_NE(run.row(1).find("HELP SCREEN MENU"), std::string::npos); });
  run.term.type("l").line("39").then([&] {
    EXPECT_EQ(run.shown(6, 1, 11), " 39    W1BN");
    EXPECT_EQ(run.shown(7, 1, 11), " 40    W1BO");
    EXPECT_EQ(run.shown(9, 1, 10), "       END");
  });
  // A start beyond the last contact lists nothing.
  run.term.press("x").type("l").line("41").then([&] {
    EXPECT_EQ(run.shown(5, 1, 10), std::string(10, ' '));
    EXPECT_EQ(run.shown(6, 1, 10), "       END");
  });
  run.term.press("x").then(
      [&] { EXPECT_NE(run.row(1).find("HELP SCREEN MENU"), std::string::npos); });
  run.run();
}

// A deleted entry still counts: the listing shows its number with every other column blank.
TEST(ListContacts, ADeletedEntryShowsItsNumberAndBlanks) {
  LogRun run;
  run.new_log("SPRING SPRINT", "RST");
  for (int i = 1; i <= 3; ++i) run.contact_after_idle(call_of(i));
  run.term.wait(10ms).press("F1").type("c").line("2").line("h").line("y").line("q");
  run.term.type("l").press("Enter").then([&] {
    EXPECT_EQ(run.shown(6, 1, 11), " 1     W1AB");
    EXPECT_EQ(run.row(7), " 2" + std::string(78, ' '));
    EXPECT_EQ(run.shown(8, 1, 11), " 3     W1AD");
  });
  run.run();
}

TEST(ListContacts, ARefusedStartGoesBackToTheEntryLoopWithItsMessage) {
  for (const std::string typed : {"12345", "1a"}) {
    SCOPED_TRACE(typed);
    LogRun run;
    run.new_log("SPRING SPRINT", "RST");
    run.contact_after_idle("w1aw");
    run.term.wait(100ms).press("F1").type("l").line(typed).then([&] {
      EXPECT_EQ(run.shown(12, 63, 17), "  BAD CALL SIGN  ");
      EXPECT_EQ(run.term.cell(12, 63).fg, 16);
      EXPECT_EQ(run.shown(20, 8, 11), "CALL SIGN: ");
    });
    // Logging goes on, and F1 opens the menu again.
    run.contact_after_idle("k2xyz");
    run.term.wait(100ms).press("F1").then(
        [&] { EXPECT_NE(run.row(1).find("HELP SCREEN MENU"), std::string::npos); });
    run.run();
    EXPECT_EQ(field_bytes(run.record('C', 2), kContactCallSign), fit_field("K2XYZ", 10));
  }
}

// A starting number with a sign, a blank or a fraction passes the character check; its value
// decides the first contact listed, and a value below 1 lists from the first contact.
TEST(ListContacts, TheStartingValueDecidesTheFirstContactListed) {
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

}  // namespace
}  // namespace qvlox::testing
