#pragma once
// The pieces static screens are built of: the code page 437 line-drawing glyphs by name, rows
// of glyphs and boxes built at compile time, so that screen tables can view them.

#include <array>
#include <cstddef>
#include <string_view>

namespace qvlox {

namespace glyph {
inline constexpr char kDoubleHorizontal = '\xCD';            // ═
inline constexpr char kDoubleVertical = '\xBA';              // ║
inline constexpr char kDoubleDownRight = '\xC9';             // ╔
inline constexpr char kDoubleDownLeft = '\xBB';              // ╗
inline constexpr char kDoubleUpRight = '\xC8';               // ╚
inline constexpr char kDoubleUpLeft = '\xBC';                // ╝
inline constexpr char kDoubleDownHorizontal = '\xCB';        // ╦
inline constexpr char kDoubleUpHorizontal = '\xCA';          // ╩
inline constexpr char kDoubleVerticalRight = '\xCC';         // ╠
inline constexpr char kDoubleVerticalLeft = '\xB9';          // ╣
inline constexpr char kDoubleVerticalSingleRight = '\xC7';   // ╟
inline constexpr char kDoubleVerticalSingleLeft = '\xB6';    // ╢
inline constexpr char kDoubleHorizontalSingleDown = '\xD1';  // ╤
inline constexpr char kSingleHorizontal = '\xC4';            // ─
inline constexpr char kSingleVertical = '\xB3';              // │
inline constexpr char kSingleDownRight = '\xDA';             // ┌
inline constexpr char kSingleDownLeft = '\xBF';              // ┐
inline constexpr char kSingleUpRight = '\xC0';               // └
inline constexpr char kSingleUpLeft = '\xD9';                // ┘
inline constexpr char kOneQuarter = '\xAC';                  // ¼
}  // namespace glyph

// N code page 437 bytes built at compile time and kept in static storage by their owner.
template <std::size_t N>
struct GlyphRow {
  std::array<char, N> chars{};

  constexpr std::string_view view() const { return {chars.data(), N}; }
  constexpr operator std::string_view() const { return view(); }
  // The glyph at `index` (from 0) replaced, as a box joins a line.
  constexpr GlyphRow with(std::size_t index, char ch) const {
    GlyphRow row = *this;
    row.chars[index] = ch;
    return row;
  }
};

// N times one glyph: a rule.
template <std::size_t N>
constexpr GlyphRow<N> rule(char ch) {
  GlyphRow<N> row;
  row.chars.fill(ch);
  return row;
}

// A line of Inner glyphs between two corners, `title` at its start: "╔Change═══╗".
template <std::size_t Inner>
constexpr GlyphRow<Inner + 2> box_edge(char first, char fill, char last,
                                       std::string_view title = {}) {
  GlyphRow<Inner + 2> row = rule<Inner + 2>(fill);
  row.chars.front() = first;
  row.chars.back() = last;
  for (std::size_t i = 0; i < title.size() && i < Inner; ++i) row.chars[i + 1] = title[i];
  return row;
}

// The top and bottom lines of a double-line box Inner cells wide inside.
template <std::size_t Inner>
constexpr GlyphRow<Inner + 2> box_top(std::string_view title = {}) {
  return box_edge<Inner>(glyph::kDoubleDownRight, glyph::kDoubleHorizontal, glyph::kDoubleDownLeft,
                         title);
}
template <std::size_t Inner>
constexpr GlyphRow<Inner + 2> box_bottom() {
  return box_edge<Inner>(glyph::kDoubleUpRight, glyph::kDoubleHorizontal, glyph::kDoubleUpLeft);
}

// A text between the double vertical lines of a box side: "║text║".
template <std::size_t Length>
constexpr GlyphRow<Length + 1> box_side(const char (&text)[Length]) {
  return box_edge<Length - 1>(glyph::kDoubleVertical, ' ', glyph::kDoubleVertical,
                              std::string_view(text, Length - 1));
}

}  // namespace qvlox
