// The ADIF files read back by adif-parser-ts and by tcadif, parsers that owe nothing to ours:
// they must find the header and every record with every field and value. tcadif also checks
// each field against the specification's data types and enumerations.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <sstream>
#include <string>

#include "tests/export_test_kit.hpp"

namespace qvlox::testing {
namespace {

// What read_adif.js prints for a header and records.
std::string reader_lines(const AdifRecord& header, const std::vector<AdifRecord>& records) {
  std::string lines = "header\n";
  for (const auto& [name, value] : header) lines += name + "=" + value + "\n";
  for (const AdifRecord& record : records) {
    lines += "record\n";
    for (const auto& [name, value] : record) lines += name + "=" + value + "\n";
  }
  return lines;
}

// Station TENT2's folder under the peers folder (operator N2ZZ): W1AW on 40 m phone, then AA1A
// on `aa1a_band` CW.
fs::path write_tent2(const TestPlatform& tp, const std::string& aa1a_band) {
  fs::path tent2 = tp.home / "peers" / "TENT2";
  fs::create_directories(tent2);
  SetupRecord tent2_setup = field_day_setup();
  tent2_setup.operator_call = "N2ZZ";
  write_text(tent2 / kSetupFile, encode(tent2_setup));
  write_text(tent2 / kContactFile,
             log_bytes({{"W1AW", "40 Mtr", "VOICE", "22 Jun 24", "17:00:00Z", "1A", "CT"},
                        {"AA1A", aa1a_band, "CW", "22 Jun 24", "19:00:00Z", "1D", "ME"}},
                       KeyOf::call_band_and_mode));
  return tent2;
}

// W1XYZ's Field Day log on drive A: of `tp`, exported as ADIF to `file` with its local times
// in the Eastern zone, at a fixed moment; its unreadable contact is left out.
void export_field_day_log(TestPlatform& tp, const fs::path& file) {
  write_log(tp, field_day_setup(), field_day_contacts());
  const Outcome job = run_reporter_job(tp, {"--adif", file.string()},
                                       {std::string(kEasternZone), "SOURCE_DATE_EPOCH=1719100800"});
  ASSERT_EQ(job.status, kWrittenWithContactsLeftOut) << job.err;
}

TEST(AdifParser, ReadsBackEveryRecordAndField) {
  ASSERT_TRUE(fs::exists(fs::path(QVLOX_NPM_DIR) / "node_modules" / "adif-parser-ts"))
      << "adif-parser-ts is not installed in " << QVLOX_NPM_DIR;
  TestPlatform tp;
  const fs::path file = tp.home / "w1xyz.adi";
  ASSERT_NO_FATAL_FAILURE(export_field_day_log(tp, file));

  const fs::path parsed = tp.home / "parsed.txt";
  const std::string command = "node " + shell_quoted(QVLOX_ADIF_READER) + " " +
                              shell_quoted(QVLOX_NPM_DIR) + " " + shell_quoted(file.string()) +
                              " >" + shell_quoted(parsed.string());
  ASSERT_EQ(std::system(command.c_str()), 0) << command;

  // The parser gives the text before the first field as TEXT.
  const AdifRecord header = {{"TEXT", "Log exported by qvlox as ADIF"},
                             {"ADIF_VER", "3.1.4"},
                             {"PROGRAMID", "qvlox"},
                             {"PROGRAMVERSION", "4.0"},
                             {"CREATED_TIMESTAMP", "20240623 000000"}};
  EXPECT_EQ(file_text(parsed), reader_lines(header, field_day_adif_records()));
}

// A club's ADIF file: the parser finds every station's records in time order, each with the call
// of its station's setup and the station's name in the program's own field.
TEST(AdifParser, ReadsTheStationOfEachRecordOfAClubsLog) {
  ASSERT_TRUE(fs::exists(fs::path(QVLOX_NPM_DIR) / "node_modules" / "adif-parser-ts"))
      << "adif-parser-ts is not installed in " << QVLOX_NPM_DIR;
  TestPlatform tp;
  write_log(tp, field_day_setup(),
            {{"K1AB", "20 Mtr", "CW", "22 Jun 24", "18:10:00Z", "2A", "CT"}});
  const fs::path tent2 = write_tent2(tp, "20 Mtr");
  const fs::path file = tp.home / "club.adi";
  const Outcome job =
      run_reporter_job(tp, {"--adif", file.string(), "--peer", tent2.string(), "--station=TENT1"});
  ASSERT_EQ(job.status, 0) << job.err;

  const fs::path parsed = tp.home / "parsed.txt";
  const std::string command = "node " + shell_quoted(QVLOX_ADIF_READER) + " " +
                              shell_quoted(QVLOX_NPM_DIR) + " " + shell_quoted(file.string()) +
                              " >" + shell_quoted(parsed.string());
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  std::string seen;
  std::istringstream lines(file_text(parsed));
  for (std::string line; std::getline(lines, line);) {
    for (const char* name : {"CALL=", "TIME_ON=", "STATION_CALLSIGN=", "APP_QVLOX_STATION="}) {
      if (line.rfind(name, 0) == 0) seen += line + " ";
    }
    if (line == "record") seen += "\n";
  }
  EXPECT_EQ(seen,
            "\nCALL=W1AW TIME_ON=170000 STATION_CALLSIGN=N2ZZ APP_QVLOX_STATION=TENT2 "
            "\nCALL=K1AB TIME_ON=181000 STATION_CALLSIGN=W1XYZ APP_QVLOX_STATION=TENT1 "
            "\nCALL=AA1A TIME_ON=190000 STATION_CALLSIGN=N2ZZ APP_QVLOX_STATION=TENT2 ");
}

// What read_adif_tcadif.js prints of `file`, or the reader's failure.
std::string tcadif_lines(TestPlatform& tp, const fs::path& file) {
  const fs::path parsed = tp.home / "tcadif.txt";
  const fs::path errors = tp.home / "tcadif.err";
  const std::string command = "node " + shell_quoted(QVLOX_TCADIF_READER) + " " +
                              shell_quoted(QVLOX_NPM_DIR) + " " + shell_quoted(file.string()) +
                              " >" + shell_quoted(parsed.string()) + " 2>" +
                              shell_quoted(errors.string());
  if (std::system(command.c_str()) != 0) return "failed: " + file_text(errors);
  return file_text(parsed);
}

// The lines tcadif gives for a header and records: each list of fields sorted by name, the
// enumerated values it normalizes (BAND) in upper case, and fields of an application (APP_...)
// left out, since it keeps only the fields the specification defines.
std::string tcadif_expected(const AdifRecord& header, const std::vector<AdifRecord>& records) {
  const auto sorted = [](AdifRecord fields) {
    std::erase_if(fields, [](const auto& field) { return field.first.starts_with("APP_"); });
    for (auto& [name, value] : fields) {
      if (name == "BAND") {
        for (char& ch : value) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
      }
    }
    std::sort(fields.begin(), fields.end());
    return fields;
  };
  std::vector<AdifRecord> sorted_records;
  sorted_records.reserve(records.size());
  for (const AdifRecord& record : records) sorted_records.push_back(sorted(record));
  return reader_lines(sorted(header), sorted_records);
}

const AdifRecord kHeader = {{"ADIF_VER", "3.1.4"},
                            {"PROGRAMID", "qvlox"},
                            {"PROGRAMVERSION", "4.0"},
                            {"CREATED_TIMESTAMP", "20240623 000000"}};

TEST(Tcadif, ReadsEveryFieldOfAFieldDayLog) {
  ASSERT_TRUE(fs::exists(fs::path(QVLOX_NPM_DIR) / "node_modules" / "tcadif"));
  TestPlatform tp;
  const fs::path file = tp.home / "w1xyz.adi";
  ASSERT_NO_FATAL_FAILURE(export_field_day_log(tp, file));
  EXPECT_EQ(tcadif_lines(tp, file), tcadif_expected(kHeader, field_day_adif_records()));
}

TEST(Tcadif, ReadsEveryFieldOfAContestWithAnRstAndAState) {
  ASSERT_TRUE(fs::exists(fs::path(QVLOX_NPM_DIR) / "node_modules" / "tcadif"));
  TestPlatform tp;
  write_log(tp, sprint_setup(), sprint_contacts());
  const fs::path file = tp.home / "sprint.adi";
  const Outcome job = run_reporter_job(tp, {"--adif", file.string(), "--utc-offset=-04:00"},
                                       {"SOURCE_DATE_EPOCH=1719100800"});
  ASSERT_EQ(job.status, 0) << job.err;
  EXPECT_EQ(
      tcadif_lines(tp, file),
      tcadif_expected(
          kHeader,
          {
              sprint_adif_record("W1AW", "20240115", "160000", "20m", "CW", "", "599", "CT"),
              sprint_adif_record("K3YY", "20240715", "130000", "40m", "RTTY", "", "599", "PA"),
              sprint_adif_record("VE2ZZ", "20240715", "140000", "15m", "RTTY", "ASCI", "599",
                                 "QUEBEC"),
              sprint_adif_record("K4AA", "20240715", "150000", "6m", "FT8", "", "-10", "FL"),
              sprint_adif_record("N2XX", "20240715", "160000", "10m", "SSB", "", "59", "NY"),
          }));
}

TEST(Tcadif, ReadsEveryFieldOfAClubsLog) {
  ASSERT_TRUE(fs::exists(fs::path(QVLOX_NPM_DIR) / "node_modules" / "tcadif"));
  TestPlatform tp;
  write_log(tp, field_day_setup(),
            {{"K1AB", "20 Mtr", "CW", "22 Jun 24", "18:10:00Z", "2A", "CT"},
             {"W1AW", "40 Mtr", "VOICE", "22 Jun 24", "17:00:00Z", "3A", "CT"}});
  const fs::path tent2 = write_tent2(tp, "6 Mtr");
  const fs::path file = tp.home / "club.adi";
  const Outcome job =
      run_reporter_job(tp, {"--adif", file.string(), "--peer", tent2.string(), "--station=TENT1"},
                       {"SOURCE_DATE_EPOCH=1719100800"});
  ASSERT_EQ(job.status, 0) << job.err;
  const auto record = [](std::string call, std::string time, std::string band, std::string mode,
                         std::string station, std::string klass, std::string section) {
    return AdifRecord{{"CALL", call},
                      {"QSO_DATE", "20240622"},
                      {"TIME_ON", time},
                      {"BAND", band},
                      {"MODE", mode},
                      {"STATION_CALLSIGN", station},
                      {"SRX_STRING", klass + " " + section},
                      {"CONTEST_ID", "ARRL-FIELD-DAY"},
                      {"CLASS", klass},
                      {"ARRL_SECT", section}};
  };
  // Two stations at 17:00: by station name, TENT1 first.
  EXPECT_EQ(
      tcadif_lines(tp, file),
      tcadif_expected(kHeader, {
                                   record("W1AW", "170000", "40m", "SSB", "W1XYZ", "3A", "CT"),
                                   record("W1AW", "170000", "40m", "SSB", "N2ZZ", "1A", "CT"),
                                   record("K1AB", "181000", "20m", "CW", "W1XYZ", "2A", "CT"),
                                   record("AA1A", "190000", "6m", "CW", "N2ZZ", "1D", "ME"),
                               }));
}

// Every band and a range of modes as the export names them: tcadif takes each BAND, MODE and
// SUBMODE as a value of the specification's enumerations.
TEST(Tcadif, TakesEveryBandAndModeTheExportNames) {
  ASSERT_TRUE(fs::exists(fs::path(QVLOX_NPM_DIR) / "node_modules" / "tcadif"));
  const std::vector<std::string> bands = {
      "630 Mtr", "560 Mtr", "160 Mtr", "80 Mtr", "60 Mtr", "40 Mtr",  "30 Mtr",  "20 Mtr",
      "17 Mtr",  "15 Mtr",  "12 Mtr",  "10 Mtr", "8 Mtr",  "6 Mtr",   "5 Mtr",   "4 Mtr",
      "2 Mtr",   "1.2 Mtr", "70 Cm",   "33 Cm",  "23 Cm",  "13 Cm",   "9 Cm",    "6 Cm",
      "3 Cm",    "10 GHz",  "24 GHz",  "47 GHz", "75 GHz", "122 GHz", "134 GHz", "241 GHz"};
  const std::vector<std::string> modes = {"CW",    "VOICE", "RTTY", "PACK",  "SSTV", "ASCII",
                                          "AMTOR", "FT8",   "FT4",  "PSK31", "USB",  "LSB",
                                          "AM",    "FM",    "PH",   "JT65",  "HELL", "DSTAR"};
  std::vector<Contact> contacts;
  for (std::size_t i = 0; i < std::max(bands.size(), modes.size()); ++i) {
    contacts.push_back({"W1AW", bands[i % bands.size()], modes[i % modes.size()], "15 Jul 24",
                        "13:00:00Z", "599", "CT"});
  }
  TestPlatform tp;
  write_log(tp, sprint_setup(), contacts);
  const fs::path file = tp.home / "bands.adi";
  const Outcome job = run_reporter_job(tp, {"--adif", file.string()});
  ASSERT_EQ(job.status, 0) << job.err;
  EXPECT_EQ(job.err,
            "reporter: " + std::to_string(contacts.size()) + " contacts written, none left out\n");
  const std::string lines = tcadif_lines(tp, file);
  std::size_t records = 0;
  for (std::size_t at = lines.find("record\n"); at != std::string::npos;
       at = lines.find("record\n", at + 1)) {
    ++records;
  }
  EXPECT_EQ(records, contacts.size()) << lines;
}

// Contacts logged with a radio: tcadif takes each FREQ as a number and each SUBMODE the
// radio gave, and reads them back as written.
TEST(Tcadif, TakesTheFrequencyAndSubmodeOfTheRadio) {
  ASSERT_TRUE(fs::exists(fs::path(QVLOX_NPM_DIR) / "node_modules" / "tcadif"));
  TestPlatform tp;
  const std::vector<RadioContact> contacts = radio_contacts();
  write_radio_log(tp, contacts);
  const fs::path file = tp.home / "radio.adi";
  const Outcome job = run_reporter_job(tp, {"--adif", file.string()});
  ASSERT_EQ(job.status, 0) << job.err;
  const std::string lines = tcadif_lines(tp, file);
  std::string expected;
  std::string found;
  std::istringstream in(lines);
  for (std::string line; std::getline(in, line);) {
    if (line.starts_with("FREQ=") || line.starts_with("SUBMODE=")) found += line + "\n";
  }
  for (const RadioContact& c : contacts) {
    if (!c.adif_freq.empty()) expected += "FREQ=" + c.adif_freq + "\n";
    if (!c.adif_submode.empty()) expected += "SUBMODE=" + c.adif_submode + "\n";
  }
  EXPECT_EQ(found, expected) << lines;
}

}  // namespace
}  // namespace qvlox::testing
