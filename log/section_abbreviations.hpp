#pragma once
// The section abbreviations: two pages listing the ARRL divisions with their sections and the
// Canadian sections, for looking up the section a station gives in its exchange.

#include <span>

#include "shared/screen_spans.hpp"

namespace qvlox {

class Console;

// Shows page 1, waits for a key, shows page 2, waits for a key, and returns. A key already
// waiting when a page has been drawn is dropped, so a further key is needed to turn it. F1 and
// F3 are held while the pages are shown: a press is only remembered and acts once it is turned on
// again. The caller redraws its own screen afterwards.
void show_section_abbreviations(Console& console);

// Both pages, for the check that every static screen fits the screen.
std::span<const NamedScreen> section_abbreviation_screens();

}  // namespace qvlox
