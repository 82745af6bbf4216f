#include "log/printing.hpp"

#include <string>

#include "log/log_files.hpp"
#include "shared/printer_stream.hpp"
#include "shared/product.hpp"
#include "shared/run_error.hpp"
#include "shared/untrusted_text.hpp"

namespace qvlox {
namespace {

constexpr char kDoubleWidth = 14;  // SO: the rest of the line in double width
constexpr int kPageLines = 50;

const std::string kSo(1, kDoubleWidth);

int length(const std::string& text) {
  return static_cast<int>(text.size());
}

// The header lines; the page number is raised once its line is out.
void print_header_lines(LogProgram& p) {
  PrinterStream& printer = p.printout;
  const ContestSetup& setup = p.setup;
  PrintPaging& s = p.paging;
  const ClockTexts& clock = p.clock_texts;
  // The setup's texts may come from a saved log: a control byte in them is printed as '?'.
  const std::string operator_call = printable_field(setup.operator_call);
  const std::string contest_name = printable_field(setup.contest_name);
  printer.printer_put({tab_to(41 - length(operator_call)), kSo, operator_call, "\r", tab_to(73),
                       "PAGE", s.page_number},
                      true);
  s.page_number += 1;
  printer.printer_put({tab_to(14), kSo, "***  ", kProductName, "  ***"}, true);
  printer.printer_put({}, true);
  printer.printer_put({tab_to(41 - length(contest_name)), kSo, contest_name}, true);
  printer.printer_put({}, true);
  printer.printer_put({tab_to(32), kSo, clock.date_text}, true);
  printer.printer_put({}, true);
  printer.printer_put({tab_to(2), "CONTACT", tab_to(11), "TIME", tab_to(75), "QSL"}, true);
  printer.printer_put(
      {tab_to(5), "#", tab_to(10), clock.zone_text, tab_to(20), "CALL SIGN", tab_to(32), "BAND",
       tab_to(40), "MODE", tab_to(47), printable_field(setup.exch2_name), tab_to(60),
       printable_field(setup.exch3_name), tab_to(73), "(S) (R)"},
      true);
  printer.printer_put({std::string(79, '-')}, true);
  printer.printer_put({}, true);
}

// A header cut short by the printer is printed whole before the next contact's line.
void header_due_again(PrintPaging& s) {
  s.line_count = 0;
  s.first_header_pending = true;
}

void print_contact_line(LogProgram& p);

// The header of the next page; the first one goes on with the contact line that caused it.
void print_page_header(LogProgram& p) {
  PrintPaging& s = p.paging;
  const int page_number = s.page_number;
  try {
    print_header_lines(p);
  } catch (const RunError&) {
    s.page_number = page_number;
    header_due_again(s);
    throw;
  }
  if (s.first_header_pending) {
    s.first_header_pending = false;
    print_contact_line(p);
  }
}

void print_contact_line(LogProgram& p) {
  PrinterStream& printer = p.printout;
  PrintPaging& s = p.paging;
  const ContactEntry& e = p.entry;
  const std::string now = p.platform.clock.now().time_text();
  printer.printer_put(
      {tab_to(3), p.contact_number_text, tab_to(10), now, tab_to(20), printable_field(e.call_sign),
       tab_to(32), printable_field(p.choice.current_band), tab_to(40),
       printable_field(p.choice.current_mode), tab_to(47), printable_field(e.exchange_2),
       tab_to(60), printable_field(e.exchange_3), tab_to(73), "( ) ( )"},
      true);
  p.clock_texts.last_time = now;
  s.line_count += 1;
  write_contact(p);
  // At or past: a disk fault in the write above skips one page break, not every later one.
  if (s.line_count >= kPageLines + 1) {
    s.line_count = 1;
    try {
      printer.printer_put({"\x0c"}, false);
    } catch (const RunError&) {
      header_due_again(s);
      throw;
    }
    print_page_header(p);
  }
}

}  // namespace

void print_contact(LogProgram& p) {
  if (p.setup.print_while_logging == "N") {
    write_contact(p);
    return;
  }
  if (p.paging.line_count == 0) {
    p.paging.line_count = 1;
    print_page_header(p);
  } else {
    print_contact_line(p);
  }
}

}  // namespace qvlox
