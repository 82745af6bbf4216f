#pragma once
// Every static screen of the logging program, named, in one list: the screens drawn from a
// table of spans.

#include <span>

#include "shared/screen_spans.hpp"

namespace qvlox {

std::span<const NamedScreen> log_static_screens();

}  // namespace qvlox
