// The real `log` following a real radio: Hamlib's dummy radio served by a real `rigctld` on
// 127.0.0.1, changed with `rigctl` the way an operator's other programs would, while `log` runs
// in tmux with --rig rigctld:127.0.0.1:PORT. The screen, the contact file and the frequency file
// are checked. Every wait polls against a deadline.

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>

#include "shared/radio_plan.hpp"
#include "shared/records.hpp"
#include "tests/log_in_tmux.hpp"
#include "tests/loopback.hpp"
#include "tests/processes.hpp"
#include "tests/radio_relay.hpp"
#include "tests/tmux_terminal.hpp"

namespace qvlox::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Polls `done` until it holds or the deadline passes.
bool eventually(const std::function<bool()>& done) {
  const auto deadline = std::chrono::steady_clock::now() + TmuxTerminal::kDeadline;
  while (!done()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(20ms);
  }
  return true;
}

bool accepts_connections(int port) {
  const int fd = connect_to_loopback(port);
  if (fd >= 0) ::close(fd);
  return fd >= 0;
}

// Hamlib's dummy radio served by rigctld on 127.0.0.1; its log (-vvvv) names every question
// it was asked.
class Rigctld {
 public:
  explicit Rigctld(fs::path log) : log_(std::move(log)) {}
  ~Rigctld() { stop(); }
  Rigctld(const Rigctld&) = delete;
  Rigctld& operator=(const Rigctld&) = delete;

  // Starts it on `port`; false when it never listened.
  bool start(int port) {
    port_ = port;
    const std::string port_text = std::to_string(port);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, log_.c_str(), O_WRONLY | O_CREAT | O_APPEND,
                                     0644);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    const char* argv[] = {"rigctld",         "-m",    "1",    "-T", "127.0.0.1", "-t",
                          port_text.c_str(), "-vvvv", nullptr};
    const int failed =
        posix_spawnp(&pid_, "rigctld", &actions, nullptr, const_cast<char* const*>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (failed != 0) return false;
    return eventually([&] { return accepts_connections(port); });
  }

  // Killed outright, as a radio that is switched off or a program that crashed.
  void stop() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    pid_ = 0;
  }

  // Runs rigctl against it, as an operator's other program would.
  std::string rigctl(const std::string& commands) const {
    return shell_output("rigctl -m 2 -r 127.0.0.1:" + std::to_string(port_) + " " + commands);
  }

  // How many times it was asked for the frequency so far.
  int frequency_questions() const {
    const std::string log = file_bytes(log_);
    int count = 0;
    for (std::size_t at = log.find("dummy_get_freq called"); at != std::string::npos;
         at = log.find("dummy_get_freq called", at + 1)) {
      ++count;
    }
    return count;
  }

  // Returns once the log has asked for the frequency twice more: it has read what the radio
  // says now.
  bool wait_until_read_again() const {
    const int before = frequency_questions();
    return eventually([&] { return frequency_questions() >= before + 2; });
  }

 private:
  fs::path log_;
  pid_t pid_ = 0;
  int port_ = 0;
};

