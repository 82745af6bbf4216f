// log on the terminal types an operator meets (xterm and its kin, screen, tmux, the Linux
// console), each in a UTF-8 locale and in the C locale, on a real terminal: the keys each
// terminal sends are decoded, box lines come out as Unicode characters or from the
// line-drawing set (never blank, never raw bytes), colours and blink show, a terminal made
// too small shows the notice and gets its whole screen back when large again, and Ctrl+C
// leaves the terminal as it was.

#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <thread>

#include "shared/records.hpp"
#include "tests/log_in_tmux.hpp"
#include "tests/tmux_terminal.hpp"

namespace qvlox::testing {
namespace {

struct TerminalType {
  const char* term;
  const char* locale;
  // What the terminal sends for F1 and F2 (its terminfo kf1 and kf2).
  const char* f1;
  const char* f2;
};

const TerminalType kTerminalTypes[] = {
    {"xterm-256color", "C.UTF-8", "\x1bOP", "\x1bOQ"}, {"xterm-256color", "C", "\x1bOP", "\x1bOQ"},
    {"screen", "C.UTF-8", "\x1bOP", "\x1bOQ"},         {"screen", "C", "\x1bOP", "\x1bOQ"},
    {"tmux-256color", "C.UTF-8", "\x1bOP", "\x1bOQ"},  {"tmux-256color", "C", "\x1bOP", "\x1bOQ"},
    {"linux", "C.UTF-8", "\x1b[[A", "\x1b[[B"},        {"linux", "C", "\x1b[[A", "\x1b[[B"},
};

void PrintTo(const TerminalType& type, std::ostream* out) {
  *out << "TERM=" << type.term << " LC_ALL=" << type.locale;
}

std::string case_name(const ::testing::TestParamInfo<TerminalType>& info) {
  std::string name = std::string(info.param.term) + "_in_" + info.param.locale;
  for (char& ch : name) {
    if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
  }
  return name;
}

// A cell of a box: its Unicode character, and the line-drawing set's letter for it.
struct BoxCell {
  int row;
  int column;
  const char* unicode;
  char line_letter;
};

// The title box and its rules above and below.
const BoxCell kTitleBox[] = {
    {6, 31, "\u2550", 'q'},  {7, 29, "\u2554", 'l'},  {7, 30, "\u2550", 'q'},
    {7, 49, "\u2557", 'k'},  {8, 27, "\u2551", 'x'},  {9, 29, "\u2551", 'x'},
    {11, 29, "\u255a", 'm'}, {11, 49, "\u255d", 'j'}, {12, 47, "\u2550", 'q'},
};

// The corners, tees and a single line of the contest screen's frame.
const BoxCell kContestFrame[] = {
    {2, 1, "\u2554", 'l'},   {2, 62, "\u2566", 'w'}, {2, 80, "\u2557", 'k'},
    {3, 1, "\u2551", 'x'},   {5, 62, "\u255f", 't'}, {5, 63, "\u2500", 'q'},
    {5, 80, "\u2562", 'u'},  {19, 1, "\u2560", 't'}, {19, 62, "\u2569", 'v'},
    {19, 80, "\u2563", 'u'}, {22, 1, "\u255a", 'm'}, {22, 80, "\u255d", 'j'},
};

std::string describe(const ShownCell& cell) {
  return "\"" + cell.text + "\" fg " + std::to_string(cell.fg) + " bg " + std::to_string(cell.bg) +
         (cell.bold ? " bold" : "") + (cell.blink ? " blink" : "") +
         (cell.line_drawing ? " line-drawing" : "");
}

// Bright white: its own colour where the terminal has 16, white in bold where it has 8.
bool bright_white(const ShownCell& cell) {
  return cell.fg == 15 || (cell.fg == 7 && cell.bold);
}

class TerminalTypes : public ::testing::TestWithParam<TerminalType> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(have_tmux()) << "tmux is not installed: tools/deps installs it";
    utf8_ = std::string(GetParam().locale).find("UTF-8") != std::string::npos;
  }

