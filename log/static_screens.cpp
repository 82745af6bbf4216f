/*
 * Gathers the named screens of the parts into one list, the contest screen first and then the
 * parts in the order of the loop, and hands out a view of it.
 */
#include "log/static_screens.hpp"

#include <vector>

#include "log/clock_screen.hpp"
#include "log/club.hpp"
#include "log/contest_screen.hpp"
#include "log/error_recovery.hpp"
#include "log/frequency_allocations.hpp"
#include "log/help_menu.hpp"
#include "log/log_files.hpp"
#include "log/point_schedule.hpp"
#include "log/section_abbreviations.hpp"
#include "log/start_up.hpp"
#include "log/timer.hpp"

namespace qvlox {

std::span<const NamedScreen> log_static_screens() {
  // Built once, on the first call, and kept until the program ends, so the returned span stays
  // valid.
  static const std::vector<NamedScreen> screens = [] {
    std::vector<NamedScreen> all{{"contest screen", contest_screen_spans()}};
    for (const std::span<const NamedScreen> part :
         {start_up_screens(), clock_screens(), error_box_screens(), restore_screens(),
          help_menu_screens(), timer_screens(), points_screens(), section_abbreviation_screens(),
          allocation_screens(), club_screens()}) {
      all.insert(all.end(), part.begin(), part.end());
    }
    return all;
  }();
  return screens;
}

}  // namespace qvlox
