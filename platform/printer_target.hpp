#pragma once
// Printer targets: a file, device or named pipe (bytes appended), standard output ("-", for a
// run without a terminal) or "|command" (bytes on its standard input), fed from a queue in memory
// as fast as the target takes bytes, so that a slow printer never holds up the program; or a file
// whose name ends in ".pdf", written as a PDF on `paper` at the end of each job by qvlox-prn2pdf,
// run as a printer command is. Any failure is error 25, and so is a target that takes no byte for
// the timeout while bytes wait for it. A command never outlives its printer.

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "output/paper.hpp"
#include "platform/wait_break.hpp"
#include "shared/platform.hpp"

namespace qvlox {

// The target that is standard output.
inline constexpr std::string_view kStandardOutputPrinter = "-";

inline constexpr std::chrono::milliseconds kDefaultPrinterTimeout = std::chrono::seconds(10);
// How much printout may wait for a slow printer; a send that would go past it is error 25.
inline constexpr std::size_t kPrinterQueueBytes = std::size_t{4} << 20;

class PrinterTarget : public Printer {
 public:
  // While the program waits for the target (wait_taking, wait_taken), `wait_break` is watched
  // too. A wait it ends ends a command at once, and finish then waits for nothing.
  virtual void watch_while_waiting(WaitBreak wait_break) = 0;
  // The end of the printout: waits while the target still takes bytes (until the queue and
  // a pipe's buffer are empty), with the same deadline from the last byte taken; a file is
  // synced. A command then has its input closed and up to the timeout to end; it is killed
  // after that. Bytes that cannot be delivered are error 25; with `command_result_counts`, so
  // are a command's non-zero exit, its death by a signal and its not ending in time.
  // SIGINT, SIGTERM and SIGHUP end the wait at once: the command is killed and ProgramExit
  // carries 128 plus the signal's number. Meant for after the terminal is restored: the wait
  // break is not watched.
  virtual void finish(bool command_result_counts) = 0;
  // Given, once, the words for a wait of finish for a printer command to end that does not
  // end at once: what the program waits for and how long it may, to be shown to the operator.
  void tell_waits_with(std::function<void(const std::string&)> tell) { tell_ = std::move(tell); }

 protected:
  std::function<void(const std::string&)> tell_;
};

// `timeout`: how long the target may take no byte (or a named pipe have no reader) while
// bytes wait for it, and how long a command may take to end once its input is closed. A PDF
// target whose converter qvlox-prn2pdf is neither beside the running program nor on PATH is
// error 25 here.
std::unique_ptr<PrinterTarget> open_printer_target(
    const std::string& target, Paper paper = Paper::letter,
    std::chrono::milliseconds timeout = kDefaultPrinterTimeout);

// For a signal handler ending the program at once: ends a running printer command now.
// Async-signal-safe.
void end_printer_command_at_once();

}  // namespace qvlox
