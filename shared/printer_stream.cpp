/*
 * Lays items out as printer bytes and sends them, following the print column as it goes. Printing
 * a list passes each item down to print_char or print_line_end, which append to one string and
 * move the column. The column outlives the call, so the next list carries on an unfinished line.
 */
#include "shared/printer_stream.hpp"

#include "shared/number_form.hpp"
#include "shared/platform.hpp"
#include "shared/terminal.hpp"

namespace qvlox {

void PrinterStream::print_line_end(std::string& bytes) {
  bytes += "\r\n";
  print_column_ = 0;
}

void PrinterStream::print_char(std::uint8_t ch, std::string& bytes) {
  // Every byte of code 32 and above takes a column, the "@" of the reset command ESC @ too:
  // the line after a reset is laid out one column further on.
  if (ch == '\r') {
    print_line_end(bytes);
  } else if (ch >= 32) {
    bytes += static_cast<char>(ch);
    if (++print_column_ >= kColumns) print_line_end(bytes);
  } else {
    bytes += static_cast<char>(ch);
  }
}

void PrinterStream::print_item(const Item& item, std::string& bytes) {
  switch (item.kind()) {
    case Item::Kind::text:
      for (const char ch : item.text()) print_char(static_cast<std::uint8_t>(ch), bytes);
      break;
    case Item::Kind::number:
      for (const char ch : display_form(item.number())) {
        print_char(static_cast<std::uint8_t>(ch), bytes);
      }
      break;
    case Item::Kind::spaces:
      for (int i = 0; i < item.count(); ++i) print_char(' ', bytes);
      break;
    case Item::Kind::tab:
      // Tab columns count from 1: from column 4, a tab to 11 prints six blanks and stops at 10;
      // from column 15 it first starts a new line, then prints ten.
      if (print_column_ > item.count() - 1) print_line_end(bytes);
      while (print_column_ < item.count() - 1) print_char(' ', bytes);
      break;
  }
}

void PrinterStream::printer_put(std::initializer_list<Item> items, bool end_line) {
  std::string bytes;
  for (const Item& item : items) print_item(item, bytes);
  if (end_line) print_line_end(bytes);
  printer_.send(bytes);
}

void PrinterStream::printer_check() {
  printer_.wait_taking();
}

void PrinterStream::printer_end_job() {
  printer_.wait_taken();
  printer_.end_job();
}

}  // namespace qvlox
