#pragma once
// The one line form in which every benchmark reports its figures, for bench/run, which names
// the goals missed, and tools/bench-table, which makes the table of docs/benchmarks.md:
//   figure: NAME: VALUE UNIT
//   figure: NAME: VALUE UNIT (goal OP LIMIT UNIT): OK       (or OVER)
//   figure: NAME: SKIPPED (WHY)
//   figure: NAME: FAILED (WHY)
// OP is <=, < or >=. A figure over its goal, or one that failed, is remembered: the benchmark
// then ends with figures_exit_status(), 1. A skipped figure is not met, but not missed either.
// bench/figures.sh is the same for the shell benchmarks.

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

namespace qvlox::bench {

enum class Comparison { at_most, under, at_least };

struct Goal {
  Comparison comparison;
  double limit;
};

inline bool meets(double value, const Goal& goal) {
  switch (goal.comparison) {
    case Comparison::at_most:
      return value <= goal.limit;
    case Comparison::under:
      return value < goal.limit;
    case Comparison::at_least:
      return value >= goal.limit;
  }
  return false;
}

inline bool& goal_missed() {
  static bool missed = false;
  return missed;
}

// Prints the figure with `decimals` digits after the point (its goal's limit too); with a goal,
// also the verdict, of the value and the limit as printed, so that the line never shows a
// figure equal to its goal as over it. True when it meets the goal or has none.
inline bool report_figure(std::string_view name, double value, std::string_view unit, int decimals,
                          std::optional<Goal> goal = std::nullopt) {
  const std::string space_unit = unit.empty() ? "" : " " + std::string(unit);
  std::printf("figure: %.*s: %.*f%s", static_cast<int>(name.size()), name.data(), decimals, value,
              space_unit.c_str());
  bool met = true;
  if (goal) {
    static constexpr const char* kSigns[] = {"<=", "<", ">="};
    const auto shown = [decimals](double x) {
      char text[64];
      std::snprintf(text, sizeof text, "%.*f", decimals, x);
      return std::strtod(text, nullptr);
    };
    met = meets(shown(value), Goal{goal->comparison, shown(goal->limit)});
    std::printf(" (goal %s %.*f%s): %s", kSigns[static_cast<int>(goal->comparison)], decimals,
                goal->limit, space_unit.c_str(), met ? "OK" : "OVER");
    if (!met) goal_missed() = true;
  }
  std::printf("\n");
  std::fflush(stdout);
  return met;
}

// A figure that could not be measured on this machine, and why.
inline void report_skipped(std::string_view name, std::string_view why) {
  std::printf("figure: %.*s: SKIPPED (%.*s)\n", static_cast<int>(name.size()), name.data(),
              static_cast<int>(why.size()), why.data());
  std::fflush(stdout);
}

// A figure whose measuring went wrong, and why: counted as missed.
inline void report_failed(std::string_view name, std::string_view why) {
  std::printf("figure: %.*s: FAILED (%.*s)\n", static_cast<int>(name.size()), name.data(),
              static_cast<int>(why.size()), why.data());
  std::fflush(stdout);
  goal_missed() = true;
}

// What main returns: 1 when a figure missed its goal or failed.
inline int figures_exit_status() {
  return goal_missed() ? 1 : 0;
}

}  // namespace qvlox::bench
