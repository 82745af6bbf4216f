#include "platform/ncurses_terminal.hpp"

#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/key_decoder.hpp"
#include "platform/printer_target.hpp"
#include "shared/cp437.hpp"
#include "shared/keys.hpp"
#include "shared/run_error.hpp"

// Last, and without its function-like macros (refresh, move, timeout ...).
#define NCURSES_NOMACROS
#include <curses.h>

namespace qvlox {

namespace {

// --- signals --------------------------------------------------------------------------------
// The handlers only note the signal and wake the key wait through a pipe; read_key turns
// SIGINT, SIGTERM and SIGHUP into ProgramExit so that the program unwinds and the terminal is
// restored in order. A second such signal before that happened (the program is stuck outside
// the key wait) restores the terminal modes at once and ends the process.

volatile sig_atomic_t g_exit_signal = 0;
volatile sig_atomic_t g_resized = 0;
int g_wake_pipe[2] = {-1, -1};
struct termios g_saved_modes;
bool g_have_saved_modes = false;

constexpr int kExitSignals[] = {SIGINT, SIGTERM, SIGHUP};

void on_signal(int sig) {
  int saved_errno = errno;
  if (sig == SIGWINCH) {
    g_resized = 1;
  } else if (g_exit_signal != 0) {
    if (g_have_saved_modes) tcsetattr(STDIN_FILENO, TCSANOW, &g_saved_modes);
    static const char reset[] = "\033[0m\033[?25h\033[?1049l\r\n";
    ssize_t ignored = write(STDOUT_FILENO, reset, sizeof reset - 1);
    (void)ignored;
    end_printer_command_at_once();
    _exit(128 + sig);
  } else {
    g_exit_signal = sig;
  }
  if (g_wake_pipe[1] >= 0) {
    ssize_t ignored = write(g_wake_pipe[1], "", 1);
    (void)ignored;
  }
  errno = saved_errno;
}

void set_handler(int sig, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: a wait is interrupted
  sigaction(sig, &action, nullptr);
}

// --- colours and glyphs ---------------------------------------------------------------------

// `text` in rows of at most `width` characters, broken at blanks; a word longer than the width
// is cut.
std::vector<std::string> fold_at_blanks(std::string_view text, std::size_t width) {
  std::vector<std::string> rows;
  std::string row;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find(' ', start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view word = text.substr(start, end - start);
    if (!row.empty() && row.size() + 1 + word.size() > width) {
      rows.push_back(row);
      row.clear();
    }
    if (!row.empty()) row += ' ';
    row += word;
    start = end + 1;
  }
  if (!row.empty()) rows.push_back(row);
  return rows;
}

// PC colour numbers (blue is 1, red 4) to curses ones (red is 1, blue 4).
constexpr short kCursesColor[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                   COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

// Line-drawing characters where the locale cannot show code page 437 as Unicode; double
// lines become single ones.
std::optional<chtype> acs_fallback(std::uint8_t code) {
  switch (code) {
    case 179:
    case 186:
      return ACS_VLINE;
    case 196:
    case 205:
      return ACS_HLINE;
    case 218:
    case 201:
    case 213:
    case 214:
      return ACS_ULCORNER;
    case 191:
    case 187:
    case 183:
    case 184:
      return ACS_URCORNER;
    case 192:
    case 200:
    case 211:
    case 212:
      return ACS_LLCORNER;
    case 217:
    case 188:
    case 189:
    case 190:
      return ACS_LRCORNER;
    case 195:
    case 204:
    case 198:
    case 199:
      return ACS_LTEE;
    case 180:
    case 185:
    case 181:
    case 182:
      return ACS_RTEE;
    case 194:
    case 203:
    case 209:
    case 210:
      return ACS_TTEE;
    case 193:
    case 202:
    case 207:
    case 208:
      return ACS_BTEE;
    case 197:
    case 206:
    case 215:
    case 216:
      return ACS_PLUS;
    case 176:
    case 177:
    case 178:
      return ACS_CKBOARD;
    case 219:
      return ACS_BLOCK;
    case 248:
      return ACS_DEGREE;
    case 241:
      return ACS_PLMINUS;
    case 254:
      return ACS_BULLET;
    default:
      return std::nullopt;
  }
}

class NcursesTerminal : public RealTerminal {
 public:
  NcursesTerminal() {
    std::setlocale(LC_ALL, "");
    // Numbers are written with a point whatever the locale. Hamlib also sets LC_NUMERIC to "C"
    // around each connection, from its own thread, and uses the name it saved before (freed by
    // that very call unless the name is already "C").
    std::setlocale(LC_NUMERIC, "C");
    utf8_ = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
    if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
      throw std::runtime_error("standard input and output must be a terminal");
    }
    g_have_saved_modes = tcgetattr(STDIN_FILENO, &g_saved_modes) == 0;
    // The size is the terminal's own, never LINES and COLUMNS of the environment: those are
    // often left over from another window and would show the too-small notice on a terminal
    // that is large enough.
    use_env(FALSE);
    use_tioctl(TRUE);
    screen_ = newterm(nullptr, stdout, stdin);
    const char* term = std::getenv("TERM");
    const std::string refused =
        std::string("cannot use the terminal type ") + (term != nullptr ? term : "(TERM not set)");
    if (screen_ == nullptr) throw std::runtime_error(refused);
    set_term(screen_);
    if (!can_move_cursor()) {
      close_screen();
      throw std::runtime_error(refused + ": it cannot move the cursor");
    }
    raw();
    noecho();
    nonl();
    keypad(stdscr, FALSE);
    meta(stdscr, TRUE);
    intrflush(stdscr, FALSE);
    leaveok(stdscr, FALSE);
    scrollok(stdscr, FALSE);
    typeahead(-1);
    set_escdelay(static_cast<int>(kEscapeWait.count()));
    if (has_colors()) {
      start_color();
      colors_ = COLORS;
      pairs_ = COLOR_PAIRS;
    }
    curs_set(0);

    if (pipe2(g_wake_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
      close_screen();
      throw std::runtime_error(std::string("cannot make a pipe: ") + std::strerror(errno));
    }
    g_exit_signal = 0;
    g_resized = 0;
    for (int sig : kExitSignals) set_handler(sig, on_signal);
    set_handler(SIGWINCH, on_signal);
  }

  ~NcursesTerminal() override {
    for (int sig : kExitSignals) set_handler(sig, SIG_DFL);
    set_handler(SIGWINCH, SIG_DFL);
    close_screen();
    for (int& fd : g_wake_pipe) {
      if (fd >= 0) ::close(fd);
      fd = -1;
    }
  }

  NcursesTerminal(const NcursesTerminal&) = delete;
  NcursesTerminal& operator=(const NcursesTerminal&) = delete;

  void show(const Grid& grid, int cursor_row, int cursor_column, bool cursor_visible) override {
    grid_ = grid;
    cursor_row_ = cursor_row;
    cursor_column_ = cursor_column;
    cursor_visible_ = cursor_visible;
    have_grid_ = true;
    check_signals();
    draw_when_large_enough();
  }

  // Without a time limit the wait sleeps in poll until the terminal or the wake pipe (a
  // signal, a resize) stirs: an idle screen costs no wake-up at all.
  std::string read_key(std::chrono::milliseconds timeout) override {
    using clock = std::chrono::steady_clock;
    const bool unlimited = timeout < std::chrono::milliseconds::zero();
    auto deadline = clock::now() + (unlimited ? std::chrono::milliseconds::zero() : timeout);
    for (bool first = true;; first = false) {
      check_signals();
      if (break_waiting_) {
        break_waiting_ = false;
        return std::string(1, keys::kBreak);
      }
      if (std::optional<std::string> key = next_buffered_key()) return *key;
      if (woken_) {
        woken_ = false;
        return {};
      }
      if (unlimited) {
        wait_for_input(kNoTimeout);
        continue;
      }
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock::now());
      if (left.count() <= 0 && !first) return {};
      wait_for_input(std::max(left, std::chrono::milliseconds(0)));
    }
  }

  void wake_for(int fd) override {
    wake_fd_ = fd;
    woken_ = false;
  }

  WaitBreak wait_break() override {
    return WaitBreak{{STDIN_FILENO, g_wake_pipe[0]}, [this] { check_break(); }};
  }

  void bell() override {
    beep();
    std::fflush(stdout);
  }

  // The terminal has no tone generator: the bell stands for it.
  void tone(int /*frequency*/, int /*ticks*/) override { bell(); }

 private:
  static constexpr std::chrono::milliseconds kEscapeWait{25};

  // Whether the terminal type can put the cursor anywhere on the screen (a "dumb" one cannot).
  static bool can_move_cursor() {
    const char* move = tigetstr("cup");
    // (char*)-1 is tigetstr's own answer for a capability that is not a string.
    return move != nullptr &&
           move != reinterpret_cast<char*>(-1);  // NOLINT(performance-no-int-to-ptr)
  }

  void close_screen() {
    if (screen_ == nullptr) return;
    curs_set(1);
    endwin();
    delscreen(screen_);
    screen_ = nullptr;
  }

  // Throws ProgramExit for a pending SIGINT, SIGTERM or SIGHUP; redraws after a resize.
  void check_signals() {
    if (g_exit_signal != 0) throw ProgramExit{128 + g_exit_signal};
    if (g_resized != 0) {
      take_new_size();
      valid_ = false;
      if (have_grid_) draw_when_large_enough();
    }
  }

  // Tells curses the terminal's new size after SIGWINCH.
  static void take_new_size() {
    g_resized = 0;
    struct winsize size {};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
      resizeterm(size.ws_row, size.ws_col);
    }
  }

