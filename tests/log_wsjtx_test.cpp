// The contacts WSJT-X logs, stored by the real `log` in tmux as the kit's WSJT-X sends its
// datagrams to the port of --wsjtx: while the entry screen is idle, after a call being typed,
// a repeat of a peer's contact left out, a datagram that is no message left, and the journal's
// contacts stored at the next start after a kill, once each.

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <string>
#include <thread>

#include "platform/wsjtx_link.hpp"
#include "shared/radio_plan.hpp"
#include "shared/records.hpp"
#include "tests/log_in_tmux.hpp"
#include "tests/station_folder.hpp"
#include "tests/wsjtx_kit.hpp"

namespace qvlox::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The contact records of a contact file, decoded.
std::vector<ContactRecord> contacts_of(const fs::path& file) {
  const std::string bytes = file_bytes(file);
  std::vector<ContactRecord> records;
  for (std::size_t at = 0; at + kContactRecordLength <= bytes.size(); at += kContactRecordLength) {
    records.push_back(decode_contact(std::string_view(bytes).substr(at, kContactRecordLength)));
  }
  return records;
}

// 2026-06-27 18:05:00 UTC, the kit's QSO end, as the log's local clock stamps it.
std::string local_end_time() {
  std::tm utc{};
  utc.tm_year = 2026 - 1900;
  utc.tm_mon = 5;
  utc.tm_mday = 27;
  utc.tm_hour = 18;
  utc.tm_min = 5;
  const std::time_t at = ::timegm(&utc);
  std::tm local{};
  ::localtime_r(&at, &local);
  char text[16];
  std::strftime(text, sizeof text, "%H:%M:%SL", &local);
  return text;
}

class LogWsjtx : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(have_tmux()) << "tmux is not installed: tools/deps installs it";
    const UdpSocket probe;
    port_ = probe.port();
  }

  TmuxTerminal& terminal() { return log_.terminal(); }
  fs::path drive() const { return log_.home() / "A"; }

  // A new Field Day log on drive A:, on 20 m CW, hearing WSJT-X at the port.
  void set_up_field_day(const std::string& more_options = "") {
    ASSERT_TRUE(log_.start(options() + more_options));
    terminal().send_keys("y n a");
    ASSERT_TRUE(terminal().wait_for("Insert a blank formatted"));
    terminal().send_keys("x");
    ASSERT_TRUE(terminal().converse({{"printout while making contacts", "n k1abc Enter"},
                                     {"Enter the name of the contest", "'field day' Enter j 2"}}));
    ASSERT_TRUE(terminal().wait_for("Fn1, Help"));
  }

  std::string options() const { return "--wsjtx 127.0.0.1:" + std::to_string(port_); }

  void send(const std::string& datagram) { ASSERT_TRUE(wsjtx_.send_to(port_, datagram)); }

  // Waits until the screen counts `total` contacts.
  void wait_total(int total) {
    const auto deadline = std::chrono::steady_clock::now() + TmuxTerminal::kDeadline;
    while (log_.total() != total) {
      ASSERT_LT(std::chrono::steady_clock::now(), deadline) << terminal().screen();
      std::this_thread::sleep_for(10ms);
    }
  }

  TmuxLog log_;
  int port_ = 0;
  UdpSocket wsjtx_;
  WsjtxInstance instance_;
};

// A QSO while the entry screen is idle is one contact, as WSJT-X gave it: both its messages
// (QSO Logged and Logged ADIF) make one contact, a datagram that is no message is left, and the
// frequency is kept.
TEST_F(LogWsjtx, AContactLoggedWhileIdleIsStoredOnceAsWsjtxGaveIt) {
  set_up_field_day();
  send("not a message of WSJT-X");
  send(instance_.status(14074000, "FT8"));
  send(instance_.qso_logged(LoggedQso{}));
  send(instance_.logged_adif(
      "<call:5>K1ABC <gridsquare:4>FN42 <mode:3>FT8 <rst_sent:3>-10 <rst_rcvd:3>-12 "
      "<qso_date:8>20260627 <time_on:6>180400 <qso_date_off:8>20260627 <time_off:6>180500 "
      "<band:3>20m <freq:9>14.075500 <class:2>3A <arrl_sect:3>EMA <eor>"));
  wait_total(1);
  ASSERT_TRUE(terminal().wait_for("FT8 K1ABC 3A EMA stored as 1"));
  EXPECT_TRUE(terminal().wait_for("WSJT-X 20 Mtr FT8 14.074.00"));
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(log_.total(), 1) << terminal().screen();

  const std::vector<ContactRecord> records = contacts_of(drive() / kContactFile);
  ASSERT_EQ(records.size(), 1u);
  const ContactRecord& r = records[0];
  EXPECT_EQ(drop_trailing_blanks(r.call_sign), "K1ABC");
  EXPECT_EQ(drop_trailing_blanks(r.band), "20 Mtr");
  EXPECT_EQ(drop_trailing_blanks(r.mode), "FT8");
  EXPECT_EQ(drop_trailing_blanks(r.exchange_2), "3A");
  EXPECT_EQ(drop_trailing_blanks(r.exchange_3), "EMA");
  EXPECT_EQ(drop_trailing_blanks(r.date), "27 Jun 26");
  EXPECT_EQ(drop_trailing_blanks(r.time), local_end_time());
  const std::string frequencies = file_bytes(drive() / kFrequencyFile);
  ASSERT_EQ(frequencies.size(), static_cast<std::size_t>(kFrequencyRecordLength));
  const auto frequency = decode_frequency(frequencies);
  ASSERT_TRUE(frequency);
  EXPECT_EQ(frequency->hertz, 14075500);
  EXPECT_EQ(frequency->mode, "FT8");
}

