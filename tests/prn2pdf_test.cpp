// qvlox-prn2pdf, the real program: a captured printout in, a PDF out, read back with the
// poppler tools.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "shared/version.hpp"
#include "tests/pdf_test_kit.hpp"

namespace qvlox::testing {
namespace {

namespace fs = std::filesystem;

const std::string kSO = "\x0e";
const std::string kFF = "\f";
const std::string kLineEnd = "\r\n";

// A line of UTF-8 text pieces at their columns (0 at the left margin), blanks between them.
std::string row(const std::vector<std::pair<int, std::string>>& pieces) {
  std::string line;
  int width = 0;
  for (const auto& [column, text] : pieces) {
    for (; width < column; ++width) line += ' ';
    line += text;
    width += static_cast<int>(std::count_if(text.begin(), text.end(), [](char ch) {
      return (static_cast<unsigned char>(ch) & 0xC0) != 0x80;  // not a continuation byte
    }));
  }
  return line;
}

std::string repeated(const std::string& piece, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) text += piece;
  return text;
}

// A printout as reporter or log send it: the reset, page headers with the call sign and the
// titles in double width (SO), box lines and other code page 437 characters, two form feeds,
// and a last page that a capture cut off before its form feed, with a double-width line
// longer than the paper is wide.
const std::string kBoxTop = "\xc9" + std::string(10, '\xcd') + "\xbb";  // ╔══════════╗
const std::string kBoxMiddle = "\xba BOX TEXT \xba";                    // ║ BOX TEXT ║
const std::string kBoxBottom = "\xc8" + std::string(10, '\xcd') + "\xbc";  // ╚══════════╝
const std::string kLongDouble = "LONG DOUBLE WIDTH LINE THAT RUNS PAST THE RIGHT MARGIN 12345";

std::string captured_printout() {
  return "\x1b@" + std::string(35, ' ') + kSO + "W1XYZ" + kLineEnd +  //
         std::string(72, ' ') + "PAGE 1 " + kLineEnd +                //
         std::string(13, ' ') + kSO + "***  ZEPHYRQUILLBINDER  ***" + kLineEnd + kLineEnd + "   " +
         kBoxTop + kLineEnd +             //
         "   " + kBoxMiddle + kLineEnd +  //
         "   " + kBoxBottom + kLineEnd + kLineEnd + kLineEnd + repeated("0123456789", 8) +
         kLineEnd + kFF +  //
         row({{3, "K1ABC"},
              {15, "20 Mtr"},
              {24, "CODE"},
              {31, "Jun 15"},
              {39, "14:03"},
              {46, "599"},
              {72, "( ) ( )"}}) +
         kLineEnd + "  " + kSO + "\x90T\x90 caf\x82 \xe1" + kLineEnd + kFF +  // ÉTÉ café ß
         kSO + kLongDouble + kLineEnd + "TAIL" + kLineEnd;
}

// The same pages as a reader sees them: a double-width word starts at its printed column.
const std::vector<std::string> kPageTexts = {
    row({{35, "W1XYZ"}}) + "\n" + row({{72, "PAGE 1"}}) + "\n" +
        row({{13, "***"}, {23, "ZEPHYRQUILLBINDER"}, {61, "***"}}) + "\n\n" +
        "   ╔══════════╗\n"
        "   ║ BOX TEXT ║\n"
        "   ╚══════════╝\n\n\n" +
        repeated("0123456789", 8) + "\n",
    row({{3, "K1ABC"},
         {15, "20 Mtr"},
         {24, "CODE"},
         {31, "Jun 15"},
         {39, "14:03"},
         {46, "599"},
         {72, "( ) ( )"}}) +
        "\n" + row({{2, "ÉTÉ"}, {10, "café"}, {20, "ß"}}) + "\n",
};

class Prn2Pdf : public ::testing::Test {
 protected:
  void SetUp() override { write(dir_ / "PRINTER.PRN", captured_printout()); }

  static void write(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
  }

  // Runs the converter with `args`; its exit status and standard error.
  static CommandResult convert(const std::string& args) {
    return run_command(std::string(QVLOX_BINARY_DIR) + "/qvlox-prn2pdf " + args +
                       " 2>&1 >/dev/null");
  }

