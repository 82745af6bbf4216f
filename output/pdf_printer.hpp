#pragma once
// A printer target whose name ends in ".pdf": the PDF of the run's whole printout, rewritten
// at the end of every job (each report or copy, and the program's end), so that the file
// holds every page printed so far, in order. The printer target hands the printout to
// qvlox-prn2pdf, which draws it; the printing programs never load the drawing library for it.

#include <string_view>

namespace qvlox {

// Whether the printer target names a PDF file: it ends in ".pdf", either case.
bool is_pdf_target(std::string_view target);

}  // namespace qvlox
