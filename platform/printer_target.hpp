#pragma once
// Printer targets: a file, device or named pipe (bytes appended) or "|command" (bytes on its
// standard input). Each send reaches the target before it returns; any failure is error 25,
// and so is a target that takes no byte for the timeout. A command never outlives its printer.

#include <chrono>
#include <memory>
#include <string>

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
std::unique_ptr<PrinterTarget> open_printer_target(const std::string& target,
                                                   std::chrono::milliseconds timeout);

// For a signal handler ending the program at once: ends a running printer command now.
// Async-signal-safe.
void end_printer_command_at_once();

}  // namespace qvlox
