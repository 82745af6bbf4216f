// Restoring a saved log, the score, and the faults of the data files the program guards
// against: an old log under a new one, a drive without a log, a full log, failed writes.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "log/log_files.hpp"
#include "tests/log_test_kit.hpp"

namespace qvlox::testing {
namespace {

// A contact file of `count` contacts of calls W1AA, W1AB, ... on 20 m CW.
std::string contact_file(int count) {
  std::vector<Contact> contacts;
  for (int i = 1; i <= count; ++i) {
    contacts.push_back({long_call_of(i), "20 Mtr", "CW", "14 Jun 24", "10:00:00L", "599", ""});
  }
  return log_bytes(contacts);
}

// Drive A holding a saved log; the run restores it and picks 20 m CW.
void restore(LogRun& run, int contacts, std::string_view setup) {
  run.tp.write_file('A', kContactFile, contact_file(contacts));
  run.tp.write_file('A', kSetupFile, setup);
  run.restore_saved();
}

TEST(LogRestore, ThreeContactsRestoreAndTheNextIsNumberFour) {
  LogRun run;
  restore(run, 3, setup_bytes("SPRINT", "RST", "", "Y"));
  run.term.then([&] {
    EXPECT_EQ(run.screen(7, 70, 2), " 3");
    EXPECT_EQ(run.screen(13, 12, 9), " -       ");  // no count in the marked CW cell
    EXPECT_EQ(run.screen(1, 37, 6), "SPRINT");
  });
  run.term.line("w1aab");  // a restored call: worked before
  run.term.then([&] { EXPECT_EQ(run.screen(12, 63, 17), "  WORKED BEFORE  "); });
  run.contact("k9zz", "");
  run.run();
  EXPECT_EQ(run.records('A'), 4);
  EXPECT_EQ(run.record('A', 4), contact_bytes("K9ZZ20 Mtr", "K9ZZ", "15 Jun 24", "14:03:00L",
                                              "20 Mtr", "CW", "599", "", " 4"));
  EXPECT_EQ(run.screen(7, 70, 2), " 4");
  EXPECT_EQ(run.screen(13, 18, 3), " 1 ");  // the grid counts only this run's contact
}

// Damaged records by the thousand: the screen's line names as many as fit the row and counts
// the rest, and the log goes on after the last contact.
TEST(LogRestore, ManyDamagedRecordsAreNamedOnOneLine) {
  LogRun run;
  std::string bytes = contact_file(kMaxContacts);
  const std::size_t damaged = static_cast<std::size_t>(kMaxContacts - 2) * kContactRecordLength;
  bytes.replace(kContactRecordLength, damaged, std::string(damaged, '\0'));
  run.tp.write_file('A', kContactFile, bytes);
  run.tp.write_file('A', kSetupFile, setup_bytes("SPRINT", "RST", "", "Y"));
  run.start(true).term.press("Space").then([&] {
    const std::string line = drop_trailing_blanks(run.screen(9, 1, 80));
    EXPECT_EQ(line.substr(0, 57), " Drive A: holds 3998 damaged contact records: numbers 2, ");
    EXPECT_TRUE(line.ends_with(" more.")) << line;
    EXPECT_EQ(run.screen(12, 1, 80).find("new contacts follow record 4000."), 24u);
  });
  run.term.press("Space").type("j").type("2");
  run.run();
}

// The restore reads the contact file a piece at a time: damaged records and the end of the
// log at the edge of a piece read as they do anywhere else.
TEST(LogRestore, RecordsAtTheEdgeOfAPieceReadAsAnywhereElse) {
  constexpr int kEdge = kRestorePieceRecords;
  struct Case {
    const char* name;
    int contacts;             // records written
    std::vector<int> zeroed;  // records that hold no contact
    int torn_bytes;           // of a further record, cut short
    int total;                // the log restored
    const char* repairs;      // row 9 of the repairs screen; "" when there is none
  };
  const std::vector<Case> cases = {
      {"damaged on both sides of the edge",
       kEdge + 44,
       {kEdge, kEdge + 1},
       0,
       kEdge + 44,
       "Drive A: holds 2 damaged contact records: numbers 256, 257."},
      {"damaged from within the first piece to the second",
       kEdge + 2,
       {kEdge - 3, kEdge - 2, kEdge - 1, kEdge, kEdge + 1},
       0,
       kEdge + 2,
       "Drive A: holds 5 damaged contact records: numbers 253, 254, 255, 256, 257."},
      {"the log ends at the edge, empty records after it", kEdge + 44,
       [] {
         std::vector<int> after;
         for (int n = kEdge + 1; n <= kEdge + 44; ++n) after.push_back(n);
         return after;
       }(),
       0, kEdge, ""},
      {"the log ends at the edge, a torn record after it", kEdge, {}, 40, kEdge, ""},
      {"the log ends at the second edge", 2 * kEdge, {}, 0, 2 * kEdge, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LogRun run;
    std::string bytes = contact_file(c.contacts);
    for (const int number : c.zeroed) {
      bytes.replace(static_cast<std::size_t>(number - 1) * kContactRecordLength,
                    kContactRecordLength, std::string(kContactRecordLength, '\0'));
    }
    bytes += contact_file(c.contacts + 1).substr(bytes.size(), c.torn_bytes);
    run.tp.write_file('A', kContactFile, bytes);
    run.tp.write_file('A', kSetupFile, setup_bytes("SPRINT", "RST", "", "Y"));
    run.start(true).term.press("Space");
    if (*c.repairs != '\0' || c.torn_bytes > 0) {
      run.term.then([&] {
        const std::string row = drop_trailing_blanks(run.screen(9, 1, 80));
        EXPECT_EQ(row.substr(std::min(row.find_first_not_of(' '), row.size())), c.repairs);
        if (c.torn_bytes > 0) {
          EXPECT_NE(run.screen(15, 1, 80).find("A torn last record of 40 bytes"),
                    std::string::npos);
        }
      });
      run.term.press("Space");
    }
    run.term.type("j").type("2");
    // The contact after the damaged ones, and the log's last, are worked before.
    const int last_call = c.zeroed.empty() || c.total == kEdge ? c.total : c.zeroed.back() + 1;
    run.term.line(long_call_of(last_call));
    run.term.then([&] { EXPECT_EQ(run.screen(12, 63, 17), "  WORKED BEFORE  "); });
    run.contact("k9zz", "");
    run.run();
    EXPECT_EQ(field_bytes(run.record('A', c.total + 1), kContactDupeKey).substr(0, 4), "K9ZZ");
    EXPECT_EQ(drop_trailing_blanks(field_bytes(run.record('A', c.total + 1), kContactNumber)),
              " " + std::to_string(c.total + 1));
  }
}

// A drive that fails in the middle of the contact file (a bad block past the first piece) is
// the error it gives, and nothing of the half-read log stays: once it reads again the whole
// log is restored.
TEST(LogRestore, ABadBlockPastTheFirstPieceShowsTheErrorAndAsksAgain) {
  LogRun run;
  run.tp.write_file('A', kContactFile, contact_file(kRestorePieceRecords + 44));
  run.tp.write_file('A', kSetupFile, setup_bytes("SPRINT", "RST", "", "Y"));
  run.tp.drives.read_error = EIO;
  run.tp.drives.unreadable_from =
      static_cast<off_t>(kRestorePieceRecords + 10) * kContactRecordLength;
  run.start(true).term.press("Space").then([&] {
    EXPECT_EQ(run.screen(20, 1, 16), "Error number 57 ");
    run.tp.drives.read_error = 0;
  });
  run.term.press("Space").then(
      [&] { EXPECT_EQ(run.screen(10, 21, 39), "Are you RESTORing the memory (Y or N) ?"); });
  run.term.type("y").press("Space").type("j").type("2").then(
      [&] { EXPECT_EQ(run.screen(7, 69, 4), " 300"); });
  run.contact("k9zz", "");
  run.run();
  EXPECT_EQ(run.records('A'), kRestorePieceRecords + 45);
  EXPECT_EQ(run.screen(7, 69, 4), " 301");
}

TEST(LogRestore, TotalColumnFollowsItsLength) {
  struct Case {
    int contacts;
    int column;
    const char* text;
  };
  for (const Case& c : {Case{12, 69, " 12"}, Case{1234, 68, " 1234"}}) {
    SCOPED_TRACE(c.text);
    LogRun run;
    restore(run, c.contacts, setup_bytes("SPRINT", "RST", "", "Y"));
    run.run();
    EXPECT_EQ(run.screen(7, c.column, static_cast<int>(std::string(c.text).size())), c.text);
    EXPECT_EQ(run.screen(7, 64, 4), "    ");
  }
}

TEST(LogRestore, ScoreSumsModeTotalsTimesPointsTimesMultiplierPlusBonus) {
  // Bonus 100, VOICE 2 points, CW 1 point, multiplier 2.
  LogRun run;
  restore(run, 2,
          setup_bytes("SPRINT", "RST", "", "Y", "100 2   1   0   0   0   0   0   0   2   "));
  run.term.then([&] { EXPECT_EQ(run.screen(14, 70, 3), "NOT"); });
  run.contact("k1aa", "").contact("k1bb", "").contact("k1cc", "");
  run.term.then([&] { EXPECT_EQ(run.screen(14, 69, 4), " 106"); });
  run.run();
  // No mode change is reachable yet without the help menu: a second run adds VOICE.
  LogRun second;
  second.tp.write_file('A', kContactFile, run.tp.file_bytes('A', kContactFile));
  second.tp.write_file('A', kSetupFile, run.tp.file_bytes('A', kSetupFile));
  second.restore_saved("j", "1");
  second.contact("k1dd", "");
  second.run();
  // Restored contacts do not score: bonus 100 + 2 x (1 VOICE x 2) = 104.
  EXPECT_EQ(second.screen(14, 69, 4), " 104");
  EXPECT_EQ(second.screen(15, 65, 12), "   POINTS   ");
  EXPECT_EQ(second.screen(7, 70, 2), " 6");
}

TEST(LogRestore, EmptyContactFileRestoresAsNoContacts) {
  LogRun run;
  restore(run, 0, setup_bytes("SPRINT", "RST", "", "Y"));
  run.term.then([&] { EXPECT_EQ(run.screen(7, 70, 2), " 0"); });
  run.contact("k1aa", "");
  run.run();
  EXPECT_EQ(run.records('A'), 1);
  EXPECT_EQ(field_bytes(run.record('A', 1), kContactNumber), " 1   ");
}

TEST(LogRestore, CqContestShowsNoScoreAndStoresThePlainNumber) {
  LogRun run;
  restore(run, 0,
          setup_bytes("CQ WW", "RST", "ZONE", "Y", "100 2   1   0   0   0   0   0   0   2   "));
  run.contact("k1aa", "", "5");
  run.run();
  EXPECT_EQ(field_bytes(run.record('A', 1), kContactNumber), " 1   ");
  EXPECT_EQ(run.screen(14, 70, 3), "NOT");
  EXPECT_EQ(run.screen(15, 66, 11), "CALCULATING");
}

TEST(LogRestore, FieldDayLogReadsTheBonusRecord) {
  const std::string setup =
      setup_bytes("FIELD DAY", "CLASS", "SECTION", " ", "400 0   0   0   0   0   0   0   0   2   ");
  LogRun run;
  run.tp.write_file('A', kFieldDayFile, "100 300 0   0   0   0   0   0   10  ");
  restore(run, 1, setup);
  run.contact("k1aa", "2a", "ct");
  run.run();
  EXPECT_EQ(run.screen(20, 59, 9), "SECTION: ");
  EXPECT_EQ(run.screen(7, 70, 2), " 2");
  EXPECT_EQ(run.screen(14, 69, 4), " 400");  // the bonus alone: contacts are worth 0
  EXPECT_EQ(field_bytes(run.record('A', 2), kContactDupeKey), "K1AA20 MtrCW      ");

  // What the restore read, seen from inside.
  FakeTerminal term;
  Console console{term, run.tp.printer};
  Platform platform = run.tp.platform();
  LogProgram p{console, platform};
  read_field_day_record(p);
  EXPECT_EQ(p.field_day.packet_radio, 100);
  EXPECT_EQ(p.field_day.emergency_power, 300);
  EXPECT_EQ(p.field_day.mars_contact, 10);
}

TEST(LogRestore, DriveWithoutALogGoesOnToANewSetup) {
  LogRun run;
  run.start(true).term.press("Space").then(
      [&] { EXPECT_EQ(run.screen(12, 26, 28), "Drive A: holds no saved log."); });
  run.term.press("Space").then(
      [&] { EXPECT_EQ(run.screen(3, 3, 44), "To which drive do you want to save the data?"); });
  run.term.type("c");
  run.setup("k1abc", "sprint", "rst", "", "y");
  run.term.type("j").type("2");
  run.contact("w1aw", "");
  run.run();
  EXPECT_EQ(run.records('C'), 1);
  EXPECT_EQ(field_bytes(run.record('C', 1), kContactNumber), " 1   ");
}

TEST(LogRestore, FullLogRefusesTheNextCallSign) {
  LogRun run;
  restore(run, kMaxContacts, setup_bytes("SPRINT", "RST", "", "Y"));
  run.term.then([&] { EXPECT_EQ(run.screen(7, 68, 5), " 4000"); });
  run.term.line("k9zz");
  run.run();
  EXPECT_EQ(run.screen(12, 63, 17), "    LOG  FULL    ");
  EXPECT_EQ(run.records('A'), kMaxContacts);
  EXPECT_EQ(run.screen(7, 68, 5), " 4000");
}

TEST(LogRestore, KeysOfRestoredAndNewContactsCompareAlike) {
  // A Field Day key cut to 18 characters, and the 1.25 m band.
  LogRun first;
  first.start().term.type("c");
  first.setup("k1abc", "fieldday");
  first.term.type("n").type("1");  // 160 m, VOICE
  first.contact("kb1abcdefg", "1a", "ct");
  first.run();
  EXPECT_EQ(field_bytes(first.record('C', 1), kContactDupeKey), "KB1ABCDEFG160 MtrV");

  LogRun second;
  for (auto name : {kContactFile, kSetupFile, kFieldDayFile}) {
    second.tp.write_file('A', name, first.tp.file_bytes('C', name));
  }
  second.restore_saved("n", "1");
  second.term.line("kb1abcdefg").then([&] {
    EXPECT_EQ(second.screen(12, 63, 17), "  WORKED BEFORE  ");
  });
  second.run();
  EXPECT_EQ(second.records('A'), 1);

  LogRun band;
  band.new_log("sprint", "rst", "", "y", Printout::off, "d", "2");
  band.contact("w1aw", "");
  band.term.line("w1aw");
  band.run();
  EXPECT_EQ(band.records('C'), 1);
  EXPECT_EQ(field_bytes(band.record('C', 1), kContactDupeKey), fit_field("W1AW1.2 Mtr", 18));
  EXPECT_EQ(field_bytes(band.record('C', 1), kContactBand), "1.2 Mtr");
  EXPECT_EQ(band.screen(12, 63, 17), "  WORKED BEFORE  ");
}

TEST(LogRestore, NewLogMovesAnOldLogAsideUnchanged) {
  LogRun run;
  const std::string old_contacts = contact_file(5);
  const std::string old_setup = setup_bytes("OLD ONE", "RST", "", "Y");
  run.tp.write_file('C', kContactFile, old_contacts);
  run.tp.write_file('C', kSetupFile, old_setup);
  run.new_log("sprint", "rst", "", "y");
  run.contact("w1aw", "");
  run.run();
  const auto aside = run.tp.drive_folder('C') / "OLD-20240615-140300";
  ASSERT_TRUE(std::filesystem::is_directory(aside));
  std::ifstream in(aside / std::string(kContactFile), std::ios::binary);
  const std::string moved((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(moved, old_contacts);
  EXPECT_EQ(run.records('C'), 1);  // the new log holds its own contact alone
  EXPECT_EQ(field_bytes(run.tp.file_bytes('C', kSetupFile), kSetupContestName).substr(0, 6),
            "SPRINT");
}

// A new log over an older log of the same contest and year: a screen says how many contacts it
// sets aside and that they leave the club's log. On drive C the restore is not offered (R
// beeps); N goes on as before, the older log moved aside whole.
TEST(LogRestore, NewLogOverALogOfTheSameContestSaysWhatItSetsAside) {
  LogRun run;
  const std::string old_contacts = contact_file(3);
  run.tp.write_file('C', kContactFile, old_contacts);
  run.tp.write_file('C', kSetupFile, setup_bytes("FIELD DAY", "CLASS", "SECTION", " "));
  run.start().term.type("c");
  run.setup("k1abc", "fieldday");
  run.term.then([&] {
    EXPECT_EQ(run.screen(7, 1, 80),
              fit_field("     Drive C: holds a log of FIELDDAY with 3 contacts.", 80));
    EXPECT_EQ(run.screen(9, 6, 73),
              "A new log sets them aside in a folder of its own: nothing is deleted, but");
    EXPECT_EQ(run.screen(10, 6, 70),
              "they leave the club's log and no station counts them as worked before.");
    EXPECT_EQ(run.screen(13, 6, 46), "To go on logging it, restore it from drive A:.");
    EXPECT_EQ(run.screen(14, 6, 21), "(N) Start the new log");
  });
  run.term.type("r").then([&] { EXPECT_EQ(run.term.bells(), 1); });
  run.term.type("n").type("j").type("2");
  run.contact("w1aw", "2a", "ct");
  run.run();
  EXPECT_EQ(run.tp.file_bytes('C', "OLD-20240615-140300/" + std::string(kContactFile)),
            old_contacts);
  EXPECT_EQ(run.records('C'), 1);
}

// On drive A the erase question says below the files that they hold a log and what Y does to
// it. With the disk's files kept, R restores the older log in place of the new one: the next
// contact is its number 4, and nothing is moved aside.
TEST(LogRestore, NewLogOverALogOfTheSameContestOffersTheRestoreInstead) {
  LogRun run;
  run.tp.write_file('A', kContactFile, contact_file(3));
  run.tp.write_file('A', kSetupFile, setup_bytes("FIELD DAY", "CLASS", "SECTION", " "));
  run.start().term.type("a").press("Space");
  run.term.then([&] {
    EXPECT_EQ(run.screen(21, 1, 80),
              fit_field("A log of FIELD DAY with 3 contacts is among them.", 80));
    EXPECT_EQ(
        run.screen(22, 1, 80),
        fit_field("Y sets them aside, out of the club's log; N keeps them for the restore.", 80));
    EXPECT_EQ(run.screen(23, 1, 36), "Do you want to erase them (Y or N) ?");
  });
  run.term.type("n");  // the disk's files kept
  run.setup("k1abc", "field day");
  run.term.then(
      [&] { EXPECT_EQ(run.screen(13, 6, 41), "(R) Restore that log and go on logging it"); });
  run.term.type("r").press("Space").type("j").type("2");
  run.contact("w1aw", "2a", "ct");
  run.run();
  EXPECT_EQ(run.records('A'), 4);
  EXPECT_EQ(drop_trailing_blanks(field_bytes(run.record('A', 4), kContactCallSign)), "W1AW");
  for (const auto& entry : std::filesystem::directory_iterator(run.tp.drive_folder('A'))) {
    EXPECT_FALSE(entry.path().filename().string().starts_with("OLD-")) << entry.path();
  }
}

// The entries of a drive folder, sorted: its files and the folders of logs set aside.
std::vector<std::string> folder_entries(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// A log killed part way through moving an older log aside (before its first file moves, and
// between the contact file and the setup) leaves no log split across folders: the next start
// undoes the move, so that the older log restores whole, and a new log then moves all of it
// into one folder.
TEST(LogRestore, AMoveAsideCutOffByAKillIsUndoneAtTheNextStart) {
  namespace fs = std::filesystem;
  const std::string old_contacts = contact_file(5);
  const std::string old_setup = setup_bytes("OLD ONE", "RST", "", "Y");
  for (const int killed_at : {1, 2}) {
    SCOPED_TRACE("killed at the move of file " + std::to_string(killed_at));
    LogRun killed;
    const fs::path folder = killed.tp.drive_folder('C');
    killed.tp.write_file('C', kContactFile, old_contacts);
    killed.tp.write_file('C', kSetupFile, old_setup);
    killed.new_log("sprint", "rst", "", "y");
    killed.tp.drives.killed_at_rename = killed_at;
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      killed.run();
      ::_exit(0);
    }
    killed.ran = true;  // in the child
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "not killed in the move";
    if (killed_at == 2) {
      ASSERT_FALSE(fs::exists(folder / std::string(kContactFile))) << "the kill came too late";
    }

    {
      LogRun restored;
      restored.tp.folder_drives.map('A', folder);
      restored.restore_saved().run();
      EXPECT_EQ(restored.screen(7, 70, 2), " 5");
      EXPECT_EQ(folder_entries(folder),
                (std::vector<std::string>{std::string(kSetupFile), std::string(kContactFile)}));
      EXPECT_EQ(restored.file(kContactFile, 'A'), old_contacts);
      EXPECT_EQ(restored.file(kSetupFile, 'A'), old_setup);
    }  // its claim on the folder ends

    LogRun fresh;
    fresh.tp.folder_drives.map('C', folder);
    fresh.new_log("sprint", "rst", "", "y").run();
    std::vector<std::string> aside;
    for (const std::string& name : folder_entries(folder)) {
      if (name.starts_with("OLD-")) aside.push_back(name);
    }
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(folder_entries(folder / aside[0]),
              (std::vector<std::string>{std::string(kSetupFile), std::string(kContactFile)}));
    EXPECT_EQ(fresh.tp.file_bytes('C', std::string(aside[0]) + "/" + std::string(kContactFile)),
              old_contacts);
  }
}

// A contact the drive does not take is said to be not stored, is counted nowhere, and stays
// in its fields to be written again at a key once the drive works, or dropped with "/".
TEST(LogRestore, FailedContactWriteSaysSoAndStoresTheContactOnceTheDriveWorks) {
  LogRun run;
  run.new_log("sprint", "rst", "", "y");
  run.term.then([&] { run.tp.drives.write_error = 61; });
  run.contact("w1aw", "");
  const auto expect_box = [&] {
    EXPECT_EQ(run.screen(10, 19, 42), " THERE HAS BEEN AN ERROR IN YOUR RESPONSE ");
    EXPECT_EQ(run.screen(15, 1, 80).find("The contact with W1AW was NOT stored."), 21u);
    EXPECT_EQ(run.screen(20, 1, 16), "Error number 61 ");
    EXPECT_EQ(run.screen(23, 1, 28), "Press any key to continue...");
    EXPECT_EQ(run.records('C'), 0);
  };
  run.term.then(expect_box);
  run.term.press("Space").then(expect_box);  // the drive is still full: the box again
  run.term.then([&] { run.tp.drives.write_error = 0; });
  run.term.press("Space").then([&] {
    EXPECT_EQ(run.screen(7, 70, 2), " 1");
    EXPECT_EQ(run.screen(13, 18, 3), " 1 ");
  });
  // Dropped with "/": nothing stored, nothing counted, and the call is not worked before.
  run.term.then([&] { run.tp.drives.write_error = 70; });
  run.contact("k9zz", "");
  run.term.type("/").then([&] {
    EXPECT_EQ(run.screen(7, 70, 2), " 1");
    EXPECT_EQ(run.screen(21, 9, 10), blanks(10));  // the fields emptied
    run.tp.drives.write_error = 0;
  });
  run.contact("k9zz", "");
  run.run();
  ASSERT_EQ(run.records('C'), 2);
  EXPECT_EQ(field_bytes(run.record('C', 1), kContactDupeKey).substr(0, 14), "W1AW20 Mtr    ");
  EXPECT_EQ(field_bytes(run.record('C', 1), kContactNumber), " 1   ");
  EXPECT_EQ(field_bytes(run.record('C', 2), kContactDupeKey).substr(0, 14), "K9ZZ20 Mtr    ");
  EXPECT_EQ(run.screen(7, 70, 2), " 2");
}

// A drive folder or data file that goes away while logging (a USB stick pulled, a folder
// removed) is a drive that is not ready: nothing is made again and nothing is counted, and
// logging goes on into the same files once they are back.
TEST(LogRestore, DataFilesThatGoAwayAreNotReadyUntilTheyAreBack) {
  namespace fs = std::filesystem;
  struct Case {
    const char* name;
    char drive;  // C: a new log; A: a restored one
    std::function<void(const fs::path& folder)> fault;
  };
  const std::vector<Case> cases = {
      {"new log, folder removed", 'C', [](const fs::path& f) { fs::remove_all(f); }},
      {"restored log, folder removed", 'A', [](const fs::path& f) { fs::remove_all(f); }},
      {"setup file removed", 'C',
       [](const fs::path& f) { fs::remove(f / std::string(kSetupFile)); }},
      {"contact file removed", 'C',
       [](const fs::path& f) { fs::remove(f / std::string(kContactFile)); }},
      {"contact file cut to one record", 'C',
       [](const fs::path& f) {
         fs::resize_file(f / std::string(kContactFile), kContactRecordLength);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LogRun run;
    const fs::path folder = run.tp.folder_drives.named_folder(c.drive);
    if (c.drive == 'A') {
      restore(run, 2, setup_bytes("SPRINT", "RST", "", "Y"));
    } else {
      run.new_log("sprint", "rst", "", "y");
      run.contact("w1aa", "").contact("w1ab", "");
    }
    std::string setup;
    std::string contacts;
    bool folder_left = false;
    std::string contacts_left;
    run.term.then([&] {
      setup = run.file(kSetupFile, c.drive);
      contacts = run.file(kContactFile, c.drive);
      c.fault(folder);
      folder_left = fs::exists(folder);
      contacts_left = run.file(kContactFile, c.drive);
    });
    run.contact("k9zz", "");
    run.term.then([&] {
      EXPECT_EQ(run.screen(20, 1, 16), "Error number 71 ");
      EXPECT_EQ(fs::exists(folder), folder_left);
      EXPECT_EQ(run.file(kContactFile, c.drive), contacts_left);
      fs::create_directories(folder);
      run.tp.write_file(c.drive, kSetupFile, setup);
      run.tp.write_file(c.drive, kContactFile, contacts);
    });
    run.term.press("Space");  // the refused contact, stored once the files are back
    run.run();
    ASSERT_EQ(run.records(c.drive), 3);
    EXPECT_EQ(run.file(kContactFile, c.drive)
                  .substr(0, static_cast<std::size_t>(2) * kContactRecordLength),
              contacts);
    EXPECT_EQ(field_bytes(run.record(c.drive, 3), kContactDupeKey).substr(0, 14), "K9ZZ20 Mtr    ");
    EXPECT_EQ(field_bytes(run.record(c.drive, 3), kContactNumber), " 3   ");
    EXPECT_EQ(run.screen(7, 70, 2), " 3");
  }
}

// A new log whose setup the drive does not take is not logged on: after the error box the
// data drive is asked again, and the log starts once the setup is on disk, so that every
// contact it takes can be restored and reported.
TEST(LogRestore, NewLogTakesNoContactUntilItsSetupIsOnDisk) {
  namespace fs = std::filesystem;
  struct Case {
    const char* name;
    int error;
    std::function<void(LogRun&)> fault;
    std::function<void(LogRun&)> mend;
  };
  const fs::path setup_file(kSetupFile);
  const std::vector<Case> cases = {
      {"disk full", 61, [](LogRun& r) { r.tp.drives.refuse_writing = ENOSPC; },
       [](LogRun& r) { r.tp.drives.refuse_writing = 0; }},
      {"write-protected", 70, [](LogRun& r) { r.tp.drives.refuse_writing = EROFS; },
       [](LogRun& r) { r.tp.drives.refuse_writing = 0; }},
      {"a folder in the setup file's place", 75,
       [&](LogRun& r) { fs::create_directories(r.tp.drive_folder('C') / setup_file); },
       [&](LogRun& r) { fs::remove(r.tp.drive_folder('C') / setup_file); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LogRun run;
    c.fault(run);
    run.start().term.type("c");
    run.setup("k1abc", "sprint", "rst", "", "y");
    run.term.then(
        [&] { EXPECT_EQ(run.screen(20, 1, 16), "Error number " + std::to_string(c.error) + " "); });
    run.term.press("Space").then([&] {
      EXPECT_EQ(run.screen(3, 3, 44), "To which drive do you want to save the data?");
      c.mend(run);
    });
    run.term.type("c").type("j").type("2").then([&] { EXPECT_EQ(run.screen(1, 37, 6), "SPRINT"); });
    run.contact("w1aw", "");
    run.run();
    EXPECT_EQ(run.tp.file_bytes('C', kSetupFile), setup_bytes("SPRINT", "RST", "", "Y"));
    EXPECT_EQ(run.records('C'), 1);
  }
}

TEST(LogRestore, UnreadableDriveShowsTheErrorAndAsksAgain) {
  LogRun run;
  run.tp.folder_drives.map('A', run.tp.home / "missing");
  run.start(true).term.press("Space").then(
      [&] { EXPECT_EQ(run.screen(20, 1, 16), "Error number 71 "); });
  run.term.press("Space").then(
      [&] { EXPECT_EQ(run.screen(10, 21, 39), "Are you RESTORing the memory (Y or N) ?"); });
  run.term.type("n").then(
      [&] { EXPECT_EQ(run.screen(3, 3, 44), "To which drive do you want to save the data?"); });
  run.run();
}

TEST(LogRestore, DriveThatCannotBeCheckedForAnOldLogIsChosenAgain) {
  LogRun run;
  run.tp.folder_drives.map('C', run.tp.home / "missing");
  run.start().term.type("c");
  run.setup("k1abc", "sprint", "rst", "", "y");
  run.term.then([&] { EXPECT_EQ(run.screen(20, 1, 16), "Error number 71 "); });
  run.term.press("Space").then(
      [&] { EXPECT_EQ(run.screen(3, 3, 44), "To which drive do you want to save the data?"); });
  run.term.type("d").type("j").type("2");
  run.contact("w1aw", "");
  run.run();
  EXPECT_EQ(field_bytes(run.tp.file_bytes('D', kSetupFile), kSetupContestName).substr(0, 6),
            "SPRINT");
  EXPECT_EQ(run.records('D'), 1);
}

}  // namespace
}  // namespace qvlox::testing
