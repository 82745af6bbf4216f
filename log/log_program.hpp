#pragma once
// The logging program as a whole: start-up, setup, the contact entry loop. Never returns;
// it ends through ProgramExit (quit) or when the terminal runs out of keys in tests.

#include "shared/console.hpp"
#include "shared/platform.hpp"

namespace qvlox {

void run_log(Console& console, Platform& platform);

}  // namespace qvlox
