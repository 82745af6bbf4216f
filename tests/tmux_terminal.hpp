#pragma once
// A real terminal for end-to-end tests: one pane of a private tmux server (its own socket,
// no configuration file) running a program with a data home in a temporary folder. Keys go
// in with send-keys, the screen comes back with capture-pane, as text or as cells with their
// colours, blink and line-drawing set. Every wait polls the screen against a deadline.

#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace qvlox::testing {

// Runs a shell command and returns its standard output.
inline std::string shell_output(const std::string& command) {
  std::string output;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return output;
  char buffer[4096];
  std::size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
  pclose(pipe);
  return output;
}

inline bool have_tmux() {
  return std::system("command -v tmux >/dev/null 2>&1") == 0;
}

// Runs the command in the pane "qv" of a tmux server, 80 x 25; `tmux` runs one tmux command
// on that server. A pane left by a program run before in the same test runs it in that one's
// place: ending the last session would end the server, and a session started while the server
// goes down can be lost with it.
template <class Tmux>
void run_in_pane(const Tmux& tmux, const std::string& command) {
  if (tmux("has-session -t qv 2>/dev/null && echo alive").empty()) {
    tmux("new-session -d -x 80 -y 25 -s qv '" + command + "'");
  } else {
    tmux("resize-window -t qv -x 80 -y 25");
    tmux("respawn-pane -k -t qv '" + command + "'");
  }
}

// Writes the script a pane runs: `launch` (lines for the shell) without the QVLOX_ variables
// of the test's own environment; when the program ends, the pane shows its exit status and
// whether the terminal modes are back to normal (line editing and echo on), and stays open.
inline void write_run_script(const std::filesystem::path& path, const std::string& launch) {
  std::ofstream script(path);
  script << "unset QVLOX_HOME QVLOX_PRINTER QVLOX_DRIVE_A QVLOX_DRIVE_B QVLOX_DRIVE_C "
            "QVLOX_DRIVE_D\n"
         << launch << "\n"
         << "status=$?\n"
         << "if stty -a | grep -q -w -e -icanon -e -echo; then modes=raw; else modes=normal; "
            "fi\n"
         << "echo \"ENDED status=$status modes=$modes\"\n"
         << "exec sleep 600\n";
}

// One cell as the terminal shows it.
struct ShownCell {
  std::string text = " ";  // one character, UTF-8
  int fg = -1;             // 0 to 15; -1 the terminal's default
  int bg = -1;
  bool bold = false;
  bool blink = false;
  bool line_drawing = false;  // drawn from the line-drawing character set
};

// The cells of a `capture-pane -e` dump: its SGR sequences and the shifts into and out of
// the line-drawing set (SO, SI) apply to the characters after them.
class ShownScreen {
 public:
  explicit ShownScreen(std::string_view dump) {
    rows_.emplace_back();
    ShownCell pen;
    for (std::size_t i = 0; i < dump.size();) {
      const auto byte = static_cast<unsigned char>(dump[i]);
      if (byte == '\n') {
        rows_.emplace_back();
        ++i;
      } else if (byte == 0x0e || byte == 0x0f) {
        pen.line_drawing = byte == 0x0e;
        ++i;
      } else if (byte == 0x1b && i + 1 < dump.size() && dump[i + 1] == '[') {
        const std::size_t end = dump.find_first_not_of("0123456789;", i + 2);
        if (end == std::string_view::npos) break;
        if (dump[end] == 'm') apply_sgr(dump.substr(i + 2, end - i - 2), pen);
        i = end + 1;
      } else {
        std::size_t length = 1;
        if (byte >= 0xf0) {
          length = 4;
        } else if (byte >= 0xe0) {
          length = 3;
        } else if (byte >= 0xc0) {
          length = 2;
        }
        ShownCell cell = pen;
        cell.text = std::string(dump.substr(i, length));
        rows_.back().push_back(cell);
        i += length;
      }
    }
  }

  // The cell at a row and column counted from 1; a blank past the end of a row.
  ShownCell at(int row, int column) const {
    if (row < 1 || row > static_cast<int>(rows_.size())) return {};
    const auto& cells = rows_[static_cast<std::size_t>(row - 1)];
    if (column < 1 || column > static_cast<int>(cells.size())) return {};
    return cells[static_cast<std::size_t>(column - 1)];
  }

  int rows() const { return static_cast<int>(rows_.size()); }

 private:
  static void apply_sgr(std::string_view text, ShownCell& pen) {
    std::vector<int> codes;
    std::size_t start = 0;
    for (;;) {
      const std::size_t end = text.find(';', start);
      const std::string_view code = text.substr(start, end - start);
      codes.push_back(code.empty() ? 0 : std::stoi(std::string(code)));
      if (end == std::string_view::npos) break;
      start = end + 1;
    }
    for (std::size_t k = 0; k < codes.size(); ++k) {
      const int code = codes[k];
      if (code == 0) {
        const bool line_drawing = pen.line_drawing;
        pen = ShownCell{};
        pen.line_drawing = line_drawing;
      } else if (code == 1) {
        pen.bold = true;
      } else if (code == 22) {
        pen.bold = false;
      } else if (code == 5) {
        pen.blink = true;
      } else if (code == 25) {
        pen.blink = false;
      } else if (code >= 30 && code <= 37) {
        pen.fg = code - 30;
      } else if (code == 39) {
        pen.fg = -1;
      } else if (code >= 40 && code <= 47) {
        pen.bg = code - 40;
      } else if (code == 49) {
        pen.bg = -1;
      } else if (code >= 90 && code <= 97) {
        pen.fg = code - 90 + 8;
      } else if (code >= 100 && code <= 107) {
        pen.bg = code - 100 + 8;
      } else if ((code == 38 || code == 48) && k + 2 < codes.size() && codes[k + 1] == 5) {
        (code == 38 ? pen.fg : pen.bg) = codes[k + 2];
        k += 2;
      }
    }
  }

