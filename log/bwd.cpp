/*
 * Draws the contest screen in two layers. A table of fixed spans (frame, headings, band labels,
 * dashes, entry brackets) is built once and painted first; the texts that vary, such as the date,
 * contest name, station call and exchange names, are then put at fixed or centred positions on top
 * of it. Positions are literal rows and columns of an 80-column screen, so the string lengths and
 * the columns have to be changed together.
 */
#include "log/bwd.hpp"

#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include "shared/band_mode_tables.hpp"

namespace qvlox {
namespace {

// Single bytes of code page 437, so a string's size is also its width in columns.
constexpr char kDouble = '\xCD';    // ═
constexpr char kSingle = '\xC4';    // ─
constexpr char kVertical = '\xBA';  // ║

// `count` must not be negative: the cast would turn it into a huge length.
std::string repeat(char ch, int count) {
  return std::string(static_cast<std::size_t>(count), ch);
}

// The frame, the fixed headings and labels, the entry brackets and the cell placeholders.
std::vector<Span> build_contest_spans() {
  // Static because a span only views its text: the strings must outlive this call. Each full line
  // is 80 columns wide, here 1 + 60 + 1 + 17 + 1.
  static const std::string top =
      "\xC9" + repeat(kDouble, 60) + "\xCB" + repeat(kDouble, 17) + "\xBB";
  static const std::string middle =
      "\xCC" + repeat(kDouble, 60) + "\xCA" + repeat(kDouble, 17) + "\xB9";
  static const std::string bottom = "\xC8" + repeat(kDouble, 78) + "\xBC";
  static const std::string divider = "\xC7" + repeat(kSingle, 17) + "\xB6";
  static const std::string vertical(1, kVertical);
  static constexpr std::string_view dashes = "-     -     -     -     -      -      -      -";

  std::vector<Span> spans;
  spans.push_back({2, 1, 7, 0, top});
  spans.push_back({kGridHeadingRow, kGridHeadingColumn, 7, 0, kGridHeading});
  for (int row = 3; row <= 18; ++row) {
    spans.push_back({row, 1, 7, 0, vertical});
    // On these rows the 19-column divider covers columns 62 to 80 and brings both edges of the
    // right panel with it, so it replaces the two vertical pieces.
    const bool divided = row == 5 || row == 8 || row == 11 || row == 13 || row == 16;
    if (divided) {
      spans.push_back({row, 62, 7, 0, divider});
    } else {
      spans.push_back({row, 62, 7, 0, vertical});
      spans.push_back({row, 80, 7, 0, vertical});
    }
  }
  // The extra band is left out because its label is the operator's own, put in by
  // draw_status_screen.
  for (const Band& band : kBands) {
    if (band.grid_row >= kFirstGridRow && band.letter != kExtraBandLetter) {
      spans.push_back({band.grid_row, kGridLabelColumn, 7, 0, band.grid_label});
    }
  }
  // From column 13 the dashes fall on 13, 19, 25, 31, 37, 44, 51 and 58, each one right of its
  // entry in kModePrintColumns.
  for (int row = kFirstGridRow; row <= 18; ++row) spans.push_back({row, 13, 7, 0, dashes});
  spans.push_back({3, 65, 7, 0, "Station  Call"});
  spans.push_back({6, 64, 7, 0, "Total  Contacts"});
  spans.push_back({9, 65, 7, 0, "Elapsed  Time"});
  spans.push_back({14, 70, 7, 0, "NOT"});
  spans.push_back({15, 66, 7, 0, "CALCULATING"});
  spans.push_back({17, 66, 7, 0, "   QVLOX   "});
  spans.push_back({18, 66, 7, 0, "Contest Log"});
  spans.push_back({19, 1, 7, 0, middle});
  spans.push_back({20, 1, 7, 0, vertical});
  spans.push_back({20, 8, 31, 0, "CALL SIGN: "});
  spans.push_back({20, 80, 7, 0, vertical});
  spans.push_back({21, 1, 7, 0, vertical});
  spans.push_back({21, 8, 7, 0, "["});
  spans.push_back({21, 19, 7, 0, "]"});
  spans.push_back({21, 33, 7, 0, "["});
  spans.push_back({21, 46, 7, 0, "]"});
  spans.push_back({21, 80, 7, 0, vertical});
  spans.push_back({22, 1, 7, 0, bottom});
  return spans;
}

constexpr std::array<std::string_view, 12> kMonths{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

}  // namespace

// Built on the first call and kept, so the returned view stays valid.
std::span<const Span> contest_screen_spans() {
  static const std::vector<Span> spans = build_contest_spans();
  return spans;
}

int centred_column(int center, int length) {
  // center - length / 2, a half going to the even column.
  const int twice = 2 * center - length;
  // With center 40, length 6 gives 74 / 2 = 37. Length 5 gives 75, that is 37.5, and goes to 38;
  // length 7 gives 36.5 and goes to 36.
  if (twice % 2 == 0) return twice / 2;
  const int below = (twice - 1) / 2;
  return below % 2 == 0 ? below : below + 1;
}

void draw_status_screen(Console& console, const ClockReading& today, std::string_view contest_name,
                        std::string_view operator_call, std::string_view exch2_name,
                        std::string_view exch3_name, std::string_view extra_band_label,
                        std::string_view extra_mode_label) {
  console.hot_key_on(HotKey::F1);
  console.hot_key_on(HotKey::F2);
  console.set_color(7, 0);
  console.clear_screen();
  paint(console, contest_screen_spans());

  console.put_at(kGridHeadingRow, kGridHeadingColumn + static_cast<int>(kGridHeading.size()),
                 {extra_mode_label});
  console.put_at(kExtraBandRow, kGridLabelColumn, {extra_band_label});
  // An empty third exchange name leaves out both its brackets and, below, its label.
  if (!exch3_name.empty()) {
    console.put_at(21, 59, {"["});
    console.put_at(21, 72, {"]"});
  }
  console.put_at(1, centred_column(40, static_cast<int>(contest_name.size())), {contest_name});

  char day[8];
  std::snprintf(day, sizeof day, "%02d", today.day % 100);
  char year[8];
  std::snprintf(year, sizeof year, "%02d", today.year % 100);
  const std::string_view month = today.month >= 1 && today.month <= 12
                                     ? kMonths[static_cast<std::size_t>(today.month - 1)]
                                     : std::string_view("???");
  console.put_at(1, 2, {std::string(day) + " " + std::string(month) + " " + year});

  console.put_at(4, centred_column(71, static_cast<int>(operator_call.size())), {operator_call});
  console.put_at(20, 33, {std::string(exch2_name) + ": "});
  if (!exch3_name.empty()) console.put_at(20, 59, {std::string(exch3_name) + ": "});
}

}  // namespace qvlox
