// Printing one report: page headers, column headings and one line per contact, 50 to a page,
// and the question for another copy.

#include <algorithm>
#include <array>
#include <string>
#include <string_view>

#include "club/report_session.hpp"
#include "club/report_sort.hpp"
#include "reporter/report_print.hpp"
#include "reporter/reporter_program.hpp"
#include "shared/number_form.hpp"
#include "shared/product.hpp"
#include "shared/screen_colours.hpp"
#include "shared/untrusted_text.hpp"

namespace qvlox::reporter {
namespace {

// What a contact line prints; each has its heading on the second heading line.
enum class LineItem {
  call_sign,
  band,
  mode,
  mo_da,
  short_time,
  long_time,
  exchange_2,
  exchange_3,
  number,
  boxes
};

struct Placed {
  int column;
  LineItem item;
};

struct Heading {
  int column;
  std::string_view text;
};

struct PrintLayout {
  std::string_view letters;
  std::string_view selection;    // row 8 of the printing screen, centred
  std::string_view description;  // row 10, centred
  std::array<Placed, 8> line;
  int line_items;
  std::array<Heading, 3> heading;  // the first heading line
  int heading_items;
};

using I = LineItem;

// The column a screen text starts at to stand centred on the 80 columns; an odd blank left
// over goes to its right.
constexpr int centred_column(std::string_view text) {
  return (kColumns + 1 - static_cast<int>(text.size())) / 2;
}

// The column the printer starts `length` characters at to print them centred in double width
// (after Shift Out each takes two of the 80 columns).
constexpr int double_width_column(int length) {
  return (kColumns + 2) / 2 - length;
}

// The setup's year, four characters.
constexpr int kYearLength = 4;

constexpr std::array<PrintLayout, 10> kPrintLayouts{{
    {"A",
     "Printing Selection A",
     "Alphabetized by Call Sign, Band, & Mode",
     {{{4, I::call_sign},
       {16, I::band},
       {25, I::mode},
       {32, I::mo_da},
       {40, I::short_time},
       {47, I::exchange_2},
       {60, I::exchange_3},
       {73, I::boxes}}},
     8,
     {{{40, "TIME"}, {75, "QSL"}}},
     2},
    {"B",
     "Printing Selection B",
     "Alphabetized by Call Sign, Mode, & Band",
     {{{4, I::call_sign},
       {16, I::mode},
       {24, I::band},
       {32, I::mo_da},
       {40, I::short_time},
       {47, I::exchange_2},
       {60, I::exchange_3},
       {73, I::boxes}}},
     8,
     {{{40, "TIME"}, {75, "QSL"}}},
     2},
    {"C",
     "Printing Selection C",
     "Alphabetized by Band, Mode, & Call Sign",
     {{{4, I::band},
       {13, I::mode},
       {20, I::call_sign},
       {32, I::mo_da},
       {40, I::short_time},
       {47, I::exchange_2},
       {60, I::exchange_3},
       {73, I::boxes}}},
     8,
     {{{40, "TIME"}, {75, "QSL"}}},
     2},
    {"D",
     "Printing Selection D",
     "Alphabetized by Band, Call Sign, & Mode",
     {{{4, I::band},
       {13, I::call_sign},
       {25, I::mode},
       {32, I::mo_da},
       {40, I::short_time},
       {47, I::exchange_2},
       {60, I::exchange_3},
       {73, I::boxes}}},
     8,
     {{{40, "TIME"}, {75, "QSL"}}},
     2},
    {"E",
     "Printing Selection E",
     "Alphabetized by Mode, Band, & Call Sign",
     {{{4, I::mode},
       {11, I::band},
       {20, I::call_sign},
       {32, I::mo_da},
       {40, I::short_time},
       {47, I::exchange_2},
       {60, I::exchange_3},
       {73, I::boxes}}},
     8,
     {{{40, "TIME"}, {75, "QSL"}}},
     2},
    {"F",
     "Printing Selection F",
     "Alphabetized by Mode, Call Sign, & Band",
     {{{4, I::mode},
       {11, I::call_sign},
       {23, I::band},
       {32, I::mo_da},
       {40, I::short_time},
       {47, I::exchange_2},
       {60, I::exchange_3},
       {73, I::boxes}}},
     8,
     {{{40, "TIME"}, {75, "QSL"}}},
     2},
    {"G",
     "Printing Selection G",
     "Alphabetized by the 2nd Exchange",
     {{{4, I::exchange_2},
       {17, I::call_sign},
       {29, I::band},
       {38, I::mode},
       {45, I::mo_da},
       {53, I::short_time},
       {60, I::exchange_3},
       {73, I::boxes}}},
     8,
     {{{53, "TIME"}, {75, "QSL"}}},
     2},
    {"H",
     "Printing Selection H",
     "Alphabetized by the 3rd Exchange",
     {{{4, I::exchange_3},
       {17, I::call_sign},
       {29, I::band},
       {38, I::mode},
       {45, I::mo_da},
       {53, I::short_time},
       {60, I::exchange_2},
       {73, I::boxes}}},
     8,
     {{{53, "TIME"}, {75, "QSL"}}},
     2},
    {"IJ",
     "Printing Selection I or J",
     "Numerical or Chronological Printout",
     {{{4, I::number},
       {10, I::long_time},
       {20, I::call_sign},
       {32, I::band},
       {40, I::mode},
       {47, I::exchange_2},
       {60, I::exchange_3},
       {73, I::boxes}}},
     8,
     {{{2, "CONTACT"}, {11, "TIME"}, {75, "QSL"}}},
     3},
    {"N",
     "Printing Selection N",
     "Special Field Day Report",
     {{{4, I::band}, {15, I::mode}, {24, I::call_sign}, {73, I::boxes}}},
     4,
     {{{75, "QSL"}}},
     1},
}};

const PrintLayout& layout_for(char choice) {
  for (const PrintLayout& layout : kPrintLayouts) {
    if (layout.letters.find(choice) != std::string_view::npos) return layout;
  }
  return kPrintLayouts[0];  // the menu offers no other letter
}

// The text a contact line prints for `item`.
std::string item_text(LineItem item, const ContactRecord& fields) {
  switch (item) {
    case LineItem::call_sign:
      return fields.call_sign;
    case LineItem::band:
      return fields.band;
    case LineItem::mode:
      return fields.mode;
    case LineItem::mo_da:
      // "05 Jun 89" gives "Jun 05".
      return fields.date.substr(3, 3) + " " + fields.date.substr(0, 2);
    case LineItem::short_time:
      return fields.time.substr(0, 5);
    case LineItem::long_time:
      return fields.time.substr(0, 8);
    case LineItem::exchange_2:
      return fields.exchange_2;
    case LineItem::exchange_3:
      return fields.exchange_3;
    case LineItem::number:
      return fields.number;
    case LineItem::boxes:
      break;
  }
  return "( ) ( )";
}

// The heading over `item` on the second heading line; the "#" stands over the digits of the
// contact number, one column right of the number's leading blank.
Heading item_heading(const Placed& placed, const ReportSession& session) {
  switch (placed.item) {
    case LineItem::call_sign:
      return {placed.column, "CALL SIGN"};
    case LineItem::band:
      return {placed.column, "BAND"};
    case LineItem::mode:
      return {placed.column, "MODE"};
    case LineItem::mo_da:
      return {placed.column, "Mo/Da"};
    case LineItem::short_time:
    case LineItem::long_time:
      return {placed.column, session.zone_label};
    case LineItem::exchange_2:
      return {placed.column, session.setup.exch2_name};
    case LineItem::exchange_3:
      return {placed.column, session.setup.exch3_name};
    case LineItem::number:
      return {placed.column + 1, "#"};
    case LineItem::boxes:
      break;
  }
  return {placed.column, "(S) (R)"};
}

// The zone word of a time stamp's last character, or empty for any other character.
std::string_view zone_word(std::string_view time) {
  if (time.size() < 9) return {};
  switch (time[8]) {
    case 'Z':
      return "Zulu";
    case 'L':
      return "Local";
    case 'U':
      return "UTC";
    default:
      return {};
  }
}

// "PAGE" stands at column 73, where pages up to 99 end by column 80; a longer page number moves
// it left by its extra digits, so that the number still ends by the last column of the line.
int page_word_column(int page) {
  constexpr int kColumn = 73;
  const int width = static_cast<int>(display_form(static_cast<float>(page)).size());
  return std::min(kColumn,
                  kColumns - static_cast<int>(std::string_view("PAGE").size()) - width + 1);
}

void print_contact_line(const PrintLayout& layout, const ContactRecord& fields,
                        PrinterStream& printer) {
  for (int i = 0; i < layout.line_items; ++i) {
    const Placed& placed = layout.line[i];
    const std::string text = printable_field(item_text(placed.item, fields));
    printer.printer_put({tab_to(placed.column), text}, i == layout.line_items - 1);
  }
}

void show_printing_screen(const PrintLayout& layout, Console& console) {
  console.clear_screen();
  set_colours(console, colour::kNormal);
  console.put_at(8, centred_column(layout.selection), {layout.selection});
  console.put_at(10, centred_column(layout.description), {layout.description});
  console.refresh();
}

// Drops trailing blanks but keeps the first character: a text of blanks keeps one blank.
std::string trim_right_keeping_one(std::string_view text) {
  std::string trimmed(text);
  for (std::size_t i = 1; i < text.size(); ++i) {
    if (trimmed.back() == ' ') trimmed.pop_back();
  }
  return trimmed;
}

}  // namespace

void print_report_header(ReportSession& session, PrinterStream& printer,
                         const ContactRecord& contact) {
  const std::string so(1, kShiftOut);
  const std::string cr(1, kCarriageReturn);

  // The setup's texts come from the data file: a control byte in them is printed as '?'.
  session.setup.operator_call = trim_right_keeping_one(session.setup.operator_call);
  int length = static_cast<int>(session.setup.operator_call.size());
  printer.printer_put(
      {tab_to(double_width_column(length)), so, printable_field(session.setup.operator_call), cr,
       tab_to(page_word_column(session.report_page)), "PAGE", session.report_page},
      true);
  ++session.report_page;

  const std::string title = "***  " + std::string(kProductName) + "  ***";
  printer.printer_put({tab_to(double_width_column(static_cast<int>(title.size()))), so, title},
                      true);
  printer.printer_put({}, true);

  if (session.choice != 'N') {
    const std::string_view word = zone_word(contact.time);
    if (!word.empty()) session.zone_label = word;
  }

  session.setup.contest_name = trim_right_keeping_one(session.setup.contest_name);
  length = static_cast<int>(session.setup.contest_name.size());
  printer.printer_put(
      {tab_to(double_width_column(length)), so, printable_field(session.setup.contest_name)}, true);
  printer.printer_put({}, true);

  printer.printer_put(
      {tab_to(double_width_column(kYearLength)), so, printable_field(session.setup.year)}, true);
  printer.printer_put({}, true);
}

void print_column_headings(const ReportSession& session, PrinterStream& printer) {
  const PrintLayout& layout = layout_for(session.choice);

  for (int i = 0; i < layout.heading_items; ++i) {
    const Heading& heading = layout.heading[i];
    printer.printer_put({tab_to(heading.column), heading.text}, i == layout.heading_items - 1);
  }
  for (int i = 0; i < layout.line_items; ++i) {
    const Heading heading = item_heading(layout.line[i], session);
    printer.printer_put({tab_to(heading.column), printable_field(heading.text)},
                        i == layout.line_items - 1);
  }
  printer.printer_put({std::string(79, '-')}, true);
}

void print_copy(ReportSession& session, PrinterStream& printer, Console* screen) {
  const PrintLayout& layout = layout_for(session.choice);
  const std::string form_feed(1, kFormFeed);

  if (screen != nullptr) show_printing_screen(layout, *screen);
  for (const std::string& key : session.report_keys) {
    const ContactRecord fields = split_key(session.choice, key);
    if (!session.heading_printed) {
      print_report_header(session, printer, fields);
      print_column_headings(session, printer);
      session.heading_printed = true;
    }
    if (session.report_lines >= kLinesPerPage) {
      printer.printer_put({form_feed}, false);
      print_report_header(session, printer, fields);
      print_column_headings(session, printer);
      session.report_lines = 0;
    }
    ++session.report_lines;
    print_contact_line(layout, fields, printer);
  }
  printer.printer_put({form_feed}, false);
  printer.printer_end_job();

  session.heading_printed = false;
  session.report_page = 1;
  session.report_lines = 0;
}

void print_report(ReportSession& session, PrinterStream& printer, Console& console,
                  std::span<const std::string> left_out) {
  for (;;) {
    print_copy(session, printer, &console);
    console.clear_screen();
    constexpr std::string_view kAnotherCopy =
        "Do you wish another copy of the same report? (Y or N)";
    console.put_at(10, centred_column(kAnotherCopy), {kAnotherCopy});
    put_lines(console, left_out, 13, 21);
    if (read_choice(console) != "Y") return;
  }
}

}  // namespace qvlox::reporter
