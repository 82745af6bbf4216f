#pragma once
// The report program as a whole: title, menu, load, sort, print, and round again. Never
// returns; it ends through ProgramExit (Ctrl+C) or a RunError that main reports.

#include "shared/console.hpp"
#include "shared/platform.hpp"

namespace qvlox {

void run_reporter(Console& console, Platform& platform);

}  // namespace qvlox
