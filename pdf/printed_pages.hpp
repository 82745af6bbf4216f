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

// Every form feed ends a page, an empty one included (the printer ejects a blank sheet); what
// follows the last form feed is a last page when it prints or feeds anything.
std::vector<PrintedPage> printed_pages(std::string_view printer_bytes);

}  // namespace qvlox