  bool large_enough() const { return LINES >= kRows && COLS >= kColumns; }

  // Draws the grid, or, while the terminal is smaller than 80 x 25, waits for it to grow.
  void draw_when_large_enough() {
    if (!large_enough()) wait_until_large_enough();
    if (large_enough()) draw();
  }

  // Shows a notice and waits until the terminal has grown to 80 x 25. Keys typed meanwhile
  // are dropped, since the operator could not see what they would answer; all but the break
  // key, which stops the wait and is left for the next key read to end the program.
  void wait_until_large_enough() {
    while (!large_enough() && !break_waiting_) {
      show_size_notice();
      wait_for_input(std::chrono::milliseconds(-1));
      drop_keys_but_break();
      check_exit_signal();
      if (g_resized != 0) take_new_size();
    }
  }

  // The notice, folded at its blanks into rows as wide as the terminal.
  void show_size_notice() {
    char notice[120];
    std::snprintf(notice, sizeof notice,
                  "Please make this terminal at least 80 x 25 (it is %d x %d now).", COLS, LINES);
    wattrset(stdscr, A_NORMAL);
    werase(stdscr);
    const std::vector<std::string> rows = fold_at_blanks(notice, static_cast<std::size_t>(COLS));
    for (std::size_t row = 0; row < rows.size() && row < static_cast<std::size_t>(LINES); ++row) {
      mvwaddnstr(stdscr, static_cast<int>(row), 0, rows[row].c_str(), COLS);
    }
    wrefresh(stdscr);
    valid_ = false;
  }

