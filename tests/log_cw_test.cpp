// CW from the logging program: the message file and the filling of its fields; the keyer keys
// of the entry screen in whole runs against a keyer of the test's own; and the real `log` in
// tmux sending through the real cwdaemon, seen through a relay that keeps what was sent.

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "log/cw_messages.hpp"
#include "platform/cw_keyer.hpp"
#include "tests/cwdaemon_kit.hpp"
#include "tests/log_in_tmux.hpp"
#include "tests/log_test_kit.hpp"

namespace qvlox::testing {
namespace {

// A keyer that keeps what it is asked.
struct ScriptedKeyer : Keyer {
  std::vector<std::string> sent;
  int aborts = 0;
  KeyerStatus now;
  void send(std::string_view text) override {
    sent.emplace_back(text);
    now.sending = text;
  }
  void abort() override {
    ++aborts;
    now.sending.clear();
  }
  void set_wpm(int wpm) override { now.wpm = std::clamp(wpm, kSlowestWpm, kFastestWpm); }
  KeyerStatus status() const override { return now; }
};

TEST(CwMessages, FileLinesAndTheirFaults) {
  std::string error;
  const auto messages = parse_cw_messages(
      "# a comment\n\n4 cq fd {MYCALL}\r\nF12  {CALL} {exch} {NR} \n 5 TU\n", error);
  ASSERT_TRUE(messages) << error;
  EXPECT_EQ((*messages)[0], "CQ FD {MYCALL}");
  EXPECT_EQ((*messages)[1], "TU");
  EXPECT_EQ((*messages)[2], "") << "a key the file leaves out sends nothing";
  EXPECT_EQ((*messages)[8], "{CALL} {EXCH} {NR}");

  struct Case {
    const char* text;
    const char* error;
  };
  for (const Case& c :
       {Case{"3 CQ", "line 1: begin with the key's number, 4 to 12"},
        Case{"\n13 CQ", "line 2: begin with the key's number, 4 to 12"},
        Case{"4CQ", "line 1: begin with the key's number, 4 to 12"},
        Case{"CQ TEST", "line 1: begin with the key's number, 4 to 12"},
        Case{"4 CQ {HISCALL}", "line 1: no field {HISCALL} (MYCALL, CALL, EXCH, NR)"},
        Case{"4 CQ {CALL", "line 1: no field { (MYCALL, CALL, EXCH, NR)"},
        Case{"4 QRS-QRQ", "line 1: \"-\" is not sent (letters, digits, blanks and . , / ? =)"}}) {
    error.clear();
    EXPECT_FALSE(parse_cw_messages(c.text, error)) << c.text;
    EXPECT_EQ(error, c.error) << c.text;
  }
}

TEST(CwMessages, FieldsFilledAndWhatCannotBeSentLeftOut) {
  const CwFields fields{"K1ABC", "w1aw/3", "2A CT", 17};
  struct Case {
    const char* message;
    const char* sent;
  };
  for (const Case& c :
       {Case{"CQ FD {MYCALL} {MYCALL}", "CQ FD K1ABC K1ABC"}, Case{"{CALL} {EXCH}", "W1AW/3 2A CT"},
        Case{"NR {NR}", "NR 17"}, Case{"{CALL}{CALL}", "W1AW/3W1AW/3"}}) {
    EXPECT_EQ(fill_cw_message(c.message, fields), c.sent) << c.message;
  }
  // An empty call field, and a call typed with what the keyer would read as speed changes.
  EXPECT_EQ(fill_cw_message("{CALL} {EXCH}", {"K1ABC", "", "5NN", 1}), "5NN");
  EXPECT_EQ(fill_cw_message("{CALL}", {"K1ABC", "", "5NN", 1}), "");
  EXPECT_EQ(fill_cw_message("{CALL} TU", {"K1ABC", "w1+aw-~", "", 1}), "W1AW TU");
}

TEST(CwMessages, TheBuiltInSetIsTheOneTheManualPageShows) {
  std::ifstream page(std::string(QVLOX_SOURCE_DIR) + "/man/qvlox-log.1");
  const std::string text{std::istreambuf_iterator<char>(page), std::istreambuf_iterator<char>()};
  const CwMessageTexts& messages = default_cw_messages();
  for (std::size_t i = 0; i < messages.size(); ++i) {
    if (messages[i].empty()) continue;
    const std::string line = std::to_string(i + 4) + "  " + messages[i];
    EXPECT_NE(text.find(line), std::string::npos) << line;
  }
  std::string error;
  std::string file;
  for (std::size_t i = 0; i < messages.size(); ++i) {
    file += std::to_string(i + 4) + " " + messages[i] + "\n";
  }
  EXPECT_EQ(parse_cw_messages(file, error), messages) << error;
}

TEST(KeyerAddress, DefaultsAndFaults) {
  std::string error;
  const auto plain = parse_keyer_address("cwdaemon", error);
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->host, "127.0.0.1");
  EXPECT_EQ(plain->port, 6789);
  const auto given = parse_keyer_address("cwdaemon:::1:7000", error);
  ASSERT_TRUE(given);
  EXPECT_EQ(given->host, "::1");
  EXPECT_EQ(given->port, 7000);
  for (const char* bad : {"cw", "cwdaemonx", "cwdaemon:", "cwdaemon:7000", "cwdaemon:h:0",
                          "cwdaemon:radio.local:6789", "cwdaemon:127.0.0.1:65536"}) {
    EXPECT_FALSE(parse_keyer_address(bad, error)) << bad;
  }
}

struct LogCw : ::testing::Test {
  LogRun run;
  ScriptedKeyer keyer;
  LogCw() {
    run.keyer.keyer = &keyer;
    run.keyer.messages = default_cw_messages();
    run.keyer.messages[8] = "{CALL} {EXCH} {NR}";  // F12
  }
};

// The keys only send: the call typed around them, the record and the count are as without
// them, and each message has the fields as they stand when its key is pressed.
TEST_F(LogCw, MessageKeysSendWithTheirFieldsAndChangeNothingElse) {
  run.new_log("SPRINT");
  run.term.wait(10ms).press("F4 F5 F6 F7 F8 F10 F11");
  run.term.type("w1a").press("F9 F12").then(
      [&] { EXPECT_EQ(run.screen(21, 9, 10), "w1a       "); });
  run.term.type("w").press("Enter F12").press("Enter");
  run.term.wait(10ms).press("F12").then(
      [&] { EXPECT_EQ(run.screen(25, 1, 30), "CW 28 WPM  5NN 2              "); });
  run.run();
  EXPECT_EQ(keyer.sent,
            (std::vector<std::string>{"CQ K1ABC K1ABC TEST", "5NN", "TU K1ABC", "?", "AGN", "K1ABC",
                                      "W1A", "W1A 5NN 1", "W1AW 5NN 1", "5NN 2"}));
  EXPECT_EQ(run.term.bells(), 1) << "F11 has no message";
  const ContactRecord contact = decode_contact(run.record('C', 1));
  EXPECT_EQ(contact.call_sign, "W1AW      ");
  EXPECT_EQ(contact.exchange_2, "599         ");
  EXPECT_EQ(run.screen(21, 9, 10), "          ");
}

// Esc stops the keyer on the entry screen wherever the operator is, and types nothing; Page Up
// and Page Down change the speed by 2 within the keyer's range.
TEST_F(LogCw, EscStopsAndPageKeysChangeTheSpeed) {
  run.new_log("SPRINT");
  run.term.wait(10ms).press("F4 Esc").then(
      [&] { EXPECT_EQ(run.screen(25, 1, 12), "CW 28 WPM   "); });
  run.term.type("w1").press("Esc").type("aw").press("Enter Esc Enter");
  run.term.wait(10ms).press("PgUp PgUp PgDn").then([&] {
    EXPECT_EQ(run.screen(25, 1, 10), "CW 30 WPM ");
  });
  for (int i = 0; i < 30; ++i) run.term.press("PgUp");
  run.term.then([&] { EXPECT_EQ(run.screen(25, 1, 10), "CW 60 WPM "); });
  run.run();
  EXPECT_EQ(keyer.aborts, 3);
  EXPECT_EQ(decode_contact(run.record('C', 1)).call_sign, "W1AW      ");
}

// Enter sends message: the CQ on an empty call, his call and the exchange once the call is
// taken, TU once the contact is stored; a refused call and a cancelled contact send nothing.
TEST_F(LogCw, EnterSendsTheMessageOfEachStep) {
  run.keyer.esm = true;
  run.new_log("SPRINT");
  run.term.wait(10ms).press("Enter").then([&] {
    EXPECT_EQ(keyer.sent, std::vector<std::string>{"CQ K1ABC K1ABC TEST"});
    EXPECT_EQ(run.screen(24, 1, 80).find("TRY AGAIN"), std::string::npos);
  });
  run.term.wait(10ms).line("w1aw").then([&] { EXPECT_EQ(keyer.sent.back(), "W1AW 5NN"); });
  run.term.press("Enter").wait(10ms).then([&] { EXPECT_EQ(keyer.sent.back(), "TU K1ABC"); });
  run.term.wait(10ms).line("w1aw");             // worked before
  run.term.wait(10ms).line("k2").wait(10ms);    // a bad call sign
  run.term.wait(10ms).line("k2xyz").line("/");  // cancelled at the report
  run.run();
  EXPECT_EQ(keyer.sent,
            (std::vector<std::string>{"CQ K1ABC K1ABC TEST", "W1AW 5NN", "TU K1ABC", "K2XYZ 5NN"}));
  EXPECT_EQ(decode_contact(run.record('C', 1)).call_sign, "W1AW      ");
  EXPECT_EQ(run.records('C'), 1);
}

// The keyer's keys are not taken on the screens of the hot keys: F4 in the help menu is the
// menu's.
TEST_F(LogCw, TheHelpMenuKeepsItsKeys) {
  run.new_log("SPRINT");
  run.term.wait(10ms).press("F1").press("F4 Esc");
  run.run();
  EXPECT_TRUE(keyer.sent.empty());
  EXPECT_EQ(keyer.aborts, 0);
}

TEST_F(LogCw, ASilentKeyerIsNamedOnRowTwentyFive) {
  run.new_log("SPRINT");
  run.term.wait(10ms).then([&] { keyer.now.answering = false; });
  run.term.wait(600ms).then(
      [&] { EXPECT_EQ(run.screen(25, 1, 26), "CW: keyer not answering   "); });
  run.term.type("w1").wait(600ms).then([&] {
    EXPECT_EQ(run.screen(25, 1, 26), "CW: keyer not answering   ");
    keyer.now.answering = true;
  });
  run.term.wait(600ms).then([&] { EXPECT_EQ(run.screen(25, 1, 12), "CW 28 WPM   "); });
  run.run();
}

// Without a keyer the keyer's keys are what they were: nothing is typed, row 25 stays blank.
TEST(LogCwOff, TheKeyersKeysDoNothingWithoutOne) {
  LogRun run;
  run.new_log("SPRINT");
  run.term.wait(10ms).press("F4 F12 PgUp Esc").type("w1").press("F5 PgDn Esc").type("aw");
  run.term.then([&] { EXPECT_EQ(run.screen(21, 9, 10), "w1aw      "); });
  run.term.press("Enter Enter");
  run.run();
  EXPECT_EQ(run.screen(25, 1, 80), std::string(80, ' '));
  EXPECT_EQ(decode_contact(run.record('C', 1)).call_sign, "W1AW      ");
  EXPECT_EQ(run.term.bells(), 0);
}

// --- the real program and the real cwdaemon ---

struct CwdaemonLog : ::testing::Test {
  int daemon_port = free_udp_port();
  Cwdaemon daemon{daemon_port};
  CwRelay relay{daemon_port};
  TmuxLog log;