  // Every file under the folder with its bytes, to see that a failure leaves all as it was.
  std::map<std::string, std::string> folder_contents() const {
    std::map<std::string, std::string> contents;
    for (const auto& entry : fs::recursive_directory_iterator(dir_)) {
      std::ostringstream bytes;
      if (entry.is_regular_file()) bytes << std::ifstream(entry.path(), std::ios::binary).rdbuf();
      contents[entry.path().string()] = bytes.str();
    }
    return contents;
  }

  TemporaryFolder folder_;
  const fs::path& dir_ = folder_.path();
};

TEST_F(Prn2Pdf, PagesTextsAndPaperOfACapturedPrintout) {
  struct PaperCase {
    Paper paper;
    std::string option;
    std::string page_size;
  };
  const std::vector<PaperCase> cases = {
      {Paper::letter, "", "612 x 792 pts (letter)"},
      {Paper::a4, "--paper a4", "595.276 x 841.89 pts (A4)"},
      {Paper::letter, "--paper=Letter", "612 x 792 pts (letter)"},
  };
  for (const PaperCase& c : cases) {
    SCOPED_TRACE("options: " + c.option);
    const fs::path pdf = dir_ / "printout.pdf";
    write(pdf, "an older file of the same name");
    const CommandResult result =
        convert(c.option + " " + quoted(dir_ / "PRINTER.PRN") + " " + quoted(pdf));
    ASSERT_EQ(result.status, 0) << result.out;
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(pdf_page_count(pdf), 3);
    EXPECT_EQ(pdf_info(pdf, "Page size"), c.page_size);
    const std::vector<std::string> texts = pdf_page_texts(pdf, c.paper);
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[0], kPageTexts[0]);
    EXPECT_EQ(texts[1], kPageTexts[1]);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 2)
        << "a temporary file was left";
  }
  // The reading of a printout the reporter tests compare PDFs with agrees with these pages.
  const std::vector<std::string> read = printout_page_texts(captured_printout());
  ASSERT_EQ(read.size(), 3u);
  EXPECT_EQ(read[0], kPageTexts[0]);
  EXPECT_EQ(read[1], kPageTexts[1]);
}

// Where the words land on Letter: 80 columns of 6.8 points after a margin of 5 of them.
TEST_F(Prn2Pdf, DoubleWidthIsTwiceAsWideAndLongLinesFitThePage) {
  const fs::path pdf = dir_ / "printout.pdf";
  ASSERT_EQ(convert(quoted(dir_ / "PRINTER.PRN") + " " + quoted(pdf)).status, 0);
  const auto word = [&](int page, const std::string& text) {
    for (const PdfWord& w : pdf_words(pdf, page)) {
      if (w.text == text) return w;
    }
    ADD_FAILURE() << "no word " << text << " on page " << page;
    return PdfWord{};
  };
  constexpr double kColumn = 6.8;
  constexpr double kLeft = 5 * kColumn;
  struct Placement {
    int page;
    std::string word;
    int column;
    int columns_wide;
  };
  const std::vector<Placement> cases = {
      {1, "W1XYZ", 35, 10},  // double width
      {1, "PAGE", 72, 4},
      {1, "ZEPHYRQUILLBINDER", 23, 34},
      {1, "╔══════════╗", 3, 12},
      {1, repeated("0123456789", 8), 0, 80},  // the whole printable width
      {2, "ÉTÉ", 2, 6},
      {2, "café", 10, 8},
      {2, "14:03", 39, 5},
  };
  for (const Placement& c : cases) {
    SCOPED_TRACE(c.word);
    const PdfWord w = word(c.page, c.word);
    EXPECT_NEAR(w.x_min, kLeft + c.column * kColumn, 0.1);
    EXPECT_NEAR(w.x_max - w.x_min, c.columns_wide * kColumn, 0.1);
  }
  // The lines of the box touch, so that its sides join.
  EXPECT_GE(word(1, "║").y_max, word(1, "╚══════════╝").y_min);

  // The double-width line of 120 columns is narrowed into the 80, and still reads.
  const std::vector<PdfWord> last_page = pdf_words(pdf, 3);
  std::string words;
  double right = 0;
  for (const PdfWord& w : last_page) {
    words += (words.empty() ? "" : " ") + w.text;
    right = std::max(right, w.x_max);
    EXPECT_GE(w.x_min, kLeft - 0.1) << w.text;
  }
  EXPECT_EQ(words, kLongDouble + " TAIL");
  EXPECT_NEAR(right, kLeft + 80 * kColumn, 0.2);
}