  void expect_box(const ShownScreen& shown, const BoxCell& box) const {
    const ShownCell cell = shown.at(box.row, box.column);
    SCOPED_TRACE("row " + std::to_string(box.row) + " column " + std::to_string(box.column) + ": " +
                 describe(cell));
    if (utf8_) {
      EXPECT_EQ(cell.text, box.unicode);
      EXPECT_FALSE(cell.line_drawing);
    } else {
      EXPECT_EQ(cell.text, std::string(1, box.line_letter));
      EXPECT_TRUE(cell.line_drawing);
    }
  }

  // Outside a UTF-8 locale the terminal gets nothing but ASCII (and the line-drawing set).
  void expect_ascii_only(const ShownScreen& shown) const {
    if (utf8_) return;
    for (int row = 1; row <= 25; ++row) {
      for (int column = 1; column <= 80; ++column) {
        const ShownCell cell = shown.at(row, column);
        ASSERT_TRUE(cell.text.size() == 1 && static_cast<unsigned char>(cell.text[0]) < 0x80)
            << "row " << row << " column " << column << ": " << describe(cell);
      }
    }
  }

  std::string contacts() const {
    std::ifstream in(terminal_.home() / "C" / std::string(kContactFile), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  TmuxTerminal terminal_;
  bool utf8_ = false;
};

TEST_P(TerminalTypes, KeysBoxLinesColoursAndResizeOnARealTerminal) {
  const TerminalType& type = GetParam();
  TmuxTerminal& t = terminal_;
  t.start("log", type.term, type.locale);

  // The title: its box drawn, bright white on black.
  ASSERT_TRUE(t.wait_for("ZEPHYRQUILLBINDER"));
  ShownScreen shown = t.shown();
  for (const BoxCell& box : kTitleBox) expect_box(shown, box);
  EXPECT_TRUE(bright_white(shown.at(9, 31))) << describe(shown.at(9, 31));
  EXPECT_TRUE(bright_white(shown.at(7, 29))) << describe(shown.at(7, 29));
  EXPECT_EQ(shown.at(9, 31).bg, 0);
  expect_ascii_only(shown);

  // The clock screen's heading is black on white.
  t.send_keys("Space");
  ASSERT_TRUE(t.wait_for("Are these correct"));
  shown = t.shown();
  EXPECT_EQ(shown.at(1, 33).text, "T");
  EXPECT_EQ(shown.at(1, 33).fg, 0) << describe(shown.at(1, 33));
  EXPECT_EQ(shown.at(1, 33).bg, 7) << describe(shown.at(1, 33));

  // A new log on drive C, 20 m CW: the contest screen.
  t.send_keys("y n c n");
  ASSERT_TRUE(t.converse({{"Enter your call sign", "k1abc Enter"}}) && testing::set_up_sprint(t));
  shown = t.shown();
  for (const BoxCell& box : kContestFrame) expect_box(shown, box);
  for (int column = 2; column <= 79; ++column) {
    if (column != 62) expect_box(shown, {2, column, "\u2550", 'q'});
  }
  if (utf8_) {
    EXPECT_EQ(shown.at(7, 4).text, "\u00bc") << describe(shown.at(7, 4));  // 1¼ Mtr
  }
  expect_ascii_only(shown);
  // Plain text is white on black, the marked band and mode black on white, the call sign
  // prompt blinking bright white.
  EXPECT_EQ(shown.at(3, 11).text, "V");
  EXPECT_TRUE(shown.at(3, 11).fg == 7 && shown.at(3, 11).bg == 0 && !shown.at(3, 11).bold &&
              !shown.at(3, 11).blink)
      << describe(shown.at(3, 11));
  EXPECT_TRUE(shown.at(13, 18).fg == 0 && shown.at(13, 18).bg == 7) << describe(shown.at(13, 18));
  const ShownCell prompt = shown.at(20, 8);
  EXPECT_EQ(prompt.text, "C");
  EXPECT_TRUE(prompt.blink && bright_white(prompt)) << describe(prompt);

  // F1 opens the help menu; Alt+E, as Escape then E and as E with its eighth bit set (a
  // UTF-8 character in a UTF-8 locale, a raw byte otherwise), opens the 2 metre band screen.
  t.send_bytes(type.f1);
  ASSERT_TRUE(t.wait_for("HELP SCREEN MENU"));
  const std::string alt_e_forms[] = {
      "\x1b"
      "e",
      utf8_ ? "\xc3\xa5" : "\xe5"};
  for (const std::string& alt_e : alt_e_forms) {
    t.send_bytes(alt_e);
    ASSERT_TRUE(t.wait_for(" 2 METER BAND"));
    t.send_keys("Space");
    ASSERT_TRUE(t.wait_for("HELP SCREEN MENU"));
  }
  t.send_keys("Space");
  ASSERT_TRUE(t.wait_for("Fn1, Help"));

  // F2 opens the abbreviations; the arrows turn their pages.
  t.send_bytes(type.f2);
  ASSERT_TRUE(t.wait_for("SECTION ABBREVIATIONS"));
  ASSERT_TRUE(t.press_until("\x1b[A", "ROCKY MOUNTAIN DIVISION"));
  ASSERT_TRUE(t.press_until("\x1b[B", "Fn1, Help"));

  // Arrows in both of their forms are single keys, which start no contact: the call typed
  // after them is all the call sign field holds.
  t.send_bytes("\x1b[A\x1b[B\x1b[C\x1b[D\x1bOA\x1bOB\x1bOC\x1bOD");
  t.send_bytes("w1aw\r");
  ASSERT_TRUE(t.wait_for("[W1AW      ]"));
  t.send_keys("Enter");
  const auto deadline = std::chrono::steady_clock::now() + TmuxTerminal::kDeadline;
  while (contacts().size() < kContactRecordLength && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ASSERT_EQ(contacts().size(), static_cast<std::size_t>(kContactRecordLength));
  EXPECT_EQ(contacts().substr(0, 10), "W1AW20 Mtr");
  ASSERT_TRUE(t.wait_for("Fn1, Help"));

  // Too small: the notice alone. Large enough again: the whole screen back, every cell as
  // it was (the running clock and elapsed time aside; blanks compared by background).
  const ShownScreen before = t.shown();
  t.resize(60, 20);
  ASSERT_TRUE(t.wait_for("at least 80 x 25"));
  EXPECT_EQ(t.screen().find("CALL SIGN"), std::string::npos) << t.screen();
  t.resize(80, 25);
  ASSERT_TRUE(t.wait_for("CALL SIGN:"));
  const ShownScreen after = t.shown();
  for (int row = 2; row <= 25; ++row) {
    if (row == 10) continue;
    for (int column = 1; column <= 80; ++column) {
      const ShownCell was = before.at(row, column);
      const ShownCell is = after.at(row, column);
      SCOPED_TRACE("row " + std::to_string(row) + " column " + std::to_string(column) + ": was " +
                   describe(was) + ", is " + describe(is));
      ASSERT_EQ(is.text, was.text);
      ASSERT_EQ(is.bg, was.bg);
      if (was.text == " ") continue;
      ASSERT_EQ(is.fg, was.fg);
      ASSERT_EQ(is.bold, was.bold);
      ASSERT_EQ(is.blink, was.blink);
      ASSERT_EQ(is.line_drawing, was.line_drawing);
    }
  }

  // Ctrl+C ends the program with the terminal's modes restored.
  t.send_keys("C-c");
  ASSERT_TRUE(t.wait_for("ENDED status=0"));
  EXPECT_NE(t.screen().find("modes=normal"), std::string::npos) << t.screen();
}

INSTANTIATE_TEST_SUITE_P(EveryTerminal, TerminalTypes, ::testing::ValuesIn(kTerminalTypes),
                         case_name);

}  // namespace
}  // namespace qvlox::testing
