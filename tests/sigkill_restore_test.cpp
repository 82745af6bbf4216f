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
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <set>
#include <string>
#include <thread>

#include "shared/records.hpp"
#include "tests/tmux_terminal.hpp"

namespace qvlox::testing {
namespace {

namespace fs = std::filesystem;

std::string file_bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The contact total of the contest screen (the panel line under "Total  Contacts"); -1 when
// the contest screen is not showing.
int shown_total(const std::string& screen) {
  const std::size_t label = screen.find("Total  Contacts");
  if (label == std::string::npos) return -1;
  const std::size_t line = screen.find('\n', label);
  if (line == std::string::npos) return -1;
  const std::size_t panel = screen.rfind("\u2551", screen.find('\n', line + 1));
  std::string digits;
  for (std::size_t i = screen.rfind("\u2551", panel - 1); i < panel; ++i) {
    if (screen[i] >= '0' && screen[i] <= '9') digits += screen[i];
  }
  return digits.empty() ? -1 : std::stoi(digits);
}

// The moments at which the program is killed.
enum class Moment { just_stored, typing_a_call, in_the_help_menu, in_a_correction, after_regrowth };

class KilledLog : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(have_tmux()) << "tmux is not installed: tools/deps installs it";
  }

  fs::path drive() const { return terminal_.home() / "A"; }

  void start() { terminal_.start("log", "xterm-256color", "C.UTF-8"); }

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
    start();
    ASSERT_TRUE(terminal_.wait_for("ZEPHYRQUILLBINDER"));
    terminal_.send_keys("Space");
    ASSERT_TRUE(terminal_.wait_for("Are these correct"));
    terminal_.send_keys("y n a");
    ASSERT_TRUE(terminal_.wait_for("Insert a blank formatted"));
    terminal_.send_keys("x");
    ASSERT_TRUE(terminal_.wait_for("printout while making contacts"));
    terminal_.send_keys("n k1abc Enter");
    ASSERT_TRUE(terminal_.wait_for("Enter the name of the contest"));
    terminal_.send_keys("sprint Enter");
    ASSERT_TRUE(terminal_.wait_for("2nd piece"));
    terminal_.send_keys("rst Enter");
    ASSERT_TRUE(terminal_.wait_for("3rd piece"));
    terminal_.send_keys("Enter");
    ASSERT_TRUE(terminal_.wait_for("same station"));
    terminal_.send_keys("y j 2");
    ASSERT_TRUE(terminal_.wait_for("CALL SIGN:"));
  }

  // Starts the program again and restores drive A:; the total it shows.
  int restore() {
    start();
    if (!terminal_.wait_for("ZEPHYRQUILLBINDER")) return -1;
    terminal_.send_keys("Space");
    if (!terminal_.wait_for("Are these correct")) return -1;
    terminal_.send_keys("y y");
    if (!terminal_.wait_for("Press any key to continue")) return -1;
    terminal_.send_keys("x");
    if (!terminal_.wait_for("LETTER of the band")) return -1;
    terminal_.send_keys("j");
    if (!terminal_.wait_for("NUMBER of the mode")) return -1;
    terminal_.send_keys("2");
    if (!terminal_.wait_for("Fn1, Help")) return -1;
    return shown_total(terminal_.screen());
  }

  std::string next_call() {
    const int n = static_cast<int>(sent_.size());
    std::string call = "W1";
    call += static_cast<char>('A' + n / 676 % 26);
    call += static_cast<char>('A' + n / 26 % 26);
    call += static_cast<char>('A' + n % 26);
    sent_.insert(call);
    return call;
  }

  // Logs one contact and waits until the screen counts it.
  void log_contact(int& counted) {
    terminal_.send_keys(next_call() + " Enter Enter");
    const auto deadline = std::chrono::steady_clock::now() + TmuxTerminal::kDeadline;
    while (shown_total(terminal_.screen()) != counted + 1) {
      ASSERT_LT(std::chrono::steady_clock::now(), deadline) << terminal_.screen();
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ++counted;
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
      const std::string_view record(bytes.data() + r * kContactRecordLength, kContactRecordLength);
      ASSERT_TRUE(holds_contact(record)) << "record " << r + 1;
      const std::string call = drop_trailing_blanks(decode_contact(record).call_sign);
      EXPECT_TRUE(sent_.count(call)) << "record " << r + 1 << " holds " << call;
    }
  }

  TmuxTerminal terminal_;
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
          // box and not counted; back again, logging goes on into the same files.
          fs::rename(drive(), terminal_.home() / "A.away");
          terminal_.send_keys(next_call() + " Enter Enter");
          ASSERT_TRUE(terminal_.wait_for("Error number 71"));
          EXPECT_EQ(shown_total(terminal_.screen()), -1);
          fs::rename(terminal_.home() / "A.away", drive());
          terminal_.send_keys("Space");
          ASSERT_TRUE(terminal_.wait_for("Fn1, Help"));
          EXPECT_EQ(shown_total(terminal_.screen()), counted);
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