  void drop_keys_but_break() {
    while (std::optional<std::string> key = next_buffered_key()) {
      if (*key == std::string(1, keys::kBreak)) break_waiting_ = true;
    }
  }

  // Decodes the next key from the bytes read so far. An incomplete sequence waits a little
  // for its rest, then is taken as it stands (a lone Escape is the Esc key).
  std::optional<std::string> next_buffered_key() {
    while (!input_.empty()) {
      DecodedKey decoded = decode_key(input_);
      if (decoded.incomplete) {
        auto until = std::chrono::steady_clock::now() + kEscapeWait;
        std::size_t had = input_.size();
        while (input_.size() == had) {
          auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
              until - std::chrono::steady_clock::now());
          if (left.count() <= 0 || !wait_for_input(left)) break;
          check_exit_signal();
        }
        if (input_.size() != had) continue;
        decoded = decode_key(input_, true);
      }
      input_.erase(0, decoded.consumed == 0 ? 1 : decoded.consumed);
      if (!decoded.key.empty()) return decoded.key;
    }
    return std::nullopt;
  }

  void check_exit_signal() {
    if (g_exit_signal != 0) throw ProgramExit{128 + g_exit_signal};
  }

  // For a wait outside read_key: takes in what was typed, then ends the program for an exit
  // signal, a hang-up or the break key among the keys typed.
  void check_break() {
    wait_for_input(std::chrono::milliseconds(0));
    check_exit_signal();
    if (break_waiting_ || input_.find(keys::kBreak) != std::string::npos) throw ProgramExit{0};
  }

