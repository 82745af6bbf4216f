#pragma once
// What both mains share: options and environment, the real platform and terminal, and the
// ways out (quit, Ctrl+C, a run-time error) with the terminal restored.

#include <functional>
#include <string>
#include <string_view>

#include "platform/options.hpp"
#include "shared/console.hpp"
#include "shared/platform.hpp"

namespace qvlox {

// A program on its screens; it never returns by itself.
using InteractiveProgram = std::function<void(Console&, Platform&)>;
// The same, for a program that reads more of the options than the platform holds.
using ConfiguredProgram = std::function<void(const Options&, Console&, Platform&)>;
// One job with no terminal, for options that ask for one; returns the exit status.
using BatchProgram = std::function<int(const Options&, Platform&)>;

// Parses the options (exit 2 with a one-line message and the usage when bad) and builds the
// real platform. When the options ask for a job without a screen, `batch` runs it and no
// terminal is opened; otherwise the terminal is opened and `interactive` runs. ProgramExit
// gives its status; a UsageError gives status 2; a RunError that escapes the program restores
// the terminal, writes its number and meaning to standard error and gives status 1. Messages,
// usage and version name the program as it was started (the last part of argv[0]).
int run_app(int argc, char** argv, Program program, const ConfiguredProgram& interactive,
            const BatchProgram& batch = {});
int run_app(int argc, char** argv, Program program, const InteractiveProgram& interactive,
            const BatchProgram& batch = {});

// One line on standard error, "name: message". A message may carry text of a data file (a
// peer's contest name, a folder's name, a call sign), so its control bytes are escaped: no
// file can move the cursor, clear the screen or set the window title of the operator's
// terminal.
void print_message(std::string_view name, std::string_view message);

}  // namespace qvlox
