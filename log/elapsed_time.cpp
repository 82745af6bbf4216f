#include "log/elapsed_time.hpp"

#include <string>
#include <string_view>

#include "log/contest_places.hpp"
#include "log/dialogue.hpp"
#include "shared/number_form.hpp"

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
  p.session.elapsed_minutes = 0;
  p.session.elapsed_seconds = 0;
  p.session.elapsed_start = seconds_now(p);
}

void keep_elapsed_across(LogProgram& p, double before) {
  double start = p.session.elapsed_start + (seconds_now(p) - before);
  while (start < 0) start += kSecondsPerDay;
  while (start >= kSecondsPerDay) start -= kSecondsPerDay;
  p.session.elapsed_start = start;
}

void show_elapsed(LogProgram& p, double seconds) {
  LogSession& s = p.session;
  s.elapsed_seconds = static_cast<int>(seconds_since(seconds, s.elapsed_start));
  if (s.elapsed_seconds > 59) {
    // Every whole minute counts, also after a long stay in the help screens, and the seconds
    // beyond them run on. The pass that completes one minute shows its seconds as counted;
    // after a longer absence the seconds shown are those beyond the minutes, so that the
    // display stays inside its panel.
    const int minutes = s.elapsed_seconds / 60;
    s.elapsed_minutes += minutes;
    s.elapsed_start += 60.0 * minutes;
    while (s.elapsed_start >= kSecondsPerDay) s.elapsed_start -= kSecondsPerDay;
    if (minutes > 1) s.elapsed_seconds %= 60;
  }
  // The time stays inside its panel (columns 64 to 79): past 99 minutes the trailing blank
  // would land on the frame.
  const std::string elapsed = text_form(static_cast<float>(s.elapsed_minutes)) + " Min " +
                              text_form(static_cast<float>(s.elapsed_seconds)) + " Sec ";
  p.console.put_at(kElapsedRow, kElapsedColumn,
                   {std::string_view(elapsed).substr(0, kElapsedWidth)});
  if (60.0f * static_cast<float>(s.elapsed_minutes) + static_cast<float>(s.elapsed_seconds) >
      s.alarm_interval) {
    put_in(p.console, kElapsedLabelRow, kElapsedLabelColumn, colour::kAttention, kElapsedLabel);
  }
}

}  // namespace qvlox
