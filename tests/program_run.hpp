#pragma once
// What every whole run of a program in the tests has: the test platform, a fake terminal that
// plays the script, the console over them, the exit the test expects, and readers of the data
// files. `Run` is the harness built on it, which each chained call returns.

#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <optional>
#include <source_location>
#include <string>
#include <string_view>

#include "platform/test_platform.hpp"
#include "shared/console.hpp"
#include "shared/records.hpp"
#include "tests/script_run.hpp"

namespace qvlox::testing {

template <class Run, class Terminal>
class ProgramRun {
 public:
  // A script that is never run, or left unread by a test that runs the program itself, fails
  // the test too.
  ~ProgramRun() {
    if (!ran && !term.script_done()) ADD_FAILURE() << "left unread: " << term.unread_script();
  }
  ProgramRun(const ProgramRun&) = delete;
  ProgramRun& operator=(const ProgramRun&) = delete;

  // Says that the script ends the program (quit, Ctrl+C) with `status`.
  Run& expect_exit(int status = 0) {
    expected_exit = status;
    return static_cast<Run&>(*this);
  }

  std::string file(std::string_view name, char drive = 'C') { return tp.file_bytes(drive, name); }
  // Contact record `number` (from 1) on `drive`; empty where the file is shorter.
  std::string record(char drive, int number) {
    const std::string bytes = file(kContactFile, drive);
    const std::size_t start = static_cast<std::size_t>(number - 1) * kContactRecordLength;
    if (bytes.size() < start + kContactRecordLength) return {};
    return bytes.substr(start, kContactRecordLength);
  }
  int records(char drive) {
    return static_cast<int>(file(kContactFile, drive).size() / kContactRecordLength);
  }

  TestPlatform tp;
  Terminal term;
  Printer& printer;
  Console console{term, printer};
  std::optional<int> expected_exit;
  bool ran = false;

 protected:
  // The printer is the test platform's capture unless another is given.
  explicit ProgramRun(Printer* target = nullptr)
      : printer(target != nullptr ? *target : tp.printer) {}

  // Runs `program` until the script runs out, or until the program ends where the test
  // expects it to; any other end fails the test.
  void run_program(const std::function<int()>& program, std::source_location where) {
    ran = true;
    run_script(term, program, expected_exit, where);
  }
};

}  // namespace qvlox::testing