// A value the log would refuse typed is stored as received, cut to its field, and named.
TEST_F(LogWsjtx, AValueTheLogWouldRefuseIsStoredAndNamed) {
  set_up_field_day();
  LoggedQso qso;
  qso.exchange_received = "3A ABCDEFGHIJKLMNOP";
  send(instance_.qso_logged(qso));
  wait_total(1);
  EXPECT_TRUE(terminal().wait_for("stored as 1, as received: SECTION too long"));
  const std::vector<ContactRecord> records = contacts_of(drive() / kContactFile);
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(drop_trailing_blanks(records[0].exchange_3), "ABCDEFGHIJKL");
}

// A QSO that comes while a call sign is typed waits for that contact, and is stored after it.
TEST_F(LogWsjtx, AContactLoggedWhileACallIsTypedIsStoredAfterIt) {
  set_up_field_day();
  terminal().send_keys("w1aw");
  ASSERT_TRUE(terminal().wait_for("[w1aw"));
  send(instance_.qso_logged(LoggedQso{}));
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(log_.total(), 0) << terminal().screen();
  terminal().send_keys("Enter 2a Enter ct Enter");
  wait_total(2);
  const std::vector<ContactRecord> records = contacts_of(drive() / kContactFile);
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(drop_trailing_blanks(records[0].call_sign), "W1AW");
  EXPECT_EQ(drop_trailing_blanks(records[0].exchange_3), "CT");
  EXPECT_EQ(drop_trailing_blanks(records[1].call_sign), "K1ABC");
  EXPECT_EQ(drop_trailing_blanks(records[1].mode), "FT8");
}

// A QSO while the help menu is open is journaled at once and stored once the entry screen is
// back.
TEST_F(LogWsjtx, AContactLoggedInTheHelpMenuIsJournaledThenStoredBackAtTheEntryScreen) {
  set_up_field_day();
  terminal().send_keys("F1");
  ASSERT_TRUE(terminal().wait_for("HELP SCREEN MENU"));
  send(instance_.qso_logged(LoggedQso{}));
  const auto deadline = std::chrono::steady_clock::now() + TmuxTerminal::kDeadline;
  while (file_bytes(drive() / kWsjtxJournalFile).empty()) {
    ASSERT_LT(std::chrono::steady_clock::now(), deadline);
    std::this_thread::sleep_for(5ms);
  }
  std::this_thread::sleep_for(300ms);
  EXPECT_TRUE(contacts_of(drive() / kContactFile).empty());
  EXPECT_NE(terminal().screen().find("HELP SCREEN MENU"), std::string::npos);
  terminal().send_keys("Space");
  wait_total(1);
}

// A flood of datagrams neither blocks the keys nor loses the contact among them.
TEST_F(LogWsjtx, AFloodOfDatagramsLeavesTheKeysAnsweringAndItsContactStored) {
  set_up_field_day();
  const std::string decode = instance_.decode("CQ K9AAA EN52");
  for (int i = 0; i < 10000; ++i) send(decode);
  // A datagram the kernel dropped from a full socket buffer is UDP's way: the QSO is sent
  // until it is stored, and each copy after the first is the same contact, left.
  const std::string logged = instance_.qso_logged(LoggedQso{});
  const auto deadline = std::chrono::steady_clock::now() + TmuxTerminal::kDeadline;
  while (log_.total() != 1) {
    ASSERT_LT(std::chrono::steady_clock::now(), deadline) << terminal().screen();
    send(logged);
    std::this_thread::sleep_for(200ms);
  }
  terminal().send_keys("w1aw Enter 2a Enter ct Enter");
  wait_total(2);
}

