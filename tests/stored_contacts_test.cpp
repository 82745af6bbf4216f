// A contact on disk is never written over or lost: the real `log` (and `reporter`) in tmux on
// real folders that are moved, copied back, damaged, torn, archived and replaced by FIFOs.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstddef>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "shared/records.hpp"
#include "tests/log_in_tmux.hpp"

namespace qvlox::testing {
namespace {

namespace fs = std::filesystem;

std::string drive_option(const fs::path& folder) {
  return "--drive 'A=" + folder.string() + "'";
}

std::vector<std::string> calls_in(const fs::path& folder) {
  const std::string bytes = file_bytes(folder / std::string(kContactFile));
  std::vector<std::string> calls;
  for (std::size_t at = 0; at + kContactRecordLength <= bytes.size(); at += kContactRecordLength) {
    const std::string_view record(bytes.data() + at, kContactRecordLength);
    calls.push_back(holds_contact(record) ? drop_trailing_blanks(decode_contact(record).call_sign)
                                          : "(none)");
  }
  return calls;
}

void write_bytes(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// "cp -a": the folder's copy, a new folder with the same files.
void copy_back(const fs::path& from, const fs::path& to) {
  fs::copy(from, to, fs::copy_options::recursive);
}

// A log of three contacts on drive A: in `folder`, made by the real program, which is ended.
// A new log of `log` on `folder` with the contacts W1AA, W1AB and W1AC; the folder is then
// moved to <folder>.away while the log runs, and copied back to its path.
void log_then_copy_back(TmuxLog& log, const fs::path& folder) {
  fs::create_directories(folder);
  ASSERT_TRUE(log.start(drive_option(folder)));
  ASSERT_TRUE(log.set_up_new_log());
  for (const std::string call : {"W1AA", "W1AB", "W1AC"}) ASSERT_TRUE(log.log_contact(call));
  fs::path away = folder;
  away += ".away";
  fs::rename(folder, away);
  copy_back(away, folder);
}

void make_log_of(const fs::path& folder, const std::vector<std::string>& calls) {
  TmuxLog maker;
  fs::create_directories(folder);
  ASSERT_TRUE(maker.start(drive_option(folder)));
  ASSERT_TRUE(maker.set_up_new_log());
  for (const std::string& call : calls) ASSERT_TRUE(maker.log_contact(call));
  maker.terminal().send_keys("C-c");
  ASSERT_TRUE(maker.terminal().wait_for("ENDED status=0"));
}

class StoredContacts : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(have_tmux()) << "tmux is not installed: tools/deps installs it";
  }
};

// The folder comes back at its path as a copy while the first log runs. A second log is then
// granted it, since nobody holds the copy; the first log must not write a contact over the
// second's: it meets the in-use refusal, and once the second has ended, a folder whose files
// are no longer what the first log wrote is a drive that is not ready.
TEST_F(StoredContacts, AFolderCopiedBackUnderALogIsClaimedAgainBeforeItsNextWrite) {
  TmuxLog first;
  const fs::path folder = first.home() / "X";
  ASSERT_NO_FATAL_FAILURE(log_then_copy_back(first, folder));

  TmuxLog second;
  ASSERT_TRUE(second.start(drive_option(folder)));
  ASSERT_EQ(second.restore(), 3);
  ASSERT_TRUE(second.log_contact("W2BB"));
  const long second_pid = second.terminal().program_pid();

  first.send_contact("W1AD");
  ASSERT_TRUE(first.terminal().wait_for("Drive A: is in use by another log."));
  EXPECT_NE(
      first.terminal().screen().find("It is held by process " + std::to_string(second_pid) + "."),
      std::string::npos);
  first.terminal().send_keys("Space");
  ASSERT_TRUE(first.terminal().wait_for("Fn1, Help"));
  EXPECT_EQ(first.total(), 3) << "a contact that was not stored was counted";
  EXPECT_EQ(calls_in(folder), (std::vector<std::string>{"W1AA", "W1AB", "W1AC", "W2BB"}));

  second.terminal().send_keys("C-c");
  ASSERT_TRUE(second.terminal().wait_for("ENDED status=0"));
  first.send_contact("W1AD");
  ASSERT_TRUE(first.terminal().wait_for("Error number 71"));
  first.terminal().send_keys("Space");  // stored again: refused again, the folder is not its log
  ASSERT_TRUE(first.terminal().wait_for("Error number 71"));
  first.terminal().send_keys("/");  // dropped
  ASSERT_TRUE(first.terminal().wait_for("Fn1, Help"));
  EXPECT_EQ(first.total(), 3);
  EXPECT_EQ(calls_in(folder), (std::vector<std::string>{"W1AA", "W1AB", "W1AC", "W2BB"}));
  EXPECT_EQ(calls_in(first.home() / "X.away"), (std::vector<std::string>{"W1AA", "W1AB", "W1AC"}));
}

// A copy that holds just what the log wrote is taken over at once: logging goes on into it,
// and from then on it is the first log's, so a second log is turned away.
TEST_F(StoredContacts, AFaithfulCopyIsTakenOverAndHeldAgainstASecondLog) {
  TmuxLog first;
  const fs::path folder = first.home() / "X";
  ASSERT_NO_FATAL_FAILURE(log_then_copy_back(first, folder));
  ASSERT_TRUE(first.log_contact("W1AD"));
  EXPECT_EQ(calls_in(folder), (std::vector<std::string>{"W1AA", "W1AB", "W1AC", "W1AD"}));

  TmuxLog second;
  ASSERT_TRUE(second.start(drive_option(folder)));
  ASSERT_TRUE(second.ask_restore());
  ASSERT_TRUE(second.terminal().wait_for("Drive A: is in use by another log."));
  EXPECT_NE(second.terminal().screen().find("It is held by process " +
                                            std::to_string(first.terminal().program_pid()) + "."),
            std::string::npos);
}

// Record 5 of ten zeroed, as a torn block leaves it: the restore still takes all ten, says so
// once, finds the contacts after the damage as worked before, and stores the next contact
// after the last of them; the damaged record stays as it is.
TEST_F(StoredContacts, ADamagedRecordInTheMiddleHidesNoContactAfterIt) {
  TmuxLog log;
  const fs::path folder = log.home() / "X";
  std::vector<std::string> calls;
  for (char last = 'A'; last <= 'J'; ++last) calls.push_back(std::string("W1A") + last);
  make_log_of(folder, calls);
  const fs::path contact_file = folder / std::string(kContactFile);
  std::string bytes = file_bytes(contact_file);
  bytes.replace(static_cast<std::size_t>(4) * kContactRecordLength, kContactRecordLength,
                std::string(kContactRecordLength, '\0'));
  write_bytes(contact_file, bytes);

  ASSERT_TRUE(log.start(drive_option(folder)));
  ASSERT_TRUE(log.ask_restore());
  ASSERT_TRUE(log.terminal().wait_for("Drive A: holds 1 damaged contact record: number 5."));
  const std::string shown = log.terminal().screen();
  EXPECT_NE(shown.find("It is kept on the disk as found and counted as contacts;"),
            std::string::npos)
      << shown;
  EXPECT_NE(shown.find("new contacts follow record 10."), std::string::npos) << shown;
  log.terminal().send_keys("Space");
  ASSERT_EQ(log.choose_band_and_mode(), 10);

  log.terminal().send_keys("W1AF Enter");
  ASSERT_TRUE(log.terminal().wait_for("WORKED BEFORE"));
  ASSERT_TRUE(log.log_contact("W9ZZ"));
  EXPECT_EQ(log.total(), 11);
  const std::string after = file_bytes(contact_file);
  ASSERT_EQ(after.size(), 11u * kContactRecordLength);
  EXPECT_EQ(after.substr(0, static_cast<std::size_t>(10) * kContactRecordLength), bytes)
      << "a stored record changed";
  EXPECT_EQ(calls_in(folder).back(), "W9ZZ");
}

// A last record cut short, at any length, is cut off at the restore and named; the log goes
// on with the next record.
TEST_F(StoredContacts, ATornLastRecordOfAnyLengthIsCutOffAtTheRestore) {
  const fs::path made = fs::temp_directory_path() / ("qvlox-torn-" + std::to_string(::getpid()));
  make_log_of(made, {"W1AA", "W1AB", "W1AC", "W1AD"});
  const std::string four = file_bytes(made / std::string(kContactFile));
  const std::string three = four.substr(0, static_cast<std::size_t>(3) * kContactRecordLength);
  for (const int tail : {1, 40, 82, 83, 84, 86}) {
    SCOPED_TRACE("a tail of " + std::to_string(tail) + " bytes");
    TmuxLog log;
    const fs::path folder = log.home() / "X";
    fs::create_directories(log.home());
    fs::copy(made, folder, fs::copy_options::recursive);
    write_bytes(folder / std::string(kContactFile),
                three + four.substr(static_cast<std::size_t>(3) * kContactRecordLength,
                                    static_cast<std::size_t>(tail)));
    ASSERT_TRUE(log.start(drive_option(folder)));
    ASSERT_TRUE(log.ask_restore());
    ASSERT_TRUE(log.terminal().wait_for("A torn last record of " + std::to_string(tail) +
                                        (tail == 1 ? " byte" : " bytes") +
                                        " was cut off the contact file."));
    log.terminal().send_keys("Space");
    ASSERT_EQ(log.choose_band_and_mode(), 3);
    ASSERT_TRUE(log.log_contact("W9ZZ"));
    EXPECT_EQ(calls_in(folder), (std::vector<std::string>{"W1AA", "W1AB", "W1AC", "W9ZZ"}));
  }
  fs::remove_all(made);
}

// The archive folder names of the next minute, each already holding a log: whichever second
// the new log starts in, its archive is a fresh folder, and no archive is touched. The "Y" of
// the blank-disk dialogue sets the old files aside there, deleting nothing.
TEST_F(StoredContacts, AnEraseSetsTheFilesAsideAndNeverIntoAnArchiveThatExists) {
  TmuxLog log;
  const fs::path folder = log.home() / "X";
  make_log_of(folder, {"W1AA", "W1AB"});
  const std::string old_contacts = file_bytes(folder / std::string(kContactFile));
  write_bytes(folder / "NOTES.TXT", "notes");
  std::set<std::string> archives;
  const std::time_t now = std::time(nullptr);
  for (std::time_t second = now - 2; second < now + 60; ++second) {
    std::tm local{};
    ::localtime_r(&second, &local);
    char name[40];
    std::strftime(name, sizeof name, "OLD-%Y%m%d-%H%M%S", &local);
    fs::create_directory(folder / name);
    write_bytes(folder / name / std::string(kContactFile), std::string("archive ") + name);
    archives.insert(name);
  }

  ASSERT_TRUE(log.start(drive_option(folder)));
  log.terminal().send_keys("y n a");
  ASSERT_TRUE(log.terminal().wait_for("Insert a blank formatted"));
  log.terminal().send_keys("x");
  ASSERT_TRUE(log.terminal().wait_for("Do you want to erase them (Y or N) ?"));
  log.terminal().send_keys("y");
  ASSERT_TRUE(log.terminal().wait_for("nothing was deleted."));
  const std::string shown = log.terminal().screen();
  const std::size_t named = shown.find("The files were moved into the folder OLD-");
  ASSERT_NE(named, std::string::npos) << shown;
  const std::string aside = shown.substr(named + 37, 21);
  EXPECT_TRUE(archives.count(aside.substr(0, 19))) << aside;
  EXPECT_EQ(aside.substr(19), "-2");

  for (const std::string& name : archives) {
    EXPECT_EQ(file_bytes(folder / name / std::string(kContactFile)), "archive " + name);
  }
  EXPECT_EQ(file_bytes(folder / aside / std::string(kContactFile)), old_contacts);
  EXPECT_EQ(file_bytes(folder / aside / "NOTES.TXT"), "notes");
  EXPECT_TRUE(fs::exists(folder / aside / std::string(kSetupFile)));
  EXPECT_FALSE(fs::exists(folder / std::string(kContactFile)));
  EXPECT_FALSE(fs::exists(folder / "NOTES.TXT"));
}

// A FIFO in the contact file's place holds neither program in open(): the log shows the error
// box, and the reporter ends with the file named.
TEST_F(StoredContacts, AFifoInAContactFilesPlaceIsNotADataFile) {
  TmuxLog log;
  const fs::path folder = log.home() / "X";
  make_log_of(folder, {"W1AA"});
  fs::remove(folder / std::string(kContactFile));
  ASSERT_EQ(::mkfifo((folder / std::string(kContactFile)).c_str(), 0644), 0);

  ASSERT_TRUE(log.start(drive_option(folder)));
  ASSERT_TRUE(log.ask_restore());
  ASSERT_TRUE(log.terminal().wait_for("Error number 75"));

  TmuxTerminal reporter;
  reporter.start("reporter", "xterm-256color", "C.UTF-8", drive_option(folder));
  ASSERT_TRUE(reporter.converse({{"PRINT PROGRAM", "Space"},
                                 {"Make sure the printer is on", "Space"},
                                 {"Make your selection here", "a"}}));
  ASSERT_TRUE(reporter.wait_for("ENDED status=1"));
  EXPECT_NE(
      reporter.screen().find((folder / std::string(kContactFile)).string() + ": not a data file"),
      std::string::npos)
      << reporter.screen();
}

}  // namespace
}  // namespace qvlox::testing
