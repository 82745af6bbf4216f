#pragma once
// The product's own name, as the title screens and the printouts show it.

#include <string_view>

namespace qvlox {

inline constexpr std::string_view kProductName = "ZEPHYRQUILLBINDER";

}  // namespace qvlox
