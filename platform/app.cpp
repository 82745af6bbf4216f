#include "platform/app.hpp"

#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include "platform/club_folders.hpp"
#include "platform/drives.hpp"
#include "platform/ncurses_terminal.hpp"
#include "platform/options.hpp"
#include "platform/output_guard.hpp"
#include "platform/printer_target.hpp"
#include "platform/system_time.hpp"
#include "shared/run_error.hpp"
#include "shared/untrusted_text.hpp"
#include "shared/version.hpp"

namespace qvlox {

namespace {

// Standard output and standard error are written with stdio rather than iostreams: a program
// that names std::cout or std::cerr builds the iostreams' locale and its facets at start,
// some 300 KiB of the C++ library's pages that log would carry for the whole contest.
void write_text(std::FILE* stream, std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stream);
}

// The end of the printout once the terminal is restored: the printer may go on taking what
// waits for it (see PrinterTarget::finish); the operator is told what the program waits for.
void finish_printout(PrinterTarget& printer, const std::string& name, bool command_result_counts) {
  if (const long lines = printer.lines_waiting(); lines > 0) {
    print_message(name, "waiting for the printer to take " + std::to_string(lines) +
                            (lines == 1 ? " line" : " lines") + " (Ctrl+C ends at once)");
  } else if (printer.needs_writing()) {
    print_message(name,
                  "waiting for the printer to take the rest of the printout (Ctrl+C ends "
                  "at once)");
  }
  printer.tell_waits_with([&](const std::string& words) { print_message(name, words); });
  printer.finish(command_result_counts);
}

// Builds the platform and runs the program: the job when the options ask for one, else the
// program on the terminal, which is closed (the screen restored) before the printout is
// finished. A program ended by a signal ends its printer command at once.
int run_program(const ReadOptions& read, const std::string& name, Program program) {
  const Options& options = *read.options;
  // The home folder holds the default drive folders and the default printer file.
  std::error_code ignored;
  std::filesystem::create_directories(options.home, ignored);

  FolderDrives drives(options.home);
  // The report program never creates or changes a data file.
  if (program == Program::reporter) drives.only_read();
  for (std::size_t d = 0; d < options.drives.size(); ++d) {
    if (options.drives[d]) drives.map(static_cast<char>('A' + d), *options.drives[d]);
  }
  // The printer outlives the terminal: the screen is restored first at the end, then the
  // printer is given its time to take the rest of the printout.
  std::unique_ptr<PrinterTarget> printer =
      open_printer_target(options.printer, options.paper, options.printer_timeout);
  Clock clock(system_local_milliseconds);
  Platform platform{clock, drives, *printer};
  // A printer command's result is the job of reporter; log's printout is a by-product.
  const bool command_result_counts = program == Program::reporter;

  if (read.job) {
    const int status = read.job(platform);
    printer->end_job();
    finish_printout(*printer, name, command_result_counts);
    return status;
  }

  std::unique_ptr<RealTerminal> terminal = open_ncurses_terminal();
  printer->watch_while_waiting(terminal->wait_break());
  Console console(*terminal, *printer);
  // However the program ends in order, what it printed is a finished job; a run-time error
  // leaves the job unfinished.
  int status = 0;
  try {
    status = read.interactive(console, platform);
  } catch (const ProgramExit& exit) {
    if (exit.status != 0) {  // a signal: the printer command is ended at once
      printer->end_job();
      throw;
    }
    status = exit.status;  // Ctrl+C: the program ends as a quit ends it
  }
  printer->end_job();
  printer->watch_while_waiting({});
  terminal.reset();
  finish_printout(*printer, name, command_result_counts);
  return status;
}

}  // namespace

std::string invoked_name(int argc, char** argv, Program program) {
  if (argc < 1 || argv[0] == nullptr) return std::string(program_name(program));
  const std::string name = std::filesystem::path(argv[0]).filename().string();
  return name.empty() ? std::string(program_name(program)) : name;
}

std::optional<int> start_up(Program program, const std::string& name, const ReadOptions& read) {
  if (read.options == nullptr) {
    print_message(name, read.error);
    if (read.try_help) write_text(stderr, "Try '" + escape_control_bytes(name) + " --help'.\n");
    return 2;
  }
  const Options& options = *read.options;
  if (options.show_help) {
    write_text(stdout, read.usage);
    return 0;
  }
  if (options.show_version) {
    write_text(stdout, version_text(name));
    return 0;
  }
  if (read.answer) {
    write_text(stdout, *read.answer);
    return 0;
  }
  if (const auto conflict = club_folder_conflict(options, program)) {
    print_message(name, *conflict);
    return 2;
  }
  return std::nullopt;
}

int run_app(Program program, const std::string& name, const ReadOptions& read) {
  if (const std::optional<int> status = start_up(program, name, read)) return *status;
  const Options& options = *read.options;
  // A job may print to standard output; a program on the terminal draws its screens there.
  if (!read.job && options.printer == kStandardOutputPrinter) {
    print_message(name,
                  "the printer cannot be standard output (-): the program draws its screens "
                  "there; give a file, a device, |COMMAND or FILE.pdf");
    return 2;
  }
  const OutputGuard guard(options);
  for (const std::string& output : read.outputs) {
    if (const auto reason = guard.refusal(output)) {
      print_message(name, output_refused(output, *reason));
      return 2;
    }
  }

  // A printer whose reader has gone is a device fault reported by write (EPIPE), never
  // the end of the program.
  ::signal(SIGPIPE, SIG_IGN);

  // Everything that holds the terminal lives inside run_program, so it has been closed by
  // the time a handler below writes to standard error.
  try {
    return run_program(read, name, program);
  } catch (const ProgramExit& exit) {
    return exit.status;
  } catch (const UsageError& error) {
    print_message(name, error.what());
    return 2;
  } catch (const RunError& error) {
    print_message(name, "error " + std::to_string(error.number()) + ": " +
                            std::string(error_meaning(error.number())));
    if (!error.detail().empty()) print_message(name, error.detail());
    return 1;
  } catch (const std::exception& error) {
    print_message(name, error.what());
    return 1;
  }
}

void print_message(std::string_view name, std::string_view message) {
  write_text(stderr, escape_control_bytes(name) + ": " + escape_control_bytes(message) + "\n");
}

}  // namespace qvlox
