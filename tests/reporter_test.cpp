// The report program as a whole: scripted keys, a log on drive A, and the printer bytes.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <initializer_list>
#include <optional>
#include <source_location>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "club/report_session.hpp"
#include "club/report_sort.hpp"
#include "platform/fake_terminal.hpp"
#include "platform/test_platform.hpp"
#include "reporter/reporter_program.hpp"
#include "shared/console.hpp"
#include "shared/number_form.hpp"
#include "shared/records.hpp"
#include "shared/run_error.hpp"
#include "tests/reporter_test_kit.hpp"
#include "tests/script_run.hpp"

namespace qvlox::testing {
namespace {

// Cuts a text that is too long and fills a short one with blanks, so the result has exactly
// `width` bytes: fit("CODE", 5) is CODE and one blank. This matches the fixed-width fields of a
// stored record as they are read back.
std::string fit(std::string_view text, std::size_t width) {
  std::string value(text.substr(0, width));
  value.resize(width, ' ');
  return value;
}

// Builds expected printer bytes: text placed at print columns (1 to 80), blanks before it,
// control characters not counted, a line end as carriage return and line feed.
class Expected {
 public:
  // `column_` holds how many print columns of the current line are already taken, so it counts
  // from 0 while at() takes columns from 1. A start value of 1 stands for a line in which
  // something was sent before the expected bytes begin.
  explicit Expected(int column = 0) : column_(column) {}
  // Fills with blanks up to the column before `column`, then places the text. On a new line,
  // at(40, "TIME") adds 39 blanks and leaves 43 columns taken, and at(75, "QSL") then adds 31
  // more. If the line has already passed the column, no blank is added and the text follows at
  // once.
  Expected& at(int column, std::string_view text) {
    while (column_ < column - 1) {
      bytes_ += ' ';
      ++column_;
    }
    return put(text);
  }
  Expected& put(std::string_view text) {
    for (char ch : text) {
      bytes_ += ch;
      // The cast matters for bytes from 128 up, such as code page 437 letters: where char is
      // signed they would be negative, fall below 32 and not be counted as printed columns.
      if (static_cast<unsigned char>(ch) >= 32) ++column_;
    }
    return *this;
  }
  Expected& end() {
    bytes_ += "\r\n";
    // A start column given to the constructor therefore shifts the blanks of the first line and no
    // later one.
    column_ = 0;
    return *this;
  }
  const std::string& bytes() const { return bytes_; }

