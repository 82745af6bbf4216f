#pragma once
// "(S)et the timer": the seconds without a new contact after which the contest screen
// flashes its "Elapsed  Time" label.

#include <span>

#include "log/state.hpp"
#include "shared/screen_spans.hpp"

namespace qvlox {

// Shows the interval in force and takes new ones until Enter on an empty line. 0, or more
// than 86400 (24 hours), stands for 86400: the alarm never shows during a contest.
void set_alarm_interval(LogProgram& p);

// The static part of the timer screen, for the check that every static screen fits.
std::span<const NamedScreen> timer_screens();

}  // namespace qvlox
