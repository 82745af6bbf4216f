// reporter over a club's log: drive A: and other stations' folders, written record by record as
// log writes them, in one report or export; through the real binary and through the menu.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <tuple>
#include <vector>

#include "platform/folder_peer_logs.hpp"
#include "shared/version.hpp"
#include "tests/export_test_kit.hpp"
#include "tests/reporter_test_kit.hpp"

namespace qvlox::testing {
namespace {

// Drive A: is station TENT1 (named so with --station); the other stations are folders under
// <home>/peers, as Syncthing leaves them.
struct Club {
  TestPlatform tp;
  fs::path printer = tp.home / "club.prn";

  fs::path folder(const std::string& station) const { return tp.home / "peers" / station; }
  void write_peer(const std::string& station, const SetupRecord& setup,
                  const std::vector<Contact>& stamps) const {
    fs::create_directories(folder(station));
    write_text(folder(station) / kSetupFile, encode(setup));
    write_text(folder(station) / kContactFile, log_bytes(stamps, KeyOf::call_band_and_mode));
  }
  std::vector<std::string> peer_args(std::initializer_list<const char*> stations) const {
    std::vector<std::string> args;
    for (const char* station : stations) {
      args.push_back("--peer");
      args.push_back(folder(station).string());
    }
    return args;
  }
  // Report `letter` with `args`; the printed bytes land in `printed`.
  Outcome report(const std::string& letter, std::vector<std::string> args, std::string& printed,
                 const std::vector<std::string>& environment = {"TZ=UTC0"}) {
    fs::remove(printer);
    args.insert(args.begin(), {"--report", letter, "--printer", printer.string()});
    Outcome job = run_reporter_job(tp, args, environment);
    printed = file_text(printer);
    return job;
  }
};

SetupRecord setup_of(std::string contest, std::string same_station_rule) {
  SetupRecord setup = field_day_setup();
  setup.contest_name = std::move(contest);
  setup.same_station_rule = std::move(same_station_rule);
  return setup;
}

// Three stations of one Field Day. Each has a contact another station made before it (K1AB on
// 20 m CW, W1AW on 40 m phone), and the same calls again on another band or mode.
std::vector<Contact> tent1() {
  return {{"K1AB", "20 Mtr", "CW", "22 Jun 24", "18:10:00Z", "2A", "CT"},
          {"W1AW", "40 Mtr", "VOICE", "22 Jun 24", "18:20:00Z", "1A", "CT"},
          {"N1XX", "15 Mtr", "CW", "22 Jun 24", "19:00:00Z", "3A", "NH"}};
}
std::vector<Contact> tent2() {
  return {{"K1AB", "20 Mtr", "CW", "22 Jun 24", "18:04:00Z", "2A", "CT"},
          {"AA1A", "20 Mtr", "CW", "22 Jun 24", "18:05:00Z", "1D", "ME"},
          {"K1AB", "40 Mtr", "CW", "22 Jun 24", "18:30:00Z", "2A", "CT"}};
}
std::vector<Contact> tent3() {
  return {{"W1AW", "40 Mtr", "VOICE", "22 Jun 24", "17:00:00Z", "1A", "CT"},
          {"K1AB", "20 Mtr", "VOICE", "22 Jun 24", "18:40:00Z", "2A", "CT"},
          {"ZZ9Z", " 2 Mtr", "CW", "23 Jun 24", "01:00:00Z", "1E", "VT"}};
}

void write_three_tents(Club& club, const SetupRecord& setup) {
  write_log(club.tp, setup, tent1());
  club.write_peer("TENT2", setup, tent2());
  club.write_peer("TENT3", setup, tent3());
}

// "CALL HH:MM" of each contact line of report A, in the order printed.
std::vector<std::string> report_a_contacts(const std::string& printed) {
  std::vector<std::string> contacts;
  for (std::size_t from = 0, to; (to = printed.find("\r\n", from)) != std::string::npos;
       from = to + 2) {
    const std::string line = printed.substr(from, to - from);
    if (line.size() < 79 || line.substr(72, 7) != "( ) ( )") continue;
    contacts.push_back(drop_trailing_blanks(line.substr(3, 10)) + " " + line.substr(39, 5));
  }
  return contacts;
}

// Every report of the club prints what one log holding all three stations' records prints:
// sorted together by the report's key, and headed by drive A:'s setup (TENT2 set up under
// another call).
TEST(ClubReportJob, EveryReportSortsAllStationsTogether) {
  Club club;
  write_log(club.tp, field_day_setup(), tent1());
  SetupRecord other_call = field_day_setup();
  other_call.operator_call = "K2ZZ";
  club.write_peer("TENT2", other_call, tent2());
  club.write_peer("TENT3", field_day_setup(), tent3());

  TestPlatform one_log;
  one_log.write_file('A', kSetupFile, encode(field_day_setup()));
  one_log.write_file('A', kContactFile,
                     log_bytes(tent1(), KeyOf::call_band_and_mode) +
                         log_bytes(tent2(), KeyOf::call_band_and_mode) +
                         log_bytes(tent3(), KeyOf::call_band_and_mode));

  for (const char* letter : {"A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "N"}) {
    SCOPED_TRACE(letter);
    std::string printed;
    const Outcome job = club.report(letter, club.peer_args({"TENT2", "TENT3"}), printed);
    EXPECT_EQ(job.status, 0) << job.err;
    EXPECT_EQ(job.err, "");
    const fs::path expected_file = one_log.home / "one.prn";
    fs::remove(expected_file);
    ASSERT_EQ(
        run_reporter_job(one_log, {"--report", letter, "--printer", expected_file.string()}).status,
        0);
    EXPECT_EQ(printed, file_text(expected_file));
    EXPECT_NE(printed.find("ZZ9Z"), std::string::npos);
    EXPECT_EQ(printed.find("K2ZZ"), std::string::npos);
  }

  // The peers given as QVLOX_PEERS, the way log takes them.
  std::string from_option;
  std::string from_variable;
  club.report("A", club.peer_args({"TENT2", "TENT3"}), from_option);
  const Outcome job = club.report("A", {}, from_variable,
                                  {"TZ=UTC0", "QVLOX_PEERS=" + club.folder("TENT2").string() + ":" +
                                                  club.folder("TENT3").string()});
  EXPECT_EQ(job.status, 0) << job.err;
  EXPECT_EQ(from_variable, from_option);

  // The peers folder, as --peers or QVLOX_PEERS_DIR: its subfolders are the stations, hidden
  // ones (Syncthing's own) left out.
  fs::create_directories(club.folder(".stversions") / "TENT2");
  std::string from_folder;
  const Outcome by_folder =
      club.report("A", {"--peers", (club.tp.home / "peers").string()}, from_folder);
  EXPECT_EQ(by_folder.status, 0) << by_folder.err;
  EXPECT_EQ(from_folder, from_option);
  std::string from_folder_variable;
  club.report("A", {}, from_folder_variable,
              {"TZ=UTC0", "QVLOX_PEERS_DIR=" + (club.tp.home / "peers").string()});
  EXPECT_EQ(from_folder_variable, from_option);
}

struct DropCase {
  const char* name;
  SetupRecord setup;  // of every station
  std::vector<std::string> args;
  std::vector<std::string> printed;  // "CALL HH:MM" of report A's lines
};

TEST(ClubReportJob, DropDupesLeavesOutEveryRepeatAfterTheEarliestContact) {
  const SetupRecord field_day = field_day_setup();
  const std::vector<DropCase> cases{
      {"without --drop-dupes the repeats of other stations stay",
       field_day,
       {},
       {"AA1A 18:05", "K1AB 18:04", "K1AB 18:10", "K1AB 18:40", "K1AB 18:30", "N1XX 19:00",
        "W1AW 17:00", "W1AW 18:20", "ZZ9Z 01:00"}},
      {"Field Day: the earliest of a call, band and mode stays, at whichever station",
       field_day,
       {"--drop-dupes"},
       {"AA1A 18:05", "K1AB 18:04", "K1AB 18:40", "K1AB 18:30", "N1XX 19:00", "W1AW 17:00",
        "ZZ9Z 01:00"}},
      {"the same station again on another band only: another mode on the band repeats",
       setup_of("SPRINT", "Y"),
       {"--drop-dupes"},
       {"AA1A 18:05", "K1AB 18:04", "K1AB 18:30", "N1XX 19:00", "W1AW 17:00", "ZZ9Z 01:00"}},
      {"a station once in the contest: every band repeats",
       setup_of("SPRINT", "N"),
       {"--drop-dupes"},
       {"AA1A 18:05", "K1AB 18:04", "N1XX 19:00", "W1AW 17:00", "ZZ9Z 01:00"}},
  };
  for (const DropCase& c : cases) {
    SCOPED_TRACE(c.name);
    Club club;
    write_three_tents(club, c.setup);
    std::vector<std::string> args = club.peer_args({"TENT2", "TENT3"});
    args.insert(args.end(), c.args.begin(), c.args.end());
    std::string printed;
    const Outcome job = club.report("A", args, printed);
    EXPECT_EQ(job.status, 0) << job.err;
    EXPECT_EQ(report_a_contacts(printed), c.printed);
  }
}

// A peer of another contest, one whose folder is missing, one that holds no log and one whose
// contact file cannot be read are each left out with a line saying so; the report is drive A:'s
// alone, exactly as without peers.
TEST(ClubReportJob, PeersThatCannotBeTakenAreLeftOutWithALineEach) {
  Club club;
  write_log(club.tp, field_day_setup(), tent1());
  club.write_peer("TENT2", setup_of("NAQP CW", "Y"), tent2());
  fs::create_directories(club.folder("TENT5"));
  club.write_peer("TENT6", field_day_setup(), tent3());
  fs::remove(club.folder("TENT6") / kContactFile);
  fs::create_directory(club.folder("TENT6") / kContactFile);  // a folder where the file should be
  club.write_peer("TENT7", field_day_setup(), tent3());
  fs::remove(club.folder("TENT7") / kContactFile);
  // A FIFO with no writer: an open that waited for one would never end.
  ASSERT_EQ(::mkfifo((club.folder("TENT7") / kContactFile).c_str(), 0644), 0);
  club.write_peer("TENT8", field_day_setup(), tent3());
  fs::remove(club.folder("TENT8") / kSetupFile);
  fs::create_directory(club.folder("TENT8") / kSetupFile);

  std::string alone;
  ASSERT_EQ(club.report("A", {}, alone).status, 0);
  std::string printed;
  const Outcome job = club.report(
      "A", club.peer_args({"TENT2", "TENT4", "TENT5", "TENT6", "TENT7", "TENT8"}), printed);
  // Stations whose files cannot be read are contacts left out; one of another contest, or
  // one that holds no log yet, are not.
  EXPECT_EQ(job.status, kWrittenWithContactsLeftOut) << job.err;
  EXPECT_EQ(job.err,
            "reporter: peer TENT2 left out: its log is of another contest, \"NAQP CW\"\n"
            "reporter: peer TENT4 left out: " +
                club.folder("TENT4").string() +
                ": No such file or directory\n"
                "reporter: peer TENT5 left out: its folder holds no log\n"
                "reporter: peer TENT6 left out: " +
                (club.folder("TENT6") / kContactFile).string() +
                ": not a regular file\n"
                "reporter: peer TENT7 left out: " +
                (club.folder("TENT7") / kContactFile).string() +
                ": not a regular file\n"
                "reporter: peer TENT8 left out: " +
                (club.folder("TENT8") / kSetupFile).string() + ": not a regular file\n");
  EXPECT_EQ(printed, alone);
  EXPECT_FALSE(fs::exists(club.folder("TENT4")));  // nothing is made in the peers' places
  EXPECT_TRUE(fs::is_empty(club.folder("TENT5")));
  const Outcome readable = club.report("A", club.peer_args({"TENT2", "TENT5"}), printed);
  EXPECT_EQ(readable.status, 0) << readable.err;
  EXPECT_EQ(printed, alone);

  // The frequencies are extra to a log: a frequency file that cannot be read leaves the
  // station's contacts taken all the same.
  club.write_peer("TENT3", field_day_setup(), tent3());
  std::string with_tent3;
  ASSERT_EQ(club.report("A", club.peer_args({"TENT3"}), with_tent3).status, 0);
  fs::create_directory(club.folder("TENT3") / kFrequencyFile);
  const Outcome without_frequencies = club.report("A", club.peer_args({"TENT3"}), printed);
  EXPECT_EQ(without_frequencies.status, 0) << without_frequencies.err;
  EXPECT_EQ(printed, with_tent3);
  EXPECT_NE(printed, alone);
}

// Two stations log K1AB on 20 m CW in the same second. Whichever of them runs the reporter,
// --drop-dupes keeps the contact of the station first by name, and the Cabrillo, the ADIF and
// report A are the same bytes at both.
TEST(ClubReportJob, ContactsOfOneSecondAreOrderedTheSameAtEveryStation) {
  Club club;
  const std::vector<Contact> tent1 = {
      {"K1AB", "20 Mtr", "CW", "22 Jun 24", "18:04:00Z", "2A", "CT"},
      {"W1AW", "40 Mtr", "CW", "22 Jun 24", "18:05:00Z", "1A", "CT"}};
  const std::vector<Contact> tent2 = {
      {"K1AB", "20 Mtr", "CW", "22 Jun 24", "18:04:00Z", "3A", "NH"},
      {"W1AW", "40 Mtr", "VOICE", "22 Jun 24", "18:05:00Z", "1A", "CT"}};
  club.write_peer("TENT1", field_day_setup(), tent1);
  club.write_peer("TENT2", field_day_setup(), tent2);
  struct Outputs {
    std::string cabrillo, adif, report;
  };
  const auto run_at = [&](const std::string& own, const std::string& other) {
    const std::vector<std::string> club_args = {"--drive", "A=" + club.folder(own).string(),
                                                "--peer", club.folder(other).string(),
                                                "--drop-dupes"};
    Outputs outputs;
    std::vector<std::string> args = {"--cabrillo", "-", "--class", "3a", "--section", "CT"};
    args.insert(args.end(), club_args.begin(), club_args.end());
    const Outcome cabrillo = run_reporter_job(club.tp, args);
    EXPECT_EQ(cabrillo.status, 0) << cabrillo.err;
    outputs.cabrillo = cabrillo.out;
    args = {"--adif", "-"};
    args.insert(args.end(), club_args.begin(), club_args.end());
    const Outcome adif = run_reporter_job(club.tp, args, {"TZ=UTC0", "SOURCE_DATE_EPOCH=0"});
    EXPECT_EQ(adif.status, 0) << adif.err;
    outputs.adif = adif.out;
    EXPECT_EQ(club.report("A", club_args, outputs.report).status, 0);
    return outputs;
  };
  const Outputs at_tent1 = run_at("TENT1", "TENT2");
  const Outputs at_tent2 = run_at("TENT2", "TENT1");
  EXPECT_NE(at_tent1.cabrillo.find("K1AB 2A CT"), std::string::npos) << at_tent1.cabrillo;
  EXPECT_EQ(at_tent1.cabrillo.find("K1AB 3A NH"), std::string::npos) << "the repeat stayed";
  EXPECT_EQ(at_tent1.cabrillo, at_tent2.cabrillo);
  EXPECT_EQ(at_tent1.adif, at_tent2.adif);
  EXPECT_EQ(at_tent1.report, at_tent2.report);
  EXPECT_EQ(report_a_contacts(at_tent1.report).size(), 3u);
}

// "FIELD DAY" and "FIELDDAY" are one contest: a peer set up under the other spelling is one of
// the club's stations.
TEST(ClubReportJob, FieldDaySpeltEitherWayIsOneContest) {
  Club club;
  SetupRecord spelt_together = field_day_setup();
  spelt_together.contest_name = "FIELDDAY";
  write_log(club.tp, field_day_setup(), tent1());
  club.write_peer("TENT2", spelt_together, tent2());
  std::string printed;
  const Outcome job = club.report("A", club.peer_args({"TENT2"}), printed);
  EXPECT_EQ(job.status, 0);
  EXPECT_EQ(job.err, "");
  EXPECT_EQ(report_a_contacts(printed).size(), tent1().size() + tent2().size());
}

// A station is never its own peer, one folder is never two peers, and no peer bears this
// station's name: each is refused before anything is read, naming the folders, with status 2,
// however the folder is reached (here through a link).
TEST(ClubFolders, ADriveGivenAsAPeerOrAPeerGivenTwiceIsRefused) {
  Club club;
  write_three_tents(club, field_day_setup());
  const fs::path drive_a = club.tp.home / "A";
  const fs::path link = club.tp.home / "link-to-TENT2";
  fs::create_directory_symlink(club.folder("TENT2"), link);
  const fs::path tent1 = club.tp.home / "peers" / "TENT1";
  fs::create_directories(tent1);
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string err;
  };
  const Case cases[] = {
      {"drive A: as a peer",
       {"--peer", drive_a.string()},
       "reporter: the peer folder " + drive_a.string() + " is the folder of drive A:, " +
           drive_a.string() + ": a station is not its own peer\n"},
      {"one folder as two peers",
       {"--peer", club.folder("TENT2").string(), "--peer", link.string()},
       "reporter: the peer folders " + club.folder("TENT2").string() + " and " + link.string() +
           " are one folder: give each station once\n"},
      {"a peer named like this station",
       {"--station", "TENT1", "--peer", tent1.string()},
       "reporter: the peer folder " + tent1.string() +
           " is named TENT1, as this station is: give this station another name with --station\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args = {"--report", "A", "--printer", club.printer.string()};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const Outcome job = run_reporter_job(club.tp, args);
    EXPECT_EQ(job.status, 2);
    EXPECT_EQ(job.err, c.err);
    EXPECT_FALSE(fs::exists(club.printer)) << "a report was printed";
  }
}

// A peers folder that is missing (a typo), a file or a FIFO would leave every other station
// out: whether given as --peers or QVLOX_PEERS_DIR, it is refused before anything is read.
TEST(ClubFolders, APeersFolderThatIsNoFolderIsRefused) {
  Club club;
  write_three_tents(club, field_day_setup());
  const fs::path peers = club.tp.home / "peers";
  const fs::path file = club.tp.home / "peers.txt";
  write_text(file, "TENT2\n");
  const fs::path fifo = club.tp.home / "peers.fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const fs::path typo = club.tp.home / "peer";
  const std::string not_a_folder =
      " is not a folder: give the folder that holds the other stations' folders\n";
  const std::pair<fs::path, std::string> cases[] = {
      {typo, "reporter: the peers folder " + typo.string() +
                 " cannot be read: No such file or directory\n"},
      {file, "reporter: the peers folder " + file.string() + not_a_folder},
      {fifo, "reporter: the peers folder " + fifo.string() + not_a_folder},
  };
  for (const auto& [folder, err] : cases) {
    SCOPED_TRACE(folder.string());
    for (const bool by_variable : {false, true}) {
      std::vector<std::string> args = {"--adif", (club.tp.home / "club.adi").string()};
      std::vector<std::string> environment = {"TZ=UTC0"};
      if (by_variable) {
        environment.push_back("QVLOX_PEERS_DIR=" + folder.string());
      } else {
        args.insert(args.end(), {"--peers", folder.string()});
      }
      const Outcome job = run_reporter_job(club.tp, args, environment);
      EXPECT_EQ(job.status, 2);
      EXPECT_EQ(job.err, err);
      EXPECT_FALSE(fs::exists(club.tp.home / "club.adi"));
    }
  }
  // A link to the folder is the folder.
  const fs::path link = club.tp.home / "link-to-peers";
  fs::create_directory_symlink(peers, link);
  const Outcome job = run_reporter_job(club.tp, {"--adif", "-", "--peers", link.string()});
  EXPECT_EQ(job.status, 0) << job.err;
  EXPECT_NE(job.out.find("<CALL:4>ZZ9Z"), std::string::npos) << job.out;
}

// The printed line that holds "PAGE" and the page number: after the call sign's line.
std::vector<std::string> page_lines(const std::string& printed) {
  std::vector<std::string> lines;
  for (std::size_t at = printed.find("PAGE"); at != std::string::npos;
       at = printed.find("PAGE", at + 1)) {
    const std::size_t start = printed.rfind("\r\n", at) + 2;
    const std::size_t end = printed.find("\r\n", at);
    lines.push_back(printed.substr(start, end + 4 - start));
  }
  return lines;
}

// 5000 contacts of two stations make 100 pages: pages 1 to 99 carry "PAGE" at column 73 as a
// log of one station does, page 100 moves it a column left so that the number ends at column 80
// as the numbers of pages 10 to 99 do; no printed line is longer than 80 columns.
TEST(ClubReportJob, PagesPast99KeepTheirNumberInTheLine) {
  Club club;
  std::vector<Contact> tent1_log;
  std::vector<Contact> tent2_log;
  for (int i = 0; i < 2500; ++i) {
    const std::string call = "N" + std::to_string(1000 + i);
    tent1_log.push_back({call, "20 Mtr", "CW", "22 Jun 24", "18:04:00Z", "2A", "CT"});
    tent2_log.push_back({call, "40 Mtr", "CW", "22 Jun 24", "19:04:00Z", "2A", "CT"});
  }
  write_log(club.tp, field_day_setup(), tent1_log);
  club.write_peer("TENT2", field_day_setup(), tent2_log);
  std::string printed;
  const Outcome job = club.report("A", club.peer_args({"TENT2"}), printed);
  ASSERT_EQ(job.status, 0) << job.err;

  EXPECT_EQ(std::count(printed.begin(), printed.end(), '\f'), 100);
  const std::vector<std::string> pages = page_lines(printed);
  ASSERT_EQ(pages.size(), 100u);
  EXPECT_EQ(pages[0], std::string(72, ' ') + "PAGE 1 \r\n  ");
  EXPECT_EQ(pages[8], std::string(72, ' ') + "PAGE 9 \r\n  ");
  // A number that ends at column 80 ends the line there: an empty line follows.
  EXPECT_EQ(pages[9], std::string(72, ' ') + "PAGE 10 \r\n\r\n");
  EXPECT_EQ(pages[98], std::string(72, ' ') + "PAGE 99 \r\n\r\n");
  EXPECT_EQ(pages[99], std::string(71, ' ') + "PAGE 100 \r\n\r\n");
  for (std::size_t from = 0, to; (to = printed.find("\r\n", from)) != std::string::npos;
       from = to + 2) {
    std::string line = printed.substr(from, to - from);
    std::erase_if(line, [](char ch) { return static_cast<unsigned char>(ch) < 32; });
    ASSERT_LE(line.size(), 80u) << line;
  }
}

// Cabrillo of the club: every station's QSOs in time order, each under its own setup's call,
// the score over them all; contacts named with their station.
TEST(ClubExportJob, CabrilloHoldsEveryStationsQsosInTimeOrder) {
  Club club;
  write_log(club.tp, field_day_setup(), tent1());
  std::vector<Contact> tent2_log = tent2();
  tent2_log.push_back({"KB1XX", "3 Mtr", "CW", "22 Jun 24", "18:50:00Z", "2A", "ME"});
  club.write_peer("TENT2", field_day_setup(), tent2_log);
  SetupRecord own_call = field_day_setup();
  own_call.operator_call = "N3ZZ";
  club.write_peer("TENT3", own_call, tent3());

  const std::vector<std::string> header{"START-OF-LOG: 3.0", "CONTEST: ARRL-FD", "CALLSIGN: W1XYZ",
                                        "LOCATION: CT"};
  const std::vector<std::string> qsos{
      "QSO: 7000 PH 2024-06-22 1700 N3ZZ 3A CT W1AW 1A CT",
      "QSO: 14000 CW 2024-06-22 1804 W1XYZ 3A CT K1AB 2A CT",
      "QSO: 14000 CW 2024-06-22 1805 W1XYZ 3A CT AA1A 1D ME",
      "QSO: 14000 CW 2024-06-22 1810 W1XYZ 3A CT K1AB 2A CT",
      "QSO: 7000 PH 2024-06-22 1820 W1XYZ 3A CT W1AW 1A CT",
      "QSO: 7000 CW 2024-06-22 1830 W1XYZ 3A CT K1AB 2A CT",
      "QSO: 14000 PH 2024-06-22 1840 N3ZZ 3A CT K1AB 2A CT",
      "QSO: 21000 CW 2024-06-22 1900 W1XYZ 3A CT N1XX 3A NH",
      "QSO: 144 CW 2024-06-23 0100 N3ZZ 3A CT ZZ9Z 1E VT",
  };
  const auto lines = [&](const std::string& score, const std::vector<std::size_t>& left_out) {
    std::vector<std::string> expected = header;
    expected.push_back("CLAIMED-SCORE: " + score);
    expected.push_back("CREATED-BY: qvlox reporter " + std::string(kQvloxVersion));
    for (std::size_t i = 0; i < qsos.size(); ++i) {
      if (std::find(left_out.begin(), left_out.end(), i) == left_out.end()) {
        expected.push_back(qsos[i]);
      }
    }
    expected.push_back("END-OF-LOG:");
    return expected;
  };
  const std::vector<std::string> cabrillo{"--cabrillo=-", "--class=3A", "--section=CT"};
  std::vector<std::string> args = club.peer_args({"TENT2", "TENT3"});
  args.insert(args.end(), cabrillo.begin(), cabrillo.end());

  // Each call counts once per band and mode group, whichever station logged it: K1AB on 20 m
  // CW at 18:04 and 18:10 counts once, and so does W1AW on 40 m phone at 17:00 and 18:20. So
  // bonus 300 + multiplier 2 x (5 CW x 2 + 2 phone x 1) = 324, as with the repeats dropped.
  const Outcome all = run_reporter_job(club.tp, args);
  EXPECT_EQ(all.status, kWrittenWithContactsLeftOut) << all.err;
  EXPECT_EQ(all.err,
            "reporter: contact 4 of TENT2 left out: Cabrillo has no band for \"3 Mtr\"\n"
            "reporter: 9 contacts written, 1 left out: 0 deleted, 0 unreadable, 1 on a band or "
            "mode Cabrillo has no name for\n");
  expect_lines(all.out, lines("324", {}));

  // Without the repeats at 18:10 and 18:20: 5 CW QSOs and 2 phone.
  args.push_back("--drop-dupes");
  const Outcome dropped = run_reporter_job(club.tp, args);
  EXPECT_EQ(dropped.status, kWrittenWithContactsLeftOut) << dropped.err;
  EXPECT_EQ(dropped.err,
            "reporter: contact 4 of TENT2 left out: Cabrillo has no band for \"3 Mtr\"\n"
            "reporter: 7 contacts written, 3 left out: 0 deleted, 0 unreadable, 1 on a band or "
            "mode Cabrillo has no name for, 2 repeats of a key\n");
  expect_lines(dropped.out, lines("324", {3, 4}));
}

// A new log set the older ones aside in OLD- folders: at TENT2 one of this Field Day (its three
// contacts), at TENT3 one of last year's Field Day and one of another contest, at drive A: one
// of this Field Day. The Cabrillo leaves the two of this contest out and names each on standard
// error, with status 0; --include-set-aside takes their contacts in as their stations' own,
// into the duplicate check too. The other two are never named.
TEST(ClubExportJob, ALogSetAsideIsNamedAndIncludeSetAsideTakesItIn) {
  Club club;
  const SetupRecord setup = field_day_setup();
  write_log(club.tp, setup, tent1());
  club.write_peer("TENT2", setup, tent2());
  fs::create_directories(club.folder("TENT2") / "OLD-20240622-183500");
  for (const std::string_view file : {kSetupFile, kContactFile}) {
    fs::rename(club.folder("TENT2") / file, club.folder("TENT2") / "OLD-20240622-183500" / file);
  }
  club.write_peer("TENT2", setup,
                  {{"KB1XX", "20 Mtr", "CW", "22 Jun 24", "18:50:00Z", "2A", "ME"}});
  SetupRecord last_year = setup;
  last_year.year = "2023";
  club.write_peer("TENT3/OLD-20230624-180000", last_year, tent3());
  club.write_peer("TENT3/OLD-20240101-120000", setup_of("SPRINT", "Y"), tent3());
  club.write_peer("TENT3", setup, {});
  const fs::path own_old = club.tp.drive_folder('A') / "OLD-20240622-170000";
  fs::create_directories(own_old);
  write_text(own_old / kSetupFile, encode(setup));
  write_text(own_old / kContactFile,
             log_bytes({{"W1AW", "40 Mtr", "VOICE", "22 Jun 24", "16:55:00Z", "1A", "CT"}},
                       KeyOf::call_band_and_mode));

  std::vector<std::string> args = club.peer_args({"TENT2", "TENT3"});
  for (const char* option : {"--cabrillo=-", "--class=3A", "--section=CT", "--drop-dupes"}) {
    args.emplace_back(option);
  }
  const auto qsos = [](const std::string& out) {
    std::vector<std::string> lines;
    for (std::size_t from = 0, to; (to = out.find("\r\n", from)) != std::string::npos;
         from = to + 2) {
      if (out.compare(from, 5, "QSO: ") != 0) continue;
      const std::size_t time = out.find(" 2024-06-22 ", from) + 12;
      lines.push_back(out.substr(time, to - time));
    }
    return lines;
  };

  const Outcome without = run_reporter_job(club.tp, args);
  EXPECT_EQ(without.status, 0) << without.err;
  EXPECT_EQ(without.err,
            "reporter: drive A:'s log set aside in OLD-20240622-170000 left out, 1 contact "
            "(--include-set-aside takes them in)\n"
            "reporter: peer TENT2's log set aside in OLD-20240622-183500 left out, 3 contacts "
            "(--include-set-aside takes them in)\n"
            "reporter: 4 contacts written, none left out\n");
  EXPECT_EQ(qsos(without.out), (std::vector<std::string>{
                                   "1810 W1XYZ 3A CT K1AB 2A CT", "1820 W1XYZ 3A CT W1AW 1A CT",
                                   "1850 W1XYZ 3A CT KB1XX 2A ME", "1900 W1XYZ 3A CT N1XX 3A NH"}));

  // W1AW at 16:55 and K1AB at 18:04, set aside, are now the earliest of their keys.
  args.emplace_back("--include-set-aside");
  const Outcome with = run_reporter_job(club.tp, args);
  EXPECT_EQ(with.status, 0) << with.err;
  EXPECT_EQ(with.err,
            "reporter: 6 contacts written, 2 left out: 0 deleted, 0 unreadable, 0 on a "
            "band or mode Cabrillo has no name for, 2 repeats of a key\n");
  EXPECT_EQ(qsos(with.out), (std::vector<std::string>{
                                "1655 W1XYZ 3A CT W1AW 1A CT", "1804 W1XYZ 3A CT K1AB 2A CT",
                                "1805 W1XYZ 3A CT AA1A 1D ME", "1830 W1XYZ 3A CT K1AB 2A CT",
                                "1850 W1XYZ 3A CT KB1XX 2A ME", "1900 W1XYZ 3A CT N1XX 3A NH"}));
}

// A date that cannot be read at another station leaves that contact out, named with its
// station, and every other station's contacts are written.
TEST(ClubExportJob, AnUnreadableStampNamesItsStationAndTheRestIsWritten) {
  Club club;
  write_log(club.tp, field_day_setup(), tent1());
  std::vector<Contact> tent2_log = tent2();
  tent2_log[1].date = "32 Jun 24";
  club.write_peer("TENT2", field_day_setup(), tent2_log);
  std::vector<std::string> args = club.peer_args({"TENT2"});
  args.push_back("--adif=-");
  const Outcome job = run_reporter_job(club.tp, args);
  EXPECT_EQ(job.status, kWrittenWithContactsLeftOut);
  EXPECT_EQ(job.err,
            "reporter: contact 2 of TENT2 left out: the date \"32 Jun 24\" cannot be read\n"
            "reporter: 5 contacts written, 1 left out: 0 deleted, 1 unreadable, 0 on a band or "
            "mode ADIF has no name for\n");
  EXPECT_EQ(job.out.find("AA1A"), std::string::npos);
  std::size_t records = 0;
  for (std::size_t at = 0; (at = job.out.find("<EOR>", at)) != std::string::npos; ++at) ++records;
  EXPECT_EQ(records, 5u);
}

// A damaged record in the middle of a peer's log (a block that never reached its disk) is
// named and left out, and the peer's contacts after it are reported and exported all the same.
TEST(ClubExportJob, APeersDamagedRecordIsNamedAndTheContactsAfterItAreKept) {
  Club club;
  write_log(club.tp, field_day_setup(), tent1());
  club.write_peer("TENT2", field_day_setup(), tent2());
  std::string bytes = file_text(club.folder("TENT2") / kContactFile);
  bytes.replace(kContactRecordLength, kContactRecordLength, kContactRecordLength, '\0');
  write_text(club.folder("TENT2") / kContactFile, bytes);
  const std::string damaged =
      "reporter: record 2 of TENT2 is damaged (it holds no contact) and is left out\n";

  std::vector<std::string> args = club.peer_args({"TENT2"});
  args.push_back("--adif=-");
  const Outcome adif = run_reporter_job(club.tp, args);
  EXPECT_EQ(adif.status, kWrittenWithContactsLeftOut);
  EXPECT_EQ(adif.err, damaged +
                          "reporter: 5 contacts written, 1 left out: 0 deleted, 0 unreadable, 0 "
                          "on a band or mode ADIF has no name for, 1 damaged record\n");
  std::size_t records = 0;
  for (std::size_t at = 0; (at = adif.out.find("<EOR>", at)) != std::string::npos; ++at) ++records;
  EXPECT_EQ(records, 5u);
  EXPECT_NE(adif.out.find("<BAND:3>40m"), std::string::npos) << adif.out;

  std::string printed;
  const Outcome report = club.report("A", club.peer_args({"TENT2"}), printed);
  EXPECT_EQ(report.status, kWrittenWithContactsLeftOut);
  EXPECT_EQ(report.err.find(damaged), 0u) << report.err;
  EXPECT_EQ(report_a_contacts(printed),
            (std::vector<std::string>{"K1AB 18:04", "K1AB 18:10", "K1AB 18:30", "N1XX 19:00",
                                      "W1AW 18:20"}));
}

// A peer's time corrected as the prompt shows it ("05:10:00", no zone letter) takes the zone
// of that station's other contacts, here local time, not that of drive A:'s. The Cabrillo
// file is written whole and standard error names the contact.
TEST(ClubExportJob, APeersTimeWithoutAZoneTakesTheZoneOfThatStation) {
  Club club;
  write_log(club.tp, field_day_setup(), tent1());
  std::vector<Contact> tent2_log = tent2();
  for (Contact& stamp : tent2_log) stamp.time.back() = 'L';
  tent2_log[1].time = "05:10:00";
  club.write_peer("TENT2", field_day_setup(), tent2_log);
  std::vector<std::string> args = club.peer_args({"TENT2"});
  args.insert(args.end(), {"--cabrillo=-", "--class=3A", "--section=CT"});
  const Outcome job = run_reporter_job(club.tp, args, {std::string(kEasternZone)});
  EXPECT_EQ(job.status, 0) << job.err;
  EXPECT_EQ(job.err,
            "reporter: contact 2 of TENT2: the time \"05:10:00\" has no zone letter; taken as L, "
            "as its station's other contacts are stamped\n"
            "reporter: 6 contacts written, none left out\n");
  EXPECT_EQ(cabrillo_faults(job.out), std::vector<std::string>{}) << job.out;
  const std::vector<std::string> lines = crlf_lines(job.out);
  const std::vector<std::string> qsos(lines.end() - 7, lines.end() - 1);
  EXPECT_EQ(qsos, (std::vector<std::string>{
                      "QSO: 14000 CW 2024-06-22 0910 W1XYZ 3A CT AA1A 1D ME",
                      "QSO: 14000 CW 2024-06-22 1810 W1XYZ 3A CT K1AB 2A CT",
                      "QSO: 7000 PH 2024-06-22 1820 W1XYZ 3A CT W1AW 1A CT",
                      "QSO: 21000 CW 2024-06-22 1900 W1XYZ 3A CT N1XX 3A NH",
                      "QSO: 14000 CW 2024-06-22 2204 W1XYZ 3A CT K1AB 2A CT",
                      "QSO: 7000 CW 2024-06-22 2230 W1XYZ 3A CT K1AB 2A CT",
                  }));
}

// The menu with peers: the peers left out are named before the menu, waiting for a key, and
// again only when that list changes; the report is of every station taken in.
TEST(ClubReportMenu, NamesThePeersLeftOutBeforeTheMenu) {
  ReporterRun r;
  r.write_log({Contact{.call_sign = "K1AB"}});
  const fs::path peers = r.tp.home / "peers";
  for (const auto& [station, contest, call] :
       {std::tuple{"TENT2", "NAQP CW", "W2AA"}, std::tuple{"TENT3", "FIELD DAY", "W3BB"}}) {
    SetupRecord setup = test_setup();
    setup.contest_name = contest;
    fs::create_directories(peers / station);
    write_text(peers / station / kSetupFile, encode(setup));
    write_text(peers / station / kContactFile, log_bytes({Contact{.call_sign = call}}));
  }
  FolderPeerLogs peer_logs({peers / "TENT2", peers / "TENT3"});
  r.club.peers = &peer_logs;

  const std::string tent2_line = "peer TENT2 left out: its log is of another contest, \"NAQP CW\"";
  const std::string tent3_line =
      "peer TENT3 left out: " + (peers / "TENT3").string() + ": No such file or directory";
  r.start()
      .then([&] {
        EXPECT_EQ(r.term.text_at(6, 20, 41), "SOME STATIONS ARE LEFT OUT OF THE REPORTS");
        EXPECT_EQ(drop_trailing_blanks(r.term.row_text(8)), "  " + tent2_line);
        EXPECT_EQ(drop_trailing_blanks(r.term.row_text(9)), "");
        EXPECT_EQ(r.term.text_at(23, 1, 29), "Press any key to continue ...");
        EXPECT_EQ(r.tp.printer.bytes, "\x1b@");
      })
      .press("Space")
      .then([&] { EXPECT_EQ(r.term.text_at(2, 31, 19), "  PRINT DIRECTORY  "); })
      .press("a")
      .then([&] {
        // Drive A:'s contact and TENT3's; TENT2's is of another contest.
        const std::string printed = r.report_bytes();
        EXPECT_NE(printed.find("K1AB"), std::string::npos);
        EXPECT_NE(printed.find("W3BB"), std::string::npos);
        EXPECT_EQ(printed.find("W2AA"), std::string::npos);
        fs::remove_all(peers / "TENT3");
      })
      .press("n")
      .then([&] {
        EXPECT_EQ(r.term.text_at(6, 20, 41), "SOME STATIONS ARE LEFT OUT OF THE REPORTS");
        EXPECT_EQ(drop_trailing_blanks(r.term.row_text(8)), "  " + tent2_line);
        // A line longer than the screen goes on in the row below, from its last blank that
        // fits.
        ASSERT_GT(tent3_line.size(), 76u);
        const std::size_t blank = tent3_line.rfind(' ', 76);
        ASSERT_NE(blank, std::string::npos);
        EXPECT_EQ(drop_trailing_blanks(r.term.row_text(9)), "  " + tent3_line.substr(0, blank));
        EXPECT_EQ(drop_trailing_blanks(r.term.row_text(10)), "  " + tent3_line.substr(blank + 1));
      })
      .press("Space a n")
      .then([&] {
        // Nothing changed since: straight back to the menu.
        EXPECT_EQ(r.term.text_at(2, 31, 19), "  PRINT DIRECTORY  ");
      });
  r.run();
}

// More peers left out than the rows hold: as many as fit, then how many more.
TEST(ClubReportMenu, ManyPeersLeftOutEndWithHowManyMore) {
  ReporterRun r;
  std::vector<fs::path> folders;
  for (int i = 1; i <= 14; ++i) {
    folders.push_back(r.tp.home / ("P" + std::to_string(i)));
    fs::create_directories(folders.back());
  }
  FolderPeerLogs peer_logs(folders);
  r.club.peers = &peer_logs;
  r.start().then([&] {
    for (int row = 8; row <= 19; ++row) {
      EXPECT_EQ(drop_trailing_blanks(r.term.row_text(row)),
                "  peer P" + std::to_string(row - 7) + " left out: its folder holds no log");
    }
    EXPECT_EQ(drop_trailing_blanks(r.term.row_text(20)), "  ... and 2 more");
  });
  r.run();
}

}  // namespace
}  // namespace qvlox::testing
