/*
 * Turns printer bytes into pages by feeding them one at a time to a small state machine.
 * Characters gather in runs, runs in a line, lines in a page; line feeds and form feeds move the
 * finished part outwards, and finish() closes whatever is still open.
 */
#include "pdf/printed_pages.hpp"

#include <algorithm>
#include <cstdint>

namespace qvlox {
namespace {

constexpr std::uint8_t kLineFeed = 10;
constexpr std::uint8_t kFormFeed = 12;
constexpr std::uint8_t kCarriageReturn = 13;
constexpr std::uint8_t kShiftOut = 14;
constexpr std::uint8_t kEscape = 27;
constexpr std::uint8_t kReset = '@';  // ESC @

// The print head's state while the bytes go through.
class LinePrinter {
 public:
  void take(std::uint8_t byte) {
    // The byte after ESC is swallowed before the switch, so even a 10 or 12 there ends nothing.
    if (command_follows_) {
      command_follows_ = false;
      if (byte == kReset) double_width_ = false;
      return;
    }
    switch (byte) {
      case kEscape:
        command_follows_ = true;
        break;
      case kShiftOut:
        double_width_ = true;
        break;
      case kCarriageReturn:
        column_ = 0;
        break;
      case kLineFeed:
        end_line();
        break;
      case kFormFeed:
        // A line feed just before leaves no runs, so no extra empty line is added.
        if (!line_.runs.empty()) end_line();
        end_page();
        break;
      default:
        if (byte >= 32) print(static_cast<char>(byte));
        break;
    }
  }

  std::vector<PrintedPage> finish() {
    if (!line_.runs.empty()) end_line();
    if (!page_.lines.empty()) end_page();
    return std::move(pages_);
  }

 private:
  void print(char ch) {
    std::vector<PrintedRun>& runs = line_.runs;
    // A run has one width and no gaps: double-width "AB" from column 0 ends at 4, so a character
    // printed at 0 after a carriage return starts a new run.
    if (runs.empty() || runs.back().double_width != double_width_ ||
        runs.back().end_column() != column_) {
      runs.push_back(PrintedRun{column_, double_width_, {}});
    }
    runs.back().text += ch;
    column_ += double_width_ ? 2 : 1;
  }

  void end_line() {
    page_.lines.push_back(std::move(line_));
    line_ = {};
    column_ = 0;
    double_width_ = false;
  }

  void end_page() {
    pages_.push_back(std::move(page_));
    page_ = {};
    column_ = 0;
    double_width_ = false;
  }

  std::vector<PrintedPage> pages_;
  PrintedPage page_;
  PrintedLine line_;
  int column_ = 0;
  bool double_width_ = false;
  bool command_follows_ = false;
};

}  // namespace

int PrintedLine::width() const {
  int width = 0;
  // The maximum, since after a carriage return a later run can end further left.
  for (const PrintedRun& run : runs) width = std::max(width, run.end_column());
  return width;
}

std::vector<PrintedPage> printed_pages(std::string_view printer_bytes) {
  LinePrinter printer;
  for (const char byte : printer_bytes) printer.take(static_cast<std::uint8_t>(byte));
  return printer.finish();
}

}  // namespace qvlox