// A page of more lines than the 66 a Letter page holds keeps them all, in order, on the page.
TEST_F(Prn2Pdf, LongPageKeepsEveryLineOnItsPage) {
  std::string printout;
  for (int n = 1; n <= 100; ++n) printout += "LINE" + std::to_string(1000 + n) + kLineEnd;
  write(dir_ / "LONG.PRN", printout + kFF);
  const fs::path pdf = dir_ / "long.pdf";
  ASSERT_EQ(convert(quoted(dir_ / "LONG.PRN") + " " + quoted(pdf)).status, 0);
  ASSERT_EQ(pdf_page_count(pdf), 1);
  const std::vector<PdfWord> words = pdf_words(pdf, 1);
  ASSERT_EQ(words.size(), 100u);
  for (std::size_t i = 0; i < words.size(); ++i) {
    EXPECT_EQ(words[i].text, "LINE" + std::to_string(1001 + i));
    if (i > 0) {
      EXPECT_GT(words[i].y_min, words[i - 1].y_min) << words[i].text;
    }
  }
  EXPECT_GE(words.front().y_min, 0);
  EXPECT_LE(words.back().y_max, 792);
}

// Paper holds no line or page without end, and neither does the converter: a line of 200,000
// characters prints its first 160 columns, and 2500 lines without a form feed go on over pages
// of 1000.
TEST_F(Prn2Pdf, ALineOrPageWithoutEndIsCutAsPaperCutsIt) {
  std::string printout = "A" + std::string(199999, 'x') + kLineEnd;
  for (int n = 1; n <= 2499; ++n) printout += "L" + std::to_string(10000 + n) + kLineEnd;
  write(dir_ / "ENDLESS.PRN", printout);
  const fs::path pdf = dir_ / "endless.pdf";
  ASSERT_EQ(convert(quoted(dir_ / "ENDLESS.PRN") + " " + quoted(pdf)).status, 0);
  ASSERT_EQ(pdf_page_count(pdf), 3);
  const std::vector<PdfWord> first = pdf_words(pdf, 1);
  ASSERT_FALSE(first.empty());
  EXPECT_EQ(first[0].text, "A" + std::string(159, 'x'));
  const auto line_words = [&](int page) {
    std::vector<std::string> texts;
    for (const PdfWord& word : pdf_words(pdf, page)) {
      if (word.text.starts_with('L')) texts.push_back(word.text);
    }
    return texts;
  };
  const std::vector<std::string> page1 = line_words(1);
  const std::vector<std::string> page2 = line_words(2);
  const std::vector<std::string> page3 = line_words(3);
  ASSERT_EQ(page1.size(), 999u);
  EXPECT_EQ(page1.back(), "L10999");
  ASSERT_EQ(page2.size(), 1000u);
  EXPECT_EQ(page2.front(), "L11000");
  ASSERT_EQ(page3.size(), 500u);
  EXPECT_EQ(page3.back(), "L12499");
}

