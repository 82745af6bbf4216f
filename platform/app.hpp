#pragma once
// What both mains share: options and environment, the real platform and terminal, and the
// ways out (quit, Ctrl+C, a run-time error) with the terminal restored.

#include <functional>
#include <string>

#include "shared/console.hpp"
#include "shared/platform.hpp"

namespace qvlox {

// Parses the options (exit 2 with a one-line message and the usage when bad), builds the
// real platform, opens the terminal and runs `program`. ProgramExit gives its status; a
// RunError that escapes the program restores the terminal, writes its number and meaning to
// standard error and gives status 1. Messages, usage and version name the program as it was
// started (the last part of argv[0]), or `fixed_name` when argv[0] gives none.
int run_app(int argc, char** argv, const std::string& fixed_name,
            const std::function<void(Console&, Platform&)>& program);

}  // namespace qvlox