class RigControl : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(have_tmux()) << "tmux is not installed: tools/deps installs it";
    ASSERT_EQ(std::system("command -v rigctld >/dev/null && command -v rigctl >/dev/null"), 0)
        << "rigctld is not installed: tools/deps installs libhamlib-utils";
    const int probe = listen_on_loopback(port_);
    ASSERT_GE(probe, 0);
    ::close(probe);
    ASSERT_TRUE(rigctld_.start(port_));
  }

  fs::path drive() const { return terminal_.home() / "A"; }
  std::string rig_option() const { return "--rig rigctld:127.0.0.1:" + std::to_string(port_); }

  // A new log on drive A: with RST as its one exchange, chosen on 20 m CW at the menus.
  void set_up_new_log(const std::string& options = "") {
    ASSERT_TRUE(log_.start(rig_option() + " " + options));
    ASSERT_TRUE(log_.set_up_new_log());
  }

  // A contact with the RST Enter gives, once the screen counts it.
  void log_contact(const std::string& call, int total) {
    terminal_.send_keys(call + " Enter Enter");
    ASSERT_TRUE(eventually([&] { return shown_total(terminal_.screen()) == total; }))
        << terminal_.screen();
  }

  // Whether the grid cell of a band row and mode column is the current one (reverse video).
  bool is_current_cell(int row, int column) const {
    const ShownCell cell = terminal_.shown().at(row, column);
    return cell.bg == 7 || cell.bg == 15;
  }

  std::string contact(int number) const {
    const std::string bytes = file_bytes(drive() / std::string(kContactFile));
    const std::size_t at = static_cast<std::size_t>(number - 1) * kContactRecordLength;
    if (bytes.size() < at + kContactRecordLength) return {};
    return bytes.substr(at, kContactRecordLength);
  }

  std::string frequency_record(int number) const {
    const std::string bytes = file_bytes(drive() / std::string(kFrequencyFile));
    const std::size_t at = static_cast<std::size_t>(number - 1) * kFrequencyRecordLength;
    if (bytes.size() < at + kFrequencyRecordLength) return {};
    return bytes.substr(at, kFrequencyRecordLength);
  }

  std::string row(int number) const {
    const std::string screen = terminal_.screen();
    std::size_t start = 0;
    for (int r = 1; r < number && start != std::string::npos; ++r) {
      start = screen.find('\n', start);
      if (start != std::string::npos) ++start;
    }
    if (start == std::string::npos) return {};
    return screen.substr(start, screen.find('\n', start) - start);
  }

  // What the real reporter writes to standard output for the log of drive A:.
  std::string reporter_output(const std::string& args) const {
    return shell_output(std::string(QVLOX_BINARY_DIR) + "/reporter --home '" +
                        terminal_.home().string() + "' " + args + " 2>/dev/null");
  }

  int port_ = 0;
  TmuxLog log_;
  TmuxTerminal& terminal_ = log_.terminal();
  Rigctld rigctld_{terminal_.dir() / "rigctld.log"};
};

// Band and mode follow the radio on the entry screen, each contact is stamped with them and
// its frequency is in the frequency file; a change during a contact waits for its end; 18.1
// MHz is the extra band "17 Mtr" and PKTUSB the extra mode DATA.
TEST_F(RigControl, BandAndModeFollowTheRadioAndEachContactKeepsItsFrequency) {
  ASSERT_NO_FATAL_FAILURE(set_up_new_log());
  // The dummy radio starts on 145 MHz FM: 2 m, voice.
  ASSERT_TRUE(terminal_.wait_for("RIG 145.000.00 FM"));
  EXPECT_TRUE(eventually([&] { return is_current_cell(8, 12); }));
  EXPECT_FALSE(is_current_cell(13, 18));

  rigctld_.rigctl("F 7030000 M CW 500");
  ASSERT_TRUE(terminal_.wait_for("RIG 7.030.00 CW"));
  EXPECT_TRUE(eventually([&] { return is_current_cell(15, 18); })) << terminal_.screen();
  EXPECT_FALSE(is_current_cell(8, 12));
  ASSERT_NO_FATAL_FAILURE(log_contact("w1aw", 1));
  EXPECT_EQ(decode_contact(contact(1)).band, "40 Mtr ");
  EXPECT_EQ(decode_contact(contact(1)).mode, "CW   ");
  EXPECT_EQ(frequency_record(1), encode_frequency({7030000, "CW"}));

  // The radio moves to 17 m data while the call sign is being typed: row 25 shows it, marked
  // for the next contact; the contact is still 40 m CW, the next one 17 m DATA.
  terminal_.send_keys("k2abc");
  ASSERT_TRUE(terminal_.wait_for("k2abc"));
  rigctld_.rigctl("F 18100000 M PKTUSB 3000");
  ASSERT_TRUE(terminal_.wait_for("RIG 18.100.00 PKTUSB  (for the next contact)"));
  terminal_.send_keys("Enter Enter");
  ASSERT_TRUE(eventually([&] { return shown_total(terminal_.screen()) == 2; }));
  EXPECT_EQ(decode_contact(contact(2)).band, "40 Mtr ");
  EXPECT_EQ(decode_contact(contact(2)).mode, "CW   ");
  EXPECT_EQ(frequency_record(2), encode_frequency({7030000, "CW"}));

  ASSERT_TRUE(terminal_.wait_for("RIG 18.100.00 PKTUSB"));
  EXPECT_TRUE(row(18).starts_with("\u2551 17 Mtr ")) << terminal_.screen();
  EXPECT_NE(row(3).find("AMTOR  DATA"), std::string::npos) << terminal_.screen();
  EXPECT_TRUE(is_current_cell(18, 57));
  ASSERT_NO_FATAL_FAILURE(log_contact("k3abc", 3));
  EXPECT_EQ(decode_contact(contact(3)).band, "17 Mtr ");
  EXPECT_EQ(decode_contact(contact(3)).mode, "DATA ");
  EXPECT_EQ(frequency_record(3), encode_frequency({18100000, "PKTUSB"}));

  // The exports of the log carry each contact's frequency.
  const std::string cabrillo = reporter_output("--cabrillo=- --sent=599");
  const auto qso_line = [&](const std::string& call) {
    const std::size_t end = cabrillo.find(" K1ABC 599 " + call + " ");
    if (end == std::string::npos) return std::string();
    const std::size_t start = cabrillo.rfind('\n', end) + 1;
    return cabrillo.substr(start, end - start);
  };
  EXPECT_TRUE(qso_line("W1AW").starts_with("QSO: 7030 CW ")) << cabrillo;
  EXPECT_TRUE(qso_line("K3ABC").starts_with("QSO: 18100 DG ")) << cabrillo;
  const std::string adif = reporter_output("--adif=-");
  EXPECT_NE(adif.find("<CALL:4>W1AW "), std::string::npos) << adif;
  EXPECT_NE(adif.find("<BAND:3>40m <FREQ:8>7.030000 <MODE:2>CW "), std::string::npos) << adif;
}

