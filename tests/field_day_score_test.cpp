// The score a Field Day log claims, through the real reporter: in the Cabrillo file and in the
// summary the score of the ARRL's rules, each expected figure worked out by hand from them.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/export_test_kit.hpp"
#include "tests/log_test_kit.hpp"

namespace qvlox::testing {
namespace {

// The value of a "TAG: value" line of a Cabrillo file; "none" without one.
std::string cabrillo_value(const std::string& file, const std::string& tag) {
  const std::size_t at = file.find("\r\n" + tag + ": ");
  if (at == std::string::npos) return "none";
  const std::size_t from = at + tag.size() + 4;
  return file.substr(from, file.find('\r', from) - from);
}

// The figure after "Claimed score: " of a summary's text; "none" without one.
std::string summary_score(const std::string& text) {
  const std::size_t at = text.find("Claimed score: ");
  if (at == std::string::npos) return "none";
  return text.substr(at + 15, text.find('\n', at) - at - 15);
}

// The QSO lines of a Cabrillo file, in order.
std::vector<std::string> qso_lines(const std::string& file) {
  std::vector<std::string> qsos;
  for (const std::string& line : crlf_lines(file)) {
    if (line.rfind("QSO: ", 0) == 0) qsos.push_back(line);
  }
  return qsos;
}

const std::vector<std::string> kCabrillo = {"--cabrillo=-", "--class=2A", "--section=CT"};

std::vector<std::string> with(std::vector<std::string> args, const std::vector<std::string>& more) {
  args.insert(args.end(), more.begin(), more.end());
  return args;
}

// One station's Field Day: a call again in the same mode group on a band is no new contact
// (RTTY and PACK are digital, VOICE and SSB phone, CODE is CW); on another band or in another
// group it is. 30 and 12 m are no Field Day bands.
std::vector<Contact> repeating_log() {
  return {
      {"KH6AA", "40 Mtr", "RTTY", "22 Jun 24", "18:00:00Z", "1A", "PAC"},
      {"KH6AA", "40 Mtr", "PACK", "22 Jun 24", "18:01:00Z", "1A", "PAC"},
      {"K1ABC", "20 Mtr", "VOICE", "22 Jun 24", "18:02:00Z", "2A", "EMA"},
      {"K1ABC", "20 Mtr", "SSB", "22 Jun 24", "18:03:00Z", "2A", "EMA"},
      {"K1ABC", "20 Mtr", "CW", "22 Jun 24", "18:04:00Z", "2A", "EMA"},
      {"K1ABC", "40 Mtr", "VOICE", "22 Jun 24", "18:05:00Z", "2A", "EMA"},
      {"W1AW", "30 Mtr", "CW", "22 Jun 24", "18:06:00Z", "1A", "CT"},
      {"N1XX", "12 Mtr", "VOICE", "22 Jun 24", "18:07:00Z", "3A", "NH"},
      {"K1ABC", "20 Mtr", "CODE", "22 Jun 24", "18:08:00Z", "2A", "EMA"},
  };
}

TEST(FieldDayScore, EachCallCountsOncePerBandAndModeGroup) {
  TestPlatform tp;
  write_log(tp, field_day_setup(), repeating_log());
  // 1 CW x 2 + 1 digital x 2 + 2 phone x 1 = 6, x 2 = 12, + 300 bonus = 312.
  const std::string score = "312";

  const Outcome all = run_reporter_job(tp, kCabrillo);
  EXPECT_EQ(all.status, kWrittenWithContactsLeftOut) << all.err;
  EXPECT_EQ(all.err,
            "reporter: contact 7 left out: 30 Mtr is not a Field Day band\n"
            "reporter: contact 8 left out: 12 Mtr is not a Field Day band\n"
            "reporter: 7 contacts written, 2 left out: 0 deleted, 0 unreadable, 0 on a band or "
            "mode Cabrillo has no name for, 2 on a band Field Day does not score\n");
  EXPECT_EQ(cabrillo_value(all.out, "CLAIMED-SCORE"), score);
  EXPECT_EQ(qso_lines(all.out),
            (std::vector<std::string>{"QSO: 7000 DG 2024-06-22 1800 W1XYZ 2A CT KH6AA 1A PAC",
                                      "QSO: 7000 DG 2024-06-22 1801 W1XYZ 2A CT KH6AA 1A PAC",
                                      "QSO: 14000 PH 2024-06-22 1802 W1XYZ 2A CT K1ABC 2A EMA",
                                      "QSO: 14000 PH 2024-06-22 1803 W1XYZ 2A CT K1ABC 2A EMA",
                                      "QSO: 14000 CW 2024-06-22 1804 W1XYZ 2A CT K1ABC 2A EMA",
                                      "QSO: 7000 PH 2024-06-22 1805 W1XYZ 2A CT K1ABC 2A EMA",
                                      "QSO: 14000 CW 2024-06-22 1808 W1XYZ 2A CT K1ABC 2A EMA"}));

  // --drop-dupes leaves out the repeats within a group, and the score stays.
  const Outcome dropped = run_reporter_job(tp, with(kCabrillo, {"--drop-dupes"}));
  EXPECT_EQ(dropped.status, kWrittenWithContactsLeftOut) << dropped.err;
  EXPECT_NE(dropped.err.find("reporter: 4 contacts written, 5 left out: 0 deleted, 0 unreadable, "
                             "0 on a band or mode Cabrillo has no name for, 2 on a band Field "
                             "Day does not score, 3 repeats of a key\n"),
            std::string::npos)
      << dropped.err;
  EXPECT_EQ(cabrillo_value(dropped.out, "CLAIMED-SCORE"), score);
  EXPECT_EQ(qso_lines(dropped.out).size(), 4u) << dropped.out;

  // The summary claims the same and says where the points went.
  const Outcome summary = run_reporter_job(tp, {"--summary=-"});
  EXPECT_EQ(summary.status, kWrittenWithContactsLeftOut) << summary.err;
  EXPECT_EQ(summary.err,
            "reporter: contact 7 scores no points: 30 Mtr is not a Field Day band\n"
            "reporter: contact 8 scores no points: 12 Mtr is not a Field Day band\n");
  EXPECT_EQ(summary_score(summary.out), score) << summary.out;
  for (const std::string line : {
           "40 Mtr    RTTY             1         2\n",
           "40 Mtr    PACK             1         0\n",
           "20 Mtr    VOICE            1         1\n",
           "20 Mtr    SSB              1         0\n",
           "30 Mtr    CW               1         0\n",
           "Total                      9         6\n",
           "2 contacts on 60, 30, 17 or 12 m score no points: not Field Day bands\n",
           "3 repeats of a call on a band and mode group (phone, CW, digital) score no points\n",
           "Power multiplier: 2\n",
           "Bonus points: 300\n",
       }) {
    EXPECT_NE(summary.out.find(line), std::string::npos) << line << summary.out;
  }
}

// A new log whose point values were never set claims the rules' points, and says once that
// its own differ.
TEST(FieldDayScore, ANewLogsUnsetPointValuesClaimTheRulesPoints) {
  LogRun run;
  run.new_log("field day", "", "", "");
  run.contact_after_idle("w1aw", "1a", "ct");
  run.contact_after_idle("k2aa", "2a", "ny");
  run.term.wait(10ms).press("F1").type("m").type("1").press("Space");
  run.contact_after_idle("w1aw", "1a", "ct");
  run.term.wait(10ms).press("F1").type("b").type("l").press("Space");
  run.contact_after_idle("w1aw", "1a", "ct");
  run.run();

  TestPlatform reporter;
  const std::vector<std::string> drive = {"--drive", "A=" + run.tp.drive_folder('C').string()};
  const std::string note =
      "reporter: the log's point values (VOICE 0, CW 0) are not the Field Day rules': the "
      "score claimed counts 1 point a phone contact and 2 a CW or digital one\n";
  // 2 CW x 2 + 2 phone x 1 = 6, x 1 (the new log's multiplier) = 6, + 0 bonus = 6.
  const Outcome cabrillo = run_reporter_job(reporter, with(kCabrillo, drive));
  EXPECT_EQ(cabrillo.status, 0) << cabrillo.err;
  EXPECT_EQ(cabrillo.err, note + "reporter: 4 contacts written, none left out\n");
  EXPECT_EQ(cabrillo_value(cabrillo.out, "CLAIMED-SCORE"), "6");

  const Outcome summary = run_reporter_job(reporter, with({"--summary=-"}, drive));
  EXPECT_EQ(summary.status, 0) << summary.err;
  EXPECT_EQ(summary.err, note);
  EXPECT_EQ(summary_score(summary.out), "6") << summary.out;
}

// A setup record with the number field at `offset` holding `text`, as a file may hold it.
std::string setup_with(const SetupRecord& setup, std::size_t offset, std::string_view text) {
  std::string bytes = encode(setup);
  return bytes.replace(offset, 4, fit_field(text, 4));
}

constexpr std::size_t kBonusField = 66;
constexpr std::size_t kCwPointsField = 74;
constexpr std::size_t kMultiplierField = 102;

// What the rules cannot give is refused, exit 2 and nothing written, with what to do; a
// multiplier given in its place is taken. A point value the rules replace is no fault.
TEST(FieldDayScore, AMultiplierOrBonusTheRulesCannotGiveIsRefused) {
  const std::vector<Contact> contacts = {
      {"K1ABC", "20 Mtr", "CW", "22 Jun 24", "18:00:00Z", "2A", "EMA"},
      {"W1AW", "40 Mtr", "VOICE", "22 Jun 24", "18:01:00Z", "1A", "CT"}};
  const std::string multiplier_refused =
      "the log's power multiplier 3 is not one of the Field Day rules: give --power-multiplier 5 "
      "(QRP), 2 (100 W or less) or 1 (more)";
  const auto bonus_refused = [](const std::string& bonus) {
    return "the log's bonus points " + bonus +
           " are not what the Field Day rules can give (a whole number from 0 to 10000): set "
           "them again on the log's Field Day bonus screen";
  };
  struct Case {
    const char* name;
    std::size_t field;
    std::string value;  // as the record holds it
    std::vector<std::string> options;
    std::string refused;  // empty: the score is claimed
    std::string score;
    std::string note = {};
  };
  const std::vector<Case> cases = {
      {"a multiplier of 3", kMultiplierField, "3", {}, multiplier_refused, ""},
      // 1 CW x 2 + 1 phone x 1 = 3, x 5 = 15, + 300 = 315.
      {"a multiplier of 3 given as 5",
       kMultiplierField,
       "3",
       {"--power-multiplier", "5"},
       "",
       "315"},
      {"a multiplier never set", kMultiplierField, "0", {}, "power multiplier 0", ""},
      {"a bonus beyond a whole number", kBonusField, "9E38", {}, bonus_refused("3.40282e+38"), ""},
      {"a negative bonus", kBonusField, "-20", {}, bonus_refused("-20"), ""},
      {"a bonus of a fraction", kBonusField, "12.5", {}, bonus_refused("12.5"), ""},
      // 3 x 2 + 300 = 306: the rules' 2 points a CW contact, whatever the log holds.
      {"a CW point value beyond a whole number",
       kCwPointsField,
       "9E38",
       {},
       "",
       "306",
       "reporter: the log's point values (CW 3.40282e+38) are not the Field Day rules': the "
       "score claimed counts 1 point a phone contact and 2 a CW or digital one\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestPlatform tp;
    write_log(tp, field_day_setup(), contacts);
    tp.write_file('A', kSetupFile, setup_with(field_day_setup(), c.field, c.value));
    const fs::path file = tp.home / "fd.log";
    const Outcome cabrillo = run_reporter_job(
        tp, with({"--cabrillo", file.string(), "--class=2A", "--section=CT"}, c.options));
    const Outcome summary = run_reporter_job(tp, with({"--summary=-"}, c.options));
    if (!c.refused.empty()) {
      EXPECT_EQ(cabrillo.status, 2) << cabrillo.err;
      EXPECT_NE(cabrillo.err.find(c.refused), std::string::npos) << cabrillo.err;
      EXPECT_NE(cabrillo.err.find("; or give --claimed-score\n"), std::string::npos);
      EXPECT_FALSE(fs::exists(file));
      EXPECT_EQ(summary.status, 2) << summary.err;
      EXPECT_NE(summary.err.find(c.refused), std::string::npos) << summary.err;
      EXPECT_EQ(summary.out, "");
      continue;
    }
    EXPECT_EQ(cabrillo.status, 0) << cabrillo.err;
    EXPECT_EQ(cabrillo.err, c.note + "reporter: 2 contacts written, none left out\n");
    EXPECT_EQ(cabrillo_value(file_text(file), "CLAIMED-SCORE"), c.score);
    EXPECT_EQ(summary.status, 0) << summary.err;
    EXPECT_EQ(summary.err, c.note);
    EXPECT_EQ(summary_score(summary.out), c.score);
  }

  // --claimed-score stands in for a score the log cannot give.
  TestPlatform tp;
  write_log(tp, field_day_setup(), contacts);
  tp.write_file('A', kSetupFile, setup_with(field_day_setup(), kMultiplierField, "3"));
  const Outcome given = run_reporter_job(tp, with(kCabrillo, {"--claimed-score=615"}));
  EXPECT_EQ(given.status, 0) << given.err;
  EXPECT_EQ(cabrillo_value(given.out, "CLAIMED-SCORE"), "615");
}

// Another contest claims the score of its own point schedule, so a score beyond a whole number
// (of a CW point value of 9E38, which a setup record may hold) is refused, and so is a Field
// Day power multiplier.
TEST(FieldDayScore, AnotherContestsScoreTooLargeOrAPowerMultiplierIsRefused) {
  TestPlatform tp;
  SetupRecord setup = sprint_setup();
  setup.multiplier = 2;
  write_log(tp, setup, sprint_contacts());
  tp.write_file('A', kSetupFile, setup_with(setup, kCwPointsField, "9E38"));
  const Outcome large = run_reporter_job(tp, {"--cabrillo=-", "--sent=599 MA"});
  EXPECT_EQ(large.status, 2) << large.err;
  EXPECT_EQ(large.err,
            "reporter: the score of the log's point schedule, inf, is too large for a whole "
            "number: correct the point values, the bonus or the multiplier of the log; or give "
            "--claimed-score\n");
  EXPECT_EQ(large.out, "");

  write_log(tp, sprint_setup(), sprint_contacts());
  const Outcome power = run_reporter_job(tp, {"--summary=-", "--power-multiplier=2"});
  EXPECT_EQ(power.status, 2) << power.err;
  EXPECT_EQ(power.err,
            "reporter: --power-multiplier is for a Field Day log; this log is of \"SPRINT\"\n");
}

// A club: a call one station worked counts nothing when another station works it again on the
// band in the same mode group, with or without --drop-dupes; the summary claims the same.
TEST(FieldDayScore, AClubsRepeatsAcrossStationsCountOnce) {
  TestPlatform tp;
  write_log(tp, field_day_setup(),
            {{"K1AB", "20 Mtr", "CW", "22 Jun 24", "18:10:00Z", "2A", "CT"},
             {"W1AW", "40 Mtr", "VOICE", "22 Jun 24", "18:20:00Z", "1A", "CT"}});
  const fs::path tent2 = tp.home / "peers" / "TENT2";
  fs::create_directories(tent2);
  write_text(tent2 / kSetupFile, encode(field_day_setup()));
  write_text(tent2 / kContactFile,
             log_bytes({{"K1AB", "20 Mtr", "CW", "22 Jun 24", "18:04:00Z", "2A", "CT"},
                        {"W1AW", "40 Mtr", "SSB", "22 Jun 24", "18:30:00Z", "1A", "CT"},
                        {"AA1A", "15 Mtr", "RTTY", "22 Jun 24", "18:40:00Z", "1D", "ME"}},
                       KeyOf::call_band_and_mode));
  const std::vector<std::string> peer = {"--peer", tent2.string()};
  // K1AB 20 m CW 2 + W1AW 40 m phone 1 + AA1A 15 m digital 2 = 5, x 2 = 10, + 300 = 310.
  for (const std::vector<std::string>& more :
       {std::vector<std::string>{}, std::vector<std::string>{"--drop-dupes"}}) {
    SCOPED_TRACE(more.empty() ? "all contacts" : "--drop-dupes");
    const Outcome cabrillo = run_reporter_job(tp, with(with(kCabrillo, peer), more));
    EXPECT_EQ(cabrillo.status, 0) << cabrillo.err;
    EXPECT_EQ(cabrillo_value(cabrillo.out, "CLAIMED-SCORE"), "310");
    EXPECT_EQ(qso_lines(cabrillo.out).size(), more.empty() ? 5u : 3u) << cabrillo.out;
    const Outcome summary = run_reporter_job(tp, with(with({"--summary=-"}, peer), more));
    EXPECT_EQ(summary.status, 0) << summary.err;
    EXPECT_EQ(summary_score(summary.out), "310") << summary.out;
  }
}

}  // namespace
}  // namespace qvlox::testing
