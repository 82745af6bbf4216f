#pragma once
// A printer target whose name ends in ".pdf": the PDF of the run's whole printout, rewritten
// at the end of every job (each report or copy, and the program's end), so that the file
// holds every page printed so far, in order.

#include <filesystem>
#include <string>
#include <string_view>

#include "pdf/paper.hpp"
#include "shared/platform.hpp"

namespace qvlox {

// Whether the printer target names a PDF file: it ends in ".pdf", either case.
bool is_pdf_target(std::string_view target);

class PdfPrinter : public Printer {
 public:
  PdfPrinter(std::filesystem::path path, Paper paper);

  // Keeps the bytes; nothing reaches the file until the job ends.
  void send(std::string_view bytes) override;
  // Writes the PDF when pages came since the last job; a failure is error 25.
  void end_job() override;

 private:
  std::filesystem::path path_;
  Paper paper_;
  std::string printout_;
  std::size_t written_ = 0;  // the bytes of printout_ the file already shows
};

}  // namespace qvlox
