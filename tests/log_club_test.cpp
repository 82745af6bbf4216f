// The logging program among a club's stations: other stations' contacts in the duplicate check,
// row 24, the notice of a peer of another contest and the stations screen behind F3, on real
// peer folders written as a station's log writes them.

#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "shared/station_status.hpp"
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
    run.club.local_utc_seconds = as_if_utc;
  }
  // The log's local clock read as UTC, so that the status times do not hang on a zone.
  static std::int64_t as_if_utc(const ClockReading& r) {
    return days_from_civil(r.year, r.month, r.day) * 86400 +
           static_cast<std::int64_t>(r.hour) * 3600 + static_cast<std::int64_t>(r.minute) * 60 +
           r.second;
  }
  // Checks row 12's message cell and row 24 once the program has read the keys so far.
  void expect_rows(std::string_view message, std::string_view row_24) {
    run.term.then([this, message = std::string(message), row_24 = std::string(row_24)] {
      EXPECT_EQ(run.shown(12, 63, 17), message.empty() ? blanks(17) : message);
      EXPECT_EQ(run.row(24), fit_field(row_24, 80));
    });
  }
  // The calls of the contacts on `drive`, in record order.
  std::vector<std::string> own_calls(char drive = 'C') {
    std::vector<std::string> calls;
    for (int n = 1; n <= run.records(drive); ++n) {
      calls.push_back(drop_trailing_blanks(field_bytes(run.record(drive, n), kContactCallSign)));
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
  EXPECT_EQ(field_bytes(r.record('C', 2), kContactBand), "40 Mtr ");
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

// The test clock's start, 2024-06-15 14:03:00, read as UTC.
constexpr std::int64_t kClockStart = 1718460180;

// Puts a station's status file in place, as a replicated file arrives: written whole, then
// renamed over the old one.
void put_status(const fs::path& folder, const StationStatus& status) {
  const fs::path temporary = folder / ".syncthing.QVLOX.STA.tmp";
  std::ofstream(temporary, std::ios::binary) << encode_status(status);
  fs::rename(temporary, folder / kStatusFile);
}

// The stations screen: this station first, then each peer in the order given, with its
// contacts, the band and mode it is on now (its status file's, else its last contact's), its
// last contact's time, when its status last arrived here by this machine's clock ("offline"
// after 3 minutes) and what is amiss with it, a clock more than 2 minutes off included. A
// station's own clock off the median of its peers is said once on row 24. Any key returns to
// the contact entry screen, drawn afresh.
TEST(LogClub, F3ShowsEachStationsBandModeHeardAndClock) {
  ClubRun club({"STATION3", "STATION4", "STATION5"});
  club.station1.setup("FIELD DAY", "");
  club.station1.contact(1, "K1AA");
  club.station1.contact(2, "K1AB", "20 Mtr", "CW", "19:30:12Z");
  StationFolder station3(club.peers_folder / "STATION3");
  station3.setup("SPRINT");
  station3.contact(1, "K3AA");
  StationFolder station5(club.peers_folder / "STATION5");
  station5.setup("FIELD DAY", "");
  // Station 1 is on 40 m voice now with its clock 5 h 02 min slow; station 5's clock is right.
  // Their status files are of an earlier version, without the machine's clock: they count
  // from when they arrived.
  put_status(club.station1.path(),
             {"STATION1", "40 Mtr", "VOICE", kClockStart - (5 * 3600 + 2 * 60), 2, std::nullopt});
  put_status(station5.path(), {"STATION5", "15 Mtr", "CW", kClockStart, 0, std::nullopt});
  auto now = std::chrono::system_clock::now() + std::chrono::seconds(10);
  LogRun& r = club.run;
  r.club.now = [&now] { return now; };
  r.start().term.type("c");
  r.setup("k1abc", "field day");
  r.term.press("Space").type("n").type("1");  // past the notice, 160 m VOICE
  // Two peers tell their clocks; their median is 2 h 31 min behind this one.
  r.term.then([&] {
    EXPECT_EQ(r.row(24), fit_field("This station's clock is 2 h 31 min fast against the other "
                                   "stations'",
                                   80));
  });
  r.contact("w1aw", "1a", "ct");
  r.term.then([&] { EXPECT_EQ(r.shown(24, 1, 13), kStationsPrompt); });  // said once
  r.term.press("F3");
  r.term.then([&] {
    EXPECT_EQ(r.shown(1, 36, 8), "STATIONS");
    EXPECT_EQ(r.row(2),
              fit_field("Station      Contacts Band    Mode  Last at Heard        Notes", 80));
    const std::string time = field_bytes(r.record('C', 1), kContactTime);  // "hh:mm:ssZ"
    const std::string own_time = time.substr(0, 5) + time.substr(8, 1);
    EXPECT_EQ(r.row(3), fit_field("STATION2            1 160 Mtr VOICE " + own_time +
                                      "  this station clock 2 h 31 min fast",
                                  80));
    EXPECT_EQ(r.row(4), fit_field("STATION1            2 40 Mtr  VOICE 19:30Z  10 s ago     "
                                  "clock 5 h 02 min slow",
                                  80));
    EXPECT_EQ(r.row(5), fit_field("STATION3            1 20 Mtr  CW    18:04Z  offline      "
                                  "another contest",
                                  80));
    EXPECT_EQ(r.row(6),
              fit_field("STATION4            0" + blanks(23) + "offline      unreachable", 80));
    EXPECT_EQ(r.row(7),
              fit_field("STATION5            0 15 Mtr  CW" + blanks(12) + "10 s ago", 80));
    EXPECT_EQ(r.row(8), blanks(80));
    EXPECT_EQ(r.shown(23, 1, 35), "Press any key to return to the log.");
  });
  r.term.type("x");
  r.term.then([&] {
    EXPECT_EQ(r.shown(23, 1, 22), "Fn1, Help:  Fn2, Abbr.");
    EXPECT_EQ(r.shown(24, 1, 13), kStationsPrompt);
    EXPECT_EQ(r.shown(20, 8, 11), "CALL SIGN: ");
    EXPECT_NE(r.row(1).find("FIELD DAY"), std::string::npos);
    now += std::chrono::minutes(4);  // no status since: both stations are offline
  });
  r.term.press("F3");
  r.term.then([&] {
    const std::string time = field_bytes(r.record('C', 1), kContactTime);
    EXPECT_EQ(r.row(3), fit_field("STATION2            1 160 Mtr VOICE " + time.substr(0, 5) +
                                      time.substr(8, 1) + "  this station",
                                  80));
    EXPECT_EQ(r.row(4), fit_field("STATION1            2 40 Mtr  VOICE 19:30Z  offline", 80));
    EXPECT_EQ(r.row(7), fit_field("STATION5            0 15 Mtr  CW" + blanks(12) + "offline", 80));
  });
  r.term.type("x");
  r.contact("w1ab", "1a", "ct");
  r.run();
  EXPECT_EQ(club.own_calls(), (std::vector<std::string>{"W1AW", "W1AB"}));
}

// Names longer than the column keep their start and as much of their end as tells them
// apart: 25 stations named STATION-WITH-A-LONG-NAME-01 to -25 read STATION-W~01 to ~25 (as
// many as fit, the rest counted), where a cut at 12 would read STATION-WITH for every one.
TEST(LogClub, F3TellsApartStationsWhoseNamesBeginAlike) {
  std::vector<std::string> long_names;
  for (int n = 1; n <= 25; ++n) {
    long_names.push_back("STATION-WITH-A-LONG-NAME-" + std::string(n < 10 ? "0" : "") +
                         std::to_string(n));
  }
  ClubRun club(long_names);
  club.station1.setup("FIELD DAY", "");
  LogRun& r = club.run;
  r.new_log("field day", "", "", "");
  r.term.press("F3").then([&] {
    EXPECT_EQ(r.shown(3, 1, 13), "STATION2     ");
    EXPECT_EQ(r.shown(4, 1, 13), "STATION1     ");
    for (int n = 1; n <= 17; ++n) {
      EXPECT_EQ(r.shown(4 + n, 1, 13), "STATION-W~" + long_names[n - 1].substr(25) + " ") << n;
    }
    EXPECT_EQ(r.row(22), fit_field("and 8 more", 80));
  });
  r.term.press("Space");
  r.run();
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
  EXPECT_EQ(field_bytes(r.record('C', 1), kContactExchange2), fit_field("1A", 12));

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

// A status file counts from when its station wrote it, by the machine's clock it holds, not
// from when it arrived: station 1's, 5 minutes fast, arrives 60 s after it was written and
// reads 5 min fast, heard 70 s ago 10 s later. Station 3's machine stamp lies after its
// arrival (its machine's clock is fast): it counts from its arrival.
TEST(LogClub, F3CountsAStatusFromWhenItWasWritten) {
  ClubRun club({"STATION3"});
  club.station1.setup("FIELD DAY", "");
  StationFolder station3(club.peers_folder / "STATION3");
  station3.setup("FIELD DAY", "");
  using namespace std::chrono;
  const auto arrived = floor<seconds>(system_clock::now());
  const std::int64_t arrived_seconds = arrived.time_since_epoch().count();
  put_status(club.station1.path(),
             {"STATION1", "40 Mtr", "VOICE", kClockStart - 60 + 300, 2, arrived_seconds - 60});
  put_status(station3.path(),
             {"STATION3", "20 Mtr", "CW", kClockStart + 600, 0, arrived_seconds + 600});
  LogRun& r = club.run;
  r.club.now = [arrived] { return arrived + 10s; };
  r.new_log("field day", "", "", "");
  r.term.press("F3").then([&] {
    EXPECT_EQ(r.shown(4, 45, 35), fit_field("70 s ago     clock 5 min fast", 35));
    // It arrived within the second before.
    EXPECT_NE(r.shown(5, 45, 12).find(" s ago"), std::string::npos);
    EXPECT_EQ(r.shown(5, 58, 22), fit_field("clock 10 min fast", 22));
  });
  r.term.press("Space");
  r.run();
}

// While this station's own Syncthing does not run, row 24 says so once and F3 notes it on
// this station's line; the other stations are not "offline" for it: one tells how long ago
// it was last heard, one never heard says so. Once Syncthing runs, they are offline as before,
// and a new stop is said again.
TEST(LogClub, F3AndRow24SayWhenThisStationsSyncthingIsNotRunning) {
  ClubRun club({"STATION3"});
  club.station1.setup("FIELD DAY", "");
  using namespace std::chrono;
  const auto arrived = floor<seconds>(system_clock::now());
  put_status(club.station1.path(),
             {"STATION1", "40 Mtr", "VOICE", kClockStart, 2, arrived.time_since_epoch().count()});
  LogRun& r = club.run;
  r.club.now = [arrived] { return arrived + 10min; };
  bool running = false;
  r.club.syncthing_running = [&running] { return std::optional<bool>(running); };
  const std::string down =
      "This station's Syncthing is not running: the others' contacts do not come";
  r.new_log("field day", "", "", "");
  r.term.wait(2s).then([&] { EXPECT_EQ(r.row(24), fit_field(down, 80)); });
  r.term.press("F3").then([&] {
    EXPECT_EQ(r.shown(3, 58, 22), fit_field("Syncthing not running", 22));
    EXPECT_EQ(r.shown(4, 45, 12), fit_field("10 min ago", 12));
    EXPECT_EQ(r.shown(5, 45, 12), fit_field("not heard", 12));
  });
  r.term.press("Space").then([&] {
    EXPECT_EQ(r.shown(24, 1, 13), kStationsPrompt);  // said once
    running = true;
  });
  r.term.wait(2s).press("F3").then([&] {
    EXPECT_EQ(r.shown(3, 58, 22), blanks(22));
    EXPECT_EQ(r.shown(4, 45, 12), fit_field("offline", 12));
    EXPECT_EQ(r.shown(5, 45, 12), fit_field("offline", 12));
  });
  r.term.press("Space").then([&] { running = false; });
  r.term.wait(2s).then([&] { EXPECT_EQ(r.row(24), fit_field(down, 80)); });
  r.run();
}

// The status file on the own drive: station, band and mode in use, the clock in UTC, the
// contacts and the machine's clock, written when the log starts, again a minute later and at
// once at a band change; never written by a log without peers or a station name.
TEST(LogClub, TheStatusFileIsWrittenEachMinuteAndAtABandChange) {
  ClubRun club;
  club.station1.setup("FIELD DAY", "");
  LogRun& r = club.run;
  using namespace std::chrono;
  r.club.now = [] { return sys_days{2024y / 6 / 15} + 18h + 2min + 55s; };
  const auto status = [&] { return decode_status(r.file(kStatusFile)); };
  r.new_log("field day", "", "", "");
  r.term.then([&] {
    EXPECT_EQ(r.file(kStatusFile),
              "STATION2            20 Mtr CW   2024-06-15T14:03:00Z    02024-06-15T18:02:55Z\r\n");
  });
  r.contact("w1aw", "1a", "ct");
  r.term.wait(40s).then([&] {
    ASSERT_TRUE(status());
    EXPECT_EQ(status()->utc_seconds, kClockStart);  // not yet a minute
  });
  r.term.wait(25s).then([&] {
    ASSERT_TRUE(status());
    EXPECT_GE(status()->utc_seconds, kClockStart + 60);
    EXPECT_EQ(status()->contacts, 1);
  });
  r.term.press("F1").type("b").type("l").press("Space");  // 40 m, through the help menu
  r.term.then([&] {
    ASSERT_TRUE(status());
    EXPECT_EQ(status()->band, "40 Mtr");
    EXPECT_EQ(status()->mode, "CW");
    EXPECT_LT(status()->utc_seconds, kClockStart + 120);
  });
  r.run();

  LogRun alone;
  alone.new_log("field day", "", "", "");
  alone.contact_after_idle("w1aw", "1a", "ct");
  alone.run();
  EXPECT_EQ(alone.records('C'), 1);
  EXPECT_FALSE(fs::exists(alone.tp.drive_folder('C') / kStatusFile));
}

// A peers folder: its subfolders are stations, one that appears while the log runs included,
// without a restart; hidden folders (Syncthing's own) are none.
TEST(LogClub, AStationThatAppearsInThePeersFolderIsTakenWithoutARestart) {
  LogRun r;
  const fs::path peers = r.tp.home / "peers";
  StationFolder station1(peers / "STATION1");
  station1.setup("FIELD DAY", "");
  station1.contact(1, "W1AW");
  StationFolder versions(peers / ".stversions");
  versions.setup("FIELD DAY", "");
  versions.contact(1, "K9ZZ");
  r.with_peers({}, "STATION2", peers);
  r.new_log("field day", "", "", "");
  r.contact("w1aw", "/");
  r.term.then([&] {
    EXPECT_EQ(r.row(24), fit_field("Worked by STATION1 at 18:04Z on 20 Mtr CW", 80));
    StationFolder station3(peers / "STATION3");
    station3.setup("FIELD DAY", "");
    station3.contact(1, "K3AA");
  });
  r.term.type("w");  // the contact of w1aw is cancelled
  r.term.line("9zz").line("1a").line("ct");
  r.contact("k3aa", "/");
  r.term.then(
      [&] { EXPECT_EQ(r.row(24), fit_field("Worked by STATION3 at 18:04Z on 20 Mtr CW", 80)); });
  r.term.line("/");
  r.contact("k9zz", "1a", "ct");
  r.term.press("F3").then([&] {
    EXPECT_EQ(r.row(4).substr(0, 21), "STATION1            1");
    EXPECT_EQ(r.row(5).substr(0, 21), "STATION3            1");
    EXPECT_EQ(r.row(6), blanks(80));
  });
  r.term.press("Space");
  r.run();
  EXPECT_EQ(r.records('C'), 2);
}

// A peer whose setup file is missing, blank or not a file still has its contacts counted in
// the duplicate check, keyed by this log's rule, and F3 says "setup missing".
TEST(LogClub, APeerWithContactsAndNoReadableSetupStillCounts) {
  ClubRun club({"STATION3", "STATION4"});
  club.station1.contact(1, "K1AA");  // no setup file at all
  StationFolder station3(club.peers_folder / "STATION3");
  station3.contact(1, "K3AA");
  station3.write_setup_bytes(std::string(kSetupRecordLength, '\0'));
  StationFolder station4(club.peers_folder / "STATION4");
  station4.contact(1, "K4AA");
  fs::create_directory(station4.path() / kSetupFile);
  LogRun& r = club.run;
  r.new_log("field day", "", "", "");
  for (const std::string_view station : {"1", "3", "4"}) {
    const std::string call = "K" + std::string(station) + "AA";
    r.contact(call, "/");
    club.expect_rows(kWorkedBefore,
                     "Worked by STATION" + std::string(station) + " at 18:04Z on 20 Mtr CW");
    r.term.line("/");
  }
  r.term.press("F3").then([&] {
    for (int row = 4; row <= 6; ++row) EXPECT_EQ(r.shown(row, 58, 13), "setup missing") << row;
  });
  r.term.press("Space");
  r.term.press("F1").type("b").type("l").press("Space");  // on 40 m K1AA is a new contact
  r.contact("k1aa", "1a", "ct");
  r.run();
  EXPECT_EQ(club.own_calls(), (std::vector<std::string>{"K1AA"}));
}

// A peer's log replaced by a shorter one, then gone: F3 notes what it had, and row 24 warns
// once of each drop, the first time the entry screen waits again.
TEST(LogClub, APeerWhoseContactsDropIsNotedOnF3AndWarnedOnceOnRow24) {
  ClubRun club;
  StationFolder& station1 = club.station1;
  station1.setup("FIELD DAY", "");
  for (int n = 1; n <= 3; ++n) station1.contact(n, call_of(n));
  LogRun& r = club.run;
  r.new_log("field day", "", "", "");
  r.contact("k5aa", "1a", "ct");
  r.term.then([&] {
    EXPECT_EQ(r.shown(24, 1, 13), kStationsPrompt);
    station1.replace_contacts(StationFolder::contact_record(1, "K2BB"));
  });
  r.contact("k5ab", "1a", "ct");
  r.term.then(
      [&] { EXPECT_EQ(r.row(24), fit_field("STATION1: log replaced: had 3, has 1 now", 80)); });
  r.term.press("F3").then(
      [&] { EXPECT_EQ(r.shown(4, 58, 22), fit_field("log replaced: had 3", 22)); });
  r.term.press("Space").then([&] { EXPECT_EQ(r.shown(24, 1, 13), kStationsPrompt); });
  r.contact("k5ac", "1a", "ct");
  r.term.then([&] {
    EXPECT_EQ(r.shown(24, 1, 13), kStationsPrompt);  // warned once
    fs::remove(station1.path() / kContactFile);
  });
  r.contact("k5ad", "1a", "ct");
  r.term.then([&] { EXPECT_EQ(r.row(24), fit_field("STATION1: log gone: had 3", 80)); });
  r.term.press("F3").then([&] {
    EXPECT_EQ(r.shown(4, 1, 21), "STATION1            0");
    EXPECT_EQ(r.shown(4, 58, 22), fit_field("log gone: had 3", 22));
  });
  r.term.press("Space");
  r.run();
  EXPECT_EQ(r.records('C'), 4);
}

// A peer that starts a new log sets its older one aside: its setup and contacts go into an
// OLD- folder at once. Row 24 and F3 say the log was replaced and what it had, the old log's
// calls are no longer worked before, and the new log's first contact warns no more.
TEST(LogClub, APeerWhoseLogIsSetAsideIsWarnedAsReplaced) {
  ClubRun club;
  StationFolder& station1 = club.station1;
  station1.setup("FIELD DAY", "", "2024");
  for (int n = 1; n <= 3; ++n) station1.contact(n, call_of(n));
  LogRun& r = club.run;
  r.new_log("field day", "", "", "");
  r.contact("k5aa", "1a", "ct");
  r.term.then([&] {
    EXPECT_EQ(r.shown(24, 1, 13), kStationsPrompt);
    station1.set_aside();
  });
  r.contact("k5ab", "1a", "ct");
  r.term.then(
      [&] { EXPECT_EQ(r.row(24), fit_field("STATION1: log replaced: had 3, has 0 now", 80)); });
  r.term.press("F3").then([&] {
    EXPECT_EQ(r.shown(4, 1, 21), "STATION1            0");
    EXPECT_EQ(r.shown(4, 58, 22), fit_field("log replaced: had 3", 22));
  });
  r.term.press("Space").then([&] {
    station1.setup("FIELD DAY", "", "2024");
    station1.contact(1, "K2BB");
  });
  r.contact(call_of(1), "1a", "ct");  // the set-aside log's call: no longer worked before
  r.term.then([&] { EXPECT_EQ(r.shown(24, 1, 13), kStationsPrompt); });
  r.term.press("F3").then([&] {
    EXPECT_EQ(r.shown(4, 1, 21), "STATION1            1");
    EXPECT_EQ(r.shown(4, 58, 22), fit_field("log replaced: had 3", 22));
  });
  r.term.press("Space");
  r.run();
  EXPECT_EQ(r.records('C'), 3);
}

// A contact stored with its call sign blank: the entry a correction deleted, which keeps its
// key, its date and its number.
std::string deleted_record(int number, std::string_view key) {
  return contact_bytes(key, "", "15 Jun 24", "", "", "", "", "", number_text(number));
}

// A correction of the call sign or the band keys the contact by what it now says: the old key
// goes once no other contact holds it (contact 2 corrected to contact 1's call holds it after
// contact 1 is corrected away). A deleted entry, restored or deleted in this run, keeps its
// key in the file but no longer makes its call worked before, and F3 leaves deleted entries
// out of the station's contacts.
TEST(LogClub, ACorrectedContactIsWorkedBeforeAsItNowReads) {
  ClubRun club;
  club.station1.setup("SPRING SPRINT");
  LogRun& r = club.run;
  const auto stored = [](int number, std::string_view call) {
    return StationFolder::contact_record(number, call, "20 Mtr", "CW", "14:03:00L");
  };
  r.tp.write_file('A', kContactFile,
                  stored(1, "N5AA") + stored(2, "W1XX") + deleted_record(3, "K2BB20 Mtr") +
                      stored(4, "K3CC") + stored(5, "K4DD"));
  r.tp.write_file('A', kSetupFile, setup_bytes("SPRING SPRINT", "RST", "", "Y"));
  r.restore_saved();
  const auto contacts_on_f3 = [&](std::string_view count) {
    r.term.press("F3").then([&r, count = std::string(count)] {
      EXPECT_EQ(r.shown(3, 1, 21),
                std::string("STATION2") + blanks(13 - static_cast<int>(count.size())) + count);
    });
    r.term.press("Space");
  };
  contacts_on_f3("4");
  const auto worked_before = [&](std::string_view call) {
    r.contact(call, "/");
    r.term.then(
        [&r, call = std::string(call)] { EXPECT_EQ(r.shown(12, 63, 17), kWorkedBefore) << call; });
  };
  r.term.wait(10ms).press("F1").type("c");
  r.term.line("2").line("a").line("n5aa");
  r.term.line("1").line("a").line("n5az");
  r.term.line("4").line("b").type("l");  // 40 m
  r.term.line("5").line("h").line("y");
  r.term.line("q").press("Space");
  for (const std::string_view call : {"n5az", "n5aa"}) worked_before(call);
  r.contact("k2bb", "");  // its entry was deleted before the restore
  r.contact("k4dd", "");  // and this one in this run
  r.contact("w1xx", "");  // its key went with the correction of contact 2
  r.contact("k3cc", "");  // on 20 m: contact 4 is on 40 m now
  r.term.wait(10ms).press("F1").type("c").line("2").line("a").line("w1yy").line("q");
  r.term.press("Space");
  r.contact("n5aa", "");  // no contact holds it any more
  contacts_on_f3("8");
  r.run();
  EXPECT_EQ(r.record('A', 1), stored(1, "N5AZ"));
  EXPECT_EQ(r.record('A', 2), stored(2, "W1YY"));
  EXPECT_EQ(r.record('A', 3), deleted_record(3, "K2BB20 Mtr"));
  EXPECT_EQ(r.record('A', 4),
            StationFolder::contact_record(4, "K3CC", "40 Mtr", "CW", "14:03:00L"));
  EXPECT_EQ(r.record('A', 5), deleted_record(5, "K4DD20 Mtr"));
  EXPECT_EQ(club.own_calls('A'), (std::vector<std::string>{"N5AZ", "W1YY", "", "K3CC", "", "K2BB",
                                                           "K4DD", "W1XX", "K3CC", "N5AA"}));
}

// A peer's record rewritten in place at the same length is read again: its corrected call is
// worked before here and the old one is not; its deleted entry no longer makes its call worked
// before, and F3 leaves it out of that station's contacts.
TEST(LogClub, APeersCorrectedAndDeletedEntriesAreReadAgain) {
  ClubRun club;
  StationFolder& station1 = club.station1;
  station1.setup("SPRING SPRINT");
  station1.contact(1, "N5AA");
  station1.contact(2, "K2BB");
  LogRun& r = club.run;
  r.new_log("spring sprint", "RST", "", "Y");
  r.contact("n5aa", "/");
  club.expect_rows(kWorkedBefore, "Worked by STATION1 at 18:04Z on 20 Mtr CW");
  r.term.then([&] {
    const fs::path file = station1.path() / kContactFile;
    const auto written = fs::last_write_time(file);
    station1.write_contacts(StationFolder::contact_record(1, "N5AZ") +
                            deleted_record(2, "K2BB20 Mtr"));
    // As a write a moment later stamps it, whatever the file system's clock resolution.
    fs::last_write_time(file, written + std::chrono::seconds(1));
  });
  r.contact("n5az", "/");
  club.expect_rows(kWorkedBefore, "Worked by STATION1 at 18:04Z on 20 Mtr CW");
  r.contact("k2bb", "");
  r.contact("n5aa", "");
  r.term.press("F3").then([&] { EXPECT_EQ(r.shown(4, 1, 21), "STATION1            1"); });
  r.term.press("Space");
  r.run();
  EXPECT_EQ(club.own_calls(), (std::vector<std::string>{"K2BB", "N5AA"}));
}

// Row 24 names the station that logged the call first by the stored date and time, not the
// first peer given: station 1 comes first in the options and last by name. Within one second
// the station first by name answers, and within one station the lowest contact number; the
// zone letter is not looked at.
TEST(LogClub, Row24NamesTheStationThatLoggedTheCallFirst) {
  ClubRun club({"STATION0"});
  StationFolder station0(club.peers_folder / "STATION0");
  club.station1.setup("FIELD DAY", "");
  station0.setup("FIELD DAY", "");
  struct Logged {
    StationFolder* station;
    const char* call;
    const char* date;
    const char* time;
  };
  const Logged logged[] = {
      {&club.station1, "W1AW", "15 Jun 24", "19:30:00Z"},
      {&station0, "W1AW", "15 Jun 24", "18:04:00Z"},
      {&club.station1, "K2XY", "15 Jun 24", "18:05:00Z"},
      {&station0, "K2XY", "15 Jun 24", "18:05:00Z"},
      {&station0, "N3ZZ", "15 Jun 24", "00:10:00Z"},
      {&club.station1, "N3ZZ", "14 Jun 24", "23:59:00Z"},
      {&club.station1, "W4AA", "15 Jun 24", "19:00:00Z"},
      {&club.station1, "W4AA", "15 Jun 24", "18:30:00Z"},  // its time corrected
      {&station0, "W5AA", "15 Jun 24", "20:00:00L"},
      {&station0, "W5AA", "15 Jun 24", "20:00:00Z"},
  };
  std::string bytes[2];
  for (const Logged& l : logged) {
    std::string& file = bytes[l.station == &station0 ? 0 : 1];
    const int number = static_cast<int>(file.size()) / kContactRecordLength + 1;
    file += contact_bytes({l.call, "20 Mtr", "CW", l.date, l.time, "599", ""}, number,
                          KeyOf::call_band_and_mode);
  }
  station0.write_contacts(bytes[0]);
  club.station1.write_contacts(bytes[1]);

  LogRun& r = club.run;
  r.new_log("field day", "", "", "");
  const std::pair<const char*, const char*> cases[] = {
      {"w1aw", "Worked by STATION0 at 18:04Z on 20 Mtr CW"},
      {"k2xy", "Worked by STATION0 at 18:05Z on 20 Mtr CW"},
      {"n3zz", "Worked by STATION1 at 23:59Z on 20 Mtr CW"},
      {"w4aa", "Worked by STATION1 at 18:30Z on 20 Mtr CW"},
      {"w5aa", "Worked by STATION0 at 20:00L on 20 Mtr CW"},
  };
  for (const auto& [call, row_24] : cases) {
    r.contact(call, "/");
    club.expect_rows(kWorkedBefore, row_24);
  }
  r.run();
  EXPECT_TRUE(club.own_calls().empty());
}

// A damaged record at a peer (its block torn, no contact number) does not end its log: the
// contacts after it still count, as the own log's restore reads on past such a record, and F3
// counts it as the peer's own log does. A last record that holds no contact is not yet its log.
TEST(LogClub, APeersContactsAfterADamagedRecordStillCount) {
  ClubRun club;
  club.station1.setup("FIELD DAY", "");
  std::string damaged = StationFolder::contact_record(2, "K2BB");
  damaged.replace(40, 47, 47, '\0');
  club.station1.write_contacts(
      StationFolder::contact_record(1, "K1AA") + damaged +
      StationFolder::contact_record(3, "W1AW", "20 Mtr", "CW", "18:07:00Z") +
      std::string(87, '\0'));
  LogRun& r = club.run;
  r.new_log("field day", "", "", "");
  r.contact("w1aw", "/");
  club.expect_rows(kWorkedBefore, "Worked by STATION1 at 18:07Z on 20 Mtr CW");
  r.contact("k2bb", "1a", "ct");  // the damaged record holds no contact
  club.expect_rows("", std::string(kStationsPrompt));
  r.term.press("F3").then(
      [&] { EXPECT_EQ(r.shown(4, 1, 42), "STATION1            3 20 Mtr  CW    18:07Z"); });
  r.term.press("Space");
  r.run();
  EXPECT_EQ(club.own_calls(), (std::vector<std::string>{"K2BB"}));
}

}  // namespace
}  // namespace qvlox::testing
