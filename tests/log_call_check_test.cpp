// The known calls of a super check partial file on row 23 as a call sign is typed, with the
// real log in tmux; the file's loading and the index's lookups.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <tuple>
#include <vector>

#include "log/call_history.hpp"
#include "log/known_calls.hpp"
#include "shared/records.hpp"
#include "tests/log_in_tmux.hpp"
#include "tests/processes.hpp"
#include "tests/record_builder.hpp"
#include "tests/station_folder.hpp"

namespace qvlox::testing {
namespace {

namespace fs = std::filesystem;

// Calls around K1ABC and W1ABD, a comment, a blank line, two lines that are no call, one in
// lower case and one with a carriage return.
constexpr std::string_view kScpText =
    "# Super check partial\n"
    "K1AB\n"
    "K1ABC\r\n"
    "K1ABD\n"
    "KK1ABC\n"
    "\n"
    "n1abc\n"
    "W1ABC\n"
    "W1AXBD\n"
    "W1BD\n"
    "NOT A CALL\n"
    "ABCDEF\n";

fs::path write_scp(const fs::path& folder) {
  fs::create_directories(folder);
  fs::path file = folder / "MASTER.SCP";
  std::ofstream(file, std::ios::binary) << kScpText;
  return file;
}

std::string row_of(const std::string& screen, int row) {
  std::size_t at = 0;
  for (int r = 1; r < row && at != std::string::npos; ++r) at = screen.find('\n', at) + 1;
  const std::size_t end = screen.find('\n', at);
  std::string line = screen.substr(at, end - at);
  while (!line.empty() && line.back() == ' ') line.pop_back();
  return line;
}

TEST(KnownCalls, ReadsCallsSkipsAndCountsTheRest) {
  std::size_t skipped = 0;
  const KnownCalls known = KnownCalls::from_text(kScpText, skipped);
  EXPECT_EQ(skipped, 2U);
  EXPECT_EQ(known.size(), 8U);
  EXPECT_TRUE(known.contains("N1ABC"));
  EXPECT_TRUE(known.contains("K1ABC"));
  EXPECT_FALSE(known.contains("K1A"));
}

TEST(KnownCalls, HoldingPutsExactThenStartingThenInside) {
  std::size_t skipped = 0;
  const KnownCalls known = KnownCalls::from_text(kScpText, skipped);
  using Calls = std::vector<std::string_view>;
  EXPECT_EQ(known.holding("K1AB", 10), (Calls{"K1AB", "K1ABC", "K1ABD", "KK1ABC"}));
  EXPECT_EQ(known.holding("1ABC", 10), (Calls{"K1ABC", "KK1ABC", "N1ABC", "W1ABC"}));
  EXPECT_EQ(known.holding("1AB", 2), (Calls{"K1AB", "K1ABC"}));
  EXPECT_EQ(known.holding("ZZZ", 10), Calls{});
}

TEST(KnownCalls, OneAwayFindsAChangedAnAddedAndADroppedCharacter) {
  std::size_t skipped = 0;
  const KnownCalls known = KnownCalls::from_text(kScpText, skipped);
  using Calls = std::vector<std::string_view>;
  EXPECT_EQ(known.one_away("W1ABD", 10), (Calls{"K1ABD", "W1ABC", "W1AXBD", "W1BD"}));
  EXPECT_EQ(known.one_away("K1ABC", 10), (Calls{"K1AB", "K1ABD", "KK1ABC", "N1ABC", "W1ABC"}));
}

TEST(KnownCalls, AFileThatCannotBeUsedIsSaid) {
  const fs::path folder = fs::temp_directory_path() / ("qvlox-scp-" + std::to_string(getpid()));
  fs::create_directories(folder);
  std::size_t skipped = 0;
  std::string error;
  EXPECT_FALSE(read_known_calls(folder / "missing.scp", skipped, error));
  EXPECT_EQ(error, "no such file");
  EXPECT_FALSE(read_known_calls(folder, skipped, error));
  EXPECT_EQ(error, "not a regular file");
  fs::remove_all(folder);
}

constexpr std::string_view kHistoryText =
    "# Field Day 2026\n"
    "K9OLD,3A,CT\n"
    "!!Order!!,Call,Name,Exch1,Sect\n"
    "K1ABC,John,3A,CT\r\n"
    "W2XYZ,Mary,1D,ENY\n"
    "NOCALL,Nobody,1A,NH\n";

TEST(CallHistory, OffersTheFieldDayClassAndSectionOrTheNamedColumn) {
  std::size_t skipped = 0;
  std::string error;
  const std::optional<CallHistory> history = CallHistory::from_text(kHistoryText, skipped, error);
  ASSERT_TRUE(history) << error;
  EXPECT_EQ(skipped, 2U) << "the line before the column names and NOCALL";
  EXPECT_EQ(history->size(), 2U);
  EXPECT_EQ(history->offer("K1ABC", "CLASS", 2, true), "3A");
  EXPECT_EQ(history->offer("K1ABC", "SECTION", 3, true), "CT");
  EXPECT_EQ(history->offer("W2XYZ", "NAME", 2, false), "MARY");
  EXPECT_EQ(history->offer("K1ABC", "RST", 2, false), "3A") << "Exch1 for the 2nd item";
  EXPECT_EQ(history->offer("K1ABC", "ZONE", 3, false), std::nullopt) << "no Exch2 column";
  EXPECT_EQ(history->offer("K1XX", "CLASS", 2, true), std::nullopt);
  EXPECT_FALSE(CallHistory::from_text("K1ABC,3A,CT\n", skipped, error));
  EXPECT_EQ(error, "no \"!!Order!!\" line naming a Call column");
}

class LogCallCheck : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(have_tmux()) << "tmux is not installed: tools/deps installs it";
  }
};