  // Blocks until terminal input, a signal or the timeout (negative: none). Appends what was
  // read to input_; true when bytes came.
  bool wait_for_input(std::chrono::milliseconds timeout) {
    struct pollfd fds[3] = {
        {STDIN_FILENO, POLLIN, 0}, {g_wake_pipe[0], POLLIN, 0}, {wake_fd_, POLLIN, 0}};
    int wait_ms =
        timeout.count() < 0 ? -1 : static_cast<int>(std::min<long long>(timeout.count(), INT_MAX));
    int ready = ::poll(fds, wake_fd_ >= 0 ? 3 : 2, wait_ms);
    if (ready <= 0) return false;  // timeout, or interrupted by a signal
    if (wake_fd_ >= 0 && (fds[2].revents & POLLIN)) woken_ = true;
    if (fds[1].revents & POLLIN) {
      char drain[64];
      while (::read(g_wake_pipe[0], drain, sizeof drain) > 0) {
      }
    }
    if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
      char bytes[256];
      ssize_t n = ::read(STDIN_FILENO, bytes, sizeof bytes);
      if (n > 0) {
        input_.append(bytes, static_cast<std::size_t>(n));
        return true;
      }
      if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
        // The terminal is gone (hung up): end as on SIGHUP.
        throw ProgramExit{128 + SIGHUP};
      }
    }
    return false;
  }

  // The colour pair of a foreground and background. White on black, the colours of most
  // cells, is curses' own pair 0: curses goes back to it after every update, so a cell in
  // those colours costs no colour change before it and no reset after it.
  short pair_for(int fg, int bg) {
    if (fg == COLOR_WHITE && bg == COLOR_BLACK) return 0;
    auto key = std::make_pair(fg, bg);
    auto found = pair_numbers_.find(key);
    if (found != pair_numbers_.end()) return found->second;
    short number = 0;
    if (next_pair_ < pairs_ && next_pair_ <= SHRT_MAX) {
      number = static_cast<short>(next_pair_++);
      init_pair(number, static_cast<short>(fg), static_cast<short>(bg));
    }
    pair_numbers_.emplace(key, number);
    return number;
  }

  // The curses attributes and colour pair of a cell's colours.
  std::pair<attr_t, short> look(const Cell& cell) {
    int colour = cell.fg & 15;
    bool blink = cell.fg >= 16;
    attr_t attrs = blink ? A_BLINK : A_NORMAL;
    if (colors_ == 0) {  // monochrome: reverse for a light background, bold for bright
      if ((cell.bg & 7) != 0) attrs |= A_REVERSE;
      if (colour >= 8) attrs |= A_BOLD;
      return {attrs, 0};
    }
    int fg = kCursesColor[colour & 7];
    if (colour >= 8) {
      if (colors_ >= 16) {
        fg += 8;
      } else {
        attrs |= A_BOLD;
      }
    }
    return {attrs, pair_for(fg, kCursesColor[cell.bg & 7])};
  }

  void draw_cell(int row, int column, const Cell& cell) {
    auto [attrs, pair] = look(cell);
    char32_t glyph = cp437_to_unicode(cell.ch);
    if (glyph < 0x20 || glyph == 0x7f) glyph = U' ';
    if (!utf8_ && glyph >= 0x80) {
      if (std::optional<chtype> acs = acs_fallback(cell.ch)) {
        mvwaddch(stdscr, row, column, *acs | attrs | COLOR_PAIR(pair));
        return;
      }
      char encoded[MB_LEN_MAX];
      std::mbstate_t state{};
      if (std::wcrtomb(encoded, static_cast<wchar_t>(glyph), &state) == static_cast<size_t>(-1)) {
        glyph = U'?';
      }
    }
    wchar_t text[2] = {static_cast<wchar_t>(glyph), L'\0'};
    cchar_t cc;
    setcchar(&cc, text, attrs, pair, nullptr);
    mvwadd_wch(stdscr, row, column, &cc);
  }

  // Sends the changed cells of the rows below the cursor's row in an update of their own;
  // whether there were any. ncurses sends an
  // update top to bottom and then moves the cursor: the rest of the changes, sent next, then
  // end near the cursor instead of below it, with no move back up (the first key of a
  // contact, which blanks row 23 while row 25 shows the radio).
  bool draw_rows_below(int cursor_row) {
    bool drawn = false;
    for (int r = cursor_row + 1; r < kRows; ++r) {
      for (int c = 0; c < kColumns; ++c) {
        const Cell& cell = grid_[r][c];
        if (cell == shown_[r][c]) continue;
        draw_cell(r, c, cell);
        shown_[r][c] = cell;
        drawn = true;
      }
    }
    if (!drawn) return false;
    // The cursor stays wherever the update leaves it: the next update moves it from there.
    leaveok(stdscr, TRUE);
    wrefresh(stdscr);
    leaveok(stdscr, FALSE);
    return true;
  }

  // Draws the cells that changed since the last draw (all after a resize), then the cursor.
  void draw() {
    if (!have_grid_) return;
    int row = std::clamp(cursor_row_, 1, kRows) - 1;
    int column = std::clamp(cursor_column_, 1, kColumns) - 1;
    bool changed = valid_ && draw_rows_below(row);
    for (int r = 0; r < kRows; ++r) {
      for (int c = 0; c < kColumns; ++c) {
        const Cell& cell = grid_[r][c];
        if (valid_ && cell == shown_[r][c]) continue;
        draw_cell(r, c, cell);
        shown_[r][c] = cell;
        changed = true;
      }
    }
    if (!valid_) {
      // Whatever lies outside the 80 x 25 area of a larger terminal is blank.
      wattrset(stdscr, A_NORMAL);
      for (int r = 0; r < kRows; ++r) {
        wmove(stdscr, r, kColumns);
        wclrtoeol(stdscr);
      }
      wmove(stdscr, kRows, 0);
      wclrtobot(stdscr);
      clearok(stdscr, TRUE);
    }
    valid_ = true;
    if (changed || row != shown_cursor_row_ || column != shown_cursor_column_ ||
        cursor_visible_ != shown_cursor_visible_) {
      if (cursor_visible_ != shown_cursor_visible_) curs_set(cursor_visible_ ? 1 : 0);
      wmove(stdscr, row, column);
      wrefresh(stdscr);
      shown_cursor_row_ = row;
      shown_cursor_column_ = column;
      shown_cursor_visible_ = cursor_visible_;
    }
  }

  SCREEN* screen_ = nullptr;
  bool utf8_ = false;
  int colors_ = 0;
  int pairs_ = 0;
  int next_pair_ = 1;
  std::map<std::pair<int, int>, short> pair_numbers_;

  std::string input_;           // bytes read and not yet decoded
  bool break_waiting_ = false;  // the break key, typed while the notice was shown
  int wake_fd_ = -1;            // another descriptor a wait of read_key ends for
  bool woken_ = false;          // it was readable in the last wait

  Grid grid_{};   // the latest grid the program showed
  Grid shown_{};  // what the terminal shows
  bool have_grid_ = false;
  bool valid_ = false;  // false: the terminal's contents are unknown, draw everything
  int cursor_row_ = 1;
  int cursor_column_ = 1;
  bool cursor_visible_ = false;
  int shown_cursor_row_ = -1;
  int shown_cursor_column_ = -1;
  bool shown_cursor_visible_ = false;
};

}  // namespace

std::unique_ptr<RealTerminal> open_ncurses_terminal() {
  return std::make_unique<NcursesTerminal>();
}

}  // namespace qvlox
