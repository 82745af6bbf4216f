#include "pdf/printout_pdf.hpp"

#include <cairo-ft.h>
#include <cairo-pdf.h>
#include <cairo.h>
#include <fcntl.h>
#include <fontconfig/fontconfig.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "output/output_file.hpp"
#include "output/printed_pages.hpp"
#include "shared/cp437.hpp"

namespace qvlox {
namespace {

namespace fs = std::filesystem;

constexpr int kColumns = 80;
constexpr int kMarginColumns = 5;  // left and right: the paper is 90 columns wide
constexpr double kEndMargin = 18;  // a quarter inch at the top and the bottom
constexpr double kLinesPerInch = 6;
constexpr const char* kFontFamily = "DejaVu Sans Mono";

template <auto destroy>
struct Destroy {
  template <typename T>
  void operator()(T* object) const {
    destroy(object);
  }
};
using Pattern = std::unique_ptr<FcPattern, Destroy<FcPatternDestroy>>;
using FontFace = std::unique_ptr<cairo_font_face_t, Destroy<cairo_font_face_destroy>>;
using Surface = std::unique_ptr<cairo_surface_t, Destroy<cairo_surface_destroy>>;
using Context = std::unique_ptr<cairo_t, Destroy<cairo_destroy>>;

// DejaVu Sans Mono as fontconfig finds it; an error when only a stand-in would be found,
// whose widths and box-drawing glyphs could not be trusted.
FontFace monospaced_font() {
  Pattern pattern(FcNameParse(reinterpret_cast<const FcChar8*>(kFontFamily)));
  if (!pattern) throw PdfError("cannot look up the font " + std::string(kFontFamily));
  FcConfigSubstitute(nullptr, pattern.get(), FcMatchPattern);
  FcDefaultSubstitute(pattern.get());
  FcResult result = FcResultNoMatch;
  Pattern match(FcFontMatch(nullptr, pattern.get(), &result));
  FcChar8* family = nullptr;
  if (!match || FcPatternGetString(match.get(), FC_FAMILY, 0, &family) != FcResultMatch ||
      std::strcmp(reinterpret_cast<const char*>(family), kFontFamily) != 0) {
    throw PdfError("the font " + std::string(kFontFamily) +
                   " is not installed (Debian package fonts-dejavu-core)");
  }
  return FontFace(cairo_ft_font_face_create_for_pattern(match.get()));
}

// Where the lines of one page go, in PDF points from the top left corner of the paper.
struct PageGeometry {
  double left = 0;
  double top = 0;
  double column_width = 0;
  double line_pitch = 0;
  double font_width = 0;   // the font's horizontal size: its advance is one column
  double font_height = 0;  // its vertical size: no larger than the line pitch
};

// 80 columns fill the printable width between margins of 5 columns; the sheet's lines at six
// to the inch fill the printable height, and a page of more lines than that has them closer
// together, so that every line of a printed page stays on its PDF page.
PageGeometry page_geometry(PaperSize paper, double advance_per_size, std::size_t lines) {
  PageGeometry g;
  g.column_width = paper.width / (kColumns + 2 * kMarginColumns);
  g.left = kMarginColumns * g.column_width;
  g.top = kEndMargin;
  const auto sheet_lines = static_cast<std::size_t>(paper.height / 72 * kLinesPerInch);
  g.line_pitch =
      (paper.height - 2 * kEndMargin) / static_cast<double>(std::max(sheet_lines, lines));
  g.font_width = g.column_width / advance_per_size;
  g.font_height = std::min(g.font_width, g.line_pitch);
  return g;
}

void set_font_size(cairo_t* cr, double width, double height) {
  cairo_matrix_t matrix;
  cairo_matrix_init_scale(&matrix, width, height);
  cairo_set_font_matrix(cr, &matrix);
}

// The advance of the font's characters (all the same) per unit of font size.
double advance_per_size(cairo_t* cr) {
  constexpr double size = 1000;
  set_font_size(cr, size, size);
  cairo_text_extents_t extents;
  cairo_text_extents(cr, "0", &extents);
  return extents.x_advance / size;
}

// Each word of the run at its own column; the blanks between words are left as gaps.
void draw_run(cairo_t* cr, const PrintedRun& run, const PageGeometry& g, double baseline) {
  const int width = run.double_width ? 2 : 1;
  set_font_size(cr, g.font_width * width, g.font_height);
  const std::string_view text = run.text;
  for (std::size_t start = text.find_first_not_of(' '); start != std::string_view::npos;) {
    const std::size_t end = std::min(text.find(' ', start), text.size());
    cairo_move_to(cr, g.left + (run.column + static_cast<double>(start) * width) * g.column_width,
                  baseline);
    cairo_show_text(cr, cp437_to_utf8(text.substr(start, end - start)).c_str());
    start = text.find_first_not_of(' ', end);
  }
}

// A line wider than the 80 columns (double width past the right margin) is narrowed to fit.
void draw_line(cairo_t* cr, const PrintedLine& line, const PageGeometry& g, double baseline) {
  const int width = line.width();
  cairo_save(cr);
  if (width > kColumns) {
    cairo_translate(cr, g.left, 0);
    cairo_scale(cr, static_cast<double>(kColumns) / width, 1);
    cairo_translate(cr, -g.left, 0);
  }
  for (const PrintedRun& run : line.runs) draw_run(cr, run, g, baseline);
  cairo_restore(cr);
}

void draw_page(cairo_t* cr, const PrintedPage& page, PaperSize paper, double advance) {
  const PageGeometry g = page_geometry(paper, advance, page.lines.size());
  set_font_size(cr, g.font_width, g.font_height);
  cairo_font_extents_t font;
  cairo_font_extents(cr, &font);
  // The glyphs' ascent and descent centred in the line's pitch.
  const double baseline_offset = (g.line_pitch + font.ascent - font.descent) / 2;
  for (std::size_t i = 0; i < page.lines.size(); ++i) {
    draw_line(cr, page.lines[i], g,
              g.top + static_cast<double>(i) * g.line_pitch + baseline_offset);
  }
  cairo_show_page(cr);
}

cairo_status_t write_to_sink(void* closure, const unsigned char* data, unsigned int length) {
  auto* sink = static_cast<PdfSink*>(closure);
  if (sink->error != 0) return CAIRO_STATUS_WRITE_ERROR;
  sink->error = sink->file.write(std::string_view(reinterpret_cast<const char*>(data), length));
  return sink->error == 0 ? CAIRO_STATUS_SUCCESS : CAIRO_STATUS_WRITE_ERROR;
}

}  // namespace

cairo_surface_t* pdf_surface_into(PdfSink& sink, PaperSize size) {
  cairo_surface_t* surface =
      cairo_pdf_surface_create_for_stream(write_to_sink, &sink, size.width, size.height);
  cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_CREATOR, "qvlox");
  return surface;
}

