// The ADIF file of the Field Day log read back by adif-parser-ts, a parser that owes nothing
// to ours: it must find the header and every record with every field and value.

#include <gtest/gtest.h>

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

TEST(AdifParser, ReadsBackEveryRecordAndField) {
  ASSERT_TRUE(fs::exists(fs::path(QVLOX_NPM_DIR) / "node_modules" / "adif-parser-ts"))
      << "adif-parser-ts is not installed in " << QVLOX_NPM_DIR;
  TestPlatform tp;
  write_log(tp, field_day_setup(), field_day_contacts());
  const fs::path file = tp.home / "w1xyz.adi";
  const Outcome job = run_reporter_job(tp, {"--adif", file.string()},
                                       {std::string(kEasternZone), "SOURCE_DATE_EPOCH=1719100800"});
  ASSERT_EQ(job.status, 0) << job.err;

  const fs::path parsed = tp.home / "parsed.txt";
  const std::string command = "node " + shell_quoted(QVLOX_ADIF_READER) + " " +
                              shell_quoted(QVLOX_NPM_DIR) + " " + shell_quoted(file.string()) +
                              " >" + shell_quoted(parsed.string());
  ASSERT_EQ(std::system(command.c_str()), 0) << command;

  // The parser gives the text before the first field as TEXT.
  const AdifRecord header = {{"TEXT", "ADIF export of a qvlox log"},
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
  const fs::path tent2 = tp.home / "peers" / "TENT2";
  fs::create_directories(tent2);
  SetupRecord tent2_setup = field_day_setup();
  tent2_setup.operator_call = "N2ZZ";
  write_text(tent2 / kSetupFile, encode(tent2_setup));
  write_text(tent2 / kContactFile,
             contact_file({{"W1AW", "40 Mtr", "VOICE", "22 Jun 24", "17:00:00Z", "1A", "CT"},
                           {"AA1A", "20 Mtr", "CW", "22 Jun 24", "19:00:00Z", "1D", "ME"}}));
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

}  // namespace
}  // namespace qvlox::testing