// A missing file ends the start with status 2 and a message naming it, before any screen.
TEST_F(LogCallCheck, AMissingFileEndsTheStart) {
  const CommandResult run = run_command(std::string(QVLOX_BINARY_DIR) +
                                        "/log --scp /nonexistent/MASTER.SCP 2>&1 </dev/null");
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.out.find("--scp \"/nonexistent/MASTER.SCP\": no such file"), std::string::npos)
      << run.out;
  const CommandResult env = run_command("QVLOX_SCP=/nonexistent/X.SCP " +
                                        std::string(QVLOX_BINARY_DIR) + "/log 2>&1 </dev/null");
  EXPECT_EQ(env.status, 2);
  EXPECT_NE(env.out.find("/nonexistent/X.SCP"), std::string::npos) << env.out;
}

// Row 23 after 2, 3, 4 and 5 keys of a call sign, N+1 after a complete call, and the row
// blank again once the contact ends; a call worked before on this band and mode is in reverse.
TEST_F(LogCallCheck, TheRowFollowsEachKeyAndEndsWithTheContact) {
  TmuxLog log;
  const fs::path scp = write_scp(log.home() / "lists");
  ASSERT_TRUE(log.start("--scp '" + scp.string() + "'"));
  ASSERT_TRUE(log.set_up_new_log());
  TmuxTerminal& t = log.terminal();

  t.send_keys("k 1");
  ASSERT_TRUE(t.wait_for("[k1"));
  EXPECT_EQ(row_of(t.screen(), 23), "");
  const std::vector<std::pair<std::string, std::string>> steps = {
      {"a", "K1AB K1ABC K1ABD KK1ABC"},
      {"b", "K1AB K1ABC K1ABD KK1ABC"},
      {"c", "K1ABC KK1ABC N+1: K1AB K1ABD N1ABC W1ABC"},
  };
  for (const auto& [key, row] : steps) {
    t.send_keys(key);
    ASSERT_TRUE(t.wait_for(row)) << "after " << key << ":\n" << t.screen();
    EXPECT_EQ(row_of(t.screen(), 23), row);
  }
  t.send_keys("Enter Enter");
  ASSERT_TRUE(t.wait_for("Fn1, Help"));
  EXPECT_EQ(row_of(t.screen(), 23), "Fn1, Help:  Fn2, Abbr.");

  // The N+1 of a changed, an added and a dropped character; then K1ABC, now worked before.
  t.send_keys("w 1 a b d");
  ASSERT_TRUE(t.wait_for("N+1: K1ABD W1ABC W1AXBD W1BD")) << t.screen();
  t.send_keys("/ Enter");
  ASSERT_TRUE(t.wait_for("Fn1, Help"));
  t.send_keys("k 1 a");
  ASSERT_TRUE(t.wait_for("K1AB K1ABC K1ABD KK1ABC"));
  const ShownScreen shown = t.shown();
  EXPECT_EQ(shown.at(23, 6).text, "K");
  EXPECT_EQ(shown.at(23, 6).bg, 7) << "K1ABC, worked on 20 m CW, is marked";
  EXPECT_NE(shown.at(23, 1).bg, 7) << "K1AB, not worked, is not";
}

