/*
 * Turns printer bytes into pages, one byte at a time: take() sorts each byte, print() adds to the
 * current line, end_line() moves that line into the page and end_page() hands the page to the
 * callback. The state stays in the reader between calls, so a printout may be split at any byte,
 * even between ESC and its command. finish() has to follow the last read(), or what came after the
 * last form feed is not handed over.
 */
#include "output/printed_pages.hpp"

#include <algorithm>
#include <cstdint>
#include <utility>

namespace qvlox {
namespace {

constexpr std::uint8_t kLineFeed = 10;
constexpr std::uint8_t kFormFeed = 12;
constexpr std::uint8_t kCarriageReturn = 13;
constexpr std::uint8_t kShiftOut = 14;
constexpr std::uint8_t kEscape = 27;
constexpr std::uint8_t kReset = '@';  // ESC @

}  // namespace

int PrintedLine::width() const {
  int width = 0;
  for (const PrintedRun& run : runs) width = std::max(width, run.end_column());
  return width;
}

void PageReader::read(std::string_view printer_bytes) {
  for (const char byte : printer_bytes) take(static_cast<unsigned char>(byte));
}

void PageReader::finish() {
  if (!line_.runs.empty()) end_line();
  if (!page_.lines.empty()) end_page();
}

void PageReader::take(unsigned char byte) {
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
      // A line without characters is not added here, so "A", LF, FF gives a page of one line, not
      // two.
      if (!line_.runs.empty()) end_line();
      end_page();
      break;
    default:
      if (byte >= 32) print(static_cast<char>(byte));
      break;
  }
}

void PageReader::print(char ch) {
  if (column_ >= kLastPrintedColumn || line_characters_ >= kMostCharactersOnALine) return;
  std::vector<PrintedRun>& runs = line_.runs;
  // A run goes on only at the same width and where it ended. "AB", CR, "C" makes two runs, both at
  // column 0.
  if (runs.empty() || runs.back().double_width != double_width_ ||
      runs.back().end_column() != column_) {
    runs.push_back(PrintedRun{column_, double_width_, {}});
  }
  runs.back().text += ch;
  ++line_characters_;
  column_ += double_width_ ? 2 : 1;
}

void PageReader::end_line() {
  // A full page goes on on the next, so that what a page holds stays bounded.
  if (page_.lines.size() == kMostLinesOnAPage) end_page();
  page_.lines.push_back(std::move(line_));
  // A moved-from object has unspecified contents, so the line starts afresh.
  line_ = {};
  line_characters_ = 0;
  column_ = 0;
  double_width_ = false;
}

void PageReader::end_page() {
  page_done_(std::move(page_));
  page_ = {};
  column_ = 0;
  double_width_ = false;
}

std::vector<PrintedPage> printed_pages(std::string_view printer_bytes) {
  std::vector<PrintedPage> pages;
  PageReader reader([&pages](PrintedPage&& page) { pages.push_back(std::move(page)); });
  reader.read(printer_bytes);
  reader.finish();
  return pages;
}

bool prints_a_page(std::string_view printer_bytes) {
  bool printed = false;
  PageReader reader([&printed](PrintedPage&&) { printed = true; });
  reader.read(printer_bytes);
  reader.finish();
  return printed;
}

}  // namespace qvlox
