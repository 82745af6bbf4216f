// Every static screen of both programs, drawn from its table of spans: each span lies inside
// the 80 x 25 screen on rows 1 to 23 and holds no control byte, and no two spans of one screen
// share a cell.

#include <gtest/gtest.h>

#include <array>
#include <set>
#include <string>
#include <vector>

#include "log/static_screens.hpp"
#include "reporter/reporter_program.hpp"
#include "shared/screen_spans.hpp"
#include "shared/terminal.hpp"

namespace qvlox {
namespace {

std::string describe(const Span& span) {
  return "span at " + std::to_string(span.row) + "," + std::to_string(span.column) + " \"" +
         std::string(span.text) + "\"";
}

std::vector<NamedScreen> every_static_screen() {
  std::vector<NamedScreen> screens;
  for (const auto& list : {log_static_screens(), reporter::reporter_screens()}) {
    screens.insert(screens.end(), list.begin(), list.end());
  }
  return screens;
}

TEST(StaticScreens, EverySpanFitsAndNoTwoSpansOfAScreenOverlap) {
  const std::vector<NamedScreen> screens = every_static_screen();
  std::set<std::string> names;
  for (const NamedScreen& screen : screens) names.insert(std::string(screen.name));
  EXPECT_EQ(names.size(), screens.size()) << "two screens of one name";
  // The screens once drawn straight from the logging program's main file are in the list too.
  for (const char* name :
       {"contest screen", "title", "data drive", "clock change box", "error box",
        "restore disk prompt", "help menu", "timer", "point values", "field day bonuses",
        "section abbreviations, page 1", "section abbreviations, page 2", "2 METER BAND",
        "stations", "other contest notice", "reporter menu"}) {
    EXPECT_TRUE(names.contains(name)) << name;
  }
  EXPECT_EQ(screens.size(), 34u);  // 32 of the logging program, 2 of the report program

  for (const NamedScreen& screen : screens) {
    SCOPED_TRACE(std::string(screen.name));
    EXPECT_FALSE(screen.spans.empty());
    std::array<std::array<const Span*, kColumns>, kRows> owner{};
    for (const Span& span : screen.spans) {
      SCOPED_TRACE(describe(span));
      const int length = static_cast<int>(span.text.size());
      EXPECT_GT(length, 0);
      for (char ch : span.text) EXPECT_GE(static_cast<unsigned char>(ch), 32) << "control byte";
      EXPECT_TRUE(span.fg >= 0 && span.fg <= 31 && span.bg >= 0 && span.bg <= 7);
      // Nothing of these screens is placed below row 23; row 25 is never used.
      const bool fits = span.row >= 1 && span.row <= 23 && span.column >= 1 &&
                        span.column + length - 1 <= kColumns;
      EXPECT_TRUE(fits);
      if (!fits) continue;
      for (int column = span.column; column < span.column + length; ++column) {
        const Span*& cell =
            owner[static_cast<std::size_t>(span.row - 1)][static_cast<std::size_t>(column - 1)];
        if (cell != nullptr) ADD_FAILURE() << "column " << column << " also in " << describe(*cell);
        cell = &span;
      }
    }
  }
}

}  // namespace
}  // namespace qvlox
