#pragma once
// The seam between Console and a real or fake screen and keyboard.

#include <array>
#include <chrono>
#include <cstdint>
#include <string>

namespace qvlox {

inline constexpr int kRows = 25;
inline constexpr int kColumns = 80;

// A key wait without a time limit: it ends with a key, a signal or a resize.
inline constexpr std::chrono::milliseconds kNoTimeout{-1};

// One character cell: a code page 437 character and its colours. Foreground 0 to 15 with 16
// added for blink; background 0 to 7.
struct Cell {
  std::uint8_t ch = ' ';
  std::uint8_t fg = 7;
  std::uint8_t bg = 0;
  friend bool operator==(const Cell&, const Cell&) = default;
};

// Rows and columns counted from 0 here; Console speaks in 1-based rows and columns.
using Grid = std::array<std::array<Cell, kColumns>, kRows>;

class Terminal {
 public:
  virtual ~Terminal() = default;

  // Shows the grid and the cursor (1-based row and column). A backend may draw only what
  // changed since the last call.
  virtual void show(const Grid& grid, int cursor_row, int cursor_column, bool cursor_visible) = 0;

  // Waits at most `timeout` (kNoTimeout: as long as it takes) for one key and returns it in
  // the key codes of keys.hpp, or the empty string when none came. Without a time limit the
  // wait may still end empty, after a signal or a resize. A signal that ends the program (SIGINT,
  // SIGTERM, SIGHUP) met during the wait is thrown as ProgramExit (run_error.hpp): the one way a
  // key read leaves the program's screens other than by returning, so that the program unwinds to
  // its main and the terminal is restored. A test terminal whose script has run out throws
  // its own end of the run the same way.
  virtual std::string read_key(std::chrono::milliseconds timeout) = 0;

  // While `fd` is not -1, a wait of read_key also ends, empty, when `fd` is readable: another
  // source of work (a link's arrivals) wakes the wait as a key does. A terminal that cannot
  // watch a descriptor ignores it, and its waits end at their time limits.
  virtual void wake_for(int /*fd*/) {}

  // The console's short bell.
  virtual void bell() = 0;

  // A tone of `frequency` Hz for `ticks` clock ticks (18.2 a second). Returns at once.
  virtual void tone(int frequency, int ticks) = 0;
};

}  // namespace qvlox
