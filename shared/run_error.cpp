/*
 * Gives error numbers their wording and builds the message of a RunError from number, wording and
 * optional detail; a number outside the table still gets a general text.
 */
#include "shared/run_error.hpp"

#include <array>
#include <utility>

namespace qvlox {

std::string_view error_meaning(int number) {
  static constexpr std::array<std::pair<int, std::string_view>, 17> kMeanings{{
      {5, "illegal function call"},
      {9, "subscript out of range"},
      {24, "device timeout"},
      {25, "device fault (printer off or not ready)"},
      {27, "out of paper"},
      {52, "bad file name or number"},
      {53, "file not found"},
      {55, "file already open"},
      {57, "device input/output error"},
      {61, "disk full"},
      {64, "bad file name"},
      {68, "device unavailable"},
      {70, "permission denied (write-protected disk)"},
      {71, "disk not ready"},
      {72, "disk media error"},
      {75, "path or file access error"},
      {76, "path not found"},
  }};
  for (const auto& [code, meaning] : kMeanings) {
    if (code == number) return meaning;
  }
  return "unprintable error";
}

// The base class is initialised before the members, so the message copies detail before it is
// moved away. Number 53 with detail X reads "error 53: file not found (X)".
RunError::RunError(int number, std::string detail)
    : std::runtime_error("error " + std::to_string(number) + ": " +
                         std::string(error_meaning(number)) +
                         (detail.empty() ? "" : " (" + detail + ")")),
      number_(number),
      detail_(std::move(detail)) {}

}  // namespace qvlox