 private:
  std::string bytes_;
  int column_;
};

// The Shift Out byte, code 14, which starts double-width print. It lies below 32, so put() sends
// it without counting a column.
const std::string kSO = "\x0e";

// The print column the first report starts at: the "@" of the reset ESC @ that start-up sends
// takes a column.
constexpr int kAfterReset = 1;

// The eight lines of a page header, the call sign and contest name as they print (trimmed).
std::string page_header(std::string_view call, int page, std::string_view contest,
                        std::string_view year, int start_column = 0) {
  // The call sign and the contest name print in double width, two columns a letter. A start at
  // column 41 minus the length therefore centres them on an 80-column line: W1XYZ has 5 letters,
  // starts at column 36 and fills columns 36 to 45.
  Expected e(start_column);
  const int call_length = static_cast<int>(call.size());
  const int contest_length = static_cast<int>(contest.size());
  e.at(41 - call_length, kSO).put(call).end();
  // display_form() brings its own blanks around the number, so the text after PAGE needs no
  // separator here. Tests that count pages look for the same form, "PAGE 1 " with the blank at its
  // end.
  e.at(73, "PAGE").put(display_form(static_cast<float>(page))).end();
  e.at(14, kSO).put("***  ZEPHYRQUILLBINDER  ***").end();
  e.end();
  e.at(41 - contest_length, kSO).put(contest).end();
  e.end();
  e.at(37, kSO).put(year).end();
  e.end();
  return e.bytes();
}

// The rule is 79 columns wide because the contact lines end there: their last item, "( ) ( )",
// starts at column 73 and takes seven columns.
std::string hyphens() {
  return Expected().put(std::string(79, '-')).end().bytes();
}

// Where `needle` first occurs, npos when absent.
std::size_t find(const std::string& hay, std::string_view needle) {
  return hay.find(needle);
}

// Counts matches that do not overlap, since each search goes on behind the last match. The needle
// must not be empty, or the search would stay at the same place and the loop would not end.
std::size_t count(const std::string& hay, std::string_view needle) {
  std::size_t n = 0;
  for (std::size_t at = hay.find(needle); at != std::string::npos;
       at = hay.find(needle, at + needle.size())) {
    ++n;
  }
  return n;
}

TEST(ReporterStart, TitleBoxPrinterCheckAndReset) {
  ReporterRun r;
  // The chain only queues keys and checks; they play in this order during run(). Each check sees
  // the screen and the printer bytes as they stand between the key before it and the key after it.
  r.term
      .then([&] {
        EXPECT_EQ(r.term.text_at(8, 37, 5), "QVLOX");
        EXPECT_EQ(r.term.text_at(9, 31, 17), "ZEPHYRQUILLBINDER");
        EXPECT_EQ(r.term.text_at(10, 33, 13), "PRINT PROGRAM");
        EXPECT_EQ(r.term.text_at(11, 34, 11), "Version B.8");
        EXPECT_EQ(r.term.text_at(7, 29, 21), "╔═══════════════════╗");
        EXPECT_EQ(r.term.text_at(6, 29, 21), " ═══════════════════ ");
        EXPECT_EQ(r.term.text_at(9, 27, 3), "║ ║");
        EXPECT_EQ(r.term.text_at(9, 49, 3), "║ ║");
        EXPECT_EQ(r.term.text_at(12, 29, 21), "╚═══════════════════╝");
        EXPECT_EQ(r.term.cell(8, 37).fg, 15);
        EXPECT_EQ(r.term.cell(8, 37).bg, 0);
        EXPECT_TRUE(r.tp.printer.bytes.empty());
      })
      .press("x")
      .then([&] {
        EXPECT_EQ(r.term.text_at(10, 13, 53),
                  "Make sure the printer is on and the paper is aligned.");
        EXPECT_EQ(r.term.text_at(23, 1, 29), "Press any key to continue ...");
        // Still nothing on the printer: the question about power and paper has to be answered
        // first. The reset goes out after the key, just before the menu appears.
        EXPECT_TRUE(r.tp.printer.bytes.empty());
      })
      .press("Enter")
      .then([&] {
        EXPECT_EQ(r.tp.printer.bytes, "\x1b@");
        EXPECT_EQ(r.term.text_at(2, 31, 19), "  PRINT DIRECTORY  ");
      });
  r.run();
  // A check in a queued step that was not reached would pass unnoticed, so the test also asks
  // whether the whole script was played.
  EXPECT_TRUE(r.term.script_done());
}

TEST(ReporterMenu, FrameAndEntries) {
  ReporterRun r;
  r.start().then([&] {
    const auto row = [&](int n) { return r.term.row_text(n); };
    // The frame rows add up to the full 80 columns, here 29 blanks, a box of 21 and 30 blanks.
    // Rows 2 and 3 give up one column on each side to the outer frame: 1 + 28 + 21 + 29 + 1.
    EXPECT_EQ(row(1), std::string(29, ' ') + "╔═══════════════════╗" + std::string(30, ' '));
    EXPECT_EQ(
        row(2), "┌" + [] {
          // A box-drawing character takes several bytes in UTF-8, so the run is built by appending
          // strings. The std::string constructor used for blanks can repeat a single char and no
          // more.
          std::string s;
          for (int i = 0; i < 28; ++i) s += "─";
          s += "╢  PRINT DIRECTORY  ╟";
          for (int i = 0; i < 29; ++i) s += "─";
          return s + "┐";
        }());
    EXPECT_EQ(row(3),
              "│" + std::string(28, ' ') + "╚═════════╤═════════╝" + std::string(29, ' ') + "│");
    EXPECT_EQ(row(5), "│ (A) Alpha. by Call Sign, Band, Mode  │ (I) Numerical Order" +
                          std::string(19, ' ') + "│");
    EXPECT_EQ(r.term.text_at(22, 36, 9), "──QVLOX──");
    EXPECT_EQ(r.term.text_at(22, 1, 1), "└");
    EXPECT_EQ(r.term.text_at(22, 80, 1), "┘");
    // Column 40 holds the divider between the two halves of the menu. It hangs from the tee in the
    // lower edge of the title box: in row 3, one frame character, 28 blanks, the corner and nine
    // lines come before the tee.
    EXPECT_EQ(r.term.text_at(21, 40, 1), "│");
    EXPECT_EQ(r.term.text_at(15, 42, 25), "(N) ARRL Field Day Report");
    EXPECT_EQ(r.term.text_at(19, 3, 26), "(H) Alpha. by 3rd Exchange");
    EXPECT_EQ(r.term.text_at(19, 42, 11), "(P) To Come");
    EXPECT_EQ(r.term.text_at(23, 2, 27), "Make your selection here...");
    EXPECT_EQ(r.term.row_text(24), std::string(80, ' '));
    EXPECT_EQ(r.term.cell(5, 3).fg, 7);
    EXPECT_EQ(r.term.cell(5, 3).bg, 0);
  });
  r.run();
}

// Four keys must give four bells. K and O have no report, 1 is no letter, and Alt+A has to be told
// apart from a plain A, which would start a report.
TEST(ReporterMenu, LettersNotOfferedBeepAndReadNothing) {
  ReporterRun r;
  r.write_log({Contact{}});
  std::filesystem::remove(r.tp.drive_folder('A') / std::string(kContactFile));
  r.start().press("K O Alt+A 1").then([&] {
    EXPECT_EQ(r.term.bells(), 4);
    EXPECT_EQ(r.term.text_at(23, 2, 27), "Make your selection here...");
    // Nothing has been read: the missing contact file has not been created.
    EXPECT_EQ(r.tp.file_bytes('A', kContactFile), "");
    // The comparison above gives the same result for an empty file as for none, so the existence
    // of the file is checked separately.
    EXPECT_FALSE(std::filesystem::exists(r.tp.drive_folder('A') / std::string(kContactFile)));
  });
  r.run();
}

TEST(ReporterMenu, LowerCaseLetterChoosesItsReport) {
  ReporterRun r;
  r.write_log({Contact{}});
  r.start().press("b");
  r.run();
  EXPECT_TRUE(r.term.was_shown("Printing Selection B"));
  EXPECT_EQ(r.term.bells(), 0);
  // The order of the headings tells report B from report A, which prints BAND before MODE. The log
  // needs a contact for this, because an empty one prints a form feed without any heading.
  EXPECT_NE(find(r.report_bytes(), "MODE    BAND"), std::string::npos);
}

TEST(ReporterMenu, CtrlCEndsTheProgramNormally) {
  ReporterRun r;
  r.start().press("Ctrl+C");
  r.expect_exit(0).run();
}

// The kit: a key the program never read fails the run, even when the test expects the end.
TEST(ReporterKit, KeysLeftAfterCtrlCFailTheRun) {
  ReporterRun r;
  r.start().press("Ctrl+C A");
  // failures_of() collects what the inner run reports instead of failing this test, so a run that
  // fails as it should is the passing result. Exactly one failure is expected, and it must name
  // the key left over.
  const std::vector<std::string> failures = failures_of([&] { r.expect_exit(0).run(); });
  ASSERT_EQ(failures.size(), 1u);
  EXPECT_NE(failures[0].find("not reached: A"), std::string::npos) << failures[0];
}

// Header, headings and contact line of one contact, byte for byte, per report letter.
struct LayoutCase {
  std::string letter;
  std::string heading_1;
  std::string heading_2;
  std::string line;
};

TEST(ReporterPrint, OneContactByteForByte) {
  const Contact c;
  const std::string call = fit(c.call_sign, 10);
  const std::string band = fit(c.band, 7);
  const std::string mode = fit(c.mode, 5);
  const std::string ex2 = fit(c.exchange_2, 12);
  const std::string ex3 = fit(c.exchange_3, 12);
  // The two headings over the exchanges are not fixed texts. They are the names stored in the
  // setup record, filled to the same 12 columns as the exchange values beneath them.
  const std::string exch2 = fit("CLASS", 12);
  const std::string exch3 = fit("SECTION", 12);
  const std::vector<LayoutCase> cases = {
      {"A", Expected().at(40, "TIME").at(75, "QSL").end().bytes(),
       Expected()
           .at(4, "CALL SIGN")
           .at(16, "BAND")
           .at(25, "MODE")
           .at(32, "Mo/Da")
           .at(40, "Zulu")
           .at(47, exch2)
           .at(60, exch3)
           .at(73, "(S) (R)")
           .end()
           .bytes(),
       Expected()
           .at(4, call)
           .at(16, band)
           .at(25, mode)
           .at(32, "Jun 15")
           .at(40, "14:03")
           .at(47, ex2)
           .at(60, ex3)
           .at(73, "( ) ( )")
           .end()
           .bytes()},
      {"G", Expected().at(53, "TIME").at(75, "QSL").end().bytes(),
       Expected()
           .at(4, exch2)
           .at(17, "CALL SIGN")
           .at(29, "BAND")
           .at(38, "MODE")
           .at(45, "Mo/Da")
           .at(53, "Zulu")
           .at(60, exch3)
           .at(73, "(S) (R)")
           .end()
           .bytes(),
       Expected()
           .at(4, ex2)
           .at(17, call)
           .at(29, band)
           .at(38, mode)
           .at(45, "Jun 15")
           .at(53, "14:03")
           .at(60, ex3)
           .at(73, "( ) ( )")
           .end()
           .bytes()},
      {"I", Expected().at(2, "CONTACT").at(11, "TIME").at(75, "QSL").end().bytes(),
       Expected()
           .at(5, "#")
           .at(10, "Zulu")
           .at(20, "CALL SIGN")
           .at(32, "BAND")
           .at(40, "MODE")
           .at(47, exch2)
           .at(60, exch3)
           .at(73, "(S) (R)")
           .end()
           .bytes(),
       Expected()
           .at(4, " 1   ")
           .at(10, "14:03:00")
           .at(20, call)
           .at(32, band)
           .at(40, mode)
           .at(47, ex2)
           .at(60, ex3)
           .at(73, "( ) ( )")
           .end()
           .bytes()},
      {"N", Expected().at(75, "QSL").end().bytes(),
       Expected().at(4, "BAND").at(15, "MODE").at(24, "CALL SIGN").at(73, "(S) (R)").end().bytes(),
       Expected().at(4, band).at(15, mode).at(24, call).at(73, "( ) ( )").end().bytes()},
  };
  for (const LayoutCase& lc : cases) {
    SCOPED_TRACE("report " + lc.letter);
    ReporterRun r;
    r.write_log({c});
    r.start().press(lc.letter).press("n");
    r.run();
    // report_bytes() leaves out the two bytes of the reset, but the column its "@" took still
    // shows: the first line has 34 blanks before the call sign instead of 35. Each case uses a new
    // run, so this holds for every letter in the table.
    const std::string expected = page_header("W1XYZ", 1, "FIELD DAY", "2024", kAfterReset) +
                                 lc.heading_1 + lc.heading_2 + hyphens() + lc.line + "\f";
    EXPECT_EQ(r.report_bytes(), expected);
  }
}

TEST(ReporterPrint, ScreensOfLoadingSortingAndPrinting) {
  const std::vector<std::vector<std::string>> cases = {
      {"A", "Printing Selection A", "Alphabetized by Call Sign, Band, & Mode"},
      {"C", "Printing Selection C", "Alphabetized by Band, Mode, & Call Sign"},
      {"G", "Printing Selection G", "Alphabetized by the 2nd Exchange"},
      {"H", "Printing Selection H", "Alphabetized by the 3rd Exchange"},
      {"I", "Printing Selection I or J", "Numerical or Chronological Printout"},
      {"J", "Printing Selection I or J", "Numerical or Chronological Printout"},
      {"N", "Printing Selection N", "Special Field Day Report"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("report " + c[0]);
    ReporterRun r;
    r.write_log({Contact{}, Contact{}});
    r.start().press(c[0]).then([&] {
      EXPECT_EQ(r.term.text_at(10, 14, 53),
                "Do you wish another copy of the same report? (Y or N)");
    });
    r.run();
    // was_shown() looks back over the run, which is needed because the loading, sorting and
    // printing screens come before the copy question and need not be on the screen at the end.
    EXPECT_TRUE(r.term.was_shown("OBTAINING THE RECORDS"));
    EXPECT_TRUE(r.term.was_shown(c[1]));
    EXPECT_TRUE(r.term.was_shown(c[2]));
    const bool sorted = c[0] != "I" && c[0] != "J";
    EXPECT_EQ(r.term.was_shown("ALPHABETIZING"), sorted);
    EXPECT_EQ(r.term.was_shown("PLEASE WAIT"), sorted);
  }
}

// Returns the given texts in the order they stand in the printout, once for each place where they
// occur. A text that begins another one is found inside it too, so callers add a blank where
// needed: "K10 " cannot be mistaken for the start of a longer call sign.
std::vector<std::string> printed_calls(const std::string& bytes,
                                       const std::vector<std::string>& calls) {
  // The position comes first in the pair, so the plain sort of pairs below puts the matches in
  // print order.
  std::vector<std::pair<std::size_t, std::string>> found;
  for (const std::string& call : calls) {
    for (std::size_t at = bytes.find(call); at != std::string::npos;
         at = bytes.find(call, at + 1)) {
      found.emplace_back(at, call);
    }
  }
  std::sort(found.begin(), found.end());
  std::vector<std::string> order;
  order.reserve(found.size());
  for (const auto& [at, call] : found) order.push_back(call);
  return order;
}

TEST(ReporterSort, BandsSortAsTextWithTheBlankFirst) {
  ReporterRun r;
  Contact a;
  Contact b;
  Contact c;
  a.call_sign = "K160";
  a.band = "160 Mtr";
  b.call_sign = "K10";
  b.band = "10 Mtr";
  c.call_sign = "K2";
  c.band = " 2 Mtr";  // the 2 m band's name begins with a blank
  // The log is written in the reverse of the expected order, so an unsorted printout would fail.
  // As text, the blank of " 2 Mtr" comes before any digit, and "10 Mtr" comes before "160 Mtr"
  // because 0 is lower than 6 in the second place.
  r.write_log({a, b, c});
  r.start().press("C N");
  r.run();
  const std::string bytes = r.report_bytes();
  EXPECT_EQ(printed_calls(bytes, {"K160", "K10 ", "K2 "}),
            (std::vector<std::string>{"K2 ", "K10 ", "K160"}));
  EXPECT_NE(find(bytes, "    2 Mtr   CODE   K2 "), std::string::npos);
}

TEST(ReporterSort, SameStationFollowsTimeBeforeDate) {
  ReporterRun r;
  Contact late;
  Contact early;
  late.date = "14 Jun 24";
  late.time = "23:00:00Z";
  late.exchange_2 = "FIRST";
  early.date = "15 Jun 24";
  early.time = "01:00:00Z";
  early.exchange_2 = "SECOND";
  // Both contacts have the same call sign, band and mode, so the next field of the key decides,
  // and that is the time. 01:00 on 15 June therefore prints ahead of 23:00 on 14 June, although it
  // is the later contact. The second exchange only marks which line is which.
  r.write_log({late, early});
  r.start().press("A N");
  r.run();
  EXPECT_EQ(printed_calls(r.report_bytes(), {"FIRST", "SECOND"}),
            (std::vector<std::string>{"SECOND", "FIRST"}));
}

TEST(ReporterSort, IdenticalKeysPrintOneAfterTheOther) {
  ReporterRun r;
  Contact later;
  Contact other;
  later.time = "18:00:00Z";  // report N's key has no time: the two keys are the same
  other.call_sign = "AA1A";
  r.write_log({Contact{}, later, other});
  r.start().press("N N");
  r.run();
  const std::string line = Expected()
                               .at(4, fit("20 Mtr", 7))
                               .at(15, fit("CODE", 5))
                               .at(24, fit("K1ABC", 10))
                               .at(73, "( ) ( )")
                               .end()
                               .bytes();
  const std::string bytes = r.report_bytes();
  const std::size_t first = find(bytes, line);
  ASSERT_NE(first, std::string::npos);
  // The extra byte is the form feed, so the two equal lines must be the last on the page with
  // nothing between them. AA1A comes before them because its call sign sorts before K1ABC once
  // band and mode are equal.
  EXPECT_EQ(bytes.substr(first, 2 * line.size() + 1), line + line + "\f");
  EXPECT_LT(find(bytes, "AA1A"), first);
  // Equal keys must not make a contact drop out as a duplicate: three contacts in the log give
  // three lines.
  EXPECT_EQ(count(bytes, "( ) ( )"), 3u);
}

// Where each field starts in the key of every report letter (from 1), and the key length.
TEST(ReporterSort, KeyLayoutsPlaceEveryFieldWhole) {
  ContactRecord record;
  record.dupe_key = "DUPE";
  record.call_sign = "CALL";
  record.band = "BAND";
  record.mode = "MODE";
  record.time = "TIME";
  record.date = "DATE";
  record.exchange_2 = "EXTWO";
  record.exchange_3 = "EXTHREE";
  record.number = " 12";
  record = decode_contact(encode(record));  // every field at its width, as read back
  struct KeyCase {
    std::string_view letters;  // the reports whose keys are laid out so
    std::vector<std::pair<std::string, int>> starts;
    // The length is the sum of the field widths. For the letters other than N it is 10 for the
    // call sign, 7 for the band, 5 for the mode, 9 each for time and date, 12 for each exchange
    // and 5 for the number, 69 in all. Report N uses band, mode, call sign and date: 7 + 5 + 10 +
    // 9 = 31.
    std::size_t length;
  };
  const std::vector<KeyCase> cases = {
      {"A",
       {{"CALL", 1},
        {"BAND", 11},
        {"MODE", 18},
        {"TIME", 23},
        {"DATE", 32},
        {"EXTWO", 41},
        {"EXTHREE", 53},
        {" 12", 65}},
       69},
      {"B",
       {{"CALL", 1},
        {"MODE", 11},
        {"BAND", 16},
        {"TIME", 23},
        {"DATE", 32},
        {"EXTWO", 41},
        {"EXTHREE", 53},
        {" 12", 65}},
       69},
      {"C",
       {{"BAND", 1},
        {"MODE", 8},
        {"CALL", 13},
        {"TIME", 23},
        {"DATE", 32},
        {"EXTWO", 41},
        {"EXTHREE", 53},
        {" 12", 65}},
       69},
      {"D",
       {{"BAND", 1},
        {"CALL", 8},
        {"MODE", 18},
        {"TIME", 23},
        {"DATE", 32},
        {"EXTWO", 41},
        {"EXTHREE", 53},
        {" 12", 65}},
       69},
      {"E",
       {{"MODE", 1},
        {"BAND", 6},
        {"CALL", 13},
        {"TIME", 23},
        {"DATE", 32},
        {"EXTWO", 41},
        {"EXTHREE", 53},
        {" 12", 65}},
       69},
      {"F",
       {{"MODE", 1},
        {"CALL", 6},
        {"BAND", 16},
        {"TIME", 23},
        {"DATE", 32},
        {"EXTWO", 41},
        {"EXTHREE", 53},
        {" 12", 65}},
       69},
      {"G",
       {{"EXTWO", 1},
        {"CALL", 13},
        {"BAND", 23},
        {"MODE", 30},
        {"TIME", 35},
        {"DATE", 44},
        {"EXTHREE", 53},
        {" 12", 65}},
       69},
      {"H",
       {{"EXTHREE", 1},
        {"CALL", 13},
        {"BAND", 23},
        {"MODE", 30},
        {"TIME", 35},
        {"DATE", 44},
        {"EXTWO", 53},
        {" 12", 65}},
       69},
      {"IJ",
       {{" 12", 1},
        {"TIME", 6},
        {"CALL", 15},
        {"BAND", 25},
        {"MODE", 32},
        {"EXTWO", 37},
        {"EXTHREE", 49},
        {"DATE", 61}},
       69},
      {"N", {{"BAND", 1}, {"MODE", 8}, {"CALL", 13}, {"DATE", 23}}, 31},
  };
  for (const KeyCase& lc : cases) {
    for (const char letter : lc.letters) {
      SCOPED_TRACE(std::string("report ") + letter);
      const std::string key = reporter::build_key(letter, record);
      EXPECT_EQ(key.size(), lc.length);
      for (const auto& [text, start] : lc.starts) {
        // Positions in the table count from 1, substr() from 0. Comparing just the text without
        // its padding is enough, because the start of the next field and the total length confirm
        // the width.
        EXPECT_EQ(key.substr(static_cast<std::size_t>(start - 1), text.size()), text) << text;
      }
      // The record has a dupe key set on purpose, to show that it does not get into the sort key
      // of any report.
      EXPECT_EQ(key.find("DUPE"), std::string::npos);
    }
  }
}

TEST(ReporterSort, KeysCompareAsUnsignedBytesShorterFirst) {
  // The pair of "Z" and the byte 0x80 is what calls for unsigned comparison: as a signed char 0x80
  // is -128 and would sort first. The pair of " 2" and "10" is the case the band names rely on, a
  // blank lower than a digit.
  const std::vector<std::pair<std::string, std::string>> lower_first = {
      {"", "A"}, {"AB", "ABC"}, {" 2", "10"}, {"10", "A"}, {"Z", "\x80"}, {"A\x00", "A\x01"}};
  for (const auto& [low, high] : lower_first) {
    SCOPED_TRACE(low + " < " + high);
    EXPECT_TRUE(reporter::key_lower(low, high));
    EXPECT_FALSE(reporter::key_lower(high, low));
  }
  // The order is strict: of two equal keys neither is lower, so they give a sort no reason to
  // exchange them.
  EXPECT_FALSE(reporter::key_lower("SAME", "SAME"));
}

TEST(ReporterPrint, FiftyOneContactsMakeTwoPages) {
  ReporterRun r;
  std::vector<Contact> contacts(51);
  for (int i = 0; i < 51; ++i) {
    char call[11];
    std::snprintf(call, sizeof call, "W%03d", i + 1);
    contacts[i].call_sign = call;
  }
  // Index 50 is the 51st contact, the first on page 2. Its time ends in L, where page 1 has times
  // ending in Z, so the word under TIME must change from Zulu to Local between the pages.
  contacts[50].time = "23:59:59L";
  r.write_log(contacts);
  r.start().press("I N");
  r.run();
  const std::string bytes = r.report_bytes();
  const std::size_t page_break = find(bytes, "\f");
  ASSERT_NE(page_break, std::string::npos);
  const std::string page_1 = bytes.substr(0, page_break);
  const std::string page_2 = bytes.substr(page_break + 1);
  EXPECT_EQ(count(page_1, "( ) ( )"), 50u);
  // The 61 lines are eight of the header, two of headings, the rule and 50 contacts.
  EXPECT_EQ(count(page_1, "\r\n"), 61u);
  EXPECT_NE(find(page_1, "W050"), std::string::npos);
  EXPECT_EQ(find(page_1, "W051"), std::string::npos);
  // Page 2: the header with its number, the headings with the zone of its first contact,
  // the 51st line, the final form feed.
  const std::string expected_2 =
      page_header("W1XYZ", 2, "FIELD DAY", "2024") +
      Expected().at(2, "CONTACT").at(11, "TIME").at(75, "QSL").end().bytes() +
      Expected()
          .at(5, "#")
          .at(10, "Local")
          .at(20, "CALL SIGN")
          .at(32, "BAND")
          .at(40, "MODE")
          .at(47, fit("CLASS", 12))
          .at(60, fit("SECTION", 12))
          .at(73, "(S) (R)")
          .end()
          .bytes() +
      hyphens() +
      Expected()
          .at(4, " 51  ")
          .at(10, "23:59:59")
          .at(20, fit("W051", 10))
          .at(32, fit("20 Mtr", 7))
          .at(40, fit("CODE", 5))
          .at(47, fit("599", 12))
          .at(60, fit("MA", 12))
          .at(73, "( ) ( )")
          .end()
          .bytes() +
      "\f";
  // Page 2 follows a form feed and so starts with no column taken. Its header is built without
  // kAfterReset and has the full 35 blanks before the call sign.
  EXPECT_EQ(page_2, expected_2);
}

// Without contacts there is no header and no heading, just the form feed that ends the report. A
// missing contact file gives the same result as an empty one and does not stop the program.
TEST(ReporterPrint, NoContactsGiveOneFormFeed) {
  for (const bool file_exists : {true, false}) {
    SCOPED_TRACE(file_exists ? "empty contact file" : "no contact file");
    ReporterRun r;
    if (file_exists) r.write_log({});
    r.start().press("A").then([&] {
      EXPECT_EQ(r.term.text_at(10, 14, 53),
                "Do you wish another copy of the same report? (Y or N)");
    });
    r.run();
    EXPECT_EQ(r.report_bytes(), "\f");
  }
}

// What a report lacks is said below the copy question, as --report says it on standard error:
// a drive A: without a saved log, and the damaged and torn records left out. The printout
// and every cell the screen had are as before; without anything to say the rows stay empty.
TEST(ReporterPrint, TheCopyQuestionNamesAMissingLogAndTheRecordsLeftOut) {
  struct Case {
    const char* name;
    std::function<void(ReporterRun&)> files;
    // The texts are listed without the two blanks that indent them on the screen. An empty text
    // demands an empty row.
    std::vector<std::string> rows;  // from row 13
  };
  std::string damaged = log_bytes({Contact{}, Contact{}, Contact{}});
  // Replaces the second of three records with zero bytes of the same length, so the third keeps
  // its place in the file.
  damaged.replace(kContactRecordLength, kContactRecordLength,
                  std::string(kContactRecordLength, '\0'));
  // Takes the fourth record from a longer log, starting where the first three end, and keeps 85
  // bytes of it. That is less than a whole record, which makes it the torn one at the end of the
  // file.
  damaged += log_bytes({Contact{}, Contact{}, Contact{}, Contact{}}).substr(damaged.size(), 85);
  const std::vector<Case> cases = {
      {"no saved log",
       [](ReporterRun& r) { r.tp.write_file('A', kSetupFile, ""); },
       {"Drive A: holds no saved log."}},
      {"a damaged record and a torn one",
       [&](ReporterRun& r) { r.tp.write_file('A', kContactFile, damaged); },
       {"record 2 of drive A: is damaged (it holds no contact) and is left out",
        "record 4 of drive A: is a torn last record of 85 bytes (its end was never",
        "written) and is left out"}},
      {"a sound log", [](ReporterRun& r) { r.write_log({Contact{}}); }, {""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ReporterRun r;
    c.files(r);
    r.start().press("I").then([&] {
      EXPECT_EQ(r.term.text_at(10, 14, 53),
                "Do you wish another copy of the same report? (Y or N)");
      EXPECT_EQ(r.term.row_text(12), std::string(80, ' '));
      // The message about the torn record is too long for one row and goes on in the next, so this
      // case fills rows 13, 14 and 15. Row 12 above them stays blank to set the messages apart
      // from the question.
      for (std::size_t i = 0; i < c.rows.size(); ++i) {
        EXPECT_EQ(drop_trailing_blanks(r.term.row_text(13 + static_cast<int>(i))),
                  c.rows[i].empty() ? "" : "  " + c.rows[i]);
      }
    });
    r.term.press("N");
    r.run();
  }
}

TEST(ReporterPrint, NumericalReportKeepsFileOrderAndWholeNumbers) {
  ReporterRun r;
  std::vector<Contact> contacts(1234);
  for (int i = 0; i < 1234; ++i) {
    char call[11];
    std::snprintf(call, sizeof call, "Z%04d", 1234 - i);  // falling: a sort would reverse them
    contacts[i].call_sign = call;
  }
  r.write_log(contacts);
  r.start().press("J N");
  r.run();
  const std::string bytes = r.report_bytes();
  EXPECT_EQ(printed_calls(bytes, {"Z1234", "Z0617", "Z0001"}),
            (std::vector<std::string>{"Z1234", "Z0617", "Z0001"}));
  // The number takes five columns from column 4 and begins with a blank. 1234 fills them, which
  // leaves one blank before the time at column 10; contact 1 leaves four. A field one column
  // narrower would cut the last digit.
  EXPECT_NE(find(bytes, "\r\n    1234 14:03:00  Z0001 "), std::string::npos);
  EXPECT_NE(find(bytes, "\r\n    1    14:03:00  Z1234 "), std::string::npos);
  EXPECT_EQ(count(bytes, "( ) ( )"), 1234u);
}

TEST(ReporterPrint, YesAtTheCopyQuestionPrintsAgainFromPageOne) {
  ReporterRun r;
  std::vector<Contact> contacts(51);
  r.write_log(contacts);
  r.start().press("D y").then([&] {
    EXPECT_EQ(r.term.text_at(10, 14, 53), "Do you wish another copy of the same report? (Y or N)");
  });
  r.term.press("n").then(
      [&] { EXPECT_EQ(r.term.text_at(23, 2, 27), "Make your selection here..."); });
  r.run();
  const std::string bytes = r.report_bytes();
  // 51 contacts take two pages a copy, so two copies give four form feeds. PAGE 1 twice and no
  // PAGE 3 show that the second copy counts its pages anew.
  EXPECT_EQ(count(bytes, "\f"), 4u);
  EXPECT_EQ(count(bytes, "PAGE 1 "), 2u);
  EXPECT_EQ(count(bytes, "PAGE 2 "), 2u);
  EXPECT_EQ(count(bytes, "PAGE 3 "), 0u);
  // The second copy is the first again, byte for byte, but for the blank its first line has
  // more: the first came after the reset, whose "@" took a column.
  const std::size_t second = bytes.find('\f', bytes.find('\f') + 1) + 1;
  EXPECT_EQ(bytes.substr(second), " " + bytes.substr(0, second));
}

TEST(ReporterPrint, HeaderTrimsCallAndCentresTheContestName) {
  ReporterRun r;
  SetupRecord setup = test_setup();
  setup.operator_call = "";  // ten blanks on the disk
  setup.contest_name = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  r.tp.write_file('A', kSetupFile, encode(setup));
  r.write_log({Contact{}});
  r.start().press("A N");
  r.run();
  const std::string bytes = r.report_bytes();
  // Trimming a call sign of ten blanks leaves one blank and not an empty text. Its length of 1
  // puts Shift Out at column 40, which gives 39 blanks on a fresh line and 38 here, after the
  // reset. The check for 38 blanks below states the same in plain bytes.
  const std::string header = page_header(" ", 1, "ABCDEFGHIJKLMNOPQRSTUVWXYZ", "2024", kAfterReset);
  EXPECT_EQ(bytes.substr(0, header.size()), header);
  // The contest name fills its field of 26 letters: 41 - 26 = 15, so 14 blanks come before it.
  EXPECT_NE(find(bytes, "\r\n" + std::string(14, ' ') + kSO + "ABCDEFGHIJKLMNOPQRSTUVWXYZ\r\n"),
            std::string::npos);
  EXPECT_NE(find(bytes, std::string(38, ' ') + kSO + " \r\n"), std::string::npos);
}

TEST(ReporterPrint, EmptySetupFilePrintsItsZeroBytes) {
  ReporterRun r;
  r.tp.write_file('A', kSetupFile, "");
  r.write_log({Contact{}});
  r.start().press("A N");
  r.run();
  const std::string bytes = r.report_bytes();
  // An empty setup file yields fields of zero bytes, and trimming takes off blanks, not zeros. The
  // call sign therefore keeps its length of 10 and the contest name its 26, and both are centred
  // by those lengths.
  const std::string header = page_header(std::string(10, '\0'), 1, std::string(26, '\0'),
                                         std::string(4, '\0'), kAfterReset);
  ASSERT_GE(bytes.size(), header.size());
  EXPECT_EQ(bytes.substr(0, header.size()), header);
  // The name of the second exchange is twelve zero bytes as well. Zulu ends at column 43 and the
  // name starts at 47, hence the three blanks between them.
  EXPECT_NE(find(bytes, "Zulu   " + std::string(12, '\0')), std::string::npos);
  EXPECT_EQ(count(bytes, "( ) ( )"), 1u);
}

TEST(ReporterLoad, FullLogOfFourThousandContacts) {
  ReporterRun r;
  std::vector<Contact> contacts(kMaxContacts + 1);
  for (int i = 0; i < kMaxContacts + 1; ++i) {
    char call[11];
    // A scrambled order, so that the sort has work in every pass.
    std::snprintf(call, sizeof call, "N%04d", (i * 1237) % kMaxContacts);
    contacts[i].call_sign = call;
  }
  contacts[kMaxContacts].call_sign = "BEYOND";  // record 4001 is never read
  r.write_log(contacts);
  r.start().press("A N");
  const auto started = std::chrono::steady_clock::now();
  r.run();
  const auto took = std::chrono::steady_clock::now() - started;
  EXPECT_LT(took, std::chrono::seconds(20));
  // The running counts of loading and sorting reach the terminal a few dozen times a second
  // at most, not once per record or exchange.
  const double seconds = std::chrono::duration<double>(took).count();
  // `shown` grows with the output sent to the terminal, so its size measures how often the screen
  // was refreshed. The limit grows with the running time, which keeps the test fair on a slow
  // machine: a run of two seconds may have up to 80 entries.
  EXPECT_LT(static_cast<double>(r.term.shown.size()), 20.0 + 30.0 * seconds);
  const std::string bytes = r.report_bytes();
  EXPECT_EQ(count(bytes, "( ) ( )"), static_cast<std::size_t>(kMaxContacts));
  EXPECT_EQ(find(bytes, "BEYOND"), std::string::npos);
  // 4000 contacts at 50 a page make 80 pages.
  EXPECT_EQ(count(bytes, "\f"), 80u);
  EXPECT_NE(find(bytes, "PAGE 80 "), std::string::npos);
  // Sorted: N0000 to N3999, each once.
  std::vector<std::string> calls;
  for (std::size_t from = 0, to; (to = bytes.find("\r\n", from)) != std::string::npos;
       from = to + 2) {
    const std::string line = bytes.substr(from, to - from);
    // A contact line is known by its length of 79 and its ending. The call sign starts at column
    // 4, which is index 3. Form feeds do not disturb this, as they stand in front of a page's
    // first header line and not in front of a contact line.
    if (line.size() == 79 && line.ends_with("( ) ( )")) calls.push_back(line.substr(3, 10));
  }
  ASSERT_EQ(calls.size(), static_cast<std::size_t>(kMaxContacts));
  for (int n = 0; n < kMaxContacts; ++n) {
    char call[11];
    std::snprintf(call, sizeof call, "N%04d     ", n);
    // An ASSERT, so that one misplaced call sign ends the test instead of reporting thousands of
    // lines that are out of step after it.
    ASSERT_EQ(calls[n], call);
  }
}

TEST(ReporterLoad, ThreeContactsGiveThreeKeysAndNothingLeftOver) {
  ReporterRun r;
  Contact a;
  Contact b;
  Contact c;
  a.call_sign = "FIRST";
  b.call_sign = "SECOND";
  c.call_sign = "THIRD";
  r.write_log({a, b, c});
  reporter::ReportSession session;
  // load_log() builds the keys while it reads, in the layout of the chosen letter, so the choice
  // has to be set before the call.
  session.choice = 'A';
  // One key more than the log has contacts. If load_log() added to the list or overwrote it in
  // place, an old key would remain and the size would not be 3.
  session.report_keys = {"left over", "left over", "left over", "left over"};
  reporter::load_log(session, &r.console, r.platform);
  ASSERT_EQ(session.report_keys.size(), 3u);
  EXPECT_EQ(session.report_keys[0].substr(0, 10), "FIRST     ");
  EXPECT_EQ(session.report_keys[2].substr(0, 10), "THIRD     ");
  EXPECT_EQ(r.console.text_at(8, 30, 21), "OBTAINING THE RECORDS");
  EXPECT_EQ(r.console.text_at(10, 38, 3), " 3 ");  // the last of the running count
  // The setup fields as stored, blanks kept.
  EXPECT_EQ(session.setup.operator_call, "W1XYZ     ");
  EXPECT_EQ(session.setup.contest_name, "FIELD DAY" + std::string(17, ' '));
  EXPECT_EQ(session.setup.exch3_name, "SECTION     ");
  EXPECT_EQ(session.setup.year, "2024");

  // Sorting works on the keys that load_log() left in the session, so the two calls must come in
  // this order. The keys are already sorted here; the sort has to leave their number and order
  // alone.
  reporter::sort_keys(session, &r.console);
  ASSERT_EQ(session.report_keys.size(), 3u);
  EXPECT_EQ(session.report_keys[0].substr(0, 10), "FIRST     ");
  EXPECT_EQ(session.report_keys[1].substr(0, 10), "SECOND    ");
  EXPECT_EQ(session.report_keys[2].substr(0, 10), "THIRD     ");
}

// The end-of-log test ends the log at the last record that holds a contact: a record before
// it that holds none is damaged and hides nothing after it; one after it ends the log.
TEST(ReporterLoad, RecordFailingTheEndTestEndsTheLogOnlyAfterTheLastContact) {
  ReporterRun r;
  Contact a;
  Contact b;
  Contact d;
  a.call_sign = "FIRST";
  b.call_sign = "SECOND";
  d.call_sign = "FOURTH";
  std::string after_end = contact_bytes(a, 6);
  after_end[85] = '\xfb';  // a marker of code 251: text, but not a contact by the end-of-log test
  // Six records: contacts 1 and 2, zero bytes, contact 4, zero bytes and the altered copy of the
  // first contact. Record 3 is left out but does not hide FOURTH behind it. The log ends at record
  // 4, so three lines print, and FIRST appears once; a second one would mean that record 6 was
  // read as a contact.
  r.tp.write_file('A', kContactFile,
                  contact_bytes(a, 1) + contact_bytes(b, 2) + std::string(87, '\0') +
                      contact_bytes(d, 4) + std::string(87, '\0') + after_end);
  r.start().press("I N");
  r.run();
  const std::string bytes = r.report_bytes();
  EXPECT_EQ(count(bytes, "( ) ( )"), 3u);
  EXPECT_NE(find(bytes, "FOURTH"), std::string::npos);
  EXPECT_EQ(count(bytes, "FIRST"), 1u);
}

TEST(ReporterLoad, EveryReportReadsTheFilesAgain) {
  ReporterRun r;
  Contact first;
  Contact second;
  first.call_sign = "OLD1";
  second.call_sign = "NEW2";
  r.write_log({first});
  // The files are exchanged while the program is back at its menu after the first report. The
  // second report must then show the new contact and the new contest name, which it can do only by
  // reading both files again.
  r.start().press("A N").then([&] {
    r.write_log({second});
    SetupRecord setup = test_setup();
    setup.contest_name = "SWEEPSTAKES";
    r.tp.write_file('A', kSetupFile, encode(setup));
  });
  r.term.press("A N");
  r.run();
  const std::string bytes = r.report_bytes();
  const std::size_t second_report = find(bytes, "NEW2");
  ASSERT_NE(second_report, std::string::npos);
  EXPECT_EQ(count(bytes, "OLD1"), 1u);
  EXPECT_LT(find(bytes, "OLD1"), second_report);
  EXPECT_GT(find(bytes, "SWEEPSTAKES"), find(bytes, "OLD1"));
  // The old contest name belongs to the header of the first report alone; a second one would mean
  // that the setup was kept from the first load.
  EXPECT_EQ(count(bytes, "FIELD DAY"), 1u);
}

TEST(ReporterFaults, PrinterFaultStopsTheProgram) {
  for (const bool at_start : {true, false}) {
    SCOPED_TRACE(at_start ? "at the reset" : "in a report");
    ReporterRun r;
    r.write_log({Contact{}});
    if (at_start) {
      r.tp.printer.failing = true;
      r.start();
    } else {
      // The fault is switched on at the menu, after the reset has gone through, so it strikes
      // while report A prints. In the other case the printer fails from the outset and the reset
      // itself is the first to meet it.
      r.start().then([&] { r.tp.printer.failing = true; }).press("A");
    }
    try {
      // Called directly and not through the kit's run(), so that the RunError can be caught and
      // looked at here. A normal return would mean that the fault was passed over, and counts as a
      // failure.
      run_reporter(r.console, r.platform);
      ADD_FAILURE() << "run_reporter returned";
    } catch (const RunError& error) {
      EXPECT_EQ(error.number(), 25);
    }
  }
}

}  // namespace
}  // namespace qvlox::testing
