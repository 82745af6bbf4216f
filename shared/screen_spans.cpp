/*
 * Draws a screen's spans in the order given, setting each one's colour before writing its text.
 */
#include "shared/screen_spans.hpp"

#include "shared/console.hpp"

namespace qvlox {

void paint(Console& console, std::span<const Span> spans) {
  for (const Span& span : spans) {
    console.set_color(span.fg, span.bg);
    console.put_at(span.row, span.column, {span.text});
  }
  console.set_color(7, 0);
}

}  // namespace qvlox
