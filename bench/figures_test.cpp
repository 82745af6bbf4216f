// The benchmarks' figures: the C++ kit and the shell kit print the same line for the same
// figure, with the verdict of the value and the limit as printed; a miss or a failure makes the
// benchmark's exit status 1, and a skipped figure does not.

#include "bench/figures.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <string>

namespace qvlox::bench {
namespace {

std::string shell_quoted(const std::string& text) {
  std::string quoted = "'";
  for (const char ch : text) quoted += ch == '\'' ? std::string("'\\''") : std::string(1, ch);
  return quoted + "'";
}

// The line bench/figures.bash prints for the figure.
std::string shell_line(const std::string& name, const std::string& value, const std::string& unit,
                       int decimals, const std::string& op, const std::string& limit) {
  const std::string command = "cd " + shell_quoted(QVLOX_SOURCE_DIR) +
                              " && bash -c 'source bench/figures.bash && report_figure \"$@\"' _ " +
                              shell_quoted(name) + " " + shell_quoted(value) + " " +
                              shell_quoted(unit) + " " + std::to_string(decimals) +
                              (op.empty() ? "" : " " + shell_quoted(op) + " " + limit);
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return "popen failed";
  std::string out;
  char buffer[256];
  while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) out += buffer;
  ::pclose(pipe);
  return out;
}

TEST(BenchFigures, BothKitsPrintOneLineWithTheVerdictOfWhatIsShown) {
  struct Case {
    const char* value;
    const char* unit;
    int decimals;
    const char* op;
    const char* limit;
    const char* line;
  };
  const Case cases[] = {
      {"47", "B", 0, "<=", "48", "figure: f: 47 B (goal <= 48 B): OK"},
      {"49", "B", 0, "<=", "48", "figure: f: 49 B (goal <= 48 B): OVER"},
      {"20", "ms", 1, "<", "20", "figure: f: 20.0 ms (goal < 20.0 ms): OVER"},
      {"199", "", 0, ">=", "200", "figure: f: 199 (goal >= 200): OVER"},
      {"200", "", 0, ">=", "200", "figure: f: 200 (goal >= 200): OK"},
      // Shown as 5.0 against 5.0: met, though the value measured is a little above.
      {"5.04", "/s", 1, "<=", "5", "figure: f: 5.0 /s (goal <= 5.0 /s): OK"},
      {"5.06", "/s", 1, "<=", "5", "figure: f: 5.1 /s (goal <= 5.0 /s): OVER"},
      // A limit made from another figure is shown, and compared, as printed.
      {"52", "B", 0, "<=", "51.7", "figure: f: 52 B (goal <= 52 B): OK"},
      {"308", "B", 0, "", "", "figure: f: 308 B"},
  };
  for (const Case& c : cases) {
    std::optional<Goal> goal;
    if (std::string(c.op) == "<=") goal = Goal{Comparison::at_most, std::stod(c.limit)};
    if (std::string(c.op) == "<") goal = Goal{Comparison::under, std::stod(c.limit)};
    if (std::string(c.op) == ">=") goal = Goal{Comparison::at_least, std::stod(c.limit)};
    goal_missed() = false;
    ::testing::internal::CaptureStdout();
    const bool met = report_figure("f", std::stod(c.value), c.unit, c.decimals, goal);
    const std::string printed = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(printed, std::string(c.line) + "\n") << c.value;
    EXPECT_EQ(met, !printed.ends_with("OVER\n")) << c.line;
    EXPECT_EQ(figures_exit_status(), met ? 0 : 1) << c.line;
    EXPECT_EQ(shell_line("f", c.value, c.unit, c.decimals, c.op, c.limit), printed) << c.line;
  }
}

TEST(BenchFigures, SkippedFailsNothingAndFailedCountsAsMissed) {
  goal_missed() = false;
  ::testing::internal::CaptureStdout();
  report_skipped("radio", "rigctld is not installed");
  EXPECT_EQ(::testing::internal::GetCapturedStdout(),
            "figure: radio: SKIPPED (rigctld is not installed)\n");
  EXPECT_EQ(figures_exit_status(), 0);
  ::testing::internal::CaptureStdout();
  report_failed("idle", "the screen never showed");
  EXPECT_EQ(::testing::internal::GetCapturedStdout(),
            "figure: idle: FAILED (the screen never showed)\n");
  EXPECT_EQ(figures_exit_status(), 1);
  goal_missed() = false;
}

}  // namespace
}  // namespace qvlox::bench