// The club's calls: one a peer logged on this band and mode is worked before, in reverse and
// named by that station; one it logged on another band, not in the file, is known all the same.
TEST_F(LogCallCheck, ThePeersCallsAreKnownAndMarkedWithTheirStation) {
  TmuxLog log;
  const fs::path scp = write_scp(log.home() / "lists");
  StationFolder peer(log.home() / "peers" / "STATION2");
  peer.setup("SPRINT");
  peer.contact(1, "K1ABD", "20 Mtr", "CW");
  peer.contact(2, "K1XYZ", "40 Mtr", "CW");
  ASSERT_TRUE(log.start("--scp '" + scp.string() + "' --peer '" + peer.path().string() + "'"));
  ASSERT_TRUE(log.set_up_new_log());
  TmuxTerminal& t = log.terminal();

  t.send_keys("k 1 x");
  ASSERT_TRUE(t.wait_for("K1XYZ(STATION2)")) << t.screen();
  EXPECT_NE(t.shown().at(23, 1).bg, 7) << "K1XYZ was logged on 40 m, not on 20 m";
  t.send_keys("BSpace a");
  ASSERT_TRUE(t.wait_for("K1AB K1ABC K1ABD(STATION2) KK1ABC")) << t.screen();
  const ShownScreen shown = t.shown();
  EXPECT_EQ(shown.at(23, 12).text, "K");
  EXPECT_EQ(shown.at(23, 12).bg, 7) << "K1ABD, worked by STATION2 on 20 m CW, is marked";
  EXPECT_NE(shown.at(23, 17).bg, 7) << "the station's name is not";
}

// A Field Day log with a call history: the class and section of a call found are offered in
// their fields, Enter keeps the class, a typed section replaces the one offered; the record
// holds what was taken and typed.
TEST_F(LogCallCheck, TheHistorysExchangeIsOfferedKeptWithEnterAndReplacedByTyping) {
  TmuxTerminal t;
  const fs::path lists = t.home() / "lists";
  fs::create_directories(lists);
  std::ofstream(lists / "history.csv", std::ios::binary) << kHistoryText;
  const fs::path drive = t.home() / "C";
  fs::create_directories(drive);
  t.start("log", "xterm-256color", "C.UTF-8",
          "--drive 'C=" + drive.string() + "' --call-history '" + (lists / "history.csv").string() +
              "'");
  ASSERT_TRUE(set_up_field_day_on_c(t, "w1aw"));

  t.send_keys("k 1 a b c Enter");
  ASSERT_TRUE(t.wait_for("[3A          ]")) << t.screen();
  const ShownScreen offered = t.shown();
  EXPECT_NE(offered.at(21, 34).fg, offered.at(21, 9).fg) << "the offer's colour says so";
  t.send_keys("Enter");
  ASSERT_TRUE(t.wait_for("[CT          ]")) << t.screen();
  EXPECT_EQ(t.shown().at(21, 34).fg, t.shown().at(21, 9).fg) << "the class taken is typed text";
  t.send_keys("n");
  ASSERT_TRUE(t.wait_for("[N           ]")) << t.screen();
  t.send_keys("h Enter");
  ASSERT_TRUE(t.wait_for("Fn1, Help"));
  const std::string bytes = file_bytes(drive / std::string(kContactFile));
  ASSERT_GE(bytes.size(), static_cast<std::size_t>(kContactRecordLength));
  const ContactRecord record =
      decode_contact(std::string_view(bytes).substr(0, kContactRecordLength));
  EXPECT_EQ(drop_trailing_blanks(record.call_sign), "K1ABC");
  EXPECT_EQ(drop_trailing_blanks(record.exchange_2), "3A");
  EXPECT_EQ(drop_trailing_blanks(record.exchange_3), "NH");
}

