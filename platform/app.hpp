#pragma once
// What the mains share: options and environment, the real platform and terminal, and the
// ways out (quit, Ctrl+C, a run-time error) with the terminal restored.

#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/options.hpp"
#include "shared/console.hpp"
#include "shared/platform.hpp"

namespace qvlox {

// How a program reads its options (their type, `ProgramOptions`, derives from Options).
template <class ProgramOptions>
struct OptionReader {
  OptionsResult<ProgramOptions> (*parse)(const std::vector<std::string>& args,
                                         const GetEnv& getenv);
  std::string (*usage)(std::string_view invoked_as);
  // Whether the options ask for one job with no terminal; null: they never do.
  bool (*asks_for_job)(const ProgramOptions& options) = nullptr;
  // A text the options ask for in place of a run (log's --rig list); null: none.
  std::optional<std::string> (*answer)(const ProgramOptions& options) = nullptr;
  // The files the run writes (its printer file, an export); null: none.
  std::vector<std::string> (*outputs)(const ProgramOptions& options) = nullptr;
};

// What run_app needs of the options once read, whatever the program.
struct ReadOptions {
  std::string error;                  // bad options; else
  bool try_help = true;               // with an error: whether --help may mend it
  const Options* options = nullptr;   // the common part
  std::string usage;                  // --help's text
  std::optional<std::string> answer;  // printed in place of a run
  std::vector<std::string> outputs;   // the files the run writes
  // Set when the options ask for a job with no terminal; returns the exit status.
  std::function<int(Platform&)> job;
  // The program on its screens; returns the exit status when it ends by itself.
  std::function<int(Console&, Platform&)> interactive;
};

// The name the program was started by, for its messages and usage: qvlox-log when installed,
// log in the build folder; its own name when argv[0] gives none.
std::string invoked_name(int argc, char** argv, Program program);

// The start every program makes before it reads or writes any file: bad options end it with
// status 2, their one-line message and where to find help; --help, --version and an answer in
// place of a run are printed (status 0); a club folder that cannot be used ends it with status
// 2. The exit status when the program ends there; nothing when it goes on to run.
std::optional<int> start_up(Program program, const std::string& name, const ReadOptions& read);

int run_app(Program program, const std::string& name, const ReadOptions& read);

// Reads the options (exit 2 with a one-line message and where to find help when bad) and builds
// the real platform. An output that is, or would be, a data file of the run's drives or peers is
// refused with status 2 before anything is read or written (OutputGuard). When the options ask for
// a job without a screen, `job` runs it and no terminal is opened; otherwise the terminal is opened
// and `interactive` runs: the status it returns (log's quit) is the exit status, and so is that of
// a ProgramExit (Ctrl+C, a signal) that ends it from a deeper wait. A UsageError gives status 2; a
// RunError that escapes the program restores the terminal, writes its number and meaning to
// standard error and gives status 1. Messages, usage and version name the program as it was started
// (the last part of argv[0]).
template <class ProgramOptions>
int run_app(
    int argc, char** argv, Program program, const OptionReader<ProgramOptions>& reader,
    const std::type_identity_t<std::function<int(const ProgramOptions&, Console&, Platform&)>>&
        interactive,
    const std::type_identity_t<std::function<int(const ProgramOptions&, Platform&)>>& job = {}) {
  const std::string name = invoked_name(argc, argv, program);
  const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  const OptionsResult<ProgramOptions> parsed =
      reader.parse(args, [](const char* variable) { return std::getenv(variable); });
  ReadOptions read;
  read.usage = reader.usage(name);
  if (!parsed.options) {
    read.error = parsed.error;
    read.try_help = parsed.try_help;
    return run_app(program, name, read);
  }
  const ProgramOptions& options = *parsed.options;
  read.options = &options;
  if (reader.answer) read.answer = reader.answer(options);
  if (reader.outputs) read.outputs = reader.outputs(options);
  if (job && reader.asks_for_job && reader.asks_for_job(options)) {
    read.job = [&](Platform& platform) { return job(options, platform); };
  }
  read.interactive = [&](Console& console, Platform& platform) {
    return interactive(options, console, platform);
  };
  return run_app(program, name, read);
}

// One line on standard error, "name: message". A message may carry text of a data file (a
// peer's contest name, a folder's name, a call sign), so its control bytes are escaped: no
// file can move the cursor, clear the screen or set the window title of the operator's
// terminal.
void print_message(std::string_view name, std::string_view message);

}  // namespace qvlox
