// Text pasted into a bracketed field on a real terminal: `log` in tmux, 80 x 25. However long
// the paste, it shows only inside its field; every other cell of the screen stays as it was,
// while the line is typed and after it is refused as too long.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "shared/console.hpp"
#include "shared/records.hpp"
#include "tests/log_in_tmux.hpp"
#include "tests/tmux_terminal.hpp"

namespace qvlox {
namespace {

using testing::ShownScreen;
using testing::TmuxTerminal;

// Cells a comparison leaves out: columns `first` to `last` of `row`.
struct Cells {
  int row;
  int first;
  int last;
};

// Cells that change by themselves: the clock and the time since the last contact.
const std::vector<Cells> kTicking = {{1, 69, 80}, {10, 63, 80}};

// The cells outside `skipped` that differ between two screens, in text or colour (blink is
// left out); empty when none.
std::string differences(const ShownScreen& before, const ShownScreen& after,
                        std::vector<Cells> skipped) {
  skipped.insert(skipped.end(), kTicking.begin(), kTicking.end());
  std::string found;
  int count = 0;
  for (int row = 1; row <= 25; ++row) {
    for (int column = 1; column <= 80; ++column) {
      const bool skip = std::any_of(skipped.begin(), skipped.end(), [&](const Cells& c) {
        return c.row == row && column >= c.first && column <= c.last;
      });
      if (skip) continue;
      const testing::ShownCell a = before.at(row, column);
      const testing::ShownCell b = after.at(row, column);
      // Blanks on black are alike however ncurses draws them (erased to the default colours,
      // or written in 7 on 0).
      const bool blank = a.text == " " && b.text == " " && a.bg <= 0 && b.bg <= 0;
      if (blank || (a.text == b.text && a.fg == b.fg && a.bg == b.bg && a.bold == b.bold &&
                    a.line_drawing == b.line_drawing)) {
        continue;
      }
      if (++count <= 8) {
        found += "row " + std::to_string(row) + " column " + std::to_string(column) + ": \"" +
                 a.text + "\" (" + std::to_string(a.fg) + " on " + std::to_string(a.bg) +
                 ") became \"" + b.text + "\" (" + std::to_string(b.fg) + " on " +
                 std::to_string(b.bg) + ")\n";
      }
    }
  }
  if (count > 8) found += "... " + std::to_string(count) + " cells in all\n";
  return found;
}

// Capital letters and digits in an order that does not repeat soon, so that the last
// characters of any prefix tell how far the program has read.
std::string paste_text(std::size_t length) {
  static constexpr std::string_view kChars = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::string text = "W1";
  unsigned state = 12345;
  while (text.size() < length) {
    state = state * 1103515245U + 12345U;
    text += kChars[(state >> 16) % kChars.size()];
  }
  return text;
}

class PastedField : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(testing::have_tmux()) << "tmux is not installed: tools/deps installs it";
  }

  // Pastes the text as a terminal's paste does: every byte at once.
  void paste(const std::string& text) {
    const std::filesystem::path file = terminal_.dir() / "paste.txt";
    std::ofstream(file, std::ios::binary) << text;
    terminal_.tmux("load-buffer -b field '" + file.string() + "'");
    terminal_.tmux("paste-buffer -d -b field -t qv");
  }

