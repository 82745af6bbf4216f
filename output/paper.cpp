/*
 * Gives the size in points of a paper choice and finds the choice for a typed name, without
 * keeping any state.
 */
#include "output/paper.hpp"

#include <algorithm>
#include <cctype>
#include <string>

namespace qvlox {

PaperSize paper_size(Paper paper) {
  switch (paper) {
    case Paper::a4:
      return {595.2756, 841.8898};  // 210 x 297 mm
    case Paper::letter:
      break;
  }
  return {612.0, 792.0};  // 8.5 x 11 inches
}

std::optional<Paper> paper_named(std::string_view name) {
  std::string lower(name);
  // The lambda takes unsigned char because std::tolower is undefined for a negative value other
  // than EOF.
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char ch) { return static_cast<char>(std::tolower(ch)); });
  if (lower == "letter") return Paper::letter;
  if (lower == "a4") return Paper::a4;
  return std::nullopt;
}

}  // namespace qvlox
