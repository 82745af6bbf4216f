/*
 * Counts contacts in a grid of bands and modes, draws the counts, and works out the contact total
 * and the score for the panel. Counting a contact and highlighting its new count find the cell the
 * same way, from the current band row and mode column. Counting leaves the per-mode sums alone, so
 * sum_mode_totals must run after it and before log_score, or the score misses the new contact.
 */
#include "log/tallies.hpp"

#include <array>
#include <optional>
#include <string>

#include "log/contest_places.hpp"
#include "log/dialogue.hpp"
#include "shared/band_mode_tables.hpp"
#include "shared/number_form.hpp"
#include "shared/screen_colours.hpp"

namespace qvlox {
namespace {

using namespace contest_place;

struct TallyCell {
  std::size_t band;
  std::size_t mode;
};

// The tally cell of the current band and mode, or nothing before a choice.
std::optional<TallyCell> current_cell(const BandModeChoice& choice) {
  // Rows 4 to 18 become 0 to 14; the unchosen row 0 gives -4, which the next check turns away.
  const int band = choice.band_row - kFirstGridRow;
  if (band < 0 || band >= kGridBands) return std::nullopt;
  const std::optional<int> mode = grid_mode_of_column(choice.mode_col);
  if (!mode) return std::nullopt;
  return TallyCell{static_cast<std::size_t>(band), static_cast<std::size_t>(*mode)};
}

// The column of a number text of `length` characters in the panel (total and score): its
// digits, after the leading blank, about the panel's centre.
int panel_column(int length) {
  // The length includes the leading blank: " 125" is 4 long and starts at 69, so its digits take
  // columns 70 to 72, centred on 71.
  switch (length) {
    case 2:
      return 70;
    case 3:
    case 4:
      return 69;
    case 5:
    case 6:
      return 68;
    case 7:
    case 8:
      return 67;
    default:
      return 66;
  }
}

int length(const std::string& text) {
  return static_cast<int>(text.size());
}

}  // namespace

void count_contact(TallyTable& tallies, const BandModeChoice& choice) {
  if (const std::optional<TallyCell> cell = current_cell(choice)) {
    tallies.slots[cell->band][cell->mode] += 1;
  }
}

void show_new_count(Console& console, const TallyTable& tallies, const BandModeChoice& choice) {
  const std::optional<TallyCell> cell = current_cell(choice);
  if (!cell) return;
  console.move_cursor(choice.band_row, choice.mode_col);
  set_colours(console, colour::kReverse);
  console.put_text({tallies.slots[cell->band][cell->mode]}, true);
  set_colours(console, colour::kNormal);
}

void redraw_counts(Console& console, const TallyTable& tallies) {
  for (std::size_t m = 0; m < kGridModes; ++m) {
    for (std::size_t b = 0; b < kGridBands; ++b) {
      const float count = tallies.slots[b][m];
      // A cell at 0 is skipped, not blanked, so an old count there stays unless the grid was drawn
      // afresh.
      if (count == 0) continue;
      console.move_cursor(kFirstGridRow + static_cast<int>(b), kModes[m].grid_column);
      console.put_text({count}, true);
    }
  }
}

int contact_total(const TallyTable& tallies, int restored) {
  float sum = 0;
  for (const auto& band : tallies.slots) {
    for (const float count : band) sum += count;
  }
  return static_cast<int>(sum) + restored;
}

void show_total(Console& console, int total) {
  const std::string text = text_form(static_cast<float>(total));
  console.move_cursor(kTotalRow, panel_column(length(text)));
  console.put_text({text}, true);
}

void sum_mode_totals(TallyTable& tallies) {
  for (std::size_t m = 0; m < kGridModes; ++m) {
    // Each sum starts from 0 and replaces the stored total, so a repeated call does not count
    // contacts twice.
    float sum = 0;
    for (const auto& band : tallies.slots) sum += band[m];
    tallies.mode_totals[m] = sum;
  }
}

std::optional<float> log_score(const LogProgram& p) {
  if (p.setup.is_cq_contest()) return std::nullopt;
  return contest_score(p.points, p.multiplier, p.tallies.mode_totals);
}

void show_score(Console& console, std::optional<float> score) {
  if (!score) return;
  if (*score == 0) {
    paint(console, kScorePending);
    return;
  }
  // Blanks columns 66 to 77 first, as a shorter score would leave characters of a longer one
  // beside it.
  console.put_at(kScoreRow, 66, {spaces(12)});
  const std::string text = text_form(*score);
  console.put_at(kScoreRow, panel_column(length(text)), {text});
  console.put_at(kScoreLabelRow, 65, {"   POINTS   "});
}

}  // namespace qvlox
