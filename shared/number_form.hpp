#pragma once
// The two text forms of single-precision numbers, and text back to number.

#include <optional>
#include <string>
#include <string_view>

namespace qvlox {

// A blank (or minus sign), the digits, a trailing blank: 12 -> " 12 ", -3 -> "-3 ", .5 -> " .5 ".
std::string display_form(float value);

// The display form without its trailing blank: 12 -> " 12", 4000 -> " 4000".
std::string text_form(float value);

// The text form without its leading blank, as number fields of the data files hold it:
// 12 -> "12", -3 -> "-3".
std::string field_form(float value);

// Leading blanks skipped, then the longest prefix that reads as a decimal number; 0 if none.
float text_to_number(std::string_view text);

// The whole text is one decimal number with blanks around it at most; empty text is 0.
std::optional<float> parse_number_item(std::string_view text);

}  // namespace qvlox
