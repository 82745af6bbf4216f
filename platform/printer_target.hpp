#pragma once
// Printer targets: a file or device (bytes appended) or "|command" (bytes on its standard
// input). Each send reaches the target before it returns; any failure is error 25.

#include <memory>
#include <string>

#include "shared/platform.hpp"

namespace qvlox {

std::unique_ptr<Printer> open_printer_target(const std::string& target);

}  // namespace qvlox