  // Polls until the cell blinks: a label that asks for its item.
  bool blinks(int row, int column) const {
    const auto deadline = std::chrono::steady_clock::now() + TmuxTerminal::kDeadline;
    while (std::chrono::steady_clock::now() < deadline) {
      if (terminal_.shown().at(row, column).blink) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ADD_FAILURE() << "row " << row << " column " << column << " never blinked; the screen:\n"
                  << terminal_.screen();
    return false;
  }

  std::string field_text(int row, int column, int width) const {
    const ShownScreen shown = terminal_.shown();
    std::string text;
    for (int c = column; c < column + width; ++c) text += shown.at(row, c).text;
    return text;
  }

  // Polls until the field shows `expected`; false (with a failure) when it never does.
  bool field_shows(int row, int column, const std::string& expected) const {
    const int width = static_cast<int>(expected.size());
    const auto deadline = std::chrono::steady_clock::now() + TmuxTerminal::kDeadline;
    std::string last;
    while (std::chrono::steady_clock::now() < deadline) {
      last = field_text(row, column, width);
      if (last == expected) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ADD_FAILURE() << "the field never showed \"" << expected << "\" but \"" << last
                  << "\"; the screen:\n"
                  << terminal_.screen();
    return false;
  }

  // The cursor, counted from 1.
  std::pair<int, int> cursor() const {
    int column = 0;
    int row = 0;
    std::sscanf(terminal_.tmux("display -p -t qv '#{cursor_x} #{cursor_y}'").c_str(), "%d %d",
                &column, &row);
    return {row + 1, column + 1};
  }

  // One field on the screen and where the program goes back to after refusing a paste.
  struct Field {
    int row;
    int column;
    int width;
    std::size_t kept;             // the characters of a paste the line keeps
    std::vector<Cells> changing;  // cells that may change while a line is typed
    std::string refused;          // the message of a line that is too long
    std::vector<Cells> message;   // where it shows
  };

  // Pastes texts of 200 and 10,000 characters into the field and presses Enter after each:
  // the field shows the end of what was kept, the cursor stays in the field or on its closing
  // bracket, and no other cell changes, before the refusal or after it.
  void paste_into(const Field& field) {
    const ShownScreen before = terminal_.shown();
    for (const std::size_t length : {std::size_t{200}, std::size_t{10000}}) {
      SCOPED_TRACE("a paste of " + std::to_string(length) + " characters");
      const std::string text = paste_text(length);
      paste(text);
      const std::string kept = text.substr(0, std::min(text.size(), field.kept));
      ASSERT_TRUE(field_shows(field.row, field.column, kept.substr(kept.size() - field.width)));
      std::vector<Cells> typing = field.changing;
      typing.push_back({field.row, field.column, field.column + field.width - 1});
      typing.insert(typing.end(), field.message.begin(), field.message.end());
      EXPECT_EQ(differences(before, terminal_.shown(), typing), "");
      const auto [row, column] = cursor();
      EXPECT_EQ(row, field.row);
      EXPECT_GE(column, field.column);
      EXPECT_LE(column, field.column + field.width);

      terminal_.send_keys("Enter");
      ASSERT_TRUE(terminal_.wait_for(field.refused));
      ASSERT_TRUE(field_shows(field.row, field.column, std::string(field.width, ' ')));
      EXPECT_EQ(differences(before, terminal_.shown(), field.message), "");
    }
  }

  TmuxTerminal terminal_;
};

TEST_F(PastedField, LongPasteShowsOnlyInItsFieldInSetupAndContactEntry) {
  terminal_.start("log", "xterm-256color", "C.UTF-8");
  ASSERT_TRUE(
      terminal_.converse({{"ZEPHYRQUILLBINDER", "Space"}, {"Are these correct", "y n c n"}}) &&
      terminal_.wait_for("Enter your call sign"));
  {
    SCOPED_TRACE("the own call sign of the setup");
    // The bracket at column 34; the message row is blanked after every answer.
    paste_into({11, 35, 10, kLongestTypedLine, {}, "TOO LONG", {{12, 1, 80}}});
  }
  if (HasFatalFailure()) return;
  terminal_.send_keys("k1abc Enter");
  ASSERT_TRUE(testing::set_up_sprint(terminal_, "Fn1, Help"));
  {
    SCOPED_TRACE("the call sign of a contact");
    // The first key starts the contact and is kept beside the line; while the line is typed
    // the label is steady and the help line gone.
    paste_into({21,
                9,
                10,
                1 + kLongestTypedLine,
                {{20, 8, 18}, {23, 1, 80}},
                "TOO  LONG",
                {{12, 63, 79}}});
  }
  if (HasFatalFailure()) return;
  ASSERT_TRUE(blinks(20, 8));
  terminal_.send_keys("w1aw Enter");
  ASSERT_TRUE(blinks(20, 33));
  {
    SCOPED_TRACE("the 2nd exchange of a contact");
    paste_into({21, 34, 12, 1 + kLongestTypedLine, {{20, 33, 37}}, "TOO  LONG", {{12, 63, 79}}});
  }
  if (HasFatalFailure()) return;
  terminal_.send_keys("599 Enter");
  ASSERT_TRUE(terminal_.wait_for("Fn1, Help"));

  // The refused lines left nothing behind: the one contact is stored as typed.
  std::ifstream file(terminal_.home() / "C" / std::string(kContactFile), std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  ASSERT_EQ(bytes.size(), static_cast<std::size_t>(kContactRecordLength));
  const ContactRecord stored = decode_contact(bytes);
  EXPECT_EQ(stored.call_sign.substr(0, 4), "W1AW");
  EXPECT_EQ(stored.exchange_2.substr(0, 3), "599");
}

}  // namespace
}  // namespace qvlox
