#pragma once
// What a contest's name tells the programs: a Field Day, or a CQ contest that shows no score.

#include <string_view>

namespace qvlox {

// The name (as the operator typed it, no trailing blanks) is exactly "FIELD DAY" or "FIELDDAY".
inline bool is_field_day_name(std::string_view name) {
  return name == "FIELD DAY" || name == "FIELDDAY";
}

// Two names (no trailing blanks) are of the same contest: the same text, or both a Field Day,
// however it is spelt of the two ways.
inline bool same_contest(std::string_view one, std::string_view other) {
  return one == other || (is_field_day_name(one) && is_field_day_name(other));
}

// The name begins with "CQ".
inline bool is_cq_contest_name(std::string_view name) {
  return name.starts_with("CQ");
}

}  // namespace qvlox
