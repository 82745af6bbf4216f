#pragma once
// A terminal for tests: keys come from a script, the screen is kept as a grid of cells.
// When the program asks for a key after the script has run out, read_key throws ScriptEnded,
// which ends the run (reporter never returns by itself, and log only when the operator quits).

#include <chrono>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <variant>

#include "shared/terminal.hpp"

namespace qvlox {

struct ScriptEnded {};

class FakeTerminal : public Terminal {
 public:
  // Each character of `text` is one key press (typed as code page 437: pass UTF-8 text).
  FakeTerminal& type(std::string_view text);
  // Named keys, separated by blanks: "Enter", "F1", "Alt+A", "Backspace", "Space", "y".
  FakeTerminal& press(std::string_view names);
  // Shorthand: type(text) then press("Enter").
  FakeTerminal& line(std::string_view text);
  // Time passes with no key: the program sees empty polls; on_idle advances the test clock.
  FakeTerminal& wait(std::chrono::milliseconds duration);
  // The next key comes `delay` after the program starts waiting for it: a wait for a key
  // shorter than that (a check for a key already waiting) sees none, a longer one gets it.
  FakeTerminal& after(std::chrono::milliseconds delay);
  // Runs `check` when the program reaches this point of the script (asks for the next key).
  FakeTerminal& then(std::function<void()> check);

  // Called with the length of each empty poll (for the test clock).
  std::function<void(std::chrono::milliseconds)> on_idle;

  void show(const Grid& grid, int cursor_row, int cursor_column, bool cursor_visible) override;
  std::string read_key(std::chrono::milliseconds timeout) override;
  void bell() override { ++bells_; }
  void tone(int frequency, int ticks) override;

  // --- what the program showed (rows and columns from 1) ---
  const Grid& grid() const { return grid_; }
  const Cell& cell(int row, int column) const { return grid_[row - 1][column - 1]; }
  // The row as UTF-8 text, trailing blanks kept (80 characters).
  std::string row_text(int row) const;
  // `length` cells from (row, column) as UTF-8 text.
  std::string text_at(int row, int column, int length) const;
  // The whole screen, 25 rows of UTF-8 text with trailing blanks dropped, one per line.
  std::string screen_text() const;
  // The colours of a row as "fg/bg" runs, for golden colour dumps.
  std::string row_colors(int row) const;
  int cursor_row() const { return cursor_row_; }
  int cursor_column() const { return cursor_column_; }
  bool cursor_visible() const { return cursor_visible_; }
  int bells() const { return bells_; }
  int tones() const { return tones_; }  // error tones (150 Hz for 10 ticks) included
  bool script_done() const { return script_.empty(); }
  // What the program has not reached of the script, for failure messages: key names, "wait",
  // "after" and "check", blank-separated.
  std::string unread_script() const;

 private:
  struct Wait {
    std::chrono::milliseconds left;
  };
  struct Delay {
    std::chrono::milliseconds left;
  };
  using Step = std::variant<std::string, Wait, Delay, std::function<void()>>;
  std::deque<Step> script_;
  Grid grid_{};
  int cursor_row_ = 1;
  int cursor_column_ = 1;
  bool cursor_visible_ = false;
  int bells_ = 0;
  int tones_ = 0;
};

}  // namespace qvlox
