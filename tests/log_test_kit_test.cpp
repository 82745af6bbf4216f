// The whole-program test kit itself: a run that ends otherwise than its test says fails, so a
// check the program never reached cannot pass unseen.

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tests/log_test_kit.hpp"

namespace qvlox::testing {
namespace {

struct EndCase {
  const char* name;
  // The script after a new log is set up.
  std::function<void(LogRun&)> script;
  std::optional<int> expected_exit;
  // What the one failure of the run says; empty when the run passes.
  std::string failure;
};

TEST(LogTestKit, ARunFailsUnlessItEndsAsTheTestSays) {
  const auto quit = [](LogRun& run) { run.term.press("F1").type("q"); };
  const std::vector<EndCase> cases = {
      {"quit, then a failing check",
       [&](LogRun& run) {
         quit(run);
         run.term.then([] { ADD_FAILURE() << "a check after the quit"; });
       },
       std::nullopt, "the test did not expect it; not reached: check"},
      {"a quit nobody expects", quit, std::nullopt,
       "the program ended (status 0) and the test did not expect it; not reached: nothing"},
      {"an expected quit with keys left",
       [&](LogRun& run) {
         quit(run);
         run.term.line("x");
       },
       0, "the program ended before the end of its script; not reached: x Enter"},
      {"an expected quit that never comes", [](LogRun& run) { run.contact("w1aw", ""); }, 0,
       "the script ran out and the program did not end"},
      {"a quit with another status", quit, 1, "the program ended with status 0, not 1"},
      {"an expected quit", quit, 0, ""},
      {"a script that runs out", [](LogRun& run) { run.contact("w1aw", ""); }, std::nullopt, ""},
  };
  for (const EndCase& c : cases) {
    SCOPED_TRACE(c.name);
    LogRun run;
    run.new_log("SPRINT");
    c.script(run);
    if (c.expected_exit) run.expect_exit(*c.expected_exit);
    const std::vector<std::string> failures = failures_of([&] { run.run(); });
    if (c.failure.empty()) {
      EXPECT_EQ(failures, std::vector<std::string>{});
    } else {
      ASSERT_EQ(failures.size(), 1u);
      EXPECT_NE(failures[0].find(c.failure), std::string::npos) << failures[0];
    }
  }
}

TEST(LogTestKit, AScriptThatIsNeverRunFails) {
  const std::vector<std::string> failures = failures_of([] {
    LogRun run;
    run.new_log("SPRINT").term.then([] { ADD_FAILURE() << "a check of a run never made"; });
  });
  ASSERT_EQ(failures.size(), 1u);
  EXPECT_NE(failures[0].find("left unread: Space y n c"), std::string::npos) << failures[0];
}

}  // namespace
}  // namespace qvlox::testing
