// One program writes a drive at a time: the claim on a drive folder.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>

#include "platform/drives.hpp"
#include "platform/test_platform.hpp"
#include "shared/run_error.hpp"
#include "tests/log_test_kit.hpp"
#include "tests/tmux_terminal.hpp"

namespace qvlox {
namespace {
namespace fs = std::filesystem;

// Checks that one holder at a time can claim a drive folder, that a refusal names the process
// holding it, and that the claim goes when its holder does. The first tests call FolderDrives
// directly: two objects on the same home compete inside one process, then across a fork. The next
// ones put a claim in the way of a scripted LogRun and follow the refusal through its screens to
// the drive the contact finally lands on. The last runs two real log processes in tmux, where the
// first must own the folder before the second starts.
TEST(DriveClaim, SecondClaimIsRefusedAndNamesTheHolderUntilTheFirstEnds) {
  TestPlatform test;
  const fs::path folder = test.drive_folder('C');
  {
    FolderDrives first(test.home);
    FolderDrives second(test.home);
    EXPECT_TRUE(first.claim('C').granted);
    EXPECT_TRUE(first.claim('C').granted) << "a drive held by this program is granted again";
    const DriveClaim refused = second.claim('C');
    EXPECT_FALSE(refused.granted);
    // Both objects live in this process, so the holder is the test's own process id: the claim
    // tells two FolderDrives apart even within one program.
    EXPECT_EQ(refused.holder, static_cast<long>(::getpid()));
    EXPECT_TRUE(second.claim('D').granted) << "another drive is free";
  }
  // The closing brace above destroyed both earlier objects, so this claim meets no live holder.
  FolderDrives later(test.home);
  EXPECT_TRUE(later.claim('C').granted) << "the lock ends with its holder";
  EXPECT_TRUE(fs::is_empty(folder)) << "the claim adds no file to the drive";
}

TEST(DriveClaim, ALockOfAKilledProcessNeverBlocks) {
  TestPlatform test;
  test.drive_folder('A');
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  // The child claims, reports one byte and then sleeps holding the lock. It must not fall out of
  // this branch, or it would go on running the parent's checks.
  if (child == 0) {
    FolderDrives holder(test.home);
    const char byte = holder.claim('A').granted ? 'y' : 'n';
    (void)!::write(ready[1], &byte, 1);
    ::pause();
    ::_exit(0);
  }
  char byte = 0;
  // The read blocks until the child has tried its claim; without it the parent could claim A first
  // and the refusal below would not happen.
  ASSERT_EQ(::read(ready[0], &byte, 1), 1);
  EXPECT_EQ(byte, 'y');
  FolderDrives mine(test.home);
  const DriveClaim refused = mine.claim('A');
  EXPECT_FALSE(refused.granted);
  EXPECT_EQ(refused.holder, static_cast<long>(child));

  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
  ::close(ready[0]);
  ::close(ready[1]);
  // SIGKILL gives the child no chance to run a destructor, so the lock has to go with the process
  // itself. The waitpid before this makes sure the process has ended before the claim is tried
  // again.
  EXPECT_TRUE(mine.claim('A').granted);
}

TEST(DriveClaim, AMissingMappedFolderIsNotReady) {
  TestPlatform test;
  FolderDrives drives(test.home);
  drives.map('B', test.home / "no-such-stick");
  try {
    drives.claim('B');
    // Reached only if claim returns. A missing folder is reported by a thrown RunError, not by a
    // DriveClaim with granted false.
    FAIL() << "claimed a missing folder";
  } catch (const RunError& error) {
    EXPECT_EQ(error.number(), 71);
  }
}

// A second log on a drive in use is turned away at the data-drive question and at the restore,
// touches none of the drive's files, and goes on with another drive or once the drive is free.
TEST(DriveClaim, ALogOnADriveInUseIsTurnedAwayAtBothQuestions) {
  testing::LogRun run;
  // Built on the run's own home, so both sides compete for the same drive folders.
  FolderDrives other_log(run.tp.home);
  ASSERT_TRUE(other_log.claim('C').granted);
  ASSERT_TRUE(other_log.claim('A').granted);
  run.tp.write_file('A', "QVLOX-1.DTA", "held by the other log");
  const std::string pid = std::to_string(::getpid());

  run.start(true).term.press("Space").then([&] {
    // The last argument is the length of the text: the message has 34 characters. The process line
    // below is searched for in a full row of 80 instead, since the number of digits in a process
    // id varies.
    EXPECT_EQ(run.screen(12, 24, 34), "Drive A: is in use by another log.");
    EXPECT_NE(run.screen(14, 1, 80).find("It is held by process " + pid + "."), std::string::npos);
  });
  run.term.press("Space").then(
      [&] { EXPECT_EQ(run.screen(10, 21, 39), "Are you RESTORing the memory (Y or N) ?"); });
  // The n declines the restore and the c answers the data-drive question that follows it.
  run.term.type("n").type("c").then(
      [&] { EXPECT_EQ(run.screen(12, 24, 34), "Drive C: is in use by another log."); });
  run.term.press("Space").then(
      [&] { EXPECT_EQ(run.screen(3, 3, 44), "To which drive do you want to save the data?"); });
  run.term.type("d");
  run.setup("k1abc", "sprint", "rst", "", "y");
  run.term.type("j").type("2");
  run.contact("w1aw", "");
  run.run();

  EXPECT_EQ(run.records('D'), 1);
  EXPECT_TRUE(fs::is_empty(run.tp.drive_folder('C'))) << "the drive in use was touched";
  EXPECT_EQ(run.tp.file_bytes('A', "QVLOX-1.DTA"), "held by the other log");
  EXPECT_EQ(fs::directory_iterator(run.tp.drive_folder('A'))->path().filename(), "QVLOX-1.DTA");
}

TEST(DriveClaim, ADriveFreedByItsLogIsTakenAtTheNextAsking) {
  testing::LogRun run;
  // Kept behind a pointer so that the callback can end the claim in the middle of the run: it must
  // still stand at the first c and be gone by the second.
  auto other_log = std::make_unique<FolderDrives>(run.tp.home);
  ASSERT_TRUE(other_log->claim('C').granted);
  run.start().term.type("c").then([&] {
    EXPECT_EQ(run.screen(12, 24, 34), "Drive C: is in use by another log.");
    other_log.reset();  // the other log ends
  });
  run.term.press("Space").type("c");
  run.setup("k1abc", "sprint", "rst", "", "y");
  run.term.type("j").type("2");
  run.contact("w1aw", "");
  run.run();
  EXPECT_EQ(run.records('C'), 1);
}

// Two real log processes in real terminals: the second, pointed at the first one's drive folder
// both as A: and as C:, is turned away at the restore and at the data-drive question, with the
// first one's process named.
TEST(DriveClaim, TwoLogProcessesOnOneDriveFolder) {
  ASSERT_TRUE(testing::have_tmux()) << "tmux is not installed: tools/deps installs it";
  testing::TmuxTerminal first;
  first.start("log", "xterm-256color", "C.UTF-8");
  ASSERT_TRUE(first.converse({{"ZEPHYRQUILLBINDER", "Space"}, {"Are these correct", "y n c"}}));
  // This question comes after the drive answer c, so the first log has got past choosing C before
  // the second one starts.
  ASSERT_TRUE(first.wait_for("printout while making contacts"));
  const long first_pid = first.program_pid();
  ASSERT_GT(first_pid, 0);
  const std::string folder = (first.home() / "C").string();

  testing::TmuxTerminal second;
  second.start("log", "xterm-256color", "C.UTF-8",
               "--drive 'A=" + folder + "' --drive 'C=" + folder + "'");
  ASSERT_TRUE(second.converse({{"ZEPHYRQUILLBINDER", "Space"},
                               {"Are these correct", "y y"},
                               {"Insert the data disk in Drive A:", "Space"}}));
  ASSERT_TRUE(second.wait_for("Drive A: is in use by another log."));
  EXPECT_NE(second.screen().find("It is held by process " + std::to_string(first_pid) + "."),
            std::string::npos)
      << second.screen();
  second.send_keys("Space");
  ASSERT_TRUE(second.wait_for("RESTORing the memory"));
  second.send_keys("n c");
  ASSERT_TRUE(second.wait_for("Drive C: is in use by another log."));
  second.send_keys("Space");
  ASSERT_TRUE(second.wait_for("To which drive do you want to save the data?"));
  // The first log is still waiting at its printout question and has written nothing yet, so any
  // file found here would come from the second.
  EXPECT_TRUE(fs::is_empty(folder)) << "the second log touched the drive in use";

  // The first log goes on with its setup and writes the drive.
  first.send_keys("n k1abc Enter");
  ASSERT_TRUE(first.wait_for("Enter the name of the contest"));
  second.send_keys("C-c");
  ASSERT_TRUE(second.wait_for("ENDED status=0"));
}

}  // namespace
}  // namespace qvlox
