/*
 * Keeps the screen as a grid of cells in memory: the drawing methods change only the grid, the
 * cursor and the current colours, and refresh sends the result to the terminal. Each key read goes
 * through next_key, which refreshes first and then lets the break key, the watch task, the hot
 * keys and the key tap act, in that order, before a key is returned. poll_key and wait_key also
 * run the handlers of pressed hot keys. Line reads call next_key directly, so a hot key pressed
 * while typing is held until the line is done.
 */
#include "shared/console.hpp"

#include <algorithm>
#include <cctype>
#include <optional>

#include "shared/keys.hpp"
#include "shared/number_form.hpp"
#include "shared/platform.hpp"
#include "shared/run_error.hpp"
#include "shared/screen_colours.hpp"

namespace qvlox {
namespace {

// Rows 1 to 24 scroll and clear; row 25, where the machine would show function-key labels, is
// switched off at start-up and never written.
constexpr int kScrollRows = 24;

bool is_blank(char c) {
  return c == ' ' || c == '\t';
}

// The text item of an input line, or nothing when the line holds more than one item.
std::optional<std::string> text_item(std::string_view line) {
  std::size_t start = 0;
  while (start < line.size() && is_blank(line[start])) ++start;
  std::string_view rest = line.substr(start);
  // Quotes let an item hold commas and outer blanks: "A, B" in quotes is one item, while the same
  // text without them is refused below. A missing closing quote takes the rest of the line.
  if (!rest.empty() && rest.front() == '"') {
    const std::size_t close = rest.find('"', 1);
    if (close == std::string_view::npos) return std::string(rest.substr(1));
    std::string_view after = rest.substr(close + 1);
    while (!after.empty() && is_blank(after.front())) after.remove_prefix(1);
    // Only blanks may follow the closing quote.
    if (!after.empty()) return std::nullopt;
    return std::string(rest.substr(1, close - 1));
  }
  if (rest.find(',') != std::string_view::npos) return std::nullopt;
  std::size_t end = rest.size();
  while (end > 0 && is_blank(rest[end - 1])) --end;
  return std::string(rest.substr(0, end));
}

}  // namespace

std::string_view field_view(std::string_view text, int width) {
  // A negative width is raised to 0 before the cast, which would otherwise make it a huge count
  // and let the whole text through. With width 5, "ABCDEFG" shows as "CDEFG".
  const auto cells = static_cast<std::size_t>(std::max(width, 0));
  return text.size() > cells ? text.substr(text.size() - cells) : text;
}

// Terminal and printer are held by reference and must outlive the console.
Console::Console(Terminal& terminal, Printer& printer) : terminal_(terminal), printer_(printer) {
  for (auto& row : grid_) row.fill(Cell{});
}

// --- screen ---

void Console::clear_screen() {
  for (int r = 0; r < kScrollRows; ++r)
    grid_[r].fill(Cell{' ', static_cast<std::uint8_t>(fg_), static_cast<std::uint8_t>(bg_)});
  row_ = 1;
  column_ = 1;
  waiting_at_end_ = false;
}

// The position is not checked here, and put_char indexes the grid with it, so rows and columns
// must be on the screen. Moving also cancels a wrap still pending from column 80.
void Console::move_cursor(int row, int column) {
  row_ = row;
  column_ = column;
  waiting_at_end_ = false;
}

void Console::set_color(int fg, int bg) {
  fg_ = fg;
  bg_ = bg;
}

void Console::set_color(int fg) {
  fg_ = fg;
}

void Console::put_text(std::initializer_list<Item> items, bool end_line) {
  for (const Item& item : items) write_item(item);
  if (end_line) line_end();
}

void Console::put_at(int row, int column, std::initializer_list<Item> items) {
  move_cursor(row, column);
  put_text(items, false);
}

// Stops at the end of the row, so the result can be shorter than length; it does not run on to the
// next row.
std::string Console::text_at(int row, int column, int length) const {
  std::string text;
  for (int c = column; c < column + length && c <= kColumns; ++c) {
    text += static_cast<char>(grid_[row - 1][c - 1].ch);
  }
  return text;
}

void Console::new_row() {
  if (row_ < kScrollRows) {
    ++row_;
  } else {
    // On the last scrolling row, rows 2 to 24 move up by one and row 24 is blanked in the current
    // colours. Row 25 takes no part.
    for (int r = 0; r + 1 < kScrollRows; ++r) grid_[r] = grid_[r + 1];
    grid_[kScrollRows - 1].fill(
        Cell{' ', static_cast<std::uint8_t>(fg_), static_cast<std::uint8_t>(bg_)});
    row_ = kScrollRows;
  }
  column_ = 1;
}

void Console::put_char(std::uint8_t ch) {
  // The wrap is put off until another character comes, so text can fill column 80 of row 24
  // without scrolling the screen.
  if (waiting_at_end_) {
    waiting_at_end_ = false;
    new_row();
  }
  grid_[row_ - 1][column_ - 1] =
      Cell{ch, static_cast<std::uint8_t>(fg_), static_cast<std::uint8_t>(bg_)};
  if (column_ == kColumns) {
    waiting_at_end_ = true;
  } else {
    ++column_;
  }
}

void Console::line_end() {
  // Dropping the pending wrap first means a full row followed by a line end moves down one row,
  // not two.
  waiting_at_end_ = false;
  new_row();
}

int Console::effective_column() const {
  // A full row counts as column 81, past any tab target on the row, so a tab then starts a new
  // row.
  return waiting_at_end_ ? kColumns + 1 : column_;
}

void Console::write_item(const Item& item) {
  switch (item.kind()) {
    case Item::Kind::text:
      for (const char ch : item.text()) put_char(static_cast<std::uint8_t>(ch));
      break;
    case Item::Kind::number:
      for (const char ch : display_form(item.number())) put_char(static_cast<std::uint8_t>(ch));
      break;
    case Item::Kind::spaces:
      for (int i = 0; i < item.count(); ++i) put_char(' ');
      break;
    case Item::Kind::tab:
      // From column 10, a tab to 20 writes ten blanks; from column 30 it goes to the next row and
      // fills up to 20. The target must lie within the row, as the loop below ends only when
      // column_ reaches it.
      if (effective_column() > item.count()) line_end();
      while (column_ < item.count()) put_char(' ');
      break;
  }
}

void Console::erase_previous_char() {
  if (waiting_at_end_) {
    // The last character stands in column 80 and the cursor has not left it, so only the flag
    // changes before the cell is blanked.
    waiting_at_end_ = false;
  } else if (column_ > 1) {
    --column_;
  } else if (row_ > 1) {
    --row_;
    column_ = kColumns;
  }
  grid_[row_ - 1][column_ - 1] =
      Cell{' ', static_cast<std::uint8_t>(fg_), static_cast<std::uint8_t>(bg_)};
}

void Console::refresh() {
  terminal_.show(grid_, row_, waiting_at_end_ ? kColumns : column_, cursor_visible_);
  last_refresh_ = std::chrono::steady_clock::now();
}

void Console::refresh_if_due(std::chrono::milliseconds min_interval) {
  if (std::chrono::steady_clock::now() - last_refresh_ >= min_interval) refresh();
}

// --- keyboard and hot keys ---

// The one wait on the terminal that every key read goes through. Each one is also a chance
// for the printer to take more of what waits for it: while it has work, a wait without a time
// limit wakes each poll interval to give it that chance.
// A wait without a time limit also wakes for the watch task: it returns nothing after running
// it, as after a wake for the printer, and its caller waits again.
std::string Console::next_key(std::chrono::milliseconds timeout, int wake_fd) {
  printer_.write_waiting();
  // Taken before timeout is shortened below, since a negative value is what marks a wait without a
  // limit.
  const bool watched = timeout < std::chrono::milliseconds::zero() && watch_task_;
  if (timeout < std::chrono::milliseconds::zero() && printer_.needs_writing()) {
    timeout = poll_interval_;
  }
  // The shorter wait wins: 100 ms for the printer and 1000 ms for the watch task give 100 ms.
  if (watched && (timeout < std::chrono::milliseconds::zero() || timeout > watch_interval_)) {
    timeout = watch_interval_;
  }
  refresh();
  if (wake_fd >= 0) terminal_.wake_for(wake_fd);
  std::string key;
  try {
    key = terminal_.read_key(timeout);
  } catch (...) {
    // The descriptor is withdrawn on the error path as well as the normal one, so that no later
    // wait wakes for it.
    if (wake_fd >= 0) terminal_.wake_for(-1);
    throw;
  }
  if (wake_fd >= 0) terminal_.wake_for(-1);
  // Checked before the hot keys and the tap, so neither can take the break key.
  if (key.size() == 1 && key[0] == keys::kBreak) end_on_break();
  if (key.empty() && watched) run_watch_task();
  // A press taken here is only remembered; its handler runs later, from run_pending_hot_keys.
  if (hot_keys_.take(key)) return {};
  if (!key.empty() && key_tap_ && !hot_keys_.any_running()) {
    bool taken = false;
    keeping_cursor([&] { taken = key_tap_(key); });
    if (taken) return {};
  }
  return key;
}

// Only the cursor and colours are put back: what the task draws stays in the grid. If the task
// throws, nothing is restored.
void Console::keeping_cursor(const std::function<void()>& task) {
  const int row = row_;
  const int column = column_;
  const bool waiting_at_end = waiting_at_end_;
  const int fg = fg_;
  const int bg = bg_;
  task();
  row_ = row;
  column_ = column;
  waiting_at_end_ = waiting_at_end;
  fg_ = fg;
  bg_ = bg;
}

void Console::run_watch_task() {
  keeping_cursor([this] { watch_task_(); });
}

// The screen the program leaves behind: blank, in the normal colours. Drawing runs no hot key: a
// press still pending does not run on the way out.
void Console::blank_for_exit() {
  // The colours go first because clear_screen fills the cells with the current ones.
  set_colours(*this, colour::kNormal);
  clear_screen();
}

void Console::end_on_break() {
  blank_for_exit();
  throw ProgramExit{0};
}

void Console::run_hot_keys_or_end() {
  run_pending_hot_keys();
  if (quit_requested()) end_on_break();
}

void Console::run_pending_hot_keys() {
  hot_keys_.run_pending();
}

std::string Console::poll_key() {
  return poll_key(poll_interval_);
}

std::string Console::poll_key(std::chrono::milliseconds wait) {
  return poll_key(wait, -1);
}

std::string Console::poll_key(std::chrono::milliseconds wait, int wake_fd) {
  // Handlers run both before the wait, for presses already remembered, and after it, for one that
  // just ended it. A quit from the first run skips the read; one from the second drops the key
  // just read.
  run_pending_hot_keys();
  std::string key;
  if (!quit_requested()) {
    key = next_key(wait, wake_fd);
    run_pending_hot_keys();
  }
  if (quit_requested()) {
    blank_for_exit();
    return {};
  }
  return key;
}

std::string Console::wait_key() {
  std::string key;
  while (key.empty()) {
    key = poll_key(kNoTimeout);
    // poll_key returns empty at once after a quit, so without this test the loop would never end.
    // Other empty returns, such as a wake for the printer or a key taken by the tap, just wait
    // again.
    if (quit_requested()) end_on_break();
  }
  return key;
}

void Console::discard_waiting_key() {
  poll_key(std::chrono::milliseconds(0));
}

void Console::hot_key_on(HotKey key) {
  hot_keys_.hot_key_on(key);
  // A press remembered while the key was stopped is served here, without waiting for the next
  // read.
  run_pending_hot_keys();
}

// Shows the end of the lead and the line in the field, the cursor after it; `shown` is how
// many cells of the field showed text before, those past the new text are blanked.
std::size_t Console::show_in_field(const LineField& field, std::string_view line,
                                   std::size_t shown) {
  std::string text(field.lead);
  text += line;
  const std::string_view view = field_view(text, field.width);
  move_cursor(field.row, field.column);
  for (const char ch : view) put_char(static_cast<std::uint8_t>(ch));
  // If the field showed 8 characters and now shows 7, one blank wipes the old last one. The count
  // returned is the caller's shown for the next call.
  for (std::size_t cell = view.size(); cell < shown; ++cell) put_char(' ');
  move_cursor(field.row, field.column + static_cast<int>(view.size()));
  return view.size();
}

std::string Console::read_line(const LineField* field) {
  std::string line;
  std::size_t shown = 0;
  if (field != nullptr)
    shown = show_in_field(*field, line, field_view(field->lead, field->width).size());
  cursor_visible_ = true;
  for (;;) {
    const std::string key = next_key(kNoTimeout);
    if (key.size() != 1) continue;  // nothing, or a key without a character
    const auto ch = static_cast<std::uint8_t>(key[0]);
    if (ch == keys::kEnter) break;
    if (ch == keys::kBackspace) {
      // With nothing typed, backspace does nothing, so it cannot eat into the prompt or the lead.
      if (line.empty()) continue;
      line.pop_back();
      if (field != nullptr) {
        shown = show_in_field(*field, line, shown);
        tell_changed(*field, line);
      } else {
        erase_previous_char();
      }
    } else if (ch >= 32 && line.size() < kLongestTypedLine) {
      // ch is unsigned, so codes 128 to 255 are accepted too; other control characters and
      // characters past the limit are dropped silently.
      line += static_cast<char>(ch);
      if (field != nullptr) {
        shown = show_in_field(*field, line, shown);
        tell_changed(*field, line);
      } else {
        put_char(ch);
      }
    }
  }
  cursor_visible_ = false;
  // Enter moves to the next row after a field as well, so a field on row 24 scrolls the screen.
  line_end();
  return line;
}

std::string Console::input_line(std::string_view prompt, InputKind kind) {
  return read_item(prompt, kind, {});
}

std::string Console::read_item(std::string_view prompt, InputKind kind,
                               const std::function<bool(float)>& takes) {
  run_hot_keys_or_end();
  for (;;) {
    write_item(Item(prompt));
    const std::string line = read_line(nullptr);
    std::optional<std::string> value;
    switch (kind) {
      case InputKind::raw_line:
        value = line;
        break;
      case InputKind::text_item:
        value = text_item(line);
        break;
      // A comma refuses the line whatever the parser would make of it. The number is used only for
      // the checks; the item's text is what is returned.
      case InputKind::number_item: {
        const std::optional<float> number =
            line.find(',') == std::string::npos ? parse_number_item(line) : std::nullopt;
        if (number && (!takes || takes(*number))) {
          const auto item = text_item(line);
          value = item && !item->empty() ? *item : "0";
        }
        break;
      }
    }
    if (value) {
      // Hot keys pressed during the typing run now, and a quit from one ends the program before
      // the value is returned.
      run_hot_keys_or_end();
      return *value;
    }
    // read_line has already ended the typed row, so this leaves an empty row above the message.
    line_end();
    write_item(Item("Redo from start"));
    line_end();
  }
}

float Console::input_number(std::string_view prompt) {
  return input_number(prompt, {});
}

float Console::input_number(std::string_view prompt, const std::function<bool(float)>& takes) {
  // The accepted text is parsed a second time to get the value; text that gives no number counts
  // as 0.
  return parse_number_item(read_item(prompt, InputKind::number_item, takes)).value_or(0.0f);
}

void Console::tell_changed(const LineField& field, const std::string& line) {
  // input_field passes the address of its argument even when that function is empty, hence both
  // tests.
  if (field.changed == nullptr || !*field.changed) return;
  // The key's echo goes out before what the program draws of it.
  refresh();
  keeping_cursor([&] { (*field.changed)(std::string(field.lead) + line); });
}

std::string Console::input_field(int row, int column, int width, std::string_view lead,
                                 const std::function<void(std::string_view)>& changed) {
  run_hot_keys_or_end();
  // The field holds a view of lead and a pointer to changed, so it must not be kept beyond this
  // call.
  const LineField field{row, column, width, lead, &changed};
  std::string line = read_line(&field);
  run_hot_keys_or_end();
  return line;
}

// --- sound ---

void Console::sound(int frequency, int ticks) {
  terminal_.tone(frequency, ticks);
}

void Console::beep() {
  terminal_.bell();
}

}  // namespace qvlox