  // A new sprint log sending to `keyer_port`; true once its contest screen shows the keyer.
  bool start(const std::string& keyer_port, const std::string& more = "",
             const std::string& shows = "CW 28 WPM") {
    return log.start("--keyer cwdaemon:127.0.0.1:" + keyer_port + " " + more) &&
           log.set_up_new_log() && log.terminal().wait_for(shows);
  }

  // Waits, at most `within`, until row 25 says `text` and nothing more.
  bool row_25_says(const std::string& text,
                   std::chrono::milliseconds within = std::chrono::seconds(5)) {
    const auto deadline = std::chrono::steady_clock::now() + within;
    std::string row;
    while (std::chrono::steady_clock::now() < deadline) {
      const std::string screen = log.terminal().screen();
      std::size_t start = 0;
      for (int r = 1; r < 25 && start != std::string::npos; ++r)
        start = screen.find('\n', start) + 1;
      row = screen.substr(start, screen.find('\n', start) - start);
      while (!row.empty() && row.back() == ' ') row.pop_back();
      if (row == text) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ADD_FAILURE() << "row 25 says \"" << row << "\", not \"" << text << "\"";
    return false;
  }
};

TEST_F(CwdaemonLog, EachMessageReachesCwdaemonAndIsEchoedOnceSent) {
  ASSERT_TRUE(start(std::to_string(relay.port()), "--wpm 60 --sent '599 CT'", "CW 60 WPM"));
  TmuxTerminal& t = log.terminal();
  EXPECT_TRUE(
      relay.passed("\x1b"
                   "260"));
  t.send_keys("F4");
  ASSERT_TRUE(row_25_says("CW 60 WPM  CQ K1ABC K1ABC TEST"));
  // Row 25 says the message until cwdaemon has sent it.
  ASSERT_TRUE(row_25_says("CW 60 WPM", std::chrono::seconds(10)));
  t.send_keys("w1aw F9 F5 F6 F7 F8 F10 Enter Enter");
  const std::vector<std::string> expected = {
      "CQ K1ABC K1ABC TEST", "W1AW", "599 CT", "TU K1ABC", "?", "AGN", "K1ABC"};
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (relay.texts() != expected && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_EQ(relay.texts(), expected);
  ASSERT_TRUE(row_25_says("CW 60 WPM", std::chrono::seconds(20)));
  // Each text was asked to be echoed; cwdaemon keeps the last request, and echoes it once it
  // has sent all it was given, which at 60 WPM takes seconds.
  std::vector<std::string> asked;
  std::optional<Datagram> last_text;
  std::optional<Datagram> echo;
  for (const Datagram& d : relay.datagrams()) {
    if (!d.from_daemon && d.bytes.starts_with("\x1bhm")) asked.push_back(d.bytes.substr(2));
    if (!d.from_daemon && d.bytes == "K1ABC") last_text = d;
    if (d.from_daemon && d.bytes.starts_with("hm")) echo = d;
  }
  ASSERT_EQ(asked.size(), 7U);
  ASSERT_TRUE(last_text && echo);
  EXPECT_EQ(echo->bytes, "h" + asked.back() + "\r\n");
  EXPECT_GT(echo->at - last_text->at, std::chrono::seconds(2));
  EXPECT_EQ(log.total(), 1);
}

// Esc stops a long message at once: cwdaemon's abort, its "break", and the message's echo never
// comes. Then the speed keys reach it.
TEST_F(CwdaemonLog, EscStopsALongMessageAndThePageKeysSetTheSpeed) {
  const std::filesystem::path messages = log.terminal().dir() / "messages";
  std::ofstream(messages) << "12 CQ CQ CQ TEST {MYCALL} {MYCALL} {MYCALL} TEST TEST TEST\n";
  ASSERT_TRUE(start(std::to_string(relay.port()), "--cw-messages '" + messages.string() + "'"));
  TmuxTerminal& t = log.terminal();
  t.send_keys("F12");
  ASSERT_TRUE(t.wait_for("CW 28 WPM  CQ CQ CQ TEST K1ABC"));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  const auto stopped_at = std::chrono::steady_clock::now();
  t.send_keys("Escape");
  EXPECT_TRUE(relay.passed("break\r\n", true, std::chrono::milliseconds(500)));
  ASSERT_TRUE(row_25_says("CW 28 WPM", std::chrono::seconds(1)));
  EXPECT_LT(std::chrono::steady_clock::now() - stopped_at, std::chrono::seconds(1));
  t.send_keys("PPage PPage NPage PPage");
  ASSERT_TRUE(t.wait_for("CW 32 WPM"));
  for (const char* speed : {"\x1b"
                            "230",
                            "\x1b"
                            "232"})
    EXPECT_TRUE(relay.passed(speed)) << speed;
  for (const Datagram& d : relay.datagrams()) {
    EXPECT_FALSE(d.from_daemon && d.bytes.starts_with("hm")) << "the stopped message was echoed";
  }
}

// A keyer that stops is named on row 25 within 2 s of the key that found it gone, and once it is
// back the log finds it again by itself, and gives it the speed again.
TEST_F(CwdaemonLog, AKeyerStoppedThenBack) {
  ASSERT_TRUE(start(std::to_string(daemon_port), "--wpm 24", "CW 24 WPM"));
  TmuxTerminal& t = log.terminal();
  daemon.stop();
  const auto pressed = std::chrono::steady_clock::now();
  t.send_keys("F4");
  ASSERT_TRUE(t.wait_for("CW: keyer not answering", std::chrono::seconds(2)));
  EXPECT_LT(std::chrono::steady_clock::now() - pressed, std::chrono::seconds(2));
  // The entry goes on meanwhile.
  ASSERT_TRUE(log.log_contact("w1aw"));
  ASSERT_TRUE(daemon.start());
  ASSERT_TRUE(t.wait_for("CW 24 WPM", std::chrono::seconds(3)));
  EXPECT_EQ(log.total(), 1);
}

// Ctrl+C ends the program at once while a long message is sent, and stops the message.
TEST_F(CwdaemonLog, CtrlCEndsAtOnceAndStopsTheMessage) {
  const std::filesystem::path messages = log.terminal().dir() / "messages";
  std::ofstream(messages) << "4 CQ CQ CQ TEST {MYCALL} {MYCALL} {MYCALL} TEST TEST TEST\n";
  ASSERT_TRUE(start(std::to_string(relay.port()), "--cw-messages '" + messages.string() + "'"));
  TmuxTerminal& t = log.terminal();
  t.send_keys("F4");
  ASSERT_TRUE(t.wait_for("CW 28 WPM  CQ CQ CQ"));
  const auto pressed = std::chrono::steady_clock::now();
  t.send_keys("C-c");
  ASSERT_TRUE(t.wait_for("ENDED status=0", std::chrono::seconds(2)));
  EXPECT_LT(std::chrono::steady_clock::now() - pressed, std::chrono::seconds(1));
  EXPECT_TRUE(relay.passed("break\r\n", true, std::chrono::milliseconds(500)));
}

}  // namespace
}  // namespace qvlox::testing
