/*
 * Draws the contest screen in layers. A table of fixed spans is painted first, and the texts that
 * depend on the setup, the band and mode choice and the date are then written over and beside it.
 * A full redraw adds the counts, the total, the score and the current cell on top, so the order of
 * the calls decides what stays visible. What is drawn comes from a view taken from the log, and
 * the log itself is not changed.
 */
#include "log/contest_screen.hpp"

#include <string>
#include <vector>

#include "log/contest_places.hpp"
#include "log/dialogue.hpp"
#include "log/tallies.hpp"
#include "shared/band_mode_tables.hpp"
#include "shared/screen_colours.hpp"
#include "shared/screen_kit.hpp"

namespace qvlox {
namespace {

using namespace contest_place;

// The grid is columns 2 to 61, the panel right of it; the frame's lines stand at 1, 62 and 80.
constexpr int kGridWidth = 60;
constexpr int kLastGridRow = kExtraBandRow;

// The 60 grid columns, one for the line at column 62 and the panel's 17 make the 78 cells between
// the outer lines of an 80-column row.
constexpr auto kTop =
    box_top<kGridWidth + 1 + kPanelWidth>().with(kGridWidth + 1, glyph::kDoubleDownHorizontal);
constexpr auto kMiddle =
    box_edge<kGridWidth + 1 + kPanelWidth>(glyph::kDoubleVerticalRight, glyph::kDoubleHorizontal,
                                           glyph::kDoubleVerticalLeft)
        .with(kGridWidth + 1, glyph::kDoubleUpHorizontal);
constexpr auto kBottom = box_bottom<kGridWidth + 1 + kPanelWidth>();
constexpr auto kDivider = box_edge<kPanelWidth>(
    glyph::kDoubleVerticalSingleRight, glyph::kSingleHorizontal, glyph::kDoubleVerticalSingleLeft);
constexpr auto kVertical = rule<1>(glyph::kDoubleVertical);
// Spaced to fall under the grid's columns: drawn from column 13, the dashes stand at 13, 19, 25,
// 31, 37, 44, 51 and 58. The last three gaps are one cell wider.
constexpr std::string_view kDashes = "-     -     -     -     -      -      -      -";

// The third exchange field is left out because its brackets depend on the setup;
// draw_contest_screen adds them.
constexpr EntryField kFields[] = {kCallSignField, kExchange2Field};

// The panel's labels above the score's placeholder, the program's name below it, then the
// frame's line under the grid; the entry fields' labels and brackets follow from their places.
constexpr Span kPanelLabels[] = {
    {3, 65, 7, 0, "Station  Call"},
    {6, 64, 7, 0, "Total  Contacts"},
    {kElapsedLabelRow, kElapsedLabelColumn, 7, 0, kElapsedLabel},
};
constexpr Span kPanelFoot[] = {
    {17, 66, 7, 0, "   QVLOX   "},
    {18, 66, 7, 0, "Contest Log"},
    {19, 1, 7, 0, kMiddle},
};

// The frame, the fixed headings and labels, the entry brackets and the cell placeholders.
std::vector<Span> build_contest_spans() {
  std::vector<Span> spans;
  spans.push_back({2, 1, 7, 0, kTop});
  spans.push_back({kGridHeadingRow, kGridHeadingColumn, 7, 0, kGridHeading});
  for (int row = kGridHeadingRow; row <= kLastGridRow; ++row) {
    spans.push_back({row, 1, 7, 0, kVertical});
    // These rows separate the panel's blocks: station call, total, elapsed time, message, score
    // and program name. A change to the panel's rows has to be matched here.
    const bool divided = row == 5 || row == 8 || row == 11 || row == 13 || row == 16;
    if (divided) {
      // The divider is 19 cells wide, columns 62 to 80, so it brings its own joints and replaces
      // both vertical lines of the row.
      spans.push_back({row, kPanelColumn - 1, 7, 0, kDivider});
    } else {
      spans.push_back({row, kPanelColumn - 1, 7, 0, kVertical});
      spans.push_back({row, 80, 7, 0, kVertical});
    }
  }
  for (const Band& band : kBands) {
    // The extra band's label can change with the choice, so it stays out of this table, which is
    // built only once.
    if (band.grid_row >= kFirstGridRow && band.letter != kExtraBandLetter) {
      spans.push_back({band.grid_row, kGridLabelColumn, 7, 0, band.grid_label});
    }
  }
  for (int row = kFirstGridRow; row <= kLastGridRow; ++row) {
    spans.push_back({row, 13, 7, 0, kDashes});
  }
  spans.insert(spans.end(), std::begin(kPanelLabels), std::end(kPanelLabels));
  spans.insert(spans.end(), std::begin(kScorePending), std::end(kScorePending));
  spans.insert(spans.end(), std::begin(kPanelFoot), std::end(kPanelFoot));
  spans.push_back({kLabelRow, 1, 7, 0, kVertical});
  spans.push_back({kLabelRow, kCallSignField.label_column(), colour::kAttention.fg,
                   colour::kAttention.bg, kCallSignLabel});
  spans.push_back({kLabelRow, 80, 7, 0, kVertical});
  spans.push_back({kFieldRow, 1, 7, 0, kVertical});
  // For the call sign, first cell 9 and width 10 put the brackets at columns 8 and 19.
  for (const EntryField& field : kFields) {
    spans.push_back({kFieldRow, field.open_column(), 7, 0, "["});
    spans.push_back({kFieldRow, field.close_column(), 7, 0, "]"});
  }
  spans.push_back({kFieldRow, 80, 7, 0, kVertical});
  spans.push_back({22, 1, 7, 0, kBottom});
  return spans;
}

// The column where a text of length `length` is centred on `center` (halves to even).
int centred_column(int center, int length) {
  // center - length / 2, a half going to the even column.
  const int twice = 2 * center - length;
  if (twice % 2 == 0) return twice / 2;
  // With center 40, length 10 gives 35 exactly; length 11 gives 34.5 and goes to 34, length 9
  // gives 35.5 and goes to 36.
  const int below = (twice - 1) / 2;
  return below % 2 == 0 ? below : below + 1;
}

// Signed, so that the subtraction in centred_column is not done in unsigned arithmetic.
int length(std::string_view text) {
  return static_cast<int>(text.size());
}

}  // namespace

std::span<const Span> contest_screen_spans() {
  // Built on the first call and kept until the program ends, so the returned span stays valid.
  static const std::vector<Span> spans = build_contest_spans();
  return spans;
}

// The view refers to the setup, choice and tallies inside p, so it must not outlive p and shows
// later changes to them. The count, score and date are fixed at the time of the call.
ContestView contest_view(const LogProgram& p) {
  return {p.setup,         p.choice,     p.tallies,
          p.contact_count, log_score(p), p.platform.clock.now().day_month_year_text()};
}

void draw_contest_screen(Console& c, const ContestView& view) {
  const ContestSetup& setup = view.setup;
  set_colours(c, colour::kNormal);
  c.clear_screen();
  paint(c, contest_screen_spans());

  c.put_at(kGridHeadingRow, kGridHeadingColumn + length(kGridHeading),
           {view.choice.extra_mode_label});
  c.put_at(kExtraBandRow, kGridLabelColumn, {view.choice.extra_band_label});
  // An empty name means the contest has no third exchange: neither brackets here nor the label
  // below are drawn.
  if (!setup.exch3_name.empty()) {
    c.put_at(kFieldRow, kExchange3Field.open_column(), {"["});
    c.put_at(kFieldRow, kExchange3Field.close_column(), {"]"});
  }
  c.put_at(kTopRow, centred_column(kContestNameCentre, length(setup.contest_name)),
           {setup.contest_name});
  c.put_at(kTopRow, kDateColumn, {view.date_text});
  c.put_at(kOperatorCallRow, centred_column(kPanelCentre, length(setup.operator_call)),
           {setup.operator_call});
  c.put_at(kLabelRow, kExchange2Field.label_column(), {setup.exch2_name + ": "});
  if (!setup.exch3_name.empty()) {
    c.put_at(kLabelRow, kExchange3Field.label_column(), {setup.exch3_name + ": "});
  }
}

void redraw_contest_screen(Console& console, const ContestView& view) {
  console.clear_screen();
  draw_contest_screen(console, view);
  redraw_counts(console, view.tallies);
  show_total(console, view.contact_count);
  show_score(console, view.score);
  // Comes last because it writes blanks over whatever the cell holds, including anything drawn
  // there before.
  mark_current_cell(console, view.choice);
}

void mark_current_cell(Console& console, const BandModeChoice& choice) {
  // The cell lies where the band's row crosses the mode's column, so one choice without the other
  // gives no place to mark.
  if (!choice.band_chosen() || !choice.mode_chosen()) return;
  put_in(console, choice.band_row, choice.mode_col, colour::kReverse, "   ");
}

}  // namespace qvlox