// --rig-data-mode names the extra mode of the radio's data modes.
TEST_F(RigControl, DataModesBecomeTheNamedExtraMode) {
  rigctld_.rigctl("F 14074000 M PKTUSB 3000");
  ASSERT_NO_FATAL_FAILURE(set_up_new_log("--rig-data-mode ft8"));
  ASSERT_TRUE(terminal_.wait_for("RIG 14.074.00 PKTUSB"));
  EXPECT_NE(row(3).find("AMTOR  FT8"), std::string::npos) << terminal_.screen();
  ASSERT_NO_FATAL_FAILURE(log_contact("w1aw", 1));
  EXPECT_EQ(decode_contact(contact(1)).band, "20 Mtr ");
  EXPECT_EQ(decode_contact(contact(1)).mode, "FT8  ");
}

// A rigctld killed mid-contest gives the notice on row 25 while logging goes on on the last
// band and mode; a new rigctld on the same port is found again.
TEST_F(RigControl, ARadioThatIsGoneIsShownLoggingGoesOnAndItIsFoundAgain) {
  rigctld_.rigctl("F 7030000 M CW 500");
  ASSERT_NO_FATAL_FAILURE(set_up_new_log());
  ASSERT_TRUE(terminal_.wait_for("RIG 7.030.00 CW"));
  rigctld_.stop();
  ASSERT_TRUE(terminal_.wait_for("RIG: link cut since "));
  ASSERT_NO_FATAL_FAILURE(log_contact("w1aw", 1));
  EXPECT_EQ(decode_contact(contact(1)).band, "40 Mtr ");
  EXPECT_EQ(frequency_record(1), "") << "a contact without an answering radio has no frequency";

  ASSERT_TRUE(rigctld_.start(port_));
  rigctld_.rigctl("F 21025000 M CW 500");
  ASSERT_TRUE(terminal_.wait_for("RIG 21.025.00 CW"));
  EXPECT_TRUE(eventually([&] { return is_current_cell(12, 18); }));
  ASSERT_NO_FATAL_FAILURE(log_contact("k2abc", 2));
  EXPECT_EQ(decode_contact(contact(2)).band, "15 Mtr ");
  EXPECT_EQ(frequency_record(1), std::string(kFrequencyRecordLength, '\0'));
  EXPECT_EQ(frequency_record(2), encode_frequency({21025000, "CW"}));
}

