/*
 * Takes the operator from the title screen to the contact entry loop. The start-up dialogues
 * restore a saved log from drive A or set up a new one; then band and mode are chosen and
 * main_loop takes over for good. The dialogues, the loop and the disk routines share one
 * LogProgram, p. In the loop a first key starts a contact, which is checked, written to disk and
 * only then counted, printed and scored. Disk and printer faults travel as RunError to a caller
 * that can ask again or redraw, and RestartMainLoop leads back to a fresh pass of the loop.
 */
#include "log/log_program.hpp"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "log/bwd.hpp"
#include "log/numbers.hpp"
#include "shared/band_mode_tables.hpp"
#include "shared/dupe_key.hpp"
#include "shared/keys.hpp"
#include "shared/number_form.hpp"
#include "shared/records.hpp"
#include "shared/run_error.hpp"
#include "shared/screen_spans.hpp"

namespace qvlox {
namespace {

constexpr std::string_view kProductName = "ZEPHYRQUILLBINDER";
constexpr std::string_view kVersion = "C.4";

// These five messages are 17 characters each, the width of the message field at columns 63 to 79,
// so that each one fully covers the one before. Keep the width when changing a text.
constexpr std::string_view kBadCallSign = "  BAD CALL SIGN  ";
constexpr std::string_view kTooLong = "    TOO  LONG    ";
constexpr std::string_view kTryAgain = "    TRY AGAIN    ";
constexpr std::string_view kWorkedBefore = "  WORKED BEFORE  ";
constexpr std::string_view kLogFull = "    LOG  FULL    ";

constexpr std::array<std::string_view, 12> kMonthNames{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                       "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
// Monday comes first, because day_of_week arrives at 1 for Monday and subtracts 1 for the index.
constexpr std::array<std::string_view, 7> kDayNames{"  MONDAY", " TUESDAY", "WEDNESDAY", "THURSDAY",
                                                    "  FRIDAY", "SATURDAY", "  SUNDAY"};

// The count must not be negative: the cast would turn it into a huge length.
std::string repeat(char ch, int count) {
  return std::string(static_cast<std::size_t>(count), ch);
}

int length(std::string_view text) {
  return static_cast<int>(text.size());
}

// A plain range test has a defined answer for characters above 127 too, which std::isdigit has not
// when char is signed.
bool is_digit(char ch) {
  return ch >= '0' && ch <= '9';
}

// Writes text at (row, column) in the given colours, then returns to 7 on 0.
void put_in(Console& console, int row, int column, int fg, int bg, std::string_view text) {
  console.set_color(fg, bg);
  console.put_at(row, column, {text});
  console.set_color(7, 0);
}

// A call sign of 4 to 10 characters with a digit in position 2 or 3 (the length tested
// separately by the callers, who answer the two faults differently).
bool has_call_digit(std::string_view call) {
  // The size test comes first because call[2] needs three characters. Q1ABC passes by its second
  // character and QQ1AB by its third; QQQ1A fails.
  return call.size() >= 3 && (is_digit(call[1]) || is_digit(call[2]));
}

// --- static screens ---

const std::string kDoubleLine17 = repeat('\xCD', 17);
// These strings stand before the span table made from them, since objects at namespace scope in
// one file are initialised in the order of their definitions.
const std::string kDoubleLine19 = repeat('\xCD', 19);
const std::string kTitleTop = "\xC9" + kDoubleLine19 + "\xBB";
const std::string kTitleBottom = "\xC8" + kDoubleLine19 + "\xBC";

// The inner frame is 21 wide (a corner, 19 lines, a corner), so it runs from column 29 to 49,
// where its side bars stand. The outer bars stand at 27 and 51, and the 17-wide lines fill columns
// 31 to 47. A change of one width moves the others.
const std::array<Span, 20> kTitleSpans{{
    {6, 31, 15, 0, kDoubleLine17},  {7, 29, 15, 0, kTitleTop}, {8, 27, 15, 0, "\xBA"},
    {8, 29, 15, 0, "\xBA"},         {8, 49, 15, 0, "\xBA"},    {8, 51, 15, 0, "\xBA"},
    {9, 27, 15, 0, "\xBA"},         {9, 29, 15, 0, "\xBA"},    {9, 49, 15, 0, "\xBA"},
    {9, 51, 15, 0, "\xBA"},         {10, 27, 15, 0, "\xBA"},   {10, 29, 15, 0, "\xBA"},
    {10, 49, 15, 0, "\xBA"},        {10, 51, 15, 0, "\xBA"},   {11, 29, 15, 0, kTitleBottom},
    {12, 31, 15, 0, kDoubleLine17}, {8, 37, 15, 0, "QVLOX"},   {9, 31, 15, 0, kProductName},
    {10, 34, 15, 0, "Version "},    {10, 42, 15, 0, kVersion},
}};

const std::string kErrorTop = "\xC9" + repeat('\xCD', 42) + "\xBB";
const std::string kErrorBottom = "\xC8" + repeat('\xCD', 42) + "\xBC";
// The blank after each \xBA also ends the escape: a letter from A to F or a digit directly behind
// it would be read as part of the number.
const std::array<Span, 4> kErrorBoxSpans{{
    {9, 18, 7, 0, kErrorTop},
    {10, 18, 7, 0, "\xBA THERE HAS BEEN AN ERROR IN YOUR RESPONSE \xBA"},
    {11, 18, 7, 0, "\xBA         Please fix and try again         \xBA"},
    {12, 18, 7, 0, kErrorBottom},
}};

const std::string kClockTop = "\xC9" + kDoubleLine17 + "\xBB";
const std::string kClockBottom = "\xC8" + kDoubleLine17 + "\xBC";
// Nineteen columns from 60 on end at 78, inside the 80-column screen.
const std::array<Span, 6> kClockBoxSpans{{
    {3, 60, 7, 0, kClockTop},
    {4, 60, 7, 0, "\xBA  Enter the new  \xBA"},
    {5, 60, 7, 0, "\xBA  DATE and TIME  \xBA"},
    {6, 60, 7, 0, "\xBA  exactly as you \xBA"},
    {7, 60, 7, 0, "\xBA would under DOS \xBA"},
    {8, 60, 7, 0, kClockBottom},
}};

// The letters offered here must agree with the range A to D that ask_data_drive accepts.
constexpr std::array<Span, 5> kDataDriveSpans{{
    {3, 3, 7, 0, "To which drive do you want to save the data?"},
    {9, 7, 7, 0, "(A) Drive A:"},
    {10, 7, 7, 0, "(B) Drive B:"},
    {11, 7, 7, 0, "(C) Drive C:"},
    {12, 7, 7, 0, "(D) Drive D:"},
}};

constexpr std::array<Span, 3> kRestoreDiskSpans{{
    {10, 25, 7, 0, "Insert the data disk in Drive A:"},
    {12, 19, 7, 0, "Must include files QVLOX.DTA and QVLOX-1.DTA"},
    {14, 17, 7, 0, "If FIELD DAY Contest, QVLOX-2.DTA is needed also"},
}};

// --- the error box ---

void show_error_box(LogProgram& p, int error_number) {
  Console& c = p.console;
  c.set_color(7, 0);
  c.clear_screen();
  paint(c, kErrorBoxSpans);
  c.put_at(20, 1, {"Error number", text_form(static_cast<float>(error_number)) + " "});
  c.beep();
  // The name before :: is looked up among namespaces, types and templates only, so the parameter
  // error_number does not hide the other one. The printer advice is then written over the error
  // number on the same row.
  if (error_number == error_number::device_fault) {
    put_in(c, 20, 1, 31, 0, "Turn the printer on ...");
  }
  press_any_key(p);
}

// --- start-up dialogues ---

bool ask_restore(LogProgram& p) {
  Console& c = p.console;
  c.clear_screen();
  c.put_at(10, 21, {"Are you RESTORing the memory (Y or N) ?"});
  c.put_at(12, 31, {"Press ANY KEY for NO."});
  // wait_key returns capitals, so a small y counts as yes as well; all other keys mean no.
  return wait_key(p) == "Y";
}

void ask_data_drive(LogProgram& p) {
  for (;;) {
    p.console.clear_screen();
    paint(p.console, kDataDriveSpans);
    const std::string key = wait_key(p);
    // The length is tested before key[0] is used, and a key whose text is not a single character
    // is refused. Small letters have already become capitals in wait_key.
    if (key.size() == 1 && key[0] >= 'A' && key[0] <= 'D') {
      p.setup.data_drive = key[0];
      return;
    }
    p.console.beep();
  }
}

// The names of the drive's folder, a few to a row from row 5; as many as fit above row 23.
void list_names(Console& c, const std::vector<std::string>& names) {
  constexpr int kPerRow = 4;
  constexpr int kWidth = 20;
  constexpr int kRowsShown = 16;
  const std::size_t room = static_cast<std::size_t>(kPerRow * kRowsShown);
  // When the names do not fit the 64 places, one place is given up for the remainder. With 70
  // names, 63 are listed and "and 7 more" stands at row 20, column 61.
  const std::size_t shown = names.size() > room ? room - 1 : names.size();
  for (std::size_t i = 0; i < shown; ++i) {
    const int row = 5 + static_cast<int>(i) / kPerRow;
    const int column = 1 + (static_cast<int>(i) % kPerRow) * kWidth;
    c.put_at(row, column, {fit_field(names[i], kWidth - 1)});
  }
  if (shown < names.size()) {
    const int row = 5 + static_cast<int>(shown) / kPerRow;
    const int column = 1 + (static_cast<int>(shown) % kPerRow) * kWidth;
    c.put_at(row, column, {"and", text_form(static_cast<float>(names.size() - shown)), " more"});
  }
}

// For a floppy drive (A, B): shows what the disk holds and offers to erase it. Returns when
// the setup should go on at the printout question; false when the drive failed and the
// drive question should be asked again.
bool prepare_blank_disk(LogProgram& p) {
  const char drive = p.setup.data_drive;
  // Only floppies get the erase question; for C and D an older log is left to move_old_log_aside.
  if (drive != 'A' && drive != 'B') return true;
  Console& c = p.console;
  c.clear_screen();
  c.put_at(8, 17, {"Insert a blank formatted DSDD disk in drive ", std::string(1, drive) + ":"});
  c.put_at(23, 1, {"Press ANY KEY when done."});
  wait_key(p);
  try {
    c.clear_screen();
    c.move_cursor(5, 1);
    const std::vector<std::string> names = p.platform.drives.list_files(drive);
    if (names.empty()) return true;  // an empty disk: nothing to ask
    list_names(c, names);
    c.move_cursor(2, 1);
    c.put_text({"There are these files on the disk. "}, true);
    c.put_text({}, true);
    c.put_at(23, 1, {"Do you want to erase them (Y or N) ?"});
    // Any key but Y keeps the files. An older log among them is then moved aside by start_new_log
    // before the new setup is written.
    if (wait_key(p) == "Y") p.platform.drives.erase_files(drive);
    return true;
  } catch (const RunError& error) {
    // Finding no file is treated like the empty list above: there is nothing to ask about, and the
    // setup goes on.
    if (error.number() == error_number::file_not_found) return true;
    error_recovery(p, error.number());
    return false;
  }
}

// The printout question once; Y resets the printer.
void ask_printout_once(LogProgram& p) {
  Console& c = p.console;
  for (;;) {
    c.clear_screen();
    c.put_at(10, 13, {"Do you wish a printout while making contacts (Y or N) ?"});
    const std::string key = wait_key(p);
    if (key == "N") {
      p.setup.print_while_logging = "N";
      return;
    }
    if (key == "Y") {
      p.setup.print_while_logging = "Y";
      c.put_at(13, 12, {"         Turn on the printer and align the paper.       "});
      c.put_at(14, 29, {"Press ANY KEY when done."});
      wait_key(p);
      // A printer that refuses throws out of here with the setting already at Y. ask_printout
      // catches that and asks again, so an N can still replace it.
      c.printer_put({"\x1b@"}, false);
      return;
    }
    c.beep();
  }
}

// The question of an own call sign, contest name or exchange name: the bracketed field at
// row 11 and a raw line read inside it, upper-cased.
std::string read_bracketed(LogProgram& p, int bracket_column, int width, int trailing) {
  Console& c = p.console;
  // The blanks wipe the previous answer, and the trailing ones whatever ran past the bracket. With
  // column 34, width 10 and 25 trailing, the field is 35 to 44, the bracket 45 and the wiped rest
  // 46 to 70. The input itself is not cut here; the callers test the length.
  c.put_at(11, bracket_column, {"[", spaces(width), "]", spaces(trailing)});
  c.move_cursor(11, bracket_column + 1);
  return keys::upper_case(c.input_line("", InputKind::raw_line));
}

// Moves an older log of the data drive aside before a new log begins there, so that none of
// its contacts joins the new log and nothing of it is lost.
void move_old_log_aside(LogProgram& p) {
  const char drive = p.setup.data_drive;
  Drives& drives = p.platform.drives;
  const std::vector<std::string> names = drives.list_files(drive);
  const auto present = [&](std::string_view name) {
    return std::find(names.begin(), names.end(), name) != names.end();
  };
  // Without a contact file there are no contacts to protect, so a setup file on its own stays
  // where it is and is written over.
  if (!present(kContactFile)) return;
  bool holds_log = false;
  // A record that holds no contact does not end the search, so contacts behind an empty or damaged
  // first record still count as a log.
  for (int number = 1; number <= kMaxContacts && !holds_log; ++number) {
    holds_log =
        holds_contact(drives.read_record(drive, kContactFile, kContactRecordLength, number));
  }
  if (!holds_log) return;
  std::vector<std::string> files;
  for (std::string_view name : {kContactFile, kSetupFile, kFieldDayFile}) {
    // Only files that are really there go on the list for move_aside; a contest other than Field
    // Day, for example, may have no Field Day file.
    if (present(name)) files.emplace_back(name);
  }
  const ClockReading now = p.platform.clock.now();
  char folder[40];
  // The name always has the same form: zeros fill each number, so the folders sort by time. It
  // takes 19 characters and the closing NUL, well within the buffer.
  std::snprintf(folder, sizeof folder, "OLD-%04d%02d%02d-%02d%02d%02d", now.year, now.month,
                now.day, now.hour, now.minute, now.second);
  drives.move_aside(drive, files, folder);
}

// The first setup write of a new log. A drive that cannot be checked for an older log is
// not written over: the operator picks the data drive again.
void start_new_log(LogProgram& p) {
  for (;;) {
    try {
      // Runs again after each new choice of drive, so that the drive finally written to is the one
      // that was checked.
      move_old_log_aside(p);
      break;
    } catch (const RunError& error) {
      error_recovery(p, error.number());
    }
    do {
      ask_data_drive(p);
    } while (!prepare_blank_disk(p));
  }
  // This must follow the move: written earlier, the setup would replace record 1 of the old log's
  // setup file and then be moved away with it.
  write_setup(p);
}

// The contest screen, then the counts, the marker and the total, and the entry loop.
[[noreturn]] void enter_log(LogProgram& p, bool fresh_setup) {
  // Band and mode must be chosen before this point, because the marker needs their row and column.
  // The marker is also drawn after the screen, which would otherwise cover it.
  draw_contest_screen(p);
  if (fresh_setup) update_tallies(p, TallyAction::redraw_counts);
  mark_current_cell(p);
  update_tallies(p, TallyAction::total);
  main_loop(p);
}

// --- band and mode ---

void ask_extra_band(LogProgram& p) {
  Console& c = p.console;
  c.clear_screen();
  c.set_color(7, 0);
  put_in(c, 1, 1, 0, 7,
         "                                   EXTRA BAND                                   ");
  std::string number;
  for (;;) {
    // Clears the 37-character prompt and the start of the last answer up to column 44, but leaves
    // a warning at column 45 standing during the next try.
    c.put_at(7, 1, {spaces(44)});
    c.put_at(5, 1, {"Which band do you plan to use ? "});
    c.move_cursor(7, 1);
    number = c.input_line("3 characters maximum. (Numbers Only) ", InputKind::text_item);
    // An empty answer needs a test of its own, since all_of is true for an empty string and would
    // let it pass as a number.
    if (number.empty()) {
      c.beep();
      continue;
    }
    if (number.size() > 3) {
      c.beep();
      // Padded to 13 characters, the length of the other warning, so that either one covers the
      // other.
      put_in(c, 7, 45, 31, 0, "TOO LONG     ");
      continue;
    }
    if (!std::all_of(number.begin(), number.end(), is_digit)) {
      c.beep();
      put_in(c, 7, 45, 31, 0, "NUMBERS ONLY!");
      continue;
    }
    break;
  }
  c.put_at(9, 1, {"Is this (M)eters, (C)entimeters or (G)egaHertz ?"});
  // Stays empty until M, C or G is pressed, and so serves as the loop's end test.
  std::string unit;
  for (;;) {
    const std::string key = wait_key(p);
    if (key == "M") unit = "Mtr";
    if (key == "C") unit = "Cm";
    if (key == "G") unit = "GHz";
    if (!unit.empty()) break;
    c.beep();
  }
  // The number 33 with the key C gives "33 Cm". The same text becomes the current band, which goes
  // into the duplicate key and the contact record.
  p.session.extra_band_label = number + " " + unit;
  p.session.current_band = p.session.extra_band_label;
}

void ask_extra_mode(LogProgram& p) {
  Console& c = p.console;
  c.clear_screen();
  c.set_color(7, 0);
  put_in(c, 1, 1, 0, 7,
         "                                  OTHER MODES                                   ");
  for (;;) {
    c.put_at(7, 1, {spaces(34)});
    c.put_at(5, 1, {"Which mode do you plan to use ? "});
    c.move_cursor(7, 1);
    p.session.extra_mode_label = c.input_line("5 characters maximum. ", InputKind::text_item);
    if (p.session.extra_mode_label.empty()) {
      c.beep();
      continue;
    }
    p.session.extra_mode_label = keys::upper_case(p.session.extra_mode_label);
    // The prompt is 22 characters long, so the answer begins at column 23; the capitals are
    // written over what was typed.
    c.put_at(7, 23, {p.session.extra_mode_label});
    if (p.session.extra_mode_label.size() > 5) {
      c.beep();
      put_in(c, 7, 35, 31, 0, "TOO LONG");
      continue;
    }
    return;
  }
}

// --- the contact entry loop ---

double seconds_now(LogProgram& p) {
  return p.platform.clock.now().seconds_since_midnight();
}

// A clock set forward or back is no time spent without a contact: the start of the elapsed
// count moves with the clock.
void keep_elapsed_across(LogProgram& p, double before) {
  // With a start of 100 and a clock moved from 160 to 3760, the start becomes 3700 and 60 seconds
  // have still passed. The steps of 86400 that follow bring the result back into one day.
  double start = p.session.elapsed_start + (seconds_now(p) - before);
  while (start < 0) start += 86400;
  while (start >= 86400) start -= 86400;
  p.session.elapsed_start = start;
}

// Seconds since `start` (seconds since midnight), carried across midnight.
double seconds_since(double now, double start) {
  double passed = now - start;
  // From 86390 to 20 after midnight the difference is -86370, and adding a day gives 30. This
  // holds for spans shorter than one day.
  if (passed < 0) passed += 86400;
  return passed;
}

void elapsed_alarm(LogProgram& p) {
  put_in(p.console, 9, 65, 31, 0, "Elapsed  Time");
}

// The time until the programs' clock turns to its next second: the entry loop sleeps that
// long between its ticks, so that it wakes once a second, when the clock display changes.
std::chrono::milliseconds until_next_second(LogProgram& p) {
  // At 250 milliseconds into a second the wait is 750; exactly on a second it is the full 1000, so
  // it does not drop to zero and keep the loop spinning.
  return std::chrono::milliseconds(1000 - p.platform.clock.now().millisecond);
}

void idle_tick(LogProgram& p) {
  Console& c = p.console;
  LogSession& s = p.session;
  // One reading serves the display, the elapsed count and the time stamp, so that they cannot
  // disagree within a tick.
  const ClockReading now = p.platform.clock.now();
  const double seconds = now.seconds_since_midnight();
  c.put_at(1, 69, {now.time_text() + "(" + s.zone_letter + ")"});
  s.elapsed_seconds = static_cast<int>(seconds_since(seconds, s.elapsed_start));
  if (s.elapsed_seconds > 59) {
    // Every whole minute counts, also after a long stay in the help screens, and the seconds
    // beyond them run on. The pass that completes one minute shows its seconds as counted;
    // after a longer absence the seconds shown are those beyond the minutes, so that the
    // display stays inside its panel.
    const int minutes = s.elapsed_seconds / 60;
    s.elapsed_minutes += minutes;
    // The start moves on by the minutes just added; otherwise the next tick would add the same
    // minutes again.
    s.elapsed_start += 60.0 * minutes;
    while (s.elapsed_start >= 86400) s.elapsed_start -= 86400;
    // After 200 seconds away, 3 minutes are added, the start moves by 180 and the display shows 20
    // seconds.
    if (minutes > 1) s.elapsed_seconds %= 60;
  }
  // The time stays inside its panel (columns 64 to 79): past 99 minutes the trailing blank
  // would land on the frame.
  const std::string elapsed = text_form(static_cast<float>(s.elapsed_minutes)) + " Min " +
                              text_form(static_cast<float>(s.elapsed_seconds)) + " Sec ";
  c.put_at(10, 64, {std::string_view(elapsed).substr(0, 16)});
  // The interval is in seconds and must be exceeded: with 600, the alarm begins at 601. It is
  // painted again on each tick until a contact restores the plain heading.
  if (60.0f * static_cast<float>(s.elapsed_minutes) + static_cast<float>(s.elapsed_seconds) >
      s.alarm_interval) {
    elapsed_alarm(p);
  }
  // write_contact stores this text. No tick runs while a contact is being typed, so the contact
  // carries the time at which it was started.
  s.last_time = now.time_text();
}

// The duplicate key of a call sign under the contest's rule, cut to what the file keeps.
std::string build_dupe_key(const LogProgram& p, const std::string& call) {
  // The key depends on the current band and mode, so both must be settled before it is built.
  return make_dupe_key(dupe_rule(p.setup.is_field_day(), p.setup.same_station_rule), call,
                       p.session.current_band, p.session.current_mode);
}

// The form test of the call sign; false after its message.
bool validate_call(LogProgram& p) {
  const std::string& call = p.entry.call_sign;
  if (call.size() < 4) {
    flash_message(p, kBadCallSign);
    return false;
  }
  if (call.size() > 10) {
    flash_message(p, kTooLong);
    // A call that is too long has run past its field. Ten blanks clear columns 9 to 18, the
    // bracket returns at 19 and 13 blanks clear up to 32, just before the next item's label. Other
    // refused calls fit the field, which the next pass clears.
    p.console.put_at(21, 9, {spaces(10), "]", spaces(13)});
    return false;
  }
  if (!has_call_digit(call)) {
    flash_message(p, kBadCallSign);
    return false;
  }
  return true;
}

struct ExchangeItem {
  // Refers to the name held in the setup, so an item is built for a single enter_item call and not
  // kept.
  const std::string& name;
  int label_column;
  int value_column;
  int trailing;  // blanks after the bracket when an over-long value is cleared
};

// Reads one exchange item; false when the operator cancelled the contact with "/".
bool enter_item(LogProgram& p, const ExchangeItem& item, std::string& value) {
  Console& c = p.console;
  const std::string label = item.name + ": ";
  for (;;) {
    put_in(c, 20, item.label_column, 31, 0, label);
    // Keys without a character and control keys other than Enter type nothing.
    std::string key = wait_key(p);
    while (keys::is_extended(key) ||
           (static_cast<unsigned char>(key[0]) < 32 && key[0] != keys::kEnter)) {
      key = wait_key(p);
    }
    // Takes away the message of the last refusal once the operator has begun a new answer.
    c.put_at(12, 63, {spaces(17)});
    if (key[0] == keys::kEnter) {
      // Enter alone has a meaning only for RST, where it fills in 599 for CW and 59 for the other
      // modes. For any other item it is refused and the question returns.
      if (item.name == "RST") {
        value = p.session.current_mode == "CW" ? "599" : "59";
        c.put_at(21, item.value_column, {value});
        c.put_at(20, item.label_column, {label});
        return true;
      }
      flash_message(p, kTryAgain);
      continue;
    }
    c.put_at(20, item.label_column, {label});
    // wait_key has already taken the first character, so it is drawn here and later joined to the
    // front of the rest of the line.
    c.put_at(21, item.value_column, {key});
    c.move_cursor(21, item.value_column + 1);
    value = key + c.input_line("", InputKind::raw_line);
    // Only a slash at the very end cancels; one inside the text is kept as part of the value.
    if (value.ends_with('/')) return false;
    value = keys::upper_case(value);
    c.put_at(21, item.value_column, {value});
    if (value.size() > 12) {
      flash_message(p, kTooLong);
      // The second exchange has its field at 34 to 45, the bracket at 46 and 12 blanks up to 58,
      // just before the next label at 59. For the third, 7 blanks end at column 79.
      c.put_at(21, item.value_column, {spaces(12), "]", spaces(item.trailing)});
      continue;
    }
    return true;
  }
}

// The exchanges of the contact; false when it was cancelled.
bool enter_exchanges(LogProgram& p) {
  ContactEntry& e = p.entry;
  // The values of the previous contact go first, so that a contest without a third exchange leaves
  // that one empty.
  e.exchange_2.clear();
  e.exchange_3.clear();
  if (!enter_item(p, {p.setup.exch2_name, 33, 34, 12}, e.exchange_2)) {
    e.call_sign.clear();
    e.exchange_2.clear();
    return false;
  }
  // An empty name means the contest has no third exchange, so the contact is complete.
  if (p.setup.exch3_name.empty()) return true;
  if (!enter_item(p, {p.setup.exch3_name, 59, 60, 7}, e.exchange_3)) {
    e.call_sign.clear();
    e.exchange_2.clear();
    e.exchange_3.clear();
    return false;
  }
  return true;
}

// Keeps the help screens from opening in the middle of a contact; main_loop_pass turns the keys on
// again.
void stop_hot_keys(Console& c) {
  c.hot_key_stop(HotKey::F1);
  c.hot_key_stop(HotKey::F2);
}

// One contact from its first key; returns to the top of the entry loop however it ends.
void enter_contact(LogProgram& p, const std::string& first_key) {
  Console& c = p.console;
  c.put_at(9, 65, {"Elapsed  Time"});
  // A message such as "WORKED BEFORE" stays up while the loop idles and is cleared when the next
  // contact begins.
  c.put_at(12, 63, {spaces(17)});
  c.put_at(23, 1, {spaces(79)});
  stop_hot_keys(c);
  c.put_at(20, 8, {"CALL SIGN: "});
  c.put_at(21, 9, {first_key});
  if (first_key[0] == keys::kEnter) {
    flash_message(p, kTryAgain);
    return;
  }
  c.move_cursor(21, 10);
  p.entry.call_sign = keys::upper_case(first_key + c.input_line("", InputKind::raw_line));
  c.put_at(21, 9, {p.entry.call_sign});
  // A slash at the end drops the call before anything has been checked or stored.
  if (p.entry.call_sign.ends_with('/')) {
    c.put_at(21, 9, {spaces(10)});
    return;
  }
  // Must come before check_duplicate, which writes into the slot numbered contact_count, and
  // before the operator types exchanges that write_contact would have to refuse.
  if (p.session.contact_count >= kMaxContacts) {
    flash_message(p, kLogFull);
    return;
  }
  // Done before the key is built, so that the key and the stored record carry the same band name;
  // write_contact makes the same replacement.
  if (p.session.current_band == "1.25 Mtr") p.session.current_band = "1.2 Mtr";
  p.entry.dupe_key = build_dupe_key(p, p.entry.call_sign);
  if (!validate_call(p)) return;
  // The duplicate test stands before the exchanges, so that a station worked before is refused
  // without asking for them.
  if (!check_duplicate(p)) return;
  if (!enter_exchanges(p)) return;

  try {
    write_contact(p);
  } catch (const RunError& error) {
    // Nothing is counted: the screen must not show a contact that is not on disk.
    error_recovery(p, error.number());
    redraw_contest_screen(p);
    return;
  }
  // The elapsed count starts again only once the contact is on disk; a failed write leaves it
  // running.
  p.session.elapsed_minutes = 0;
  p.session.elapsed_seconds = 0;
  p.session.elapsed_start = seconds_now(p);
  stop_hot_keys(c);

  update_tallies(p, TallyAction::count_contact);
  try {
    print_contact(p);
  } catch (const RunError& error) {
    // The contact is on disk from its first write; finish counting it on a fresh screen.
    error_recovery(p, error.number());
    update_tallies(p, TallyAction::mode_totals);
    redraw_contest_screen(p);
    // The redraw arms the hot keys again, but this contact is not finished yet.
    stop_hot_keys(c);
  }
  update_tallies(p, TallyAction::total);
  // show_score works from the mode totals, so they are brought up to date first.
  update_tallies(p, TallyAction::mode_totals);
  show_score(p);
}

// One pass of the entry loop: idle until a key, then the contact it starts.
void main_loop_pass(LogProgram& p) {
  Console& c = p.console;
  // F1 and F2 are live while the loop waits for a first key; enter_contact stops them again.
  c.hot_key_on(HotKey::F1);
  c.hot_key_on(HotKey::F2);
  c.put_at(21, 9, {spaces(10)});
  c.put_at(21, 34, {spaces(12)});
  c.put_at(21, 60, {spaces(12)});
  c.put_at(10, 63, {spaces(17)});
  put_in(c, 20, 8, 31, 0, "CALL SIGN: ");
  c.put_at(23, 1, {"Fn1, Help:  Fn2, Abbr."});
  // The clock and the time stamp are fresh before the first poll, so that even a key that
  // is already waiting stamps its contact with the time it was started.
  idle_tick(p);
  for (;;) {
    // An empty key means that none came within the wait, so the clock is brought up to date and
    // the wait begins again.
    const std::string key = c.poll_key(until_next_second(p));
    if (key.empty()) {
      idle_tick(p);
      continue;
    }
    // Keys without a character, and control keys other than Enter, start no contact.
    const auto code = static_cast<unsigned char>(key[0]);
    // The code is unsigned so that characters above 127 are not negative and mistaken for control
    // keys.
    if (keys::is_extended(key) || (code < 32 && code != keys::kEnter)) continue;
    enter_contact(p, key);
    return;
  }
}

}  // namespace

// --- shared small routines ---

std::string wait_key(LogProgram& p) {
  const std::string key = keys::upper_case(p.console.wait_key());
  // Kept so that a caller can still see which key ended a wait inside another routine.
  p.session.last_key = key;
  return key;
}

std::string shown(std::string_view field) {
  std::string text(field);
  // Only the NULs are replaced and the length stays, so the columns after the field keep their
  // places.
  for (char& ch : text) {
    if (ch == '\0') ch = ' ';
  }
  return text;
}

std::string press_any_key(LogProgram& p) {
  p.console.put_at(23, 1, {"Press any key to continue..."});
  return wait_key(p);
}

void flash_message(LogProgram& p, std::string_view text) {
  Console& c = p.console;
  c.sound(150, 10);
  c.move_cursor(12, 63);
  c.set_color(16, 7);
  c.put_text({text}, false);
  c.set_color(7, 0);
}

void setup_message(LogProgram& p, std::string_view text, int column) {
  Console& c = p.console;
  c.sound(150, 10);
  put_in(c, 12, column, 16, 7, text);
}

void mark_current_cell(LogProgram& p) {
  // Zero means that no band or no mode has been chosen yet, so there is no cell to mark.
  if (p.session.band_row == 0 || p.session.mode_col == 0) return;
  put_in(p.console, p.session.band_row, p.session.mode_col, 0, 7, "   ");
}

bool check_duplicate(LogProgram& p) {
  const int n = p.session.contact_count;
  auto& slots = p.contacts.slots;
  // The new key goes one place past the stored ones and becomes part of the log only when
  // contact_count rises. If the contact is refused or cancelled, the next attempt writes over it.
  slots[static_cast<std::size_t>(n)] = p.entry.dupe_key;
  // The search stops before the slot just written; otherwise every key would find itself and count
  // as a duplicate.
  const auto live_end = slots.begin() + n;
  if (std::find(slots.begin(), live_end, p.entry.dupe_key) != live_end) {
    flash_message(p, kWorkedBefore);
    p.entry.dupe_key.clear();
    return false;
  }
  return true;
}

// --- the contact entry loop ---

void main_loop(LogProgram& p) {
  // An error is answered inside the try of the next pass: the redraw arms the hot keys, and
  // a handler that jumps back here must find this loop's catch. Error numbers start at 1, so 0
  // is no error.
  int pending_error = 0;
  for (;;) {
    try {
      if (pending_error != 0) {
        // The number is reset before it is answered, so that a fault during the answer is recorded
        // as a new one and the old one is not shown again.
        const int number = std::exchange(pending_error, 0);
        error_recovery(p, number);
        redraw_contest_screen(p);
      }
      main_loop_pass(p);
    } catch (const RestartMainLoop&) {
    } catch (const RunError& error) {
      pending_error = error.number();
    }
  }
}

void draw_contest_screen(LogProgram& p) {
  draw_status_screen(p.console, p.platform.clock.now(), p.setup.contest_name, p.setup.operator_call,
                     p.setup.exch2_name, p.setup.exch3_name, p.session.extra_band_label,
                     p.session.extra_mode_label);
}

void redraw_contest_screen(LogProgram& p) {
  p.console.clear_screen();
  // The frame comes first, because the counts, the total, the score and the marker are written
  // into it.
  draw_contest_screen(p);
  update_tallies(p, TallyAction::redraw_counts);
  update_tallies(p, TallyAction::total);
  show_score(p);
  mark_current_cell(p);
}

void return_to_log(LogProgram& p) {
  redraw_contest_screen(p);
  // Abandons whatever the hot key interrupted. main_loop catches this with an empty handler, since
  // the screen has already been redrawn here.
  throw RestartMainLoop{};
}

// --- start-up and setup dialogues ---

void show_title(LogProgram& p) {
  paint(p.console, kTitleSpans);
  wait_key(p);
}

void make_date_text(LogProgram& p) {
  const std::string date = p.platform.clock.now().date_text();  // mm-dd-yyyy
  const std::string year = date.substr(date.size() - 2);
  const int month = std::stoi(date.substr(0, 2));
  const std::string_view name =
      month >= 1 && month <= 12 ? kMonthNames[static_cast<std::size_t>(month - 1)] : "";
  // Day, three-letter month and two-digit year make 9 characters. With the blanks clock_screen
  // puts around them they fill its 18-column field.
  p.session.date_text = date.substr(3, 2) + " " + std::string(name) + " " + year;
}

void day_of_week(LogProgram& p) {
  const std::string date = p.platform.clock.now().date_text();
  int m = std::stoi(date.substr(0, 2));
  const int d = std::stoi(date.substr(3, 2));
  int y = std::stoi(date.substr(6, 4));
  // January and February count as months 13 and 14 of the year before, so that a leap day falls at
  // the end of the counted year.
  if (m == 1 || m == 2) {
    y -= 1;
    m += 12;
  }
  // The divisions must stay whole-number ones: 3 * (m + 1) / 5 follows the uneven month lengths,
  // and the three terms with y / 4, y / 100 and y / 400 follow the leap years.
  const int z = 2 * m + (3 * (m + 1) / 5) + y + (y / 4) - (y / 100) + (y / 400) + d + 2;
  int w = z % 7;
  // The remainder is 2 for Monday, which becomes 1. Saturday's 0 turns into 7 and then 6, Sunday's
  // 1 into 8 and then 7, so the index runs from 0 to 6.
  if (w == 0 || w == 1) w += 7;
  w -= 1;
  p.session.day_name = kDayNames[static_cast<std::size_t>(w - 1)];
}

namespace {

// The clock screen once; returns true when the operator leaves it, false when it should be
// shown again (a new date or time was set).
bool clock_screen(LogProgram& p) {
  Console& c = p.console;
  LogSession& s = p.session;
  c.clear_screen();
  put_in(c, 1, 1, 0, 7,
         "                                TIME & DATE SET                                ");
  // Local time is assumed only while no zone has been chosen, so a choice survives when the screen
  // is shown again.
  if (s.zone_text.empty()) {
    s.zone_text = "(Local)";
    s.zone_letter = "L";
  }
  c.put_at(3, 1, {"The current TIME is:"});
  put_in(c, 3, 22, 0, 7, std::string(18, ' '));
  make_date_text(p);
  c.put_at(5, 1, {"The current DATE is: "});
  put_in(c, 5, 22, 0, 7, "    " + s.date_text + "     ");
  c.put_at(7, 1, {" DAY of the week is: "});
  put_in(c, 7, 22, 0, 7, std::string(18, ' '));
  day_of_week(p);
  put_in(c, 7, 26, 0, 7, s.day_name);
  c.put_at(23, 1, {"Please note that only a 24 hour clock is used."});
  c.put_at(9, 1, {"Are these correct (Y or N) ?"});
  std::string key;
  for (;;) {
    // Polled instead of waited for, so that the displayed time keeps running. This key does not
    // pass through wait_key, which is why both Y and y are tested below.
    key = c.poll_key();
    if (!key.empty()) break;
    put_in(c, 3, 22, 0, 7, " " + p.platform.clock.now().time_text() + " " + s.zone_text + " ");
  }
  if (key == "Y" || key == "y") return true;
  paint(c, kClockBoxSpans);
  c.put_at(11, 1, {"Would you like to change the (D)ate, (T)ime or (N)one ?"});
  for (;;) {
    key = wait_key(p);
    if (key == "N") return true;
    if (key == "D") {
      c.put_at(13, 1, {"Enter the new DATE here: MM/DD/YY"});
      c.move_cursor(13, 26);
      const std::string text = c.input_line("", InputKind::text_item);
      // Read after the typing and just before the clock is set, so that the difference holds the
      // jump of the clock and not the operator's typing time.
      const double before = seconds_now(p);
      p.platform.clock.set_date(text);
      keep_elapsed_across(p, before);
      return false;
    }
    if (key == "T") {
      c.put_at(13, 1, {"Enter the new TIME here: HH:MM:SS"});
      c.move_cursor(13, 26);
      const std::string text = c.input_line("", InputKind::text_item);
      const double before = seconds_now(p);
      p.platform.clock.set_time(text);
      keep_elapsed_across(p, before);
      for (;;) {
        c.put_text({"Is this (L)ocal, (Z)ulu, or (U)tc time ?"}, true);
        key = wait_key(p);
        if (key == "L") s.zone_text = "(Local)";
        if (key == "Z") s.zone_text = "(Zulu)";
        if (key == "U") s.zone_text = "(UTC)";
        if (key == "L" || key == "Z" || key == "U") {
          // The letter is shown beside the clock and is added to the time of each stored contact.
          s.zone_letter = key;
          return false;
        }
      }
    }
    c.beep();
  }
}

}  // namespace

void set_clock(LogProgram& p) {
  for (;;) {
    try {
      if (clock_screen(p)) return;
    } catch (const RunError& error) {
      // A refused date or time: the error box, then the screen from the top.
      error_recovery(p, error.number());
    }
  }
}

// Uses show_error_box and not error_recovery, which would call this function again on a device
// fault and nest one printer question inside another.
void ask_printout(LogProgram& p) {
  for (;;) {
    try {
      ask_printout_once(p);
      return;
    } catch (const RunError& error) {
      // The printer refused the reset: the box with its advice, and the question again.
      show_error_box(p, error.number());
    }
  }
}

void ask_operator_call(LogProgram& p) {
  Console& c = p.console;
  c.clear_screen();
  c.put_at(9, 27, {"Enter your call sign here: "});
  for (;;) {
    p.setup.operator_call = read_bracketed(p, 34, 10, 25);
    // Clears the last message only after a new answer has been typed, so it can be read until
    // then.
    c.put_at(12, 30, {spaces(30)});
    const std::string& call = p.setup.operator_call;
    if (call.size() > 10) {
      setup_message(p, " TOO LONG ", 35);
    } else if (call.size() < 4 || !has_call_digit(call)) {
      setup_message(p, " BAD CALL SIGN ", 33);
    } else {
      return;
    }
  }
}

void ask_contest_name(LogProgram& p) {
  Console& c = p.console;
  // An empty answer paints the whole question again; one that is too long keeps the screen, so
  // that its message stays visible.
  bool ask_from_top = true;
  for (;;) {
    if (ask_from_top) {
      c.clear_screen();
      c.put_at(9, 13, {"Enter the name of the contest you are going to operate."});
    }
    p.setup.contest_name = read_bracketed(p, 26, 26, 27);
    if (p.setup.is_field_day()) {
      // Field Day brings its own two exchange names, and setup_from_printout then skips the
      // questions about them.
      p.setup.exch2_name = "CLASS";
      p.setup.exch3_name = "SECTION";
    }
    if (p.setup.contest_name.empty()) {
      c.beep();
      ask_from_top = true;
    } else if (p.setup.contest_name.size() > 26) {
      setup_message(p, " TOO LONG ", 35);
      ask_from_top = false;
    } else {
      return;
    }
  }
}

void explain_exchanges(LogProgram& p) {
  Console& c = p.console;
  c.clear_screen();
  c.put_at(4, 6, {"The first piece of information you will obtain will be the Call Sign."});
  c.put_at(6, 1, {repeat('\xCD', 79)});
}

void ask_exch2_name(LogProgram& p) {
  Console& c = p.console;
  for (;;) {
    // The screen is not cleared here, because the question belongs below the text that
    // explain_exchanges has just written.
    c.put_at(8, 5, {"Enter the name of the 2nd piece of information you are going to ask for."});
    c.put_at(9, 23, {"(RST, GRID SQUARE, SECTION, etc.)"});
    p.setup.exch2_name = read_bracketed(p, 33, 12, 28);
    if (p.setup.exch2_name.empty()) {
      c.beep();
    } else if (p.setup.exch2_name.size() > 12) {
      setup_message(p, " TOO LONG ", 35);
    } else {
      return;
    }
  }
}

void ask_exch3_name(LogProgram& p) {
  Console& c = p.console;
  c.clear_screen();
  c.put_at(8, 5, {"Enter the name of the 3rd piece of information you are going to ask for."});
  c.put_at(9, 26, {"(Press enter if not needed)"});
  for (;;) {
    p.setup.exch3_name = read_bracketed(p, 33, 12, 26);
    // Unlike the second name, this one may be empty, which means that no third exchange is asked
    // for or stored.
    if (p.setup.exch3_name.size() > 12) {
      setup_message(p, " TOO LONG ", 35);
    } else {
      return;
    }
  }
}

void ask_same_station_rule(LogProgram& p) {
  Console& c = p.console;
  c.clear_screen();
  for (;;) {
    c.put_at(8, 25, {"Is it OK to contact the same station"});
    c.put_at(9, 25, {"    on different bands (Y or N)?    "});
    c.put_at(16, 6, {"NOTE: Once entered, this cannot be changed!"});
    // Each key is stored as it comes, but only Y or N ends the loop, so no other value leaves it.
    p.setup.same_station_rule = wait_key(p);
    if (p.setup.same_station_rule == "Y" || p.setup.same_station_rule == "N") return;
    c.beep();
  }
}

void setup_from_printout(LogProgram& p) {
  ask_printout(p);
  ask_operator_call(p);
  ask_contest_name(p);
  if (!p.setup.is_field_day()) {
    explain_exchanges(p);
    ask_exch2_name(p);
    ask_exch3_name(p);
    ask_same_station_rule(p);
  } else {
    p.setup.same_station_rule.clear();
  }
  // Comes after all the questions, since write_setup saves their answers, and before the first
  // contact, so that an older log is out of the way.
  start_new_log(p);
  choose_band(p);
  choose_mode(p);
  enter_log(p, true);
}

// --- band and mode ---

void choose_band(LogProgram& p) {
  Console& c = p.console;
  LogSession& s = p.session;
  c.clear_screen();
  put_in(c, 1, 1, 0, 7,
         "                                     BAND                                      ");
  c.put_at(5, 1, {"KEY"});
  c.put_at(5, 9, {"BAND"});
  c.put_at(5, 31, {"FREQUENCY"});
  int row = 6;
  for (const Band& band : kBands) c.put_at(row++, 1, {band_menu_line(band)});
  c.put_at(3, 1, {"You are presently on the "});
  c.set_color(15, 0);
  c.put_text({s.current_band}, false);
  c.set_color(7, 0);
  c.put_text({" band."}, false);
  // The row from before this visit, which tells whether there is a band to stay on.
  const int present_row = s.band_row;
  for (;;) {
    c.put_at(23, 1, {"Enter the key LETTER of the band you wish. "});
    const std::string key = wait_key(p);
    s.extra_band_label = kDefaultExtraBandLabel;
    const auto band = key.size() == 1 ? band_for_letter(key[0]) : std::nullopt;
    if (band && band->letter == kExtraBandLetter) {
      s.band_row = kExtraBandRow;
      ask_extra_band(p);
      return;
    }
    if (band && band->letter == kNoBandChange) {
      // "No change" is accepted only when a band was already marked in the grid; otherwise the key
      // gets a beep and the question remains.
      if (present_row > 3) return;
    } else if (band) {
      // Row and name change together, so that the marked cell and the band stored with a contact
      // agree.
      s.band_row = band->grid_row;
      s.current_band = band->short_name;
      return;
    }
    c.beep();
  }
}

void choose_mode(LogProgram& p) {
  Console& c = p.console;
  LogSession& s = p.session;
  const int present_col = s.mode_col;
  for (;;) {
    c.clear_screen();
    put_in(c, 1, 1, 0, 7,
           "                                     MODE                                      ");
    c.put_at(3, 1, {"You are presently using the "});
    c.set_color(15, 0);
    c.put_text({s.current_mode}, false);
    c.set_color(7, 0);
    c.put_text({" mode."}, false);
    c.put_at(5, 1, {"KEY"});
    c.put_at(5, 21, {"MODE"});
    int row = 6;
    for (const Mode& mode : kModes) c.put_at(row++, 1, {mode_menu_line(mode)});
    c.put_at(23, 1, {"Enter the key NUMBER of the mode you wish "});
    const std::string key = wait_key(p);
    s.extra_mode_label = kDefaultExtraModeLabel;
    const auto mode = key.size() == 1 ? mode_for_key(key[0]) : std::nullopt;
    if (mode && mode->key == kExtraModeKey) {
      s.mode_col = kExtraModeColumn;
      ask_extra_mode(p);
      // ask_extra_mode sets the label only, whereas ask_extra_band sets the current band too, so
      // the mode is copied here.
      s.current_mode = s.extra_mode_label;
      return;
    }
    if (mode && mode->key == kNoModeChange) {
      if (present_col > 11) return;
    } else if (mode) {
      s.mode_col = mode->grid_column;
      s.current_mode = mode->short_name;
      return;
    }
    c.beep();
  }
}

// --- persistence ---

void write_contact(LogProgram& p) {
  LogSession& s = p.session;
  if (s.current_band == "1.25 Mtr") s.current_band = "1.2 Mtr";
  // Records count from 1, so the first contact of an empty log is record 1. The count is not
  // raised here: after a failed write the next contact takes the same number.
  const int number = s.contact_count + 1;
  // Thrown before anything is written, so a full log stays as it is.
  if (number > kMaxContacts) throw RunError(error_number::subscript_out_of_range, "log full");
  // A CQ contest stores the plain contact number too.
  s.contact_number_text = text_form(static_cast<float>(number));
  ContactRecord record;
  record.dupe_key = p.entry.dupe_key;
  record.call_sign = p.entry.call_sign;
  record.date = s.date_text;
  record.time = s.last_time + s.zone_letter;
  record.band = s.current_band;
  record.mode = s.current_mode;
  record.exchange_2 = p.entry.exchange_2;
  record.exchange_3 = p.setup.exch3_name.empty() ? std::string() : p.entry.exchange_3;
  record.number = s.contact_number_text;
  p.platform.drives.add_record(p.setup.data_drive, kContactFile, kContactRecordLength, number,
                               encode(record));
}

void write_setup(LogProgram& p) {
  p.console.clear_screen();
  const ContestSetup& setup = p.setup;
  SetupRecord record;
  record.operator_call = setup.operator_call;
  record.contest_name = setup.contest_name;
  record.exch2_name = setup.exch2_name;
  record.exch3_name = setup.exch3_name;
  const std::string date = p.platform.clock.now().date_text();
  record.year = date.substr(date.size() - 4);
  record.print_while_logging = setup.print_while_logging;
  record.same_station_rule = setup.same_station_rule;
  record.bonus_points = p.points.bonus_points;
  record.points_voice = p.points.voice;
  record.points_code = p.points.code;
  record.points_rtty = p.points.rtty;
  record.points_sstv = p.points.sstv;
  record.points_ascii = p.points.ascii;
  record.points_amtor = p.points.amtor;
  record.points_packet = p.points.packet;
  record.points_extra = p.points.extra;
  record.multiplier = p.session.multiplier;
  try {
    p.platform.drives.write_record(setup.data_drive, kSetupFile, kSetupRecordLength, 1,
                                   encode(record));
    p.platform.drives.hold_log(setup.data_drive, kSetupFile);
    if (setup.is_field_day()) write_field_day_record(p);
  } catch (const RunError& error) {
    // The fault ends here and the caller goes on with the setup in memory, whether or not it
    // reached the disk.
    error_recovery(p, error.number());
  }
}

void write_field_day_record(LogProgram& p) {
  p.platform.drives.write_record(p.setup.data_drive, kFieldDayFile, kFieldDayRecordLength, 1,
                                 encode(p.field_day));
}

bool restore_log(LogProgram& p) {
  Console& c = p.console;
  Drives& drives = p.platform.drives;
  c.clear_screen();
  c.set_color(7, 0);
  p.session.first_header_pending = true;
  // The drive stays set after the restore, so new contacts are added to the same disk.
  p.setup.data_drive = 'A';
  paint(c, kRestoreDiskSpans);
  press_any_key(p);
  c.clear_screen();
  c.put_at(10, 32, {"PLEASE  WAIT"});

  const std::string setup_bytes = drives.read_record('A', kSetupFile, kSetupRecordLength, 1);
  // A setup record of nothing but NULs counts as no saved log. The false returned here sends
  // run_log on to the setup of a new one, whereas a fault that is thrown brings back the restore
  // question.
  if (std::all_of(setup_bytes.begin(), setup_bytes.end(), [](char ch) { return ch == '\0'; })) {
    c.clear_screen();
    c.put_at(12, 26, {"Drive A: holds no saved log."});
    press_any_key(p);
    return false;
  }

  const std::string contacts =
      drives.read_records('A', kContactFile, kContactRecordLength, 1, kMaxContacts);
  int taken = 0;
  while (taken < kMaxContacts) {
    const std::string_view bytes = std::string_view(contacts).substr(
        static_cast<std::size_t>(taken) * kContactRecordLength, kContactRecordLength);
    if (!holds_contact(bytes)) break;
    // The key fills the first 18 bytes of a record. The blanks that pad it must go, because
    // check_duplicate compares whole strings.
    p.contacts.slots[static_cast<std::size_t>(taken)] =
        trim_right(std::string_view(bytes).substr(0, 18));
    ++taken;
    c.put_at(11, 35, {text_form(static_cast<float>(taken))});
  }
  p.restored_count = taken;
  p.session.contact_count = taken;
  update_tallies(p, TallyAction::total);
  c.clear_screen();

  const SetupRecord record = decode_setup(setup_bytes);
  ContestSetup& setup = p.setup;
  // The padding must go from the names too: a third exchange name made of blanks would not be
  // empty, and the log would ask for an item the contest does not have.
  setup.operator_call = trim_right(record.operator_call);
  setup.contest_name = trim_right(record.contest_name);
  setup.exch2_name = trim_right(record.exch2_name);
  setup.exch3_name = trim_right(record.exch3_name);
  setup.print_while_logging = record.print_while_logging;
  setup.same_station_rule = record.same_station_rule;
  // The values are matched by position, so their order must follow the fields of PointSchedule.
  p.points = PointSchedule{record.bonus_points, record.points_voice,  record.points_code,
                           record.points_rtty,  record.points_sstv,   record.points_ascii,
                           record.points_amtor, record.points_packet, record.points_extra};
  p.session.multiplier = record.multiplier;
  // Possible only now, because is_field_day depends on the setup just taken over.
  if (setup.is_field_day()) read_field_day_record(p);
  drives.hold_log('A', kSetupFile);
  c.clear_screen();
  return true;
}

void read_field_day_record(LogProgram& p) {
  p.field_day =
      decode_field_day(p.platform.drives.read_record('A', kFieldDayFile, kFieldDayRecordLength, 1));
}

// --- scoring ---

void show_score(LogProgram& p) {
  if (p.setup.is_cq_contest()) return;
  const float score = contest_score(p.points, p.session.multiplier, p.tallies.mode_totals);
  Console& c = p.console;
  if (score == 0) {
    c.put_at(14, 70, {"NOT"});
    c.put_at(15, 66, {"CALCULATING"});
    return;
  }
  // Clears the whole field, so that a shorter score leaves no old digits and nothing of "NOT"
  // behind.
  c.put_at(14, 66, {spaces(12)});
  const std::string text = text_form(score);
  c.put_at(14, panel_column(length(text)), {text});
  // Twelve characters from column 65 reach column 76 and so cover "CALCULATING" completely.
  c.put_at(15, 65, {"   POINTS   "});
}

// --- errors ---

void error_recovery(LogProgram& p, int error_number) {
  show_error_box(p, error_number);
  // After a printer fault the operator may switch printing off, so that the next contact does not
  // meet the same fault. Other errors need only the box, and the caller decides what to repeat.
  if (error_number == error_number::device_fault) ask_printout(p);
}

// --- the program ---

void run_log(Console& console, Platform& platform) {
  LogProgram p(console, platform);
  console.clear_screen();
  console.set_color(7, 0);
  p.session.elapsed_start = seconds_now(p);
  // Both handlers refer to p, which lives as long as run_log does.
  console.install_hot_key(HotKey::F1, [&p] { help_menu(p); });
  console.install_hot_key(HotKey::F2, [&p] { show_abbreviations_and_return(p); });

  show_title(p);
  // The clock is set before any contact, because the date text and the zone letter made there go
  // into each record.
  set_clock(p);
  bool restored = false;
  while (ask_restore(p)) {
    try {
      restored = restore_log(p);
      break;
    } catch (const RunError& error) {
      // Drive A could not be read: start again with a clean slate at the restore question.
      error_recovery(p, error.number());
      // A restore that failed halfway may have left a drive, a count or a setup behind. All of it
      // returns to its starting values, so that a new log does not inherit them.
      p.setup = ContestSetup{};
      p.points = PointSchedule{};
      p.field_day = FieldDayBonuses{};
      p.session.multiplier = 1;
      p.session.contact_count = 0;
      p.restored_count = 0;
    }
  }
  if (restored) {
    // Band and mode are asked for again here, since restore_log takes neither from the disk.
    choose_band(p);
    choose_mode(p);
    enter_log(p, false);
  }
  for (;;) {
    ask_data_drive(p);
    if (prepare_blank_disk(p)) break;
  }
  // Ends in the entry loop through enter_log and does not return.
  setup_from_printout(p);
}

}  // namespace qvlox
