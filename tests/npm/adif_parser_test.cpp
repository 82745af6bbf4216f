// The ADIF file of the Field Day log read back by adif-parser-ts, a parser that owes nothing
// to ours: it must find the header and every record with every field and value.

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace qvlox::testing
