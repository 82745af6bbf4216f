// Every static screen of the logging program, drawn from its table of spans: each span lies
// inside the 80 x 25 screen on rows 1 to 23, and no two spans of one screen share a cell.

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "log/abbr.hpp"
#include "log/bwd.hpp"
#include "log/help.hpp"
#include "log/help_menu.hpp"
#include "log/points.hpp"
#include "log/timer.hpp"
#include "shared/screen_spans.hpp"
#include "shared/terminal.hpp"

namespace qvlox {
namespace {

// Gathers the contest screen and the screens of five lists into one vector, then marks each
// screen's spans in a grid that remembers which span took a cell, so that a clash names both. The
// checks are non-fatal and the traces name screen and span, so one run reports the faults of all
// screens.
std::string describe(const Span& span) {
  return "span at " + std::to_string(span.row) + "," + std::to_string(span.column) + " \"" +
         std::string(span.text) + "\"";
}

TEST(DataScreens, EverySpanFitsAndNoTwoSpansOfAScreenOverlap) {
  std::vector<NamedScreen> screens{{"contest screen", contest_screen_spans()}};
  for (const auto& list :
       {help_menu_screens(), timer_screens(), points_screens(), abbr_screens(), help_screens()}) {
    screens.insert(screens.end(), list.begin(), list.end());
  }
  // The sum is 25; without it a list that came back empty would pass unnoticed.
  EXPECT_EQ(screens.size(), 1u + 1u + 1u + 2u + 2u + 18u);

  for (const NamedScreen& screen : screens) {
    SCOPED_TRACE(std::string(screen.name));
    EXPECT_FALSE(screen.spans.empty());
    std::array<std::array<const Span*, kColumns>, kRows> owner{};
    for (const Span& span : screen.spans) {
      SCOPED_TRACE(describe(span));
      const int length = static_cast<int>(span.text.size());
      EXPECT_GT(length, 0);
      EXPECT_TRUE(span.fg >= 0 && span.fg <= 31 && span.bg >= 0 && span.bg <= 7);
      // Five characters at column 76 end at 76 + 5 - 1 = 80 and fit; at column 77 they do not.
      const bool fits = span.row >= 1 && span.row <= 23 && span.column >= 1 &&
                        span.column + length - 1 <= kColumns;
      EXPECT_TRUE(fits);
      // Marking a span that does not fit would index outside the grid.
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
