#pragma once
// The 80 x 25 colour text screen, the keyboard with its hot keys (see hot_keys.hpp) and the
// speaker, as both programs use them. Rows and columns count from 1. The printer is not written
// here (see printer_stream.hpp); a key wait only gives it the chance to take what waits for it.

#include <chrono>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

#include "shared/hot_keys.hpp"
#include "shared/items.hpp"
#include "shared/terminal.hpp"

namespace qvlox {

class Printer;

enum class InputKind { raw_line, text_item, number_item };

// The longest line input_line and input_field keep; characters typed past it are read and
// dropped. A held-down key cannot make a line grow without end, and the bound is far above any
// text a screen asks for.
inline constexpr std::size_t kLongestTypedLine = 255;

// What a field of `width` cells shows of `text`: its last `width` characters, so that the
// characters typed last are in sight and the text never draws past the field.
std::string_view field_view(std::string_view text, int width);

class Console {
 public:
  Console(Terminal& terminal, Printer& printer);

  // --- screen ---
  void clear_screen();
  void move_cursor(int row, int column);
  void set_color(int fg, int bg);
  void set_color(int fg);
  void put_text(std::initializer_list<Item> items, bool end_line);
  // Shorthand: move_cursor(row, column) then put_text(items, false).
  void put_at(int row, int column, std::initializer_list<Item> items);

  // --- keyboard ---
  // Every key either program reads comes through one wait on the terminal, and the break key
  // (Ctrl+C) read there ends the program: ProgramExit with status 0, the screen blanked in
  // colours 7 on 0 first. Nothing is lost by that, as every change is on disk when it is made.
  // A quit that a hot key's handler asks for (request_quit) is reported instead by poll_key
  // and discard_waiting_key: from then on they blank the screen the same way and read no key,
  // and the caller sees quit_requested(). The reads that must return a key or a line
  // (wait_key, input_line, input_field) cannot report it: they end the program as the break
  // key does.

  // Returns a waiting key, or the empty string (always, once a quit is asked for). When no key
  // is waiting it blocks on the
  // terminal for at most one short tick, so that a loop of polls uses no CPU while the
  // clock display can still tick each second.
  std::string poll_key();
  // The same with its own bound on the block: at most `wait`; kNoTimeout blocks until a key,
  // a signal or a resize.
  std::string poll_key(std::chrono::milliseconds wait);
  // The same, and the wait also ends, empty, when `wake_fd` is readable (Terminal::wake_for).
  // Only this wait watches it: the screens a hot key opens from it wait as they always do.
  std::string poll_key(std::chrono::milliseconds wait, int wake_fd);
  // Blocks until a key comes and returns it as pressed. The wait wakes for nothing else
  // unless the printer has bytes waiting (see Printer::needs_writing).
  std::string wait_key();
  // Drops one key if one is already waiting. Never waits: a key pressed after the call is
  // kept for the next read.
  void discard_waiting_key();
  // A prompted line; see InputKind. For number_item the value is the number's text as
  // typed (blanks removed), "0" for an empty line; use input_number for the value.
  std::string input_line(std::string_view prompt, InputKind kind);
  float input_number(std::string_view prompt);
  // The same, but a number that `takes` refuses is answered as a line that is no number is
  // ("Redo from start" and the prompt again): a value where only some numbers can go.
  float input_number(std::string_view prompt, const std::function<bool(float)>& takes);
  // A raw line typed into the bracketed field of `width` cells that begins at (row, column)
  // and holds `lead` already (the key that began the entry). It is read as input_line reads a
  // raw line with an empty prompt, and is as long as typed, but the field shows only its
  // field_view: typed text never draws past the bracket. Returns the line typed after `lead`.
  // `changed`, when given, is called with `lead` and the line as they stand after each key
  // that changes the line, once the key's echo is sent to the terminal; it may draw, and the
  // cursor and the colours are as before after it.
  std::string input_field(int row, int column, int width, std::string_view lead = {},
                          const std::function<void(std::string_view)>& changed = {});

  // --- sound ---
  void sound(int frequency, int ticks);
  void beep();

