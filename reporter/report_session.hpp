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
  // Position k holds the key of contact record k; position 0 is never used. Room for 4000
  // contacts and the empty end entry after them.
  std::vector<std::string> report_keys = std::vector<std::string>(kMaxContacts + 2);
  int record_end = 0;
  std::string operator_call;
  std::string contest_name;
  std::string exch2_name;
  std::string exch3_name;
  std::string year;
  int report_page = 1;
  int report_lines = 0;
  bool heading_printed = false;
  std::string zone_label;
};

// The fields of a contact as a report key holds them.
enum class Field { call_sign, band, mode, time, date, exchange_2, exchange_3, number };

// The fields taken out of one key; a field the key does not hold is empty.
struct KeyFields {
  std::string call_sign;
  std::string band;
  std::string mode;
  std::string time;
  std::string date;
  std::string exchange_2;
  std::string exchange_3;
  std::string number;
};

// --- report_program.cpp ---

// Waits for a key and returns it upper-cased. Ctrl+C ends the program, as at every key wait.
std::string read_choice(Console& console);
// "Press any key to continue ..." on row 23, then a key, discarded.
void continue_prompt(Console& console);
void show_menu(ReportSession& session, Console& console);
// Reads drive A:'s log into the session's table, with the other stations of `club` after it;
// returns a line for each peer left out.
std::vector<std::string> load_log(ReportSession& session, Console& console, Platform& platform,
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
KeyFields split_key(char choice, std::string_view key);
// Sorts report_keys[1] to report_keys[record_end] as the pass-by-pass exchange of neighbours
// would; the running position is shown on the screen. Nothing for I and J.
void sort_keys(ReportSession& session, Console& console);
// Byte order as unsigned codes; a key that begins another is lower.
bool key_lower(std::string_view a, std::string_view b);

// --- report_print.cpp ---

// One copy of the report: the printing screen, the pages and the final form feed; the page
// count starts again for the next copy, the zone word stays.
void print_copy(ReportSession& session, Console& console);
// Copies until the answer to the copy question is not "Y".
void print_report(ReportSession& session, Console& console);
void print_report_header(ReportSession& session, Console& console, const KeyFields& contact);
void print_column_headings(const ReportSession& session, Console& console);
// Drops trailing blanks, but keeps the first character: a text of blanks keeps one blank.
std::string trim_right(std::string_view text);

}  // namespace qvlox::reporter