// With --summary the input is a summary's drawing, as the report program hands it over: its
// lines, chart and grid drawn. One cut short, forged or past a bound writes nothing.
TEST_F(Prn2Pdf, ASummaryDrawingIsDrawnAndOneCutShortOrForgedIsNot) {
  const std::string drawing =
      "qvlox summary drawing 1\nL Contest summary\nL \nL Contacts per hour (UTC)\n"
      "C 3 0 12\nL Sections worked: 2 of 3\nG EMA 1 WMA 0 CT 1\nL Also received: XX\nE\n";
  write(dir_ / "summary.txt", drawing);
  const fs::path pdf = dir_ / "summary.pdf";
  ASSERT_EQ(convert("--summary " + quoted(dir_ / "summary.txt") + " " + quoted(pdf)).status, 0);
  ASSERT_EQ(pdf_page_count(pdf), 1);
  std::string words;
  for (const PdfWord& word : pdf_words(pdf, 1)) words += (words.empty() ? "" : " ") + word.text;
  EXPECT_EQ(words,
            "Contest summary Contacts per hour (UTC) Sections worked: 2 of 3 EMA WMA CT Also "
            "received: XX");

  struct Forged {
    std::string what;
    std::string text;
    std::string why;
  };
  const std::vector<Forged> cases = {
      {"cut short", drawing.substr(0, drawing.size() - 2), "it ends before the drawing does"},
      {"a printout", captured_printout(), "line 1 is not the start of a summary drawing"},
      {"an unknown block", "qvlox summary drawing 1\nX 1\nE\n",
       "line 2 is not a line, a chart or a grid of a summary"},
      {"a count that is no number", "qvlox summary drawing 1\nC 3 -1\nE\n",
       "line 2 is not a line, a chart or a grid of a summary"},
      {"a grid cell without its mark", "qvlox summary drawing 1\nG EMA 1 WMA\nE\n",
       "line 2 is not a line, a chart or a grid of a summary"},
      {"more after the end", drawing + "L more\n", "line 9 ends the drawing before its end"},
      {"a line too long", "qvlox summary drawing 1\nL " + std::string(200000, 'x') + "\nE\n",
       "line 2 is too long"},
  };
  for (const Forged& c : cases) {
    SCOPED_TRACE(c.what);
    write(dir_ / "forged.txt", c.text);
    const auto with_forged = folder_contents();
    const CommandResult result =
        convert("--summary " + quoted(dir_ / "forged.txt") + " " + quoted(dir_ / "new.pdf"));
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "qvlox-prn2pdf: " + (dir_ / "forged.txt").string() +
                              " is not a contest summary: " + c.why + "; nothing written\n");
    EXPECT_EQ(folder_contents(), with_forged);
  }
}

TEST_F(Prn2Pdf, RefusalsAndFailuresLeaveTheFolderAsItWas) {
  write(dir_ / "old.pdf", "kept");
  write(dir_ / "RESET.PRN", "\x1b@");
  fs::create_directory(dir_ / "folder.pdf");
  fs::create_symlink("PRINTER.PRN", dir_ / "link.prn");
  const std::string in = quoted(dir_ / "PRINTER.PRN");
  struct FailureCase {
    std::string args;
    int status;
    std::string message;
  };
  const std::vector<FailureCase> cases = {
      {in, 2, "qvlox-prn2pdf: give the printout IN and the PDF OUT"},
      {"--paper b5 " + in + " " + quoted(dir_ / "old.pdf"), 2,
       "qvlox-prn2pdf: bad value \"b5\" for --paper: give letter or a4"},
      {"--size a4 " + in + " " + quoted(dir_ / "old.pdf"), 2,
       "qvlox-prn2pdf: unknown option \"--size\""},
      {quoted(dir_ / "MISSING.PRN") + " " + quoted(dir_ / "old.pdf"), 1,
       "qvlox-prn2pdf: cannot read " + (dir_ / "MISSING.PRN").string() +
           ": No such file or directory"},
      {quoted(dir_ / "folder.pdf") + " " + quoted(dir_ / "new.pdf"), 1,
       "qvlox-prn2pdf: cannot read " + (dir_ / "folder.pdf").string() + ": Is a directory"},
      // The output is the printout itself, by its name or through a link.
      {in + " " + in, 1,
       "qvlox-prn2pdf: " + (dir_ / "PRINTER.PRN").string() + " is the printout " +
           (dir_ / "PRINTER.PRN").string() + " itself; nothing written"},
      {in + " " + quoted(dir_ / "link.prn"), 1,
       "qvlox-prn2pdf: " + (dir_ / "link.prn").string() + " is the printout " +
           (dir_ / "PRINTER.PRN").string() + " itself; nothing written"},
      {quoted(dir_ / "RESET.PRN") + " " + quoted(dir_ / "old.pdf"), 1,
       "qvlox-prn2pdf: " + (dir_ / "RESET.PRN").string() + " prints no page; nothing written"},
      {in + " " + quoted(dir_ / "no-such-folder" / "new.pdf"), 1,
       "qvlox-prn2pdf: cannot write " + (dir_ / "no-such-folder" / "new.pdf").string() +
           ": the folder " + (dir_ / "no-such-folder").string() + " is not there"},
      {in + " " + quoted(dir_ / "folder.pdf"), 1,
       "qvlox-prn2pdf: cannot write " + (dir_ / "folder.pdf").string() + ": Is a directory"},
  };
  const auto before = folder_contents();
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.args);
    const CommandResult result = convert(c.args);
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(result.out.substr(0, result.out.find('\n')), c.message);
    if (c.status == 2) {
      EXPECT_EQ(result.out, c.message + "\nTry 'qvlox-prn2pdf --help'.\n");
    }
    EXPECT_EQ(folder_contents(), before);
  }
}