// Every cell outside row 23 is as a run without the file shows it, as a call is typed.
TEST_F(LogCallCheck, TheRestOfTheScreenIsAsWithoutTheFile) {
  const auto screen_after_keys = [](const std::string& options) {
    TmuxLog log;
    const fs::path scp = write_scp(log.home() / "lists");
    EXPECT_TRUE(log.start(options.empty() ? "" : options + " '" + scp.string() + "'"));
    EXPECT_TRUE(log.set_up_new_log());
    log.terminal().send_keys("k 1 a b");
    EXPECT_TRUE(log.terminal().wait_for("[k1ab"));
    if (!options.empty()) {
      EXPECT_TRUE(log.terminal().wait_for("KK1ABC"));
    }
    return log.terminal().tmux("capture-pane -p -e -N -t qv");
  };
  const std::string with = screen_after_keys("--scp");
  const std::string without = screen_after_keys("");
  for (int row = 1; row <= 25; ++row) {
    if (row == 23) continue;
    std::string a = row_of(with, row);
    std::string b = row_of(without, row);
    if (row == 1 || row == 10) {  // the clock and the elapsed time run on between the runs
      a = a.substr(0, 30);
      b = b.substr(0, 30);
    }
    EXPECT_EQ(a, b) << "row " << row;
  }
}

// A club's Field Day log written by reporter as a call history, and read back as log reads
// one: each call offered the class and section of its latest contact, at whichever station.
TEST(ReporterCallHistory, AClubsLogComesBackAsTheHistoryLogReads) {
  TmuxTerminal scratch;  // its temporary folder
  const fs::path home = scratch.home();
  const auto write_station = [](const fs::path& folder, const std::vector<Contact>& contacts) {
    fs::create_directories(folder);
    std::ofstream(folder / std::string(kSetupFile), std::ios::binary) << encode(club_setup());
    std::ofstream(folder / std::string(kContactFile), std::ios::binary)
        << log_bytes(contacts, KeyOf::call_band_and_mode);
  };
  write_station(home / "A", {{"K1ABC", "20 Mtr", "CODE", "15 Jun 24", "14:03:00Z", "3A", "CT"},
                             {"W2XYZ", "40 Mtr", "VOICE", "15 Jun 24", "14:05:00Z", "1D", "ENY"}});
  write_station(home / "STATION2",
                {{"N3QQ", "20 Mtr", "CODE", "15 Jun 24", "14:10:00Z", "2A", "EPA"},
                 {"K1ABC", "40 Mtr", "CODE", "15 Jun 24", "15:00:00Z", "4A", "CT"}});
  const fs::path out = home / "history.csv";
  const CommandResult run =
      run_command(std::string(QVLOX_BINARY_DIR) + "/reporter --home " + quoted(home) + " --peer " +
                  quoted(home / "STATION2") + " --call-history " + quoted(out) + " 2>&1");
  ASSERT_EQ(run.status, 0) << run.out;
  const std::string text = file_bytes(out);
  EXPECT_NE(text.find("!!Order!!,Call,Exch1,Sect\nK1ABC,4A,CT\nN3QQ,2A,EPA\nW2XYZ,1D,ENY\n"),
            std::string::npos)
      << text;

  std::size_t skipped = 0;
  std::string error;
  const std::optional<CallHistory> history = CallHistory::from_text(text, skipped, error);
  ASSERT_TRUE(history) << error;
  EXPECT_EQ(skipped, 0U);
  EXPECT_EQ(history->size(), 3U);
  for (const auto& [call, cls, section] :
       std::vector<std::tuple<std::string, std::string, std::string>>{
           {"K1ABC", "4A", "CT"}, {"N3QQ", "2A", "EPA"}, {"W2XYZ", "1D", "ENY"}}) {
    EXPECT_EQ(history->offer(call, "CLASS", 2, true), cls) << call;
    EXPECT_EQ(history->offer(call, "SECTION", 3, true), section) << call;
  }
}

}  // namespace
}  // namespace qvlox::testing
