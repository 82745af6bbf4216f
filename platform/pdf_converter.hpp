#pragma once
// qvlox-prn2pdf, the program that draws PDFs, so that the programs that print never load the
// drawing library themselves: where it is, and running it on bytes of input.

#include <chrono>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace qvlox {

inline constexpr const char* kPdfConverter = "qvlox-prn2pdf";

// qvlox-prn2pdf beside the running program (the build folder, or the folder it is installed
// in), else the first one on PATH. Throws ConversionError when there is none.
std::string find_pdf_converter();

// A PDF the converter did not make: its message, as it gave it.
class ConversionError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Runs qvlox-prn2pdf with `arguments` (after the program's name), `input` on its standard
// input, and waits for it to end, up to `deadline` after it was started; it is killed then.
// Throws ConversionError with its message when it fails, dies or does not end in time.
void run_pdf_converter(const std::vector<std::string>& arguments, std::string_view input,
                       std::chrono::milliseconds deadline = std::chrono::seconds(30));

}  // namespace qvlox
