// The tallies and the score on a bare contest screen.

#include <gtest/gtest.h>

#include "log/contest_screen.hpp"
#include "log/tallies.hpp"
#include "tests/log_test_kit.hpp"

namespace qvlox::testing {
namespace {

// Checks counting and scoring without running the program: a drawn contest screen is set up around
// a LogProgram, and tests change its choice, tallies and points directly. Counting goes from the
// current choice into the tallies and then to the matching screen cell. Scoring reads the mode
// totals, so sum_mode_totals must run first when slots were changed. The members are built in
// declaration order, and p needs the console and platform above it.
struct Screen {
  FakeTerminal term;
  TestPlatform tp;
  Console console{term, tp.printer};
  Platform platform = tp.platform();
  LogProgram p{console, platform};

  Screen() {
    p.setup.contest_name = "SPRINT";
    p.setup.exch2_name = "RST";
    draw_contest_screen(console, contest_view(p));
  }
  // One contact counted in the current cell and shown there, as the entry loop does.
  void count() {
    count_contact(p.tallies, p.choice);
    show_new_count(console, p.tallies, p.choice);
  }
  std::string at(int row, int column, int length) const {
    return console.text_at(row, column, length);
  }
};

TEST(LogTallies, CountBeforeABandAndModeChangesNothing) {
  // No band or mode is chosen yet, so the count must neither reach the tallies nor overwrite a " -
  // " placeholder.
  Screen s;
  s.count();
  EXPECT_EQ(contact_total(s.p.tallies, 0), 0);
  show_total(s.console, 0);
  EXPECT_EQ(s.at(7, 70, 2), " 0");
  EXPECT_EQ(s.at(13, 18, 3), " - ");
}

TEST(LogTallies, CountsRedrawAndTotalsFollowTheGrid) {
  Screen s;
  // A choice is held as screen positions: row 13 and column 18 lead to the cell there and to mode
  // index 1 in the totals.
  s.p.choice.band_row = 13;  // 20 m
  s.p.choice.mode_col = 18;  // CW
  for (int i = 0; i < 10; ++i) s.count();
  EXPECT_EQ(s.at(13, 18, 4), " 10 ");
  EXPECT_EQ(s.console.cell(13, 20).bg, 7);
  s.p.choice.band_row = 18;  // extra band, extra mode
  s.p.choice.mode_col = 57;
  s.count();
  // The second argument is added to the counted contacts: 10 + 1 + 2 = 13.
  const int total = contact_total(s.p.tallies, 2);
  EXPECT_EQ(total, 13);
  show_total(s.console, total);
  EXPECT_EQ(s.at(7, 69, 3), " 13");

  // Drawing the screen afresh loses the counts, so they are put back from the tallies; untouched
  // cells keep " - ".
  draw_contest_screen(s.console, contest_view(s.p));
  redraw_counts(s.console, s.p.tallies);
  EXPECT_EQ(s.at(13, 18, 4), " 10 ");
  EXPECT_EQ(s.console.cell(13, 20).bg, 0);  // normal video on a redraw
  EXPECT_EQ(s.at(18, 57, 3), " 1 ");
  EXPECT_EQ(s.at(12, 18, 3), " - ");

  sum_mode_totals(s.p.tallies);
  EXPECT_EQ(s.p.tallies.mode_totals[1], 10);
  EXPECT_EQ(s.p.tallies.mode_totals[7], 1);
}

TEST(LogTallies, ScoreOfTheWorkedExample) {
  // Bonus 100, multiplier 2, three CW contacts at 1 point and one VOICE contact at 2.
  Screen s;
  s.p.points.bonus_points = 100;
  s.p.points.per_mode[1] = 1;
  s.p.points.per_mode[0] = 2;
  s.p.multiplier = 2;
  s.p.tallies.slots[9][1] = 3;
  s.p.tallies.slots[9][0] = 1;
  sum_mode_totals(s.p.tallies);
  // 100 + 2 * (3 * 1 + 1 * 2) = 110: the multiplier applies to the contact points and not to the
  // bonus.
  show_score(s.console, log_score(s.p));
  EXPECT_EQ(s.at(14, 66, 12), "    110     ");
  EXPECT_EQ(s.at(15, 65, 12), "   POINTS   ");
}

TEST(LogTallies, ZeroScoreShowsThePlaceholderAndCqContestsShowNothing) {
  Screen s;
  s.p.points.per_mode[1] = 1;
  // The total is set directly, so no summing is needed before log_score.
  s.p.tallies.mode_totals[1] = 4;
  show_score(s.console, log_score(s.p));
  EXPECT_EQ(s.at(14, 70, 2), " 4");
  s.p.points.per_mode[1] = 0;
  show_score(s.console, log_score(s.p));
  EXPECT_EQ(s.at(14, 70, 3), "NOT");
  EXPECT_EQ(s.at(15, 66, 11), "CALCULATING");

  Screen cq;
  cq.p.setup.contest_name = "CQ WW DX";
  cq.p.points.bonus_points = 50;
  // A contest of this name has no score at all, even with 50 bonus points, and show_score turns
  // the empty result into the same placeholder as zero.
  EXPECT_EQ(log_score(cq.p), std::nullopt);
  show_score(cq.console, log_score(cq.p));
  EXPECT_EQ(cq.at(14, 70, 3), "NOT");
}

}  // namespace
}  // namespace qvlox::testing