// The PDF is never a log's data file: not one of a drive or peer folder of the environment,
// by its name, a link or a hard link, and not a file named as one anywhere, since the program
// that runs the converter may have its drives elsewhere. A file no one may write is kept.
TEST_F(Prn2Pdf, ThePdfIsNeverALogsDataFileOrAFileKeptReadOnly) {
  const fs::path drive = dir_ / "home" / "A";
  fs::create_directories(drive);
  write(drive / "QVLOX.DTA", "the log");
  fs::create_symlink(drive / "QVLOX.DTA", dir_ / "log.pdf");
  fs::create_hard_link(drive / "QVLOX.DTA", dir_ / "hard.pdf");
  write(dir_ / "kept.pdf", "kept");
  fs::permissions(dir_ / "kept.pdf", fs::perms::owner_read);
  const std::string environment = "env -u QVLOX_DRIVE_A QVLOX_HOME=" + quoted(dir_ / "home") + " ";
  const std::string in = quoted(dir_ / "PRINTER.PRN") + " ";
  struct Case {
    fs::path out;
    int status;
    std::string reason;
  };
  const std::vector<Case> cases = {
      {drive / "QVLOX.DTA", 2, "it is named as a log's data file; nothing was written"},
      {dir_ / "elsewhere" / "qvlox-1.dta", 2,
       "it is named as a log's data file; nothing was written"},
      {dir_ / "log.pdf", 2,
       "it is a link to " + (drive / "QVLOX.DTA").string() +
           ", named as a log's data file; nothing was written"},
      {dir_ / "hard.pdf", 2,
       "it is the data file " + (drive / "QVLOX.DTA").string() +
           " of drive A:; nothing was written"},
      {dir_ / "kept.pdf", 1, "Permission denied"},
  };
  const auto before = folder_contents();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.out);
    const CommandResult result =
        run_command(environment + std::string(QVLOX_BINARY_DIR) + "/qvlox-prn2pdf " + in +
                    quoted(c.out) + " 2>&1 >/dev/null");
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(result.out, "qvlox-prn2pdf: cannot write " + c.out.string() + ": " + c.reason + "\n");
    EXPECT_EQ(folder_contents(), before);
  }
}

// "-" as the output writes the PDF to standard output; --version names the program.
TEST_F(Prn2Pdf, StandardOutputAndVersion) {
  const fs::path pdf = dir_ / "out.pdf";
  const CommandResult to_stdout =
      run_command(std::string(QVLOX_BINARY_DIR) + "/qvlox-prn2pdf " + quoted(dir_ / "PRINTER.PRN") +
                  " - >" + quoted(pdf) + " 2>&1");
  EXPECT_EQ(to_stdout.status, 0);
  std::ifstream in(pdf, std::ios::binary);
  std::string head(5, '\0');
  in.read(head.data(), 5);
  EXPECT_EQ(head, "%PDF-");
  EXPECT_FALSE(fs::exists(dir_ / "-"));
  const CommandResult version =
      run_command(std::string(QVLOX_BINARY_DIR) + "/qvlox-prn2pdf --version");
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, version_text("qvlox-prn2pdf"));
}

}  // namespace
}  // namespace qvlox::testing
