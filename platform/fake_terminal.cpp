/*
 * Plays a terminal from a queue of steps that the chained calls append and read_key uses up from
 * the front. Keys are returned, waits and delays turn into idle time reported through on_idle, and
 * checks run in between without ending the poll. Output is not queued: show replaces the one
 * stored grid and cursor, so the text and colour readers describe the latest screen only.
 */
#include "platform/fake_terminal.hpp"

#include <cstdio>
#include <stdexcept>

#include "shared/cp437.hpp"
#include "shared/keys.hpp"

namespace qvlox {

FakeTerminal& FakeTerminal::type(std::string_view text) {
  // Converting before splitting makes a character of several UTF-8 bytes one key press: "é" is two
  // bytes but queues the single byte 0x82.
  for (const char ch : utf8_to_cp437(text)) script_.emplace_back(std::string(1, ch));
  return *this;
}

FakeTerminal& FakeTerminal::press(std::string_view names) {
  std::size_t start = 0;
  while (start < names.size()) {
    std::size_t end = names.find(' ', start);
    if (end == std::string_view::npos) end = names.size();
    const std::string_view name = names.substr(start, end - start);
    // Doubled, leading or trailing blanks give empty names, which are skipped. An unknown name
    // throws with the names before it already queued.
    if (!name.empty()) {
      const auto key = keys::key_from_name(name);
      if (!key) throw std::invalid_argument("unknown key name: " + std::string(name));
      script_.emplace_back(*key);
    }
    start = end + 1;
  }
  return *this;
}

FakeTerminal& FakeTerminal::line(std::string_view text) {
  return type(text).press("Enter");
}

FakeTerminal& FakeTerminal::wait(std::chrono::milliseconds duration) {
  script_.emplace_back(Wait{duration});
  return *this;
}

FakeTerminal& FakeTerminal::after(std::chrono::milliseconds delay) {
  script_.emplace_back(Delay{delay});
  return *this;
}

FakeTerminal& FakeTerminal::then(std::function<void()> check) {
  script_.emplace_back(std::move(check));
  return *this;
}

void FakeTerminal::show(const Grid& grid, int cursor_row, int cursor_column, bool cursor_visible) {
  grid_ = grid;
  cursor_row_ = cursor_row;
  cursor_column_ = cursor_column;
  cursor_visible_ = cursor_visible;
}

std::string FakeTerminal::read_key(std::chrono::milliseconds timeout) {
  // A wait without a time limit lasts as long as the script's wait or delay.
  if (timeout < std::chrono::milliseconds::zero()) timeout = std::chrono::milliseconds::max();
  for (;;) {
    if (script_.empty()) throw ScriptEnded{};
    Step& step = script_.front();
    if (auto* key = std::get_if<std::string>(&step)) {
      std::string result = std::move(*key);
      script_.pop_front();
      return result;
    }
    if (auto* wait = std::get_if<Wait>(&step)) {
      // A poll uses up at most its own timeout: a wait of 250 ms polled every 100 ms gives three
      // empty results, passing 100, 100 and 50. A zero timeout leaves the wait as it was.
      const auto passed = std::min(timeout, wait->left);
      wait->left -= passed;
      if (wait->left <= std::chrono::milliseconds::zero()) script_.pop_front();
      if (on_idle) on_idle(passed);
      return {};
    }
    if (auto* delay = std::get_if<Delay>(&step)) {
      // A timeout equal to what is left is enough: a delay of 300 ms polled every 100 ms gives two
      // empty results, and the third poll goes on to the next step.
      if (timeout < delay->left) {
        delay->left -= timeout;
        if (on_idle) on_idle(timeout);
        return {};
      }
      if (on_idle) on_idle(delay->left);
      script_.pop_front();
      continue;
    }
    // Taken off the script before it runs, so a check that looks at the script sees only the steps
    // after it, and one that throws is not run again.
    auto check = std::move(std::get<std::function<void()>>(step));
    script_.pop_front();
    check();
  }
}

std::string FakeTerminal::unread_script() const {
  std::string steps;
  for (const Step& step : script_) {
    if (!steps.empty()) steps += ' ';
    if (const auto* key = std::get_if<std::string>(&step)) {
      steps += keys::key_name(*key);
    } else if (std::holds_alternative<Wait>(step)) {
      steps += "wait";
    } else if (std::holds_alternative<Delay>(step)) {
      steps += "after";
    } else {
      steps += "check";
    }
  }
  return steps;
}

void FakeTerminal::tone(int /*frequency*/, int /*ticks*/) {
  ++tones_;
}

std::string FakeTerminal::text_at(int row, int column, int length) const {
  std::string bytes;
  // Cells past the right edge are left out, so the text can be shorter than asked. Row and column
  // must be at least 1, as neither is checked.
  for (int c = column; c < column + length && c <= kColumns; ++c) {
    bytes += static_cast<char>(grid_[row - 1][c - 1].ch);
  }
  return cp437_to_utf8(bytes);
}

std::string FakeTerminal::row_text(int row) const {
  return text_at(row, 1, kColumns);
}

std::string FakeTerminal::screen_text() const {
  std::string text;
  for (int row = 1; row <= kRows; ++row) {
    std::string line = row_text(row);
    while (!line.empty() && line.back() == ' ') line.pop_back();
    text += line + "\n";
  }
  return text;
}

std::string FakeTerminal::row_colors(int row) const {
  std::string runs;
  int start = 1;
  // The loop goes one past the last column to close the final run. Ten cells of 7/0 followed by
  // 0/7 up to column 80 give "1-10:7/0 11-80:0/7".
  for (int c = 2; c <= kColumns + 1; ++c) {
    const Cell& first = grid_[row - 1][start - 1];
    if (c <= kColumns) {
      const Cell& here = grid_[row - 1][c - 1];
      if (here.fg == first.fg && here.bg == first.bg) continue;
    }
    char run[32];
    std::snprintf(run, sizeof run, "%d-%d:%d/%d ", start, c - 1, first.fg, first.bg);
    runs += run;
    start = c;
  }
  if (!runs.empty()) runs.pop_back();
  return runs;
}

}  // namespace qvlox
