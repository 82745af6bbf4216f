// The logging program among a club's stations: other stations' contacts in the duplicate check,
// row 24, the notice of a peer of another contest and the stations screen behind F3, on real
// peer folders written as a station's log writes them.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/log_test_kit.hpp"
#include "tests/station_folder.hpp"

namespace qvlox::testing {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kWorkedBefore = "  WORKED BEFORE  ";
constexpr std::string_view kStationsPrompt = "Fn3, Stations";

// Station 2's log on drive C with the peers of `peers_folder`; station 1 is the first peer.
struct ClubRun {
  LogRun run;
  const fs::path peers_folder = run.tp.home / "peers";
  StationFolder station1{peers_folder / "STATION1"};

  explicit ClubRun(const std::vector<std::string>& more_peers = {}) {
    std::vector<fs::path> folders{station1.path()};
    for (const std::string& name : more_peers) folders.push_back(peers_folder / name);
    run.with_peers(folders);
  }
  // Checks row 12's message cell and row 24 once the program has read the keys so far.
  void expect_rows(std::string_view message, std::string_view row_24) {
    run.term.then([this, message = std::string(message), row_24 = std::string(row_24)] {
      EXPECT_EQ(run.shown(12, 63, 17), message.empty() ? blanks(17) : message);
      EXPECT_EQ(run.row(24), fit_field(row_24, 80));
    });
  }
  // The calls of the contacts on drive C, in record order.
  std::vector<std::string> own_calls() {
    std::vector<std::string> calls;
    for (int n = 1; n <= run.records('C'); ++n) {
      calls.push_back(drop_trailing_blanks(run.record('C', n).substr(18, 10)));
    }
    return calls;
  }
};

// Station 1 worked W1AW on 20 m CW; station 2 is refused it there with row 24 naming station
// 1, the row comes back to the F3 prompt when the next contact starts, and the same call on 40 m
// is logged.
TEST(LogClub, AnotherStationsContactIsWorkedBeforeOnItsBandOnly) {
  ClubRun club;
  club.station1.setup("FIELD DAY", "");
  club.station1.contact(1, "W1AW");
  LogRun& r = club.run;
  r.new_log("field day", "", "", "");
  club.expect_rows("", std::string(kStationsPrompt));
  r.contact("w1aw", "/");
  club.expect_rows(kWorkedBefore, "Worked by STATION1 at 18:04Z on 20 Mtr CW");
  r.term.type("w");
  club.expect_rows("", "");
  r.term.line("1zz").line("2a").line("ct");
  club.expect_rows("", std::string(kStationsPrompt));
  // The band changed through the help menu to 40 m.
  r.term.press("F1").type("b").type("l").press("Space");
  r.contact("w1aw", "1a", "ct");
  club.expect_rows("", std::string(kStationsPrompt));
  r.run();
  EXPECT_EQ(club.own_calls(), (std::vector<std::string>{"W1ZZ", "W1AW"}));
  EXPECT_EQ(r.record('C', 2).substr(46, 7), "40 Mtr ");
}

// A peer set up as "FIELDDAY" logs the same contest as this "FIELD DAY" log: no notice, and
// its contacts are worked before here.
TEST(LogClub, FieldDaySpeltEitherWayIsOneContest) {
  ClubRun club;
  club.station1.setup("FIELDDAY", "");
  club.station1.contact(1, "W1AW");
  LogRun& r = club.run;
  r.new_log("field day", "", "", "");
  r.contact("w1aw", "/");
  club.expect_rows(kWorkedBefore, "Worked by STATION1 at 18:04Z on 20 Mtr CW");
  r.run();
  EXPECT_TRUE(club.own_calls().empty());
}

// Station 1's contact file is replaced by a rename, shrinks in place, vanishes with its folder
// and comes back; station 2 goes on logging through all of it and each check sees the file as
// it stands (a vanished peer counts with what was last read from it).
TEST(LogClub, FollowsAPeerThatIsReplacedShrinksVanishesAndComesBack) {
  ClubRun club;
  StationFolder& station1 = club.station1;
  station1.setup("FIELD DAY", "");
  station1.contact(1, "K1AA");
  LogRun& r = club.run;
  r.new_log("field day", "", "", "");
  r.contact("k1aa", "/");
  club.expect_rows(kWorkedBefore, "Worked by STATION1 at 18:04Z on 20 Mtr CW");
  r.term.then([&] {
    station1.replace_contacts(
        StationFolder::contact_record(1, "K2BB", "20 Mtr", "CW", "18:10:00Z") +
        StationFolder::contact_record(2, "K3CC", "20 Mtr", "CW", "18:11:00Z"));
  });
  r.contact("k2bb", "/");
  club.expect_rows(kWorkedBefore, "Worked by STATION1 at 18:10Z on 20 Mtr CW");
  r.contact("k1aa", "1a", "ct");  // no longer in station 1's log
  club.expect_rows("", std::string(kStationsPrompt));
  r.term.then(
      [&] { station1.write_contacts(StationFolder::contact_record(1, "K2BB", "20 Mtr", "CW")); });
  r.contact("k3cc", "1a", "ct");  // cut off the end of station 1's log
  r.term.then([&] { fs::rename(station1.path(), club.peers_folder / "away"); });
  r.contact("k2bb", "/");
  club.expect_rows(kWorkedBefore, "Worked by STATION1 at 18:04Z on 20 Mtr CW");
  r.contact("k5ee", "1a", "ct");
  r.term.then([&] {
    fs::rename(club.peers_folder / "away", station1.path());
    station1.contact(2, "K4DD");
  });
  r.contact("k4dd", "/");
  club.expect_rows(kWorkedBefore, "Worked by STATION1 at 18:04Z on 20 Mtr CW");
  r.run();
  EXPECT_EQ(club.own_calls(), (std::vector<std::string>{"K1AA", "K3CC", "K5EE"}));
}

// A peer of another contest is named in a notice after the setup, which waits for a key, and
// its contacts are not duplicates here; a peer that is not there yet stops nothing.
TEST(LogClub, APeerOfAnotherContestIsLeftOutWithANotice) {
  ClubRun club({"STATION3", "MISSING"});
  club.station1.setup("FIELD DAY", "");
  StationFolder station3(club.peers_folder / "STATION3");
  station3.setup("SPRINT");
  station3.contact(1, "K1AA");
  LogRun& r = club.run;
  r.start().term.type("c");
  r.setup("k1abc", "field day");
  r.term.then([&] {
    EXPECT_EQ(r.row(8), blanks(8) + "These stations log another contest; their contacts are " +
                            "left out:" + blanks(8));
    EXPECT_EQ(r.row(10), blanks(11) + "STATION3" + blanks(12) + "SPRINT" + blanks(43));
    EXPECT_EQ(r.row(11), blanks(80));
    EXPECT_EQ(r.shown(23, 1, 28), "Press any key to continue...");
  });
  r.term.press("Space").type("j").type("2");
  r.contact("k1aa", "1a", "ct");
  r.run();
  EXPECT_EQ(club.own_calls(), (std::vector<std::string>{"K1AA"}));
}

// Sets both data files of a station's folder to have last changed at `when`.
void set_changed(const fs::path& folder, std::chrono::system_clock::time_point when) {
  for (std::string_view file : {kSetupFile, kContactFile}) {
    fs::last_write_time(folder / file, std::chrono::file_clock::from_sys(when));
  }
}

// The stations screen: this station first, then each peer in the order given, with its
// contacts, its last contact's band, mode and time, and how long ago its files changed. Any
// key returns to the contact entry screen, drawn afresh.
TEST(LogClub, F3ShowsOneLinePerStationAndAnyKeyReturns) {
  ClubRun club({"STATION3", "STATION4"});
  club.station1.setup("FIELD DAY", "");
  club.station1.contact(1, "K1AA");
  club.station1.contact(2, "K1AB", "40 Mtr", "VOICE", "19:30:12Z");
  StationFolder station3(club.peers_folder / "STATION3");
  station3.setup("SPRINT");
  station3.contact(1, "K3AA");
  const auto changed = std::chrono::system_clock::time_point(std::chrono::seconds(1718460000));
  set_changed(club.station1.path(), changed);
  set_changed(station3.path(), changed);
  LogRun& r = club.run;
  r.club.now = [changed] { return changed + std::chrono::seconds(754); };
  r.start().term.type("c");
  r.setup("k1abc", "field day");
  r.term.press("Space").type("n").type("1");  // past the notice, 160 m VOICE
  r.contact("w1aw", "1a", "ct");
  r.term.press("F3");
  r.term.then([&] {
    EXPECT_EQ(r.shown(1, 36, 8), "STATIONS");
    EXPECT_EQ(
        r.row(2),
        fit_field("Station             Contacts  Band     Mode   Last at  Files changed", 80));
    const std::string own_record = r.record('C', 1);
    const std::string own_time = own_record.substr(37, 5) + own_record.substr(45, 1);
    EXPECT_EQ(r.row(3), fit_field("STATION2                   1  160 Mtr  VOICE  " + own_time +
                                      "   this station",
                                  80));
    EXPECT_EQ(r.row(4),
              fit_field("STATION1                   2  40 Mtr   VOICE  19:30Z   12 min ago", 80));
    EXPECT_EQ(
        r.row(5),
        fit_field("STATION3                   1  20 Mtr   CW     18:04Z   another contest", 80));
    EXPECT_EQ(r.row(6), fit_field("STATION4                   0" + blanks(27) + "unreachable", 80));
    EXPECT_EQ(r.row(7), blanks(80));
    EXPECT_EQ(r.shown(23, 1, 35), "Press any key to return to the log.");
  });
  r.term.type("x");
  r.term.then([&] {
    EXPECT_EQ(r.shown(23, 1, 22), "Fn1, Help:  Fn2, Abbr.");
    EXPECT_EQ(r.shown(24, 1, 13), kStationsPrompt);
    EXPECT_EQ(r.shown(20, 8, 11), "CALL SIGN: ");
    EXPECT_NE(r.row(1).find("FIELD DAY"), std::string::npos);
  });
  r.contact("w1ab", "1a", "ct");
  r.run();
  EXPECT_EQ(club.own_calls(), (std::vector<std::string>{"W1AW", "W1AB"}));
}

// F3 pressed in the middle of a contact types nothing and waits: the stations screen opens
// once the contact is stored. Without peers F3 is no key of the log's at all.
TEST(LogClub, F3IsHeldDuringAContactAndIsNothingWithoutPeers) {
  ClubRun club;
  club.station1.setup("FIELD DAY", "");
  LogRun& r = club.run;
  r.new_log("field day", "", "", "");
  r.term.line("w1aw").type("1").press("F3").line("a").line("ct");
  r.term.then([&] { EXPECT_EQ(r.shown(1, 36, 8), "STATIONS"); });
  r.term.press("Space");
  r.run();
  EXPECT_EQ(r.record('C', 1).substr(58, 12), fit_field("1A", 12));

  LogRun alone;
  alone.new_log("field day", "", "", "");
  alone.term.press("F3");
  alone.contact("w1aw", "1a", "ct");
  alone.term.then([&] {
    EXPECT_EQ(alone.row(24), blanks(80));
    EXPECT_EQ(alone.shown(20, 8, 11), "CALL SIGN: ");
  });
  alone.run();
  EXPECT_EQ(alone.records('C'), 1);
}

}  // namespace
}  // namespace qvlox::testing