// A contact typed a moment after the radio was tuned carries the new band and frequency: the
// radio is read at the contact's first key.
TEST_F(RigControl, AContactTypedJustAfterTuningCarriesTheNewBand) {
  rigctld_.rigctl("F 14025000 M CW 500");
  ASSERT_NO_FATAL_FAILURE(set_up_new_log());
  ASSERT_TRUE(terminal_.wait_for("RIG 14.025.00 CW"));
  rigctld_.rigctl("F 7030000 M CW 500");
  // Faster than any operator types: a key each 50 ms.
  for (const char* key : {"w", "1", "a", "w", "Enter"}) {
    terminal_.send_keys(key);
    std::this_thread::sleep_for(50ms);
  }
  terminal_.send_keys("Enter");
  ASSERT_TRUE(eventually([&] { return shown_total(terminal_.screen()) == 1; }));
  EXPECT_EQ(decode_contact(contact(1)).band, "40 Mtr ");
  EXPECT_EQ(frequency_record(1), encode_frequency({7030000, "CW"}));
  const std::string cabrillo = reporter_output("--cabrillo=- --sent=599");
  EXPECT_NE(cabrillo.find("QSO: 7030 CW "), std::string::npos) << cabrillo;
}

// A radio that takes 2 s for each answer is followed, on its first link and on the links made
// again after it was cut.
TEST_F(RigControl, ASlowRadioIsFollowedAcrossAReconnect) {
  RadioRelay relay(port_);
  ASSERT_GT(relay.port(), 0);
  relay.set_delay(2000ms);
  rigctld_.rigctl("F 7030000 M CW 500");
  ASSERT_TRUE(log_.start("--rig rigctld:127.0.0.1:" + std::to_string(relay.port())));
  ASSERT_TRUE(log_.set_up_new_log());
  ASSERT_TRUE(terminal_.wait_for("RIG 7.030.00 CW", 60s));
  relay.cut();
  ASSERT_TRUE(terminal_.wait_for("RIG: link cut since "));
  rigctld_.rigctl("F 21025000 M CW 500");
  ASSERT_TRUE(terminal_.wait_for("RIG 21.025.00 CW", 60s)) << relay.connections();
  EXPECT_GE(relay.connections(), 2);
}

// A radio that was slow for a while is not asked in a burst once it is quick again: never
// more often than the schedule (four times a second).
TEST_F(RigControl, ARadioThatRecoversIsAskedNoMoreOftenThanTheSchedule) {
  RadioRelay relay(port_);
  ASSERT_GT(relay.port(), 0);
  rigctld_.rigctl("F 7030000 M CW 500");
  ASSERT_TRUE(log_.start("--rig rigctld:127.0.0.1:" + std::to_string(relay.port())));
  ASSERT_TRUE(log_.set_up_new_log());
  ASSERT_TRUE(terminal_.wait_for("RIG 7.030.00 CW"));
  relay.set_delay(2000ms);
  std::this_thread::sleep_for(10s);
  relay.set_delay(0ms);
  const int before = relay.commands();
  std::this_thread::sleep_for(3s);
  // Each question is two commands (frequency and mode): the one held in the relay, then at
  // most 4 questions a second and the odd one more.
  const int asked = relay.commands() - before;
  EXPECT_LE(asked, 2 * (1 + 3 * 4 + 1));
  EXPECT_GE(asked, 2 * 6) << "the radio is asked again once it is quick";
}

// Ctrl+C ends log at once while its radio's rigctld has taken the connection and never
// answers (Hamlib waits 10 s and more for it).
TEST(RigControlSilent, CtrlCEndsTheLogAtOnceWithARadioThatNeverAnswers) {
  ASSERT_TRUE(have_tmux());
  int port = 0;
  const int silent = listen_on_loopback(port);  // connections queue, nothing is ever read
  ASSERT_GE(silent, 0);
  TmuxTerminal terminal;
  terminal.start("log", "xterm-256color", "C.UTF-8",
                 "--rig rigctld:127.0.0.1:" + std::to_string(port));
  ASSERT_TRUE(terminal.wait_for("ZEPHYRQUILLBINDER"));
  const pid_t pid = static_cast<pid_t>(terminal.program_pid());
  ASSERT_GT(pid, 0);
  // log has connected and waits for the radio's first answer.
  pollfd waiting{silent, POLLIN, 0};
  ASSERT_EQ(::poll(&waiting, 1, 10000), 1);
  const int connection = ::accept(silent, nullptr, nullptr);
  ASSERT_GE(connection, 0);
  terminal.send_keys("C-c");
  EXPECT_TRUE(ends_within(pid, std::chrono::milliseconds(2000)));
  EXPECT_TRUE(terminal.wait_for("ENDED status=0 modes=normal"));
  ::close(connection);
  ::close(silent);
}

}  // namespace
}  // namespace qvlox::testing
