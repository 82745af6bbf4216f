// A contact the screen has counted survives the program being killed outright. The real
// `log` runs in tmux on drive A:, is killed with SIGKILL at a moment picked at random from a
// scripted run (just after a contact shows as stored, while a call sign is typed, in the help
// menu, in a correction, after the drive folder came back), and is started again to restore:
// every counted contact is there, every record is whole, and nothing was stored that was not
// sent.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <set>
#include <string>
#include <thread>

#include "shared/records.hpp"
#include "tests/log_in_tmux.hpp"

namespace qvlox::testing {
namespace {

namespace fs = std::filesystem;

// The moments at which the program is killed.
enum class Moment { just_stored, typing_a_call, in_the_help_menu, in_a_correction, after_regrowth };

class KilledLog : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(have_tmux()) << "tmux is not installed: tools/deps installs it";
  }

  fs::path drive() const { return terminal_.home() / "A"; }

  void kill_log() {
    const pid_t pid = static_cast<pid_t>(terminal_.program_pid());
    ASSERT_GT(pid, 0);
    ASSERT_EQ(::kill(pid, SIGKILL), 0);
    // Gone once its shell has reaped it.
    const auto deadline = std::chrono::steady_clock::now() + TmuxTerminal::kDeadline;
    while (::kill(pid, 0) == 0) {
      ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the program outlived SIGKILL";
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }

  // A new log on drive A:, a contest with RST as its one exchange, on 20 m CW.
  void set_up_new_log() {
    ASSERT_TRUE(log_.start());
    ASSERT_TRUE(log_.set_up_new_log());
  }

  // Starts the program again and restores drive A:; the total it shows.
  int restore() { return log_.start() ? log_.restore() : -1; }

  std::string next_call() {
    const int n = static_cast<int>(sent_.size());
    std::string call = "W1";
    call += static_cast<char>('A' + n / 676 % 26);
    call += static_cast<char>('A' + n / 26 % 26);
    call += static_cast<char>('A' + n % 26);
    sent_.insert(call);
    return call;
  }

  // Waits until the screen counts one contact more than `counted`, and counts it.
  void wait_counted(int& counted) {
    const auto deadline = std::chrono::steady_clock::now() + TmuxTerminal::kDeadline;
    while (shown_total(terminal_.screen()) != counted + 1) {
      ASSERT_LT(std::chrono::steady_clock::now(), deadline) << terminal_.screen();
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ++counted;
  }

  // Logs one contact and waits until the screen counts it.
  void log_contact(int& counted) {
    terminal_.send_keys(next_call() + " Enter Enter");
    wait_counted(counted);
  }

  // The records on drive A: are whole, hold only calls that were sent, and are at least the
  // contacts the screen last counted.
  void expect_every_counted_contact_on_disk(int counted, const std::string& when) {
    SCOPED_TRACE(when);
    const std::string bytes = file_bytes(drive() / "QVLOX.DTA");
    ASSERT_EQ(bytes.size() % kContactRecordLength, 0u) << "a torn record";
    const int records = static_cast<int>(bytes.size() / kContactRecordLength);
    EXPECT_GE(records, counted);
    for (int r = 0; r < records; ++r) {
      const std::string_view record(
          bytes.data() + static_cast<std::ptrdiff_t>(r) * kContactRecordLength,
          kContactRecordLength);
      ASSERT_TRUE(holds_contact(record)) << "record " << r + 1;
      const std::string call = drop_trailing_blanks(decode_contact(record).call_sign);
      EXPECT_TRUE(sent_.count(call)) << "record " << r + 1 << " holds " << call;
    }
  }

  TmuxLog log_;
  TmuxTerminal& terminal_ = log_.terminal();
  std::set<std::string> sent_;
};

TEST_F(KilledLog, EveryCountedContactSurvivesSigkillAtRandomMoments) {
  // A fixed seed: a failure names the run that shows it, and the same run can be made again.
  const unsigned seed = 20261221;
  std::mt19937 random(seed);
  SCOPED_TRACE("seed " + std::to_string(seed));
  const Moment moments[] = {Moment::just_stored, Moment::typing_a_call, Moment::in_the_help_menu,
                            Moment::in_a_correction, Moment::after_regrowth};

  set_up_new_log();
  int counted = 0;
  for (int round = 0; round < 4; ++round) {
    for (const Moment moment : moments) {
      const std::string when =
          "round " + std::to_string(round) + ", moment " + std::to_string(static_cast<int>(moment));
      SCOPED_TRACE(when);
      const int contacts = std::uniform_int_distribution<int>(1, 3)(random);
      for (int c = 0; c < contacts; ++c) log_contact(counted);
      const auto pause =
          std::chrono::milliseconds(std::uniform_int_distribution<int>(0, 60)(random));
      switch (moment) {
        case Moment::just_stored:
          break;
        case Moment::typing_a_call:
          terminal_.send_keys(next_call().substr(0, 3));
          std::this_thread::sleep_for(pause);
          break;
        case Moment::in_the_help_menu:
          terminal_.send_keys("F1");
          ASSERT_TRUE(terminal_.wait_for("HELP SCREEN MENU"));
          std::this_thread::sleep_for(pause);
          break;
        case Moment::in_a_correction:
          terminal_.send_keys("F1");
          ASSERT_TRUE(terminal_.wait_for("HELP SCREEN MENU"));
          terminal_.send_keys("c");
          ASSERT_TRUE(terminal_.wait_for("CORRECT AN ENTRY"));
          terminal_.send_keys("1 Enter");
          std::this_thread::sleep_for(pause);
          break;
        case Moment::after_regrowth: {
          // The drive folder goes away (the stick pulled out): the contact is refused with the
          // box and not counted; back again, the same contact is stored at a key, into the
          // same files, and logging goes on.
          fs::rename(drive(), terminal_.home() / "A.away");
          terminal_.send_keys(next_call() + " Enter Enter");
          ASSERT_TRUE(terminal_.wait_for("Error number 71"));
          EXPECT_EQ(shown_total(terminal_.screen()), -1);
          fs::rename(terminal_.home() / "A.away", drive());
          terminal_.send_keys("Space");
          wait_counted(counted);
          log_contact(counted);
          terminal_.send_keys(next_call() + " Enter Enter");
          std::this_thread::sleep_for(pause);
          break;
        }
      }
      // What the screen counts at the moment of the kill, then the kill.
      const int shown = shown_total(terminal_.screen());
      if (shown > counted) counted = shown;
      kill_log();
      expect_every_counted_contact_on_disk(counted, when);
      const int restored = restore();
      EXPECT_GE(restored, counted);
      counted = restored;
    }
  }
}

}  // namespace
}  // namespace qvlox::testing
