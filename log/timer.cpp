/*
 * Runs the dialogue that changes the alarm interval in p.elapsed, drawing the screen again after
 * each entry so that the operator sees the value now in force.
 */
#include "log/timer.hpp"

#include <array>
#include <string>

#include "log/dialogue.hpp"
#include "shared/console.hpp"
#include "shared/number_form.hpp"
#include "shared/screen_colours.hpp"
#include "shared/screen_kit.hpp"

namespace qvlox {
namespace {

constexpr float kNoAlarm = 86400;

constexpr auto kTop = box_top<40>();
// Each side text is 40 characters, the width of the top and bottom; pad a changed one to match.
constexpr auto kLine1 = box_side(" All entries must be entered as SECONDS ");
constexpr auto kLine2 = box_side("        86400 seconds = 24 Hours.       ");
constexpr auto kLine3 = box_side("        Zero turns the timer off        ");
constexpr auto kBottom = box_bottom<40>();

constexpr Span kTimerSpans[] = {
    {5, 19, 7, 0, kTop},    {6, 19, 7, 0, kLine1},
    {7, 19, 7, 0, kLine2},  {8, 19, 7, 0, kLine3},
    {9, 19, 7, 0, kBottom}, {23, 1, 7, 0, "Press ENTER to return or no changes"},
};

}  // namespace

void set_alarm_interval(LogProgram& p) {
  Console& c = p.console;
  float& interval = p.elapsed.alarm_interval;
  for (;;) {
    set_colours(c, colour::kNormal);
    c.clear_screen();
    put_bright_between(c, 3, 3, "The Elapsed time indicator has been set for", interval, "seconds");
    const float shown = interval;
    paint(c, kTimerSpans);
    c.move_cursor(11, 3);
    const std::string typed = c.input_line("Set the new time delay at: ", InputKind::raw_line);
    // This overwrites the interval even for an empty line, so the old value is kept in shown and
    // put back below.
    interval = text_to_number(typed);
    if (typed.empty()) {
      interval = shown;
      return;
    }
    // Typing 0 or 90000 gives 86400, while 600 stays 600.
    if (interval > kNoAlarm || interval == 0) interval = kNoAlarm;
  }
}

std::span<const NamedScreen> timer_screens() {
  // Static, because the returned span still points into this array after the call.
  static const NamedScreen screens[] = {{"timer", kTimerSpans}};
  return screens;
}

}  // namespace qvlox
