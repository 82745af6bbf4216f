#pragma once
// Printer targets: a file or device (bytes appended) or "|command" (bytes on its standard
// input), where each send reaches the target before it returns; or a file whose name ends in
// ".pdf", written as a PDF on `paper` at the end of each job. Any failure is error 25.

#include <memory>
#include <string>

#include "pdf/paper.hpp"
#include "shared/platform.hpp"

namespace qvlox {

std::unique_ptr<Printer> open_printer_target(const std::string& target,
                                             Paper paper = Paper::letter);

}  // namespace qvlox
