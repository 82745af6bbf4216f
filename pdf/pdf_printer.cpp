/*
 * Gathers the printer bytes of the run and, at the end of a job, hands all of them to
 * write_printout_pdf() again, not just the new ones.
 */
#include "pdf/pdf_printer.hpp"

#include <algorithm>
#include <cctype>

#include "pdf/printout_pdf.hpp"
#include "shared/run_error.hpp"

namespace qvlox {

bool is_pdf_target(std::string_view target) {
  constexpr std::string_view suffix = ".pdf";
  if (target.size() < suffix.size()) return false;
  const std::string_view end = target.substr(target.size() - suffix.size());
  return std::equal(end.begin(), end.end(), suffix.begin(), [](char a, char b) {
    return std::tolower(static_cast<unsigned char>(a)) == b;
  });
}

PdfPrinter::PdfPrinter(std::filesystem::path path, Paper paper)
    : path_(std::move(path)), paper_(paper) {}

void PdfPrinter::send(std::string_view bytes) {
  printout_ += bytes;
}

void PdfPrinter::end_job() {
  // Nothing was sent since the last successful write, so the file is left alone.
  if (written_ == printout_.size()) return;
  try {
    write_printout_pdf(printout_, path_, paper_);
  } catch (const PdfError& error) {
    throw RunError(error_number::device_fault, std::string("PDF printer: ") + error.what());
  }
  // Reached only when the write did not throw, so after a failure the next end_job() tries again.
  written_ = printout_.size();
}

}  // namespace qvlox
