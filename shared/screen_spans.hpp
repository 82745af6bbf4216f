#pragma once
// Static screens as data: spans of text at a row and column in a colour, drawn by one painter.

#include <span>
#include <string_view>

namespace qvlox {

class Console;

struct Span {
  int row;
  int column;
  int fg;
  int bg;
  std::string_view text;  // code page 437 bytes
};

// Writes every span; the colour is 7 on 0 afterwards.
void paint(Console& console, std::span<const Span> spans);

// A screen's spans, named, for the test that checks every screen fits and nothing overlaps.
struct NamedScreen {
  std::string_view name;
  std::span<const Span> spans;
};

}  // namespace qvlox
