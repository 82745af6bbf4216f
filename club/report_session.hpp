#pragma once
// The state of the report program while it loads, sorts and prints one report. Everything is
// reset at each return to the menu.

#include <string>
#include <string_view>
#include <vector>

#include "shared/records.hpp"

namespace qvlox::reporter {

// The report letters the menu offers.
inline constexpr std::string_view kReportLetters = "ABCDEFGHIJN";

// Contact lines on one printed page.
inline constexpr int kLinesPerPage = 50;

inline constexpr char kShiftOut = 14;  // double width to the end of the line
inline constexpr char kFormFeed = 12;
inline constexpr char kCarriageReturn = 13;

struct ReportSession {
  char choice = 0;
  // The keys of the contacts of the log, one per record in record order until the sort.
  std::vector<std::string> report_keys;
  SetupRecord setup;  // the head of the setup record: the names and the year, blanks kept
  int report_page = 1;
  int report_lines = 0;
  bool heading_printed = false;
  std::string zone_label;
};

}  // namespace qvlox::reporter
