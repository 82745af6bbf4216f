/*
 * Draws a table of spans in order, setting each one's colours before its text, so none inherits
 * its predecessor's.
 */
#include "shared/screen_spans.hpp"

#include "shared/console.hpp"
#include "shared/screen_colours.hpp"

namespace qvlox {

void paint(Console& console, std::span<const Span> spans) {
  for (const Span& span : spans) {
    console.set_color(span.fg, span.bg);
    console.put_at(span.row, span.column, {span.text});
  }
  set_colours(console, colour::kNormal);
}

}  // namespace qvlox
