#pragma once
// Printer bytes to a PDF a person can read: one PDF page per printed page, 80 columns in
// DejaVu Sans Mono across the printable width of the paper, double-width characters drawn
// twice as wide, code page 437 characters as their glyphs.

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string_view>

#include "output/paper.hpp"
#include "output/printed_pages.hpp"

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

// The printer's font, DejaVu Sans Mono, as a cairo font face the caller destroys
// (cairo_font_face_destroy); a PdfError when it is not installed.
::_cairo_font_face* printer_font_face();

// The pages of a printout as the PDF `out`, drawn a page at a time as the printer bytes are
// read, so that the printout is never held whole. The file is written through a temporary one
// in the same folder, renamed over `out` once complete, so that `out` never holds a half-made
// PDF; a printout of no page writes nothing. Throws PdfError.
class PrintoutPdf {
 public:
  PrintoutPdf(std::filesystem::path out, Paper paper);
  ~PrintoutPdf();
  PrintoutPdf(const PrintoutPdf&) = delete;
  PrintoutPdf& operator=(const PrintoutPdf&) = delete;

  void read(std::string_view printer_bytes);
  // The PDF complete; the number of pages, 0 when there was none.
  int finish();

 private:
  struct Drawing;
  void draw(const PrintedPage& page);

  std::filesystem::path out_;
  PaperSize size_;
  PageReader reader_;
  std::unique_ptr<Drawing> drawing_;
  int pages_ = 0;
};

}  // namespace qvlox
