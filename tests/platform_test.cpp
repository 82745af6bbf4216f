// The offset clock, the drive folders and the band and mode tables.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "platform/drives.hpp"
#include "platform/test_platform.hpp"
#include "shared/band_mode_tables.hpp"
#include "shared/records.hpp"
#include "shared/run_error.hpp"

namespace qvlox {
namespace {
namespace fs = std::filesystem;

int error_of(const std::function<void()>& action) {
  try {
    action();
  } catch (const RunError& error) {
    return error.number();
  }
  return 0;
}

TEST(Clock, OffsetFollowsTheSetDateAndTime) {
  TestPlatform test;
  EXPECT_EQ(test.clock.now().date_text(), "06-15-2024");
  EXPECT_EQ(test.clock.now().time_text(), "14:03:00");
  test.clock.set_date("1/2/99");
  EXPECT_EQ(test.clock.now().date_text(), "01-02-1999");
  EXPECT_EQ(test.clock.now().time_text(), "14:03:00");
  test.clock.set_date("02-29-2000");
  test.clock.set_time("23:59:30");
  test.advance(45'000);
  EXPECT_EQ(test.clock.now().date_text(), "03-01-2000");
  EXPECT_EQ(test.clock.now().time_text(), "00:00:15");
  test.clock.set_time("7:05");
  EXPECT_EQ(test.clock.now().time_text(), "07:05:00");
  EXPECT_EQ(test.clock.now().seconds_since_midnight(), 7 * 3600 + 5 * 60);
}

TEST(Clock, RefusedDatesAndTimesAreError5) {
  TestPlatform test;
  for (const char* date : {"2/30/2024", "13/1/2024", "1/1/124", "1.1.2024", "", "1/1", "x"}) {
    EXPECT_EQ(error_of([&] { test.clock.set_date(date); }), 5) << date;
  }
  for (const char* time : {"24:00", "12:60", "12", "12:30:61", "1:2:3:4", "ab:cd"}) {
    EXPECT_EQ(error_of([&] { test.clock.set_time(time); }), 5) << time;
  }
  EXPECT_EQ(test.clock.now().date_text(), "06-15-2024");
}

TEST(Drives, RecordsByNumberWithGapsAndCreation) {
  TestPlatform test;
  FolderDrives& drives = test.folder_drives;
  EXPECT_EQ(drives.read_record('A', kContactFile, 87, 1), std::string(87, '\0'));
  EXPECT_EQ(test.file_bytes('A', kContactFile), "");  // created empty
  drives.write_record('A', kContactFile, 4, 3, "abcd");
  EXPECT_EQ(test.file_bytes('A', kContactFile), std::string(8, '\0') + "abcd");
  EXPECT_EQ(drives.read_record('A', kContactFile, 4, 3), "abcd");
  EXPECT_EQ(drives.read_record('A', kContactFile, 4, 2), std::string(4, '\0'));
  EXPECT_EQ(drives.read_record('A', kContactFile, 4, 9), std::string(4, '\0'));
  test.write_file('A', kSetupFile, "short");
  EXPECT_EQ(drives.read_record('A', kSetupFile, 8, 1), std::string("short\0\0\0", 8));
}

// A run of records in one read is what the records read one by one give: a short last
// record and those past the end are filled with zero bytes, and a missing file is created.
TEST(Drives, RecordsInOneReadMatchTheRecordsOneByOne) {
  TestPlatform test;
  FolderDrives& drives = test.folder_drives;
  test.write_file('A', kContactFile, "aaaabbbbcc");
  const std::string run = drives.read_records('A', kContactFile, 4, 2, 3);
  EXPECT_EQ(run, std::string("bbbbcc\0\0\0\0\0\0", 12));
  EXPECT_EQ(run, drives.read_record('A', kContactFile, 4, 2) +
                     drives.read_record('A', kContactFile, 4, 3) +
                     drives.read_record('A', kContactFile, 4, 4));
  EXPECT_EQ(drives.read_records('B', kContactFile, 87, 1, 2), std::string(174, '\0'));
  EXPECT_TRUE(fs::exists(test.drive_folder('B') / std::string(kContactFile)));
}

TEST(Drives, MissingMappedFolderIsNotReadyAndReadOnlyIsProtected) {
  TestPlatform test;
  test.folder_drives.map('B', test.home / "nowhere");
  EXPECT_EQ(error_of([&] { test.folder_drives.read_record('B', kContactFile, 87, 1); }), 71);
  EXPECT_FALSE(fs::exists(test.home / "nowhere"));

  // A write-protected disk, a folder without write permission, an immutable file: each is
  // write protected, and each still reads.
  for (const int refusal : {EROFS, EACCES, EPERM}) {
    SCOPED_TRACE(std::strerror(refusal));
    TestPlatform drive;
    drive.write_file('C', kContactFile, "abcd");
    drive.folder_drives.refuse_writing = refusal;
    EXPECT_EQ(error_of([&] { drive.folder_drives.write_record('C', kContactFile, 4, 2, "x"); }),
              70);
    EXPECT_EQ(drive.folder_drives.read_record('C', kContactFile, 4, 1), "abcd");
    // A file missing on a write-protected drive cannot be created: write protected, not absent.
    EXPECT_EQ(error_of([&] { drive.folder_drives.read_record('C', kSetupFile, 64, 1); }), 70);
    EXPECT_FALSE(fs::exists(drive.drive_folder('C') / std::string(kSetupFile)));
    EXPECT_EQ(drive.file_bytes('C', kContactFile), "abcd");
  }
}

// A contact file cut short before the next contact names the records it should hold.
TEST(Drives, AContactFileCutShortNamesTheRecordsItLacks) {
  for (const int held : {1, 2}) {
    TestPlatform test;
    FolderDrives& drives = test.folder_drives;
    drives.write_record('C', kSetupFile, 8, 1, "SETUP");
    drives.hold_log('C', kSetupFile, kLogFiles);
    for (int number = 1; number <= held; ++number) {
      drives.add_record('C', kContactFile, 4, number, "AAAA");
    }
    const fs::path file = drives.named_folder('C') / std::string(kContactFile);
    fs::resize_file(file, 2);
    try {
      drives.add_record('C', kContactFile, 4, held + 1, "BBBB");
      ADD_FAILURE() << "no error";
    } catch (const RunError& error) {
      EXPECT_EQ(error.detail(), file.string() + ": holds fewer than the " +
                                    (held == 1 ? "1 record" : "2 records") + " before record " +
                                    std::to_string(held + 1));
    }
  }
}

// Once a drive holds a log, a folder, setup file or contact file that has gone away is a
// drive that is not ready: nothing is made again, and the same files serve once they are back.
// The next contact needs every record before it; a rewrite in place (a correction beyond the
// last contact) needs only the file.
TEST(Drives, HeldLogIsNeverStartedAgain) {
  struct Case {
    const char* name;
    std::function<void(const fs::path& folder)> fault;
    int setup_write_error;  // the setup record rewritten
    int rewrite_error;      // contact record 2 rewritten in place
  };
  const std::vector<Case> cases = {
      {"folder removed", [](const fs::path& folder) { fs::remove_all(folder); }, 71, 71},
      {"setup file removed",
       [](const fs::path& folder) { fs::remove(folder / std::string(kSetupFile)); }, 71, 71},
      {"contact file removed",
       [](const fs::path& folder) { fs::remove(folder / std::string(kContactFile)); }, 0, 71},
      {"contact file cut short",
       [](const fs::path& folder) { fs::resize_file(folder / std::string(kContactFile), 6); }, 0,
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestPlatform test;
    FolderDrives& drives = test.folder_drives;
    const fs::path folder = drives.named_folder('C');
    drives.write_record('C', kSetupFile, 8, 1, "SETUP");
    drives.hold_log('C', kSetupFile, kLogFiles);
    // Record 1 may start the contact file: a new log has none yet.
    drives.add_record('C', kContactFile, 4, 1, "AAAA");
    drives.add_record('C', kContactFile, 4, 2, "BBBB");
    const std::string setup = test.file_bytes('C', kSetupFile);
    const std::string contacts = test.file_bytes('C', kContactFile);

    c.fault(folder);
    const bool folder_left = fs::exists(folder);
    const bool contact_file_left = fs::exists(folder / std::string(kContactFile));
    const std::string left = test.file_bytes('C', kContactFile);
    EXPECT_EQ(error_of([&] { drives.add_record('C', kContactFile, 4, 3, "CCCC"); }), 71);
    EXPECT_EQ(test.file_bytes('C', kContactFile), left);  // nothing written
    if (!contact_file_left) {
      EXPECT_EQ(error_of([&] { drives.read_record('C', kContactFile, 4, 1); }), 71);
    }
    EXPECT_EQ(error_of([&] { drives.write_record('C', kSetupFile, 8, 1, "SETUP"); }),
              c.setup_write_error);
    EXPECT_EQ(error_of([&] { drives.write_record('C', kContactFile, 4, 2, "BBBB"); }),
              c.rewrite_error);
    EXPECT_EQ(fs::exists(folder), folder_left);
    EXPECT_EQ(fs::exists(folder / std::string(kContactFile)), contact_file_left);

    // The stick goes back in: logging goes on in the same files.
    fs::create_directories(folder);
    test.write_file('C', kSetupFile, setup);
    test.write_file('C', kContactFile, contacts);
    drives.add_record('C', kContactFile, 4, 3, "CCCC");
    EXPECT_EQ(test.file_bytes('C', kContactFile), "AAAABBBBCCCC");
  }
}

// A folder that comes back at the drive's path as a copy is written again only when it holds
// the log's files byte for byte as this program left them: the bytes it read when it took the
// log, the record it stored since and the one it corrected, all of them, far past the first
// 64 KiB.
TEST(Drives, FolderComingBackMustHoldTheHeldFilesByteForByte) {
  constexpr int kLength = 87;
  constexpr int kRecords = 1600;  // two blocks of 64 KiB and more
  struct Case {
    const char* name;
    std::function<void(std::string& contacts)> change;
    int error;
  };
  const std::vector<Case> cases = {
      {"the same bytes", [](std::string&) {}, 0},
      {"a byte of the last record stored",
       [](std::string& contacts) { contacts[contacts.size() - 3] ^= 1; }, 71},
      {"a byte in the second block", [](std::string& contacts) { contacts[70000] ^= 1; }, 71},
      {"a byte of the record corrected", [](std::string& contacts) { contacts[kLength + 1] ^= 1; },
       71},
      {"the first two blocks swapped",
       [](std::string& contacts) {
         std::swap_ranges(contacts.begin(), contacts.begin() + 65536, contacts.begin() + 65536);
       },
       71},
      {"the last record stored left out",
       [](std::string& contacts) { contacts.resize(contacts.size() - kLength); }, 71},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestPlatform test;
    FolderDrives& drives = test.folder_drives;
    const fs::path folder = drives.named_folder('C');
    ASSERT_TRUE(drives.claim('C').granted);
    drives.write_record('C', kSetupFile, 8, 1, "SETUP");
    std::string contacts;
    for (int i = 1; i <= kRecords; ++i) {
      contacts += ("W" + std::to_string(i) + std::string(kLength, ' ')).substr(0, kLength);
    }
    test.write_file('C', kContactFile, contacts);
    drives.hold_log('C', kSetupFile, kLogFiles);
    drives.add_record('C', kContactFile, kLength, kRecords + 1, "NEW");
    drives.write_record('C', kContactFile, kLength, 2, "CORRECTED");

    std::string left = test.file_bytes('C', kContactFile);
    fs::rename(folder, test.home / "away");
    fs::create_directories(folder);
    fs::copy_file(test.home / "away" / std::string(kSetupFile), folder / std::string(kSetupFile));
    c.change(left);
    test.write_file('C', kContactFile, left);
    EXPECT_EQ(error_of([&] { drives.write_record('C', kSetupFile, 8, 1, "SETUP"); }), c.error);
  }
}

// Creating a data file, by a read (a restore of an empty drive) or by a write, makes the
// folder entry durable too; so does creating a drive's default folder.
TEST(Drives, CreatingADataFileSyncsItsFolder) {
  TestPlatform test;
  TestFolderDrives& drives = test.folder_drives;
  const fs::path folder = drives.named_folder('A');
  drives.read_record('A', kSetupFile, 8, 1);
  EXPECT_EQ(drives.synced_folders, (std::vector<fs::path>{test.home, folder}));
  drives.synced_folders.clear();
  drives.write_record('A', kContactFile, 4, 1, "AAAA");
  EXPECT_EQ(drives.synced_folders, (std::vector<fs::path>{folder}));
  drives.synced_folders.clear();
  drives.read_record('A', kSetupFile, 8, 1);
  drives.write_record('A', kContactFile, 4, 2, "BBBB");
  EXPECT_EQ(drives.synced_folders, std::vector<fs::path>{});  // nothing new: nothing synced
}

// A disk that fills up in the middle of a record: what went in of it is cut off again, so
// the file still ends with a whole record and the next write lands where it should.
TEST(Drives, WriteCutShortLeavesNoTornRecord) {
  TestPlatform test;
  FolderDrives& drives = test.folder_drives;
  drives.write_record('C', kContactFile, 87, 1, "ONE");
  drives.write_record('C', kContactFile, 87, 2, "TWO");
  struct rlimit saved {};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  struct sigaction ignore {};
  struct sigaction saved_action {};
  ignore.sa_handler = SIG_IGN;
  ASSERT_EQ(::sigaction(SIGXFSZ, &ignore, &saved_action), 0);
  struct rlimit tight = saved;
  tight.rlim_cur = 2 * 87 + 40;  // the third record fits 40 of its 87 bytes
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &tight), 0);
  const int error = error_of([&] { drives.write_record('C', kContactFile, 87, 3, "THREE"); });
  ::setrlimit(RLIMIT_FSIZE, &saved);
  ::sigaction(SIGXFSZ, &saved_action, nullptr);
  EXPECT_NE(error, 0);
  EXPECT_EQ(test.file_bytes('C', kContactFile).size(), 2u * 87);
  drives.write_record('C', kContactFile, 87, 3, "THREE");
  EXPECT_EQ(test.file_bytes('C', kContactFile).substr(static_cast<std::size_t>(2) * 87, 5),
            "THREE");
}

TEST(Drives, ErrnoValuesMapToTheErrorNumbers) {
  const std::pair<int, int> cases[] = {{ENOSPC, 61},  {EDQUOT, 61}, {EROFS, 70},
                                       {EACCES, 70},  {EPERM, 70},  {ENOENT, 71},
                                       {ENOTDIR, 71}, {EIO, 57},    {ENXIO, 75}};
  for (const auto& [err, number] : cases) EXPECT_EQ(error_number_for_errno(err), number) << err;
}

// A FIFO or a device in a data file's place never holds the program in open(): it is not a
// data file, for a read and for a write alike.
TEST(Drives, AnythingButARegularFileIsNotADataFile) {
  TestPlatform test;
  const fs::path folder = test.drive_folder('C');
  ASSERT_EQ(::mkfifo((folder / std::string(kContactFile)).c_str(), 0644), 0);
  fs::create_directory(folder / std::string(kSetupFile));
  for (std::string_view file : {kContactFile, kSetupFile}) {
    for (const bool writing : {false, true}) {
      try {
        if (writing) {
          test.folder_drives.write_record('C', file, 87, 1, "x");
        } else {
          test.folder_drives.read_record('C', file, 87, 1);
        }
        ADD_FAILURE() << file << " was taken as a data file";
      } catch (const RunError& error) {
        EXPECT_EQ(error.number(), 75);
        EXPECT_EQ(error.detail(), (folder / std::string(file)).string() + ": not a data file");
      }
    }
  }
}

// Files set aside go into a folder of their own: only regular files directly in the drive's
// folder, never a subfolder or a link, and never into an archive that is there already.
TEST(Drives, MoveAsideTakesOnlyRegularFilesIntoAFreshFolder) {
  TestPlatform test;
  const fs::path folder = test.drive_folder('A');
  test.write_file('A', "ONE.TXT", "1");
  test.write_file('A', kContactFile, "contact");
  fs::create_directory(folder / "SUB");
  std::ofstream(folder / "SUB" / "KEEP") << "k";
  const fs::path outside = test.home / "outside.txt";
  std::ofstream(outside) << "o";
  fs::create_symlink(outside, folder / "LINK");
  const std::vector<std::string> names = test.folder_drives.list_files('A');
  EXPECT_EQ(names, (std::vector<std::string>{"LINK", "ONE.TXT", "QVLOX.DTA", "SUB"}));
  EXPECT_EQ(test.folder_drives.move_aside('A', names, "OLD-20240615-140300"),
            "OLD-20240615-140300");
  EXPECT_EQ(test.file_bytes('A', "OLD-20240615-140300/QVLOX.DTA"), "contact");
  EXPECT_EQ(test.file_bytes('A', "OLD-20240615-140300/ONE.TXT"), "1");
  EXPECT_TRUE(fs::exists(folder / "SUB" / "KEEP"));
  EXPECT_TRUE(fs::is_symlink(folder / "LINK"));
  EXPECT_TRUE(fs::exists(outside));

  // The same second again (a clock set back, two set-ups in one second).
  for (const std::string expected : {"OLD-20240615-140300-2", "OLD-20240615-140300-3"}) {
    test.write_file('A', kContactFile, "later " + expected);
    EXPECT_EQ(
        test.folder_drives.move_aside('A', {"QVLOX.DTA", "QVLOX-1.DTA"}, "OLD-20240615-140300"),
        expected);
    EXPECT_EQ(test.file_bytes('A', expected + "/QVLOX.DTA"), "later " + expected);
  }
  EXPECT_EQ(test.file_bytes('A', "OLD-20240615-140300/QVLOX.DTA"), "contact");
  EXPECT_EQ(test.folder_drives.move_aside('A', {"QVLOX.DTA"}, "OLD-X"), "")
      << "nothing to move makes no folder";
  EXPECT_FALSE(fs::exists(folder / "OLD-X"));
}

TEST(BandModeTables, MenuLinesAndLookups) {
  EXPECT_EQ(band_menu_line(*band_for_letter('A')),
            " A      23 Centimeters        1240.0 MHz to 1300.0 MHz");
  EXPECT_EQ(band_menu_line(*band_for_letter('O')), " O      Extra Band");
  EXPECT_EQ(mode_menu_line(*mode_for_key('1')), " 1                  Ordinary Voice");
  EXPECT_EQ(band_for_letter('E')->short_name, " 2 Mtr");
  EXPECT_EQ(band_for_letter('E')->grid_row, 8);
  EXPECT_EQ(mode_for_key('2')->short_name, "CW");
  EXPECT_EQ(mode_for_key('7')->grid_column, 50);
  EXPECT_FALSE(band_for_letter('Q'));
  EXPECT_FALSE(band_for_letter('a'));
  EXPECT_FALSE(mode_for_key('0'));
}

}  // namespace
}  // namespace qvlox
