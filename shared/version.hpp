#pragma once
// The version of qvlox that `--version` reports and the exported files name.

#include <string_view>

namespace qvlox {

inline constexpr std::string_view kQvloxVersion = "4.0";

}  // namespace qvlox
