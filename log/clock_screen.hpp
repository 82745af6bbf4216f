#pragma once
// "TIME & DATE SET": the clock as the log will stamp it, and the operator's new date, time and
// time zone letter.

#include <span>

#include "log/state.hpp"
#include "shared/screen_spans.hpp"

namespace qvlox {

// Returns when the operator accepts the time and date shown; the date text of the log is
// taken from the clock on the way. A refused date or time shows the error box and starts the
// screen again.
void set_clock(LogProgram& p);

// The box of the screen's change question, for the list of every static screen.
std::span<const NamedScreen> clock_screens();

}  // namespace qvlox
