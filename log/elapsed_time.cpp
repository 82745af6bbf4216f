#include "log/elapsed_time.hpp"

#include <string>
#include <string_view>

#include "log/contest_places.hpp"
#include "log/dialogue.hpp"
#include "shared/number_form.hpp"
#include "shared/screen_colours.hpp"

namespace qvlox {
namespace {

using namespace contest_place;

constexpr double kSecondsPerDay = 86400;
// The elapsed time stands one in from the panel's left edge.
constexpr int kElapsedColumn = kPanelColumn + 1;
constexpr int kElapsedWidth = kPanelWidth - 1;

// Seconds since `start` (seconds since midnight), carried across midnight.
double seconds_since(double now, double start) {
  double passed = now - start;
  if (passed < 0) passed += kSecondsPerDay;
  return passed;
}

}  // namespace

double seconds_now(LogProgram& p) {
  return p.platform.clock.now().seconds_since_midnight();
}

void restart_elapsed(LogProgram& p) {
  p.elapsed.minutes = 0;
  p.elapsed.seconds = 0;
  p.elapsed.start = seconds_now(p);
}

void keep_elapsed_across(LogProgram& p, double before) {
  double start = p.elapsed.start + (seconds_now(p) - before);
  while (start < 0) start += kSecondsPerDay;
  while (start >= kSecondsPerDay) start -= kSecondsPerDay;
  p.elapsed.start = start;
}

void advance_elapsed(ElapsedTime& elapsed, double seconds) {
  elapsed.seconds = static_cast<int>(seconds_since(seconds, elapsed.start));
  if (elapsed.seconds > 59) {
    // Every whole minute counts, also after a long stay in the help screens, and the seconds
    // beyond them run on. The pass that completes one minute shows its seconds as counted;
    // after a longer absence the seconds shown are those beyond the minutes, so that the
    // display stays inside its panel.
    const int minutes = elapsed.seconds / 60;
    elapsed.minutes += minutes;
    elapsed.start += 60.0 * minutes;
    while (elapsed.start >= kSecondsPerDay) elapsed.start -= kSecondsPerDay;
    if (minutes > 1) elapsed.seconds %= 60;
  }
}

void show_elapsed(Console& console, const ElapsedTime& elapsed) {
  // The time stays inside its panel (columns 64 to 79): past 99 minutes the trailing blank
  // would land on the frame.
  const std::string text = text_form(static_cast<float>(elapsed.minutes)) + " Min " +
                           text_form(static_cast<float>(elapsed.seconds)) + " Sec ";
  console.put_at(kElapsedRow, kElapsedColumn, {std::string_view(text).substr(0, kElapsedWidth)});
  if (60.0f * static_cast<float>(elapsed.minutes) + static_cast<float>(elapsed.seconds) >
      elapsed.alarm_interval) {
    put_in(console, kElapsedLabelRow, kElapsedLabelColumn, colour::kAttention, kElapsedLabel);
  }
}

}  // namespace qvlox