  std::vector<std::vector<ShownCell>> rows_;
};

class TmuxTerminal {
 public:
  static constexpr auto kDeadline = std::chrono::seconds(20);

  TmuxTerminal() {
    std::string pattern = (std::filesystem::temp_directory_path() / "qvlox-tmux-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    dir_ = pattern;
    socket_ = "qvlox-tmux-" + std::to_string(getpid()) + "-" + dir_.filename().string();
  }

  ~TmuxTerminal() {
    tmux("kill-server");
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }

  TmuxTerminal(const TmuxTerminal&) = delete;
  TmuxTerminal& operator=(const TmuxTerminal&) = delete;

  const std::filesystem::path& dir() const { return dir_; }
  std::filesystem::path home() const { return dir_ / "home"; }

  std::string tmux(const std::string& args) const {
    return shell_output("LC_ALL=C.UTF-8 tmux -L " + socket_ + " -f /dev/null " + args +
                        " 2>/dev/null");
  }

  // Starts the program (a file of the build folder) in an 80 x 25 pane with its data home
  // in the temporary folder, under the terminal type and locale given, with `options` (words
  // for the shell, quoted as need be) after its own. When it ends, the pane shows its exit
  // status and whether the terminal modes are back to normal (line editing and echo on).
  void start(const std::string& program, const std::string& term, const std::string& locale,
             const std::string& options = "") {
    const std::string binary = std::string(QVLOX_BINARY_DIR) + "/" + program;
    std::filesystem::create_directories(home());
    write_run_script(dir_ / "run.sh", "export TERM='" + term + "' LC_ALL='" + locale + "'\n'" +
                                          binary + "' --home '" + home().string() + "' " + options);
    run_in_pane("sh " + (dir_ / "run.sh").string());
  }

  void run_in_pane(const std::string& command) const {
    testing::run_in_pane([this](const std::string& args) { return tmux(args); }, command);
  }

  std::string screen() const { return tmux("capture-pane -p -t qv"); }

  // The program's process: the child of the pane's shell; 0 when there is none.
  long program_pid() const {
    const std::string shell = tmux("display -p -t qv '#{pane_pid}'");
    if (shell.empty()) return 0;
    const std::string pid = std::to_string(std::stol(shell));
    std::ifstream children("/proc/" + pid + "/task/" + pid + "/children");
    long child = 0;
    children >> child;
    return child;
  }
  ShownScreen shown() const { return ShownScreen(tmux("capture-pane -p -e -N -t qv")); }

  // Polls the screen until `text` shows, at most `within`; false (with a failure) when it
  // never does.
  bool wait_for(const std::string& text,
                std::chrono::steady_clock::duration within = kDeadline) const {
    const auto deadline = std::chrono::steady_clock::now() + within;
    std::string last;
    while (std::chrono::steady_clock::now() < deadline) {
      last = screen();
      if (last.find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ADD_FAILURE() << "\"" << text << "\" never showed; the screen:\n" << last;
    return false;
  }

  // Sends the key again every half second until `text` shows: for a key that a screen may
  // drop as typed ahead when it arrives just as the screen is drawn.
  bool press_until(std::string_view bytes, const std::string& text) const {
    const auto deadline = std::chrono::steady_clock::now() + kDeadline;
    while (std::chrono::steady_clock::now() < deadline) {
      send_bytes(bytes);
      const auto retry = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
      while (std::chrono::steady_clock::now() < retry) {
        if (screen().find(text) != std::string::npos) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
    }
    ADD_FAILURE() << "\"" << text << "\" never showed; the screen:\n" << screen();
    return false;
  }

  // Keys by tmux's names ("Space", "Enter", "C-c") or as text.
  void send_keys(const std::string& keys) const { tmux("send-keys -t qv " + keys); }

  // One step of a scripted run: the text the screen shows, then the keys sent (send-keys
  // words).
  struct Step {
    std::string shows;
    std::string keys;
  };

  // Each step in turn; false at the first text that does not show.
  bool converse(std::initializer_list<Step> steps) const {
    return std::ranges::all_of(steps, [this](const Step& step) {
      if (!wait_for(step.shows)) return false;
      send_keys(step.keys);
      return true;
    });
  }

  // Bytes exactly as a terminal would send them.
  void send_bytes(std::string_view bytes) const {
    std::string hex;
    char code[4];
    for (const char byte : bytes) {
      std::snprintf(code, sizeof code, " %02x", static_cast<unsigned char>(byte));
      hex += code;
    }
    tmux("send-keys -t qv -H" + hex);
  }

  void resize(int columns, int rows) const {
    tmux("resize-window -t qv -x " + std::to_string(columns) + " -y " + std::to_string(rows));
  }

 private:
  std::filesystem::path dir_;
  std::string socket_;
};

}  // namespace qvlox::testing
