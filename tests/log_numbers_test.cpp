// The tallies and the score on a bare contest screen.

#include <gtest/gtest.h>

#include "log/bwd.hpp"
#include "log/numbers.hpp"
#include "tests/log_test_kit.hpp"

namespace qvlox::testing {
namespace {

// Calls update_tallies and show_score directly on a drawn contest screen, with no keys or
// dialogues, and reads the outcome from console cells and program fields. Each test builds its own
// Screen, so no count carries over, and puts band, mode, points and tallies in place itself. The
// member order matters: console is built from term and tp, and p from console and platform, so
// those must be constructed first.
struct Screen {
  FakeTerminal term;
  TestPlatform tp;
  Console console{term, tp.printer};
  Platform platform = tp.platform();
  LogProgram p{console, platform};

  Screen() {
    p.setup.contest_name = "SPRINT";
    p.setup.exch2_name = "RST";
    draw_contest_screen(p);
  }
  std::string at(int row, int column, int length) const {
    return console.text_at(row, column, length);
  }
};

TEST(LogNumbers, CountBeforeABandAndModeChangesNothing) {
  Screen s;
  update_tallies(s.p, TallyAction::count_contact);
  update_tallies(s.p, TallyAction::total);
  EXPECT_EQ(s.p.session.contact_count, 0);
  EXPECT_EQ(s.at(7, 70, 2), " 0");
  EXPECT_EQ(s.at(13, 18, 3), " - ");
}

TEST(LogNumbers, CountsRedrawAndTotalsFollowTheGrid) {
  Screen s;
  // The session holds the screen row and column of the grid cell to count in, not a band or mode
  // index.
  s.p.session.band_row = 13;  // 20 m
  s.p.session.mode_col = 18;  // CW
  for (int i = 0; i < 10; ++i) update_tallies(s.p, TallyAction::count_contact);
  EXPECT_EQ(s.at(13, 18, 4), " 10 ");
  EXPECT_EQ(s.console.cell(13, 20).bg, 7);
  s.p.session.band_row = 18;  // extra band, extra mode
  s.p.session.mode_col = 57;
  update_tallies(s.p, TallyAction::count_contact);
  // Restored contacts are added to the grid's own: 10 + 1 + 2 = 13.
  s.p.restored_count = 2;
  update_tallies(s.p, TallyAction::total);
  EXPECT_EQ(s.p.session.contact_count, 13);
  EXPECT_EQ(s.p.session.contact_number_text, " 13");
  EXPECT_EQ(s.at(7, 69, 3), " 13");

  // The counts outlive a fresh drawing and are filled in again from the tallies; a cell without
  // contacts keeps its dash.
  draw_contest_screen(s.p);
  update_tallies(s.p, TallyAction::redraw_counts);
  EXPECT_EQ(s.at(13, 18, 4), " 10 ");
  EXPECT_EQ(s.console.cell(13, 20).bg, 0);  // normal video on a redraw
  EXPECT_EQ(s.at(18, 57, 3), " 1 ");
  EXPECT_EQ(s.at(12, 18, 3), " - ");

  update_tallies(s.p, TallyAction::mode_totals);
  EXPECT_EQ(s.p.tallies.mode_totals[1], 10);
  EXPECT_EQ(s.p.tallies.mode_totals[7], 1);
}

TEST(LogNumbers, UnknownActionBeepsAndTotals) {
  Screen s;
  s.p.restored_count = 5;
  const int bells = s.term.bells();
  // The total is still brought up to date: an empty grid plus 5 restored contacts.
  update_tallies(s.p, static_cast<TallyAction>(0));
  s.console.refresh();
  EXPECT_EQ(s.term.bells(), bells + 1);
  EXPECT_EQ(s.at(7, 70, 2), " 5");
}

TEST(LogNumbers, ScoreOfTheWorkedExample) {
  // Bonus 100, multiplier 2, three CW contacts at 1 point and one VOICE contact at 2.
  Screen s;
  s.p.points.bonus_points = 100;
  s.p.points.code = 1;
  s.p.points.voice = 2;
  s.p.session.multiplier = 2;
  s.p.tallies.slots[9][1] = 3;
  s.p.tallies.slots[9][0] = 1;
  // Must precede show_score, which works from the mode totals: (3 x 1 + 1 x 2) x 2 + 100 = 110,
  // the bonus not being multiplied.
  update_tallies(s.p, TallyAction::mode_totals);
  show_score(s.p);
  EXPECT_EQ(s.at(14, 66, 12), "    110     ");
  EXPECT_EQ(s.at(15, 65, 12), "   POINTS   ");
}

TEST(LogNumbers, ZeroScoreShowsThePlaceholderAndCqContestsShowNothing) {
  Screen s;
  s.p.points.code = 1;
  s.p.tallies.mode_totals[1] = 4;
  show_score(s.p);
  EXPECT_EQ(s.at(14, 70, 2), " 4");
  // At 0 points a contact the score falls to 0, and the placeholder replaces the 4.
  s.p.points.code = 0;
  show_score(s.p);
  EXPECT_EQ(s.at(14, 70, 3), "NOT");
  EXPECT_EQ(s.at(15, 66, 11), "CALCULATING");

  Screen cq;
  cq.p.setup.contest_name = "CQ WW DX";
  // In other contests this bonus alone would give a score to show.
  cq.p.points.bonus_points = 50;
  show_score(cq.p);
  EXPECT_EQ(cq.at(14, 70, 3), "NOT");
}

TEST(LogNumbers, ContestScreenSpansFitAndDoNotOverlap) {
  // One larger than the screen each way, so that rows and columns counted from 1 index it
  // directly.
  std::array<std::array<int, 81>, 26> used{};
  for (const Span& span : contest_screen_spans()) {
    SCOPED_TRACE(std::string(span.text));
    // These bounds are fatal because the counting below would otherwise index outside the array.
    ASSERT_GE(span.row, 1);
    ASSERT_LE(span.row, 23);
    ASSERT_GE(span.column, 1);
    ASSERT_LE(span.column + static_cast<int>(span.text.size()) - 1, 80);
    for (int c = span.column; c < span.column + static_cast<int>(span.text.size()); ++c) {
      EXPECT_EQ(used[span.row][c]++, 0) << "row " << span.row << " column " << c;
    }
  }
}

}  // namespace
}  // namespace qvlox::testing
