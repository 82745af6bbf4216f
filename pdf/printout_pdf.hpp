#pragma once
// Printer bytes to a PDF a person can read: one PDF page per printed page, 80 columns in
// DejaVu Sans Mono across the printable width of the paper, double-width characters drawn
// twice as wide, code page 437 characters as their glyphs.

#include <filesystem>
#include <stdexcept>
#include <string_view>

#include "pdf/paper.hpp"

// cairo's cairo_font_face_t and cairo_surface_t.
struct _cairo_font_face;  // NOLINT(bugprone-reserved-identifier): cairo's own name
struct _cairo_surface;    // NOLINT(bugprone-reserved-identifier): cairo's own name

namespace qvlox {

class OutputFile;

// Where cairo's PDF bytes go, and the first write error (an errno value; 0 while none).
struct PdfSink {
  OutputFile& file;
  int error = 0;
};
// A cairo PDF surface of `size` that writes its bytes into `sink`, with qvlox as its creator;
// the caller destroys it (cairo_surface_destroy).
::_cairo_surface* pdf_surface_into(PdfSink& sink, PaperSize size);

// A PDF that could not be made: the font is missing or the file cannot be written.
class PdfError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Writes the pages of `printer_bytes` as the PDF `out`, through a temporary file in the same
// folder renamed over `out` once complete, so that `out` never holds a half-made PDF. Returns
// the number of pages; a printout of no page writes nothing and returns 0. Throws PdfError.
// The printer's font, DejaVu Sans Mono, as a cairo font face the caller destroys
// (cairo_font_face_destroy); a PdfError when it is not installed.
::_cairo_font_face* printer_font_face();

int write_printout_pdf(std::string_view printer_bytes, const std::filesystem::path& out,
                       Paper paper);

}  // namespace qvlox
