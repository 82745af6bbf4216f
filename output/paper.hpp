#pragma once
// The paper sizes a printout can be laid out on as a PDF.

#include <optional>
#include <string_view>

namespace qvlox {

enum class Paper { letter, a4 };

// Width and height in PDF points (1/72 inch).
struct PaperSize {
  double width;
  double height;
};

PaperSize paper_size(Paper paper);
// "letter" or "a4", either case; nothing for any other name.
std::optional<Paper> paper_named(std::string_view name);

}  // namespace qvlox
