/*
 * Keeps the band-by-mode contact counts and puts them on the contest screen. update_tallies picks
 * one of four steps, which share the slots of p.tallies; counting a contact changes only its slot
 * and grid cell, so contact_count and the panel stay as they were until the total step runs.
 */
#include "log/numbers.hpp"

#include "log/bwd.hpp"
#include "shared/number_form.hpp"

namespace qvlox {
namespace {

// The band and mode indexes of the current cell, or false before a choice.
bool current_cell(const LogSession& session, int& band, int& mode) {
  // Rows count from the first grid row, so a row above the grid gives a negative band and is
  // refused.
  band = session.band_row - kFirstGridRow;
  if (band < 0 || band >= TallyTable::kBands) return false;
  for (int m = 0; m < TallyTable::kModes; ++m) {
    if (kModePrintColumns[m] == session.mode_col) {
      mode = m;
      return true;
    }
  }
  return false;
}

// Without a chosen cell nothing is counted or drawn.
void count_contact(LogProgram& p) {
  int band = 0;
  int mode = 0;
  if (!current_cell(p.session, band, mode)) return;
  float& slot = p.tallies.slots[static_cast<std::size_t>(band)][static_cast<std::size_t>(mode)];
  slot += 1;
  p.console.move_cursor(p.session.band_row, p.session.mode_col);
  p.console.set_color(0, 7);
  p.console.put_text({slot}, true);
  p.console.set_color(7, 0);
}

// Zero counts are skipped, leaving their cells as the screen already shows them.
void redraw_counts(LogProgram& p) {
  for (int m = 0; m < TallyTable::kModes; ++m) {
    for (int b = 0; b < TallyTable::kBands; ++b) {
      const float count = p.tallies.slots[static_cast<std::size_t>(b)][static_cast<std::size_t>(m)];
      if (count == 0) continue;
      p.console.move_cursor(kFirstGridRow + b, kModePrintColumns[m]);
      p.console.put_text({count}, true);
    }
  }
}

void total(LogProgram& p) {
  float sum = 0;
  for (auto& band : p.tallies.slots) {
    float band_total = 0;
    for (int m = 0; m < TallyTable::kModes; ++m) band_total += band[static_cast<std::size_t>(m)];
    // The slot after the modes holds the band's sum; the loop above stops short of it, so repeated
    // totals don't add it in again.
    band[TallyTable::kModes] = band_total;
    sum += band_total;
  }
  // With 12 contacts in the slots and 30 restored, contact_count becomes 42.
  sum += static_cast<float>(p.restored_count);
  p.session.contact_count = static_cast<int>(sum);
  p.session.contact_number_text = text_form(sum);
  const std::string& text = p.session.contact_number_text;
  p.console.move_cursor(7, panel_column(static_cast<int>(text.size())));
  p.console.put_text({text}, true);
}

// Sums each mode over the bands, without restored_count.
void mode_totals(LogProgram& p) {
  for (int m = 0; m < TallyTable::kModes; ++m) {
    float sum = 0;
    for (const auto& band : p.tallies.slots) sum += band[static_cast<std::size_t>(m)];
    p.tallies.mode_totals[static_cast<std::size_t>(m)] = sum;
  }
}

}  // namespace

// Longer texts start further left: " 42", three characters with its leading blank, starts at
// column 69.
int panel_column(int length) {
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

void update_tallies(LogProgram& p, TallyAction action) {
  switch (action) {
    case TallyAction::total:
      total(p);
      return;
    case TallyAction::mode_totals:
      mode_totals(p);
      return;
    case TallyAction::count_contact:
      count_contact(p);
      return;
    case TallyAction::redraw_counts:
      redraw_counts(p);
      return;
  }
  p.console.beep();
  total(p);
}

}  // namespace qvlox
