#pragma once
// How a scripted whole-program run must end: when the program asks for a key after the last
// one (the usual end of a test), or when the program itself ends (log's quit returns its
// status, Ctrl+C ends it through ProgramExit), which a test must expect. Either way every key
// and check of the script has been reached.

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <optional>
#include <source_location>
#include <string>
#include <vector>

#include "platform/fake_terminal.hpp"
#include "shared/run_error.hpp"

namespace qvlox::testing {

// Runs `program` on the script of `terminal`. With `expected_exit` empty the program must still
// be waiting for a key when the script runs out; with a status the program must end with that
// status once it has read the whole script. Any other end fails the test at `where`.
inline void run_script(const FakeTerminal& terminal, const std::function<int()>& program,
                       std::optional<int> expected_exit, std::source_location where) {
  const auto ended = [&](int status) {
    if (!expected_exit) {
      ADD_FAILURE_AT(where.file_name(), where.line())
          << "the program ended (status " << status << ") and the test did not expect it; "
          << "not reached: " << (terminal.script_done() ? "nothing" : terminal.unread_script());
    } else if (status != *expected_exit) {
      ADD_FAILURE_AT(where.file_name(), where.line())
          << "the program ended with status " << status << ", not " << *expected_exit;
    } else if (!terminal.script_done()) {
      ADD_FAILURE_AT(where.file_name(), where.line())
          << "the program ended before the end of its script; not reached: "
          << terminal.unread_script();
    }
  };
  try {
    ended(program());
  } catch (const ScriptEnded&) {
    if (expected_exit) {
      ADD_FAILURE_AT(where.file_name(), where.line())
          << "the script ran out and the program did not end";
    }
  } catch (const ProgramExit& exit) {
    ended(exit.status);
  }
}

// The messages of the failures that `body` reports, caught so that they fail nothing else: for
// tests of the kits themselves.
inline std::vector<std::string> failures_of(const std::function<void()>& body) {
  ::testing::TestPartResultArray results;
  {
    ::testing::ScopedFakeTestPartResultReporter catcher(
        ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &results);
    body();
  }
  std::vector<std::string> messages;
  messages.reserve(static_cast<std::size_t>(results.size()));
  for (int i = 0; i < results.size(); ++i) {
    messages.emplace_back(results.GetTestPartResult(i).message());
  }
  return messages;
}

}  // namespace qvlox::testing
