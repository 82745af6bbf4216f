#include "log/clock_screen.hpp"

#include <string>

#include "log/dialogue.hpp"
#include "log/elapsed_time.hpp"
#include "log/error_recovery.hpp"
#include "shared/console.hpp"
#include "shared/screen_colours.hpp"
#include "shared/screen_kit.hpp"

namespace qvlox {
namespace {

constexpr std::string_view kTitle =
    "                                TIME & DATE SET                                ";

constexpr auto kTop = box_top<17>();
constexpr auto kLine1 = box_side("  Enter the new  ");
constexpr auto kLine2 = box_side("  DATE and TIME  ");
constexpr auto kLine3 = box_side("  exactly as you ");
constexpr auto kLine4 = box_side(" would under DOS ");
constexpr auto kBottom = box_bottom<17>();

constexpr Span kClockBoxSpans[] = {
    {3, 60, 7, 0, kTop},   {4, 60, 7, 0, kLine1}, {5, 60, 7, 0, kLine2},
    {6, 60, 7, 0, kLine3}, {7, 60, 7, 0, kLine4}, {8, 60, 7, 0, kBottom},
};

constexpr NamedScreen kScreens[] = {{"clock change box", kClockBoxSpans}};

// The time, the date and the weekday, each in a reverse field right of its label.
constexpr int kTimeRow = 3;
constexpr int kDateRow = 5;
constexpr int kDayRow = 7;
constexpr int kValueColumn = 22;
constexpr int kValueWidth = 18;
// The new date or time is typed on this row, right of its question.
constexpr int kAnswerRow = 13;

// Asks the new date or time on row 13 and sets the clock; the elapsed time moves with it.
void set_from_answer(LogProgram& p, std::string_view question, bool date) {
  Console& c = p.console;
  c.put_at(kAnswerRow, 1, {question});
  c.move_cursor(kAnswerRow, 26);
  const std::string text = c.input_line("", InputKind::text_item);
  const double before = seconds_now(p);
  if (date) {
    p.platform.clock.set_date(text);
  } else {
    p.platform.clock.set_time(text);
  }
  keep_elapsed_across(p, before);
}

// The time zone letter of a new time.
void ask_zone(LogProgram& p) {
  ClockTexts& s = p.clock_texts;
  for (;;) {
    p.console.put_text({"Is this (L)ocal, (Z)ulu, or (U)tc time ?"}, true);
    const std::string key = wait_key(p);
    if (key == "L") s.zone_text = "(Local)";
    if (key == "Z") s.zone_text = "(Zulu)";
    if (key == "U") s.zone_text = "(UTC)";
    if (key == "L" || key == "Z" || key == "U") {
      s.zone_letter = key;
      return;
    }
  }
}

// The clock screen once; returns true when the operator leaves it, false when it should be
// shown again (a new date or time was set).
bool clock_screen(LogProgram& p) {
  Console& c = p.console;
  ClockTexts& s = p.clock_texts;
  c.clear_screen();
  put_title_bar(c, kTitle);
  if (s.zone_text.empty()) {
    s.zone_text = "(Local)";
    s.zone_letter = "L";
  }
  const ClockReading today = p.platform.clock.now();
  const std::string blank_value(kValueWidth, ' ');
  c.put_at(kTimeRow, 1, {"The current TIME is:"});
  put_in(c, kTimeRow, kValueColumn, colour::kReverse, blank_value);
  s.date_text = today.day_month_year_text();
  c.put_at(kDateRow, 1, {"The current DATE is: "});
  put_in(c, kDateRow, kValueColumn, colour::kReverse, "    " + s.date_text + "     ");
  c.put_at(kDayRow, 1, {" DAY of the week is: "});
  put_in(c, kDayRow, kValueColumn, colour::kReverse, blank_value);
  s.day_name = p.platform.clock.now().weekday_name();
  put_in(c, kDayRow, kValueColumn + 4, colour::kReverse, s.day_name);
  c.put_at(kPromptRow, 1, {"Please note that only a 24 hour clock is used."});
  c.put_at(9, 1, {"Are these correct (Y or N) ?"});
  // The first look for a key does not wait, so that the time shows as the screen opens (a key
  // typed ahead is still taken first); the later ones sleep until the next second.
  std::string key;
  for (bool opening = true;; opening = false) {
    key = c.poll_key(opening ? std::chrono::milliseconds(0) : until_next_second(p));
    if (!key.empty()) break;
    put_in(c, kTimeRow, kValueColumn, colour::kReverse,
           " " + p.platform.clock.now().time_text() + " " + s.zone_text + " ");
  }
  if (key == "Y" || key == "y") return true;
  paint(c, kClockBoxSpans);
  c.put_at(11, 1, {"Would you like to change the (D)ate, (T)ime or (N)one ?"});
  for (;;) {
    key = wait_key(p);
    if (key == "N") return true;
    if (key == "D") {
      set_from_answer(p, "Enter the new DATE here: MM/DD/YY", true);
      return false;
    }
    if (key == "T") {
      set_from_answer(p, "Enter the new TIME here: HH:MM:SS", false);
      ask_zone(p);
      return false;
    }
    c.beep();
  }
}

}  // namespace

void set_clock(LogProgram& p) {
  // A refused date or time: the error box, then the screen from the top.
  while (!until_no_error([&] { return clock_screen(p); },
                         [&](int number) { error_recovery(p, number); })) {
  }
}

std::span<const NamedScreen> clock_screens() {
  return kScreens;
}

}  // namespace qvlox
