#pragma once
// The line printer as the programs print to it: items laid out in the printer's 80 columns,
// sent to the platform's Printer. It keeps the print column; it needs no screen, so a report
// printed from a script uses it alone.

#include <cstdint>
#include <initializer_list>
#include <string>

#include "shared/items.hpp"

namespace qvlox {

class Printer;

class PrinterStream {
 public:
  explicit PrinterStream(Printer& printer) : printer_(printer) {}

  // Sends the items, then a line end when `end_line`, with the print column in place of the
  // cursor column: a carriage return is a line end, a line that reaches column 80 ends there,
  // and every byte of code 32 and above takes a column, the "@" of the reset command ESC @
  // too. A printer fault is error 25.
  void printer_put(std::initializer_list<Item> items, bool end_line);
  // Waits until the printer takes what was sent (see Printer::wait_taking): after a reset,
  // the check that the printer is on.
  void printer_check();
  // The printout so far is a finished job: waits until the printer has taken it all (see
  // Printer::wait_taken), then ends it (see Printer::end_job).
  void printer_end_job();
  // Characters printed on the current line, 0 after a line end.
  int print_column() const { return print_column_; }

 private:
  void print_char(std::uint8_t ch, std::string& bytes);
  void print_line_end(std::string& bytes);
  void print_item(const Item& item, std::string& bytes);

  Printer& printer_;
  int print_column_ = 0;
};

}  // namespace qvlox