  // --- hot keys ---
  // A hot key's press is taken from the keys when the key is on or stopped (an ordinary key
  // while not enabled) and remembered. Its handler runs at the points that read keys
  // (poll_key, input_line) and where a key is switched on, while the key is on and its handler
  // is not already running; never while the screen is drawn. A handler leaves by returning
  // (its key on again), having asked for the end of the program (request_quit) or not, or the
  // program ends through it (ProgramExit, or an error).
  void install_hot_key(HotKey key, std::function<void()> handler) {
    hot_keys_.install_hot_key(key, std::move(handler));
  }
  void hot_key_on(HotKey key);
  void hot_key_stop(HotKey key) { hot_keys_.hot_key_stop(key); }
  // The end of the program, asked for by a handler; no handler runs after it.
  void request_quit() { hot_keys_.request_quit(); }
  bool quit_requested() const { return hot_keys_.quit_requested(); }

  // Keys a program serves wherever a key is read, outside the hot keys' screens: `tap` is
  // handed each key first, and a key it takes (returning true) is not returned by the read.
  // It may draw; the cursor and the colours are as before it afterwards. An empty tap ends it.
  void tap_keys(std::function<bool(std::string_view)> tap) { key_tap_ = std::move(tap); }

  // --- state, for the programs and for tests ---
  const Grid& grid() const { return grid_; }
  const Cell& cell(int row, int column) const { return grid_[row - 1][column - 1]; }
  // The characters of `length` cells from (row, column), as code page 437 bytes.
  std::string text_at(int row, int column, int length) const;
  int cursor_row() const { return row_; }
  int cursor_column() const { return column_; }

  // Sends the grid to the terminal, at most every `min_interval` (for long computations
  // that show progress); the key reads flush always.
  void refresh_if_due(std::chrono::milliseconds min_interval = std::chrono::milliseconds(40));
  void refresh();

  // How long poll_key blocks when no key is waiting, and how often a wait without a time
  // limit wakes while the printer has work.
  void set_poll_interval(std::chrono::milliseconds interval) { poll_interval_ = interval; }

  // A task run while a read that waits for a key without a time limit has had none for
  // `interval`, and again each `interval` after: it may draw, and the cursor, the colours and
  // the cursor's wait at the end of a row are as before it afterwards. An empty task ends it.
  void watch_key_waits(std::function<void()> task, std::chrono::milliseconds interval) {
    watch_task_ = std::move(task);
    watch_interval_ = interval;
  }

 private:
  void run_pending_hot_keys();
  void run_watch_task();
  // Runs `task` with the cursor, the colours and the wait at the end of a row kept.
  void keeping_cursor(const std::function<void()>& task);
  std::string next_key(std::chrono::milliseconds timeout, int wake_fd = -1);
  [[noreturn]] void end_on_break();
  void blank_for_exit();
  // A step boundary of a read that must return a key or a line: a quit asked for by then
  // ends the program.
  void run_hot_keys_or_end();
  // input_line, where a number item must also be one that `takes` accepts (any when empty).
  std::string read_item(std::string_view prompt, InputKind kind,
                        const std::function<bool(float)>& takes);

  void new_row();
  void put_char(std::uint8_t ch);
  void line_end();
  int effective_column() const;
  void write_item(const Item& item);
  void erase_previous_char();

  // Where a line being read is shown: at the cursor (running on as it grows), or in a field.
  struct LineField {
    int row;
    int column;
    int width;
    std::string_view lead;
    const std::function<void(std::string_view)>* changed;
  };
  std::string read_line(const LineField* field);
  std::size_t show_in_field(const LineField& field, std::string_view line, std::size_t shown);
  // The field's `changed` told of the line, the cursor and the colours kept.
  void tell_changed(const LineField& field, const std::string& line);

  Terminal& terminal_;
  Printer& printer_;
  Grid grid_{};
  int row_ = 1;
  int column_ = 1;
  bool waiting_at_end_ = false;  // a character was written in column 80
  int fg_ = 7;
  int bg_ = 0;
  bool cursor_visible_ = false;
  HotKeys hot_keys_;
  std::chrono::milliseconds poll_interval_{100};
  std::chrono::steady_clock::time_point last_refresh_{};
  std::function<void()> watch_task_;
  std::function<bool(std::string_view)> key_tap_;
  std::chrono::milliseconds watch_interval_{0};
};

}  // namespace qvlox