// A QSO whose key another station of the club holds is not stored, and row 24 says who has it.
TEST_F(LogWsjtx, ARepeatOfAPeersContactIsNotStored) {
  StationFolder station1(log_.home() / "peers" / "STATION1");
  station1.setup("FIELD DAY", "");
  station1.contact(1, "K1ABC", "20 Mtr", "FT8", "17:59:00Z");
  set_up_field_day(" --peer '" + station1.path().string() + "'");
  send(instance_.qso_logged(LoggedQso{}));
  ASSERT_TRUE(terminal().wait_for("not stored. Worked by STATION1"));
  EXPECT_EQ(log_.total(), 0);
  EXPECT_TRUE(contacts_of(drive() / kContactFile).empty());
}

// A decoded call a peer has worked on WSJT-X's band and mode is highlighted in WSJT-X, once;
// an unworked one is not.
TEST_F(LogWsjtx, ADecodedCallAPeerWorkedIsHighlightedOnce) {
  StationFolder station1(log_.home() / "peers" / "STATION1");
  station1.setup("FIELD DAY", "");
  station1.contact(1, "K1ABC", "20 Mtr", "FT8", "17:59:00Z");
  set_up_field_day(" --peer '" + station1.path().string() + "'");
  send(instance_.status(14074000, "FT8"));
  for (const char* message : {"CQ K9AAA EN52", "CQ FD K1ABC FN42", "W1XYZ K1ABC -12"}) {
    send(instance_.decode(message));
  }
  std::vector<Highlight> highlights;
  const auto deadline = std::chrono::steady_clock::now() + 1500ms;
  while (std::chrono::steady_clock::now() < deadline) {
    pollfd ready{wsjtx_.fd(), POLLIN, 0};
    if (::poll(&ready, 1, 100) <= 0) continue;
    char bytes[2048];
    const ssize_t n = ::recv(wsjtx_.fd(), bytes, sizeof bytes, 0);
    ASSERT_GT(n, 0);
    const auto highlight = read_highlight(std::string_view(bytes, static_cast<std::size_t>(n)));
    ASSERT_TRUE(highlight);
    highlights.push_back(*highlight);
  }
  ASSERT_EQ(highlights.size(), 1u);
  EXPECT_EQ(highlights[0].call, "K1ABC");
  EXPECT_EQ(highlights[0].id, "WSJT-X");
  EXPECT_TRUE(highlights[0].background_valid);
}

// A log killed after WSJT-X's contact reached the journal and before its record stores it at
// the next start, and a contact the log holds already is not stored again.
TEST_F(LogWsjtx, TheJournalsContactsAreStoredAtTheNextStartOnceEach) {
  set_up_field_day();
  send(instance_.qso_logged(LoggedQso{}));
  wait_total(1);
  pid_t pid = static_cast<pid_t>(terminal().program_pid());
  ASSERT_GT(pid, 0);
  ASSERT_EQ(::kill(pid, SIGKILL), 0);
  // The journal holds a second contact whose record the kill cut off.
  LoggedQso second;
  second.dx_call = "W9XYZ";
  second.exchange_received = "1D WI";
  const std::string datagram = instance_.qso_logged(second);
  std::string why;
  const auto message = wsjtx::read_message(datagram, why);
  ASSERT_TRUE(message) << why;
  {
    std::ofstream journal(drive() / kWsjtxJournalFile, std::ios::binary | std::ios::app);
    journal << journal_line(WsjtxArrival{std::chrono::floor<std::chrono::milliseconds>(
                                             std::chrono::system_clock::now()),
                                         *message},
                            datagram);
  }
  for (int start = 0; start < 2; ++start) {
    SCOPED_TRACE(start);
    const auto deadline = std::chrono::steady_clock::now() + TmuxTerminal::kDeadline;
    while (::kill(pid, 0) == 0) {
      ASSERT_LT(std::chrono::steady_clock::now(), deadline);
      std::this_thread::sleep_for(5ms);
    }
    ASSERT_TRUE(log_.start(options()));
    ASSERT_TRUE(log_.ask_restore());
    ASSERT_NE(log_.choose_band_and_mode(), -1);
    wait_total(2);
    std::this_thread::sleep_for(300ms);
    const std::vector<ContactRecord> records = contacts_of(drive() / kContactFile);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(drop_trailing_blanks(records[1].call_sign), "W9XYZ");
    EXPECT_EQ(drop_trailing_blanks(records[1].exchange_2), "1D");
    pid = static_cast<pid_t>(terminal().program_pid());
    ASSERT_EQ(::kill(pid, SIGKILL), 0);
  }
}

}  // namespace
}  // namespace qvlox::testing
