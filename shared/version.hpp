#pragma once
// The version of qvlox that `--version` reports and the exported files name: the build's
// project(VERSION), given as QVLOX_VERSION.

#include <string_view>

namespace qvlox {

inline constexpr std::string_view kQvloxVersion = QVLOX_VERSION;

}  // namespace qvlox
