#pragma once
// A report's keys: built from the contacts, split back into fields, and sorted; the sort on
// its own so that a table of any length can use it.

#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "club/report_session.hpp"
#include "shared/console.hpp"
#include "shared/records.hpp"

namespace qvlox::reporter {

// The key of `record` for the report letter `choice`.
std::string build_key(char choice, const ContactRecord& record);
// The fields of `key`, laid out for the report letter `choice`.
// A field the key does not hold (and the duplicate key) is empty.
ContactRecord split_key(char choice, std::string_view key);
// Sorts the report keys as the pass-by-pass exchange of neighbours would; the running
// position is shown on `screen`, when there is one. Nothing for I and J.
void sort_keys(ReportSession& session, Console* screen);
// Byte order as unsigned codes; a key that begins another is lower.
bool key_lower(std::string_view a, std::string_view b);

// Sorts `keys` in key order (key_lower), keys that compare equal keeping their order: the order
// the pass-by-pass exchange of neighbours gives, in n log n steps. Runs of keys are sorted, then
// merged pairwise; after each merge `show_position` gets the position (from 1) up to which the
// current pass has merged.
void stable_sort_keys(std::span<std::string> keys, const std::function<void(int)>& show_position);

}  // namespace qvlox::reporter
