#pragma once
// What a contest's name tells the programs: a Field Day, or a CQ contest that shows no score.

#include <string_view>

namespace qvlox {

// The name (as the operator typed it, no trailing blanks) is exactly "FIELD DAY" or "FIELDDAY".
inline bool is_field_day_name(std::string_view name) {
  return name == "FIELD DAY" || name == "FIELDDAY";
}

// The name begins with "CQ".
inline bool is_cq_contest_name(std::string_view name) {
  return name.starts_with("CQ");
}

}  // namespace qvlox