cairo_font_face_t* printer_font_face() {
  return monospaced_font().release();
}

// The file, its PDF surface and the drawing context, made at the first page.
struct PrintoutPdf::Drawing {
  explicit Drawing(const fs::path& out) : file(out.string()) {}
  OutputFile file;
  PdfSink sink{file};
  FontFace font = monospaced_font();
  Surface surface;
  Context cr;
  double advance = 0;
};

PrintoutPdf::PrintoutPdf(std::filesystem::path out, Paper paper)
    : out_(std::move(out)),
      size_(paper_size(paper)),
      reader_([this](PrintedPage&& page) { draw(page); }) {}

PrintoutPdf::~PrintoutPdf() = default;

void PrintoutPdf::read(std::string_view printer_bytes) {
  reader_.read(printer_bytes);
}

void PrintoutPdf::draw(const PrintedPage& page) {
  try {
    if (!drawing_) {
      drawing_ = std::make_unique<Drawing>(out_);
      drawing_->surface.reset(pdf_surface_into(drawing_->sink, size_));
      drawing_->cr.reset(cairo_create(drawing_->surface.get()));
      cairo_set_source_rgb(drawing_->cr.get(), 0, 0, 0);
      cairo_set_font_face(drawing_->cr.get(), drawing_->font.get());
      drawing_->advance = advance_per_size(drawing_->cr.get());
    }
    draw_page(drawing_->cr.get(), page, size_, drawing_->advance);
    ++pages_;
    // A file that takes no more bytes ends the drawing now, not after the rest is read.
    if (drawing_->sink.error != 0) drawing_->file.fail(drawing_->sink.error);
  } catch (const OutputError& error) {
    throw PdfError(error.what());
  }
}

int PrintoutPdf::finish() {
  reader_.finish();
  if (!drawing_) return 0;
  Drawing& d = *drawing_;
  if (cairo_status(d.cr.get()) != CAIRO_STATUS_SUCCESS) {
    throw PdfError("cannot draw " + out_.string() + ": " +
                   cairo_status_to_string(cairo_status(d.cr.get())));
  }
  d.cr.reset();
  cairo_surface_finish(d.surface.get());
  try {
    if (d.sink.error != 0) d.file.fail(d.sink.error);
    if (cairo_surface_status(d.surface.get()) != CAIRO_STATUS_SUCCESS) {
      throw PdfError("cannot write " + out_.string() + ": " +
                     cairo_status_to_string(cairo_surface_status(d.surface.get())));
    }
    d.file.commit();
  } catch (const OutputError& error) {
    throw PdfError(error.what());
  }
  return pages_;
}

}  // namespace qvlox
