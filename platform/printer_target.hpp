#pragma once
// Printer targets: a file, device or named pipe (bytes appended) or "|command" (bytes on its
// standard input), where each send reaches the target before it returns, and a target that
// takes no byte for the timeout is a fault; or a file whose name ends in ".pdf", written as a
// PDF on `paper` at the end of each job. Any failure is error 25. A command never outlives
// its printer.

#include <chrono>
#include <memory>
#include <string>

#include "pdf/paper.hpp"
#include "platform/wait_break.hpp"
#include "shared/platform.hpp"

namespace qvlox {

inline constexpr std::chrono::milliseconds kDefaultPrinterTimeout = std::chrono::seconds(10);

class PrinterTarget : public Printer {
 public:
  // While a send waits for the target, `wait_break` is watched too.
  virtual void watch_while_waiting(WaitBreak wait_break) = 0;
};

// `timeout`: how long the target may take no byte (or a named pipe have no reader).
std::unique_ptr<PrinterTarget> open_printer_target(
    const std::string& target, Paper paper = Paper::letter,
    std::chrono::milliseconds timeout = kDefaultPrinterTimeout);

// For a signal handler ending the program at once: ends a running printer command now.
// Async-signal-safe.
void end_printer_command_at_once();

}  // namespace qvlox
