#pragma once
// What the contest summary's PDF shows, from the top down: lines of text, the contacts-per-hour
// chart and the grid of sections worked. The report program makes it; qvlox-prn2pdf, which
// holds the drawing library, draws it. Between the two it travels as text, a block a line:
//
//   qvlox summary drawing 1      the first line
//   L text                       a line of text
//   C 12 30 0 7                  the chart: the contacts of each hour
//   G EMA 1 WMA 0                the grid: each section and whether it was worked
//   E                            the end: a drawing cut short is no drawing

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qvlox {

struct SummaryBlock {
  enum class Kind { line, chart, grid };
  Kind kind = Kind::line;
  std::string text;                                // a line
  std::vector<int> hour_counts;                    // the chart
  std::vector<std::pair<std::string, bool>> grid;  // the grid: section, worked
};

using SummaryDrawing = std::vector<SummaryBlock>;

// Bounds of what a drawing read from text may hold: far past any summary, short of harm.
inline constexpr std::size_t kDrawingLineBytes = std::size_t{128} << 10;
inline constexpr std::size_t kDrawingBlocks = 10000;
inline constexpr std::size_t kDrawingEntries = 10000;  // hours of a chart, cells of a grid

std::string drawing_text(const SummaryDrawing& drawing);

// The drawing `text` holds; none when it is not one (`error` says where), cut short or past a
// bound.
std::optional<SummaryDrawing> read_drawing(std::string_view text, std::string& error);

}  // namespace qvlox
