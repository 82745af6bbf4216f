// One program writes a drive at a time: the claim on a drive folder.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>

#include "platform/drives.hpp"
#include "platform/test_platform.hpp"
#include "shared/run_error.hpp"

namespace qvlox {
namespace {
namespace fs = std::filesystem;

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
    EXPECT_EQ(refused.holder, static_cast<long>(::getpid()));
    EXPECT_TRUE(second.claim('D').granted) << "another drive is free";
  }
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
  if (child == 0) {
    FolderDrives holder(test.home);
    const char byte = holder.claim('A').granted ? 'y' : 'n';
    (void)!::write(ready[1], &byte, 1);
    ::pause();
    ::_exit(0);
  }
  char byte = 0;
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
  EXPECT_TRUE(mine.claim('A').granted);
}

TEST(DriveClaim, AMissingMappedFolderIsNotReady) {
  TestPlatform test;
  FolderDrives drives(test.home);
  drives.map('B', test.home / "no-such-stick");
  try {
    drives.claim('B');
    FAIL() << "claimed a missing folder";
  } catch (const RunError& error) {
    EXPECT_EQ(error.number(), 71);
  }
}

}  // namespace
}  // namespace qvlox
