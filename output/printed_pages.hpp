#pragma once
// What a line printer puts on paper for the bytes it is sent: pages of lines, each line a few
// runs of characters at their columns in single or double width.
//
// The printer's rules: a printable byte (32 and above, code page 437) prints at the print
// column and moves it one column on, two in double width; SO (14) prints the rest of the line
// in double width; CR (13) returns to the left margin (a later character overprints); LF (10)
// ends the line; FF (12) ends the page; ESC (27) and the byte after it are a command that
// prints nothing (ESC @, the reset, ends double width); other control bytes print nothing.
// Columns are not limited to 80: a double-width line may run past the right margin.
//
// What a page holds is bounded, as paper bounds it, so that no printout, however long its
// lines or pages, is held larger than a page: a character past column 160 (80 double-width
// characters) or past the 1024th of its line (overprints included) prints nothing, and a page
// of 1000 lines with no form feed goes on on the next page.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace qvlox {

struct PrintedRun {
  int column = 0;  // where the first character starts, 0 at the left margin
  bool double_width = false;
  std::string text;  // code page 437 bytes

  // The column just past the last character.
  int end_column() const { return column + static_cast<int>(text.size()) * (double_width ? 2 : 1); }
};

struct PrintedLine {
  std::vector<PrintedRun> runs;  // none for an empty line

  // The columns the line takes up from the left margin.
  int width() const;
};

struct PrintedPage {
  std::vector<PrintedLine> lines;
};

inline constexpr int kLastPrintedColumn = 160;
inline constexpr std::size_t kMostCharactersOnALine = 1024;
inline constexpr std::size_t kMostLinesOnAPage = 1000;

// The printer reading bytes as they come: each page is handed to `page_done` once it is
// complete, so that a printout of any size is held a page at a time. Every form feed ends a
// page, an empty one included (the printer ejects a blank sheet); what follows the last form
// feed is a last page when it prints or feeds anything.
class PageReader {
 public:
  using PageDone = std::function<void(PrintedPage&&)>;
  explicit PageReader(PageDone page_done) : page_done_(std::move(page_done)) {}

  void read(std::string_view printer_bytes);
  // The end of the printout: the last page, when there is one.
  void finish();

 private:
  void take(unsigned char byte);
  void print(char ch);
  void end_line();
  void end_page();

  PageDone page_done_;
  PrintedPage page_;
  PrintedLine line_;
  std::size_t line_characters_ = 0;
  int column_ = 0;
  bool double_width_ = false;
  bool command_follows_ = false;
};

// The pages of a whole printout at once.
std::vector<PrintedPage> printed_pages(std::string_view printer_bytes);

// Whether the printout prints a page at all, holding no more than a page to tell.
bool prints_a_page(std::string_view printer_bytes);

}  // namespace qvlox
