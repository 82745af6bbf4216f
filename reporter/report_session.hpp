#pragma once
// The state of the report program and the routines that load, sort and print one report.
// Everything is reset at each return to the menu.

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "reporter/club_settings.hpp"
#include "shared/console.hpp"
#include "shared/platform.hpp"
#include "shared/records.hpp"
#include "shared/screen_spans.hpp"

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

// --- report_program.cpp ---

// Waits for a key and returns it upper-cased. Ctrl+C ends the program, as at every key wait.
std::string read_choice(Console& console);
// "Press any key to continue ..." on row 23, then a key, discarded.
void continue_prompt(Console& console);
void show_menu(ReportSession& session, Console& console);
// Reads drive A:'s log into the session's table, with the other stations of `club` after it;
// returns a line for each damaged record and each peer left out.
LeftOut load_log(ReportSession& session, Console& console, Platform& platform,
                 const ClubSettings& club = {});
// The lines of the peers of `club` that would be left out of a report now.
std::vector<std::string> peers_left_out(Platform& platform, const ClubSettings& club);
// The peers left out, one line each, then a key.
void show_peers_left_out(Console& console, std::span<const std::string> lines);
// One pass of the cycle: fresh state, menu, load, sort, print.
void restart_reporter(Console& console, Platform& platform, const ClubSettings& club = {});
// The printer reset sent once before the first printout of a run.
void reset_printer(Console& console);

// The static screens of the program, for the check that every span fits the screen.
std::span<const NamedScreen> reporter_screens();

// --- report_sort.cpp ---

// The key of `record` for the report letter `choice`.
std::string build_key(char choice, const ContactRecord& record);
// The fields of `key`, laid out for the report letter `choice`.
// A field the key does not hold (and the duplicate key) is empty.
ContactRecord split_key(char choice, std::string_view key);
// Sorts the report keys as the pass-by-pass exchange of neighbours would; the running
// position is shown on the screen. Nothing for I and J.
void sort_keys(ReportSession& session, Console& console);
// Byte order as unsigned codes; a key that begins another is lower.
bool key_lower(std::string_view a, std::string_view b);

// --- report_print.cpp ---

// One copy of the report: the printing screen, the pages and the final form feed; the page
// count starts again for the next copy, the zone word stays.
void print_copy(ReportSession& session, Console& console);
// Copies until the answer to the copy question is not "Y".
void print_report(ReportSession& session, Console& console);
void print_report_header(ReportSession& session, Console& console, const ContactRecord& contact);
void print_column_headings(const ReportSession& session, Console& console);

}  // namespace qvlox::reporter
