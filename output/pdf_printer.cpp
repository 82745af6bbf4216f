/*
 * Tests the last four characters of a target against ".pdf", ignoring case.
 */
#include "output/pdf_printer.hpp"

#include <algorithm>
#include <cctype>

namespace qvlox {

bool is_pdf_target(std::string_view target) {
  constexpr std::string_view suffix = ".pdf";
  // A shorter name would make the subtraction below wrap round and substr throw.
  if (target.size() < suffix.size()) return false;
  const std::string_view end = target.substr(target.size() - suffix.size());
  return std::equal(end.begin(), end.end(), suffix.begin(), [](char a, char b) {
    return std::tolower(static_cast<unsigned char>(a)) == b;
  });
}

}  // namespace qvlox
