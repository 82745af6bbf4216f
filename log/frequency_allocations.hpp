#pragma once
// The frequency allocation reference: one screen per fixed band with the code and voice
// privileges of every licence class and the emissions allowed, a screen of the limitation
// notes the band screens refer to, and three screens on the characters of an emission
// designator.

#include <optional>
#include <span>
#include <string_view>

#include "shared/screen_spans.hpp"

namespace qvlox {

class Console;

// Shows the screen of a band ("23", "33", "70", "1.25", "2", "6", "10", "12", "15", "20",
// "30", "40", "80", "160") and waits for a key: "L" or "l" shows the limitations and waits
// for one more key; "E" or "e" shows the three designator screens, each until a key; any
// other key returns at once. Nothing outside the screen changes. An unknown band code shows
// nothing and returns.
void show_frequency_allocations(Console& console, std::string_view band_code);

// The band code of a help menu key, Alt+A ("23") to Alt+N ("160"); nothing for other keys.
std::optional<std::string_view> allocation_band_code(std::string_view key);

// Every screen of the reference, for the check that every static screen fits the screen.
std::span<const NamedScreen> allocation_screens();

}  // namespace qvlox
