#pragma once
// The sort of a report's keys, on its own so that a table of any length can use it.

#include <functional>
#include <span>
#include <string>

namespace qvlox::reporter {

// Sorts `keys` in key order (key_lower), keys that compare equal keeping their order: the order
// the pass-by-pass exchange of neighbours gives, in n log n steps. Runs of keys are sorted, then
// merged pairwise; after each merge `show_position` gets the position (from 1) up to which the
// current pass has merged.
void stable_sort_keys(std::span<std::string> keys, const std::function<void(int)>& show_position);

}  // namespace qvlox::reporter
