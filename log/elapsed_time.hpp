#pragma once
// The time since the last contact, which the contest screen's panel shows and its alarm
// watches. It counts in seconds since midnight, carried across midnight.

#include "log/state.hpp"

namespace qvlox {

double seconds_now(LogProgram& p);
// The count starts again from 0 (a contact was stored).
void restart_elapsed(LogProgram& p);
// A clock set forward or back is no time spent without a contact: the start of the count
// moves with the clock. `before` is the clock's reading just before it was set.
void keep_elapsed_across(LogProgram& p, double before);
// The count brought up to `seconds` (now).
void advance_elapsed(ElapsedTime& elapsed, double seconds);
// The count in the panel, with the alarm once the interval is passed.
void show_elapsed(Console& console, const ElapsedTime& elapsed);

}  // namespace qvlox
