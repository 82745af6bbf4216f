#pragma once
// The real `log` in a tmux pane, driven through its usual dialogues: a new log on drive A:,
// a restore of drive A:, one contact after another, each waited for until the screen counts
// it. For end-to-end tests of what reaches the data files.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "tests/tmux_terminal.hpp"

namespace qvlox::testing {

inline std::string file_bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The contact total of the contest screen (the panel line under "Total  Contacts"); -1 when
// the contest screen is not showing.
inline int shown_total(const std::string& screen) {
  const std::size_t label = screen.find("Total  Contacts");
  if (label == std::string::npos) return -1;
  const std::size_t line = screen.find('\n', label);
  if (line == std::string::npos) return -1;
  const std::size_t panel = screen.rfind("\u2551", screen.find('\n', line + 1));
  std::string digits;
  for (std::size_t i = screen.rfind("\u2551", panel - 1); i < panel; ++i) {
    if (screen[i] >= '0' && screen[i] <= '9') digits += screen[i];
  }
  return digits.empty() ? -1 : std::stoi(digits);
}

// From the contest name question of a new log's setup: a sprint with RST as its one exchange,
// the same-station rule on, then 20 m CW; true once the contest screen shows `shows`.
inline bool set_up_sprint(const TmuxTerminal& terminal, const std::string& shows = "CALL SIGN:") {
  return terminal.converse({{"Enter the name of the contest", "sprint Enter"},
                            {"2nd piece", "rst Enter"},
                            {"3rd piece", "Enter"},
                            {"same station", "y j 2"}}) &&
         terminal.wait_for(shows);
}

// From log's title: a new Field Day log on drive C: under the call sign `call`, on 20 m CW;
// true once the contest screen shows `shows`.
inline bool set_up_field_day_on_c(const TmuxTerminal& terminal, const std::string& call,
                                  const std::string& shows = "Fn1, Help") {
  return terminal.converse({{"ZEPHYRQUILLBINDER", "Space"},
                            {"Are these correct", "y n c n"},
                            {"Enter your call sign", call + " Enter"},
                            {"Enter the name of the contest", "'field day' Enter j 2"}}) &&
         terminal.wait_for(shows);
}

class TmuxLog {
 public:
  TmuxTerminal& terminal() { return terminal_; }
  std::filesystem::path home() const { return terminal_.home(); }

  // Starts the program with `options` after its own and waits for the clock to be accepted.
  bool start(const std::string& options = "") {
    terminal_.start("log", "xterm-256color", "C.UTF-8", options);
    return terminal_.converse({{"ZEPHYRQUILLBINDER", "Space"}}) &&
           terminal_.wait_for("Are these correct");
  }

  // After start: a new log on drive A:, a contest with RST as its one exchange, on 20 m CW.
  // `disk_answer` answers the blank-disk dialogue when the drive's folder holds files.
  bool set_up_new_log(const std::string& disk_answer = "n") {
    terminal_.send_keys("y n a");
    if (!terminal_.wait_for("Insert a blank formatted")) return false;
    terminal_.send_keys("x");
    if (!wait_for_either("printout while making contacts", "Do you want to erase them")) {
      return false;
    }
    if (terminal_.screen().find("Do you want to erase them") != std::string::npos) {
      terminal_.send_keys(disk_answer);
      if (!wait_for_either("printout while making contacts", "Press any key")) return false;
      if (terminal_.screen().find("Press any key") != std::string::npos) {
        terminal_.send_keys("Space");
        if (!terminal_.wait_for("printout while making contacts")) return false;
      }
    }
    terminal_.send_keys("n k1abc Enter");
    return set_up_sprint(terminal_);
  }

  // After start: the restore of drive A: up to its "Press any key" after the disk prompt.
  bool ask_restore() {
    terminal_.send_keys("y y");
    if (!terminal_.wait_for("Insert the data disk in Drive A:")) return false;
    terminal_.send_keys("x");
    return true;
  }

  // After the restore: band and mode picked; the total shown then.
  int choose_band_and_mode() {
    if (!terminal_.wait_for("LETTER of the band")) return -1;
    terminal_.send_keys("j");
    if (!terminal_.wait_for("NUMBER of the mode")) return -1;
    terminal_.send_keys("2");
    if (!terminal_.wait_for("Fn1, Help")) return -1;
    return total();
  }

  // After start: the whole restore of drive A:, on 20 m CW; the total shown then.
  int restore() {
    if (!ask_restore()) return -1;
    return choose_band_and_mode();
  }

  // One contact with the RST default; true once the screen counts it.
  bool log_contact(const std::string& call) {
    const int before = total();
    send_contact(call);
    const auto deadline = std::chrono::steady_clock::now() + TmuxTerminal::kDeadline;
    while (total() != before + 1) {
      if (std::chrono::steady_clock::now() >= deadline) {
        ADD_FAILURE() << call << " was never counted; the screen:\n" << terminal_.screen();
        return false;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
  }

  // The keys of one contact with the RST default, nothing waited for.
  void send_contact(const std::string& call) { terminal_.send_keys(call + " Enter Enter"); }

  int total() const { return shown_total(terminal_.screen()); }

  bool wait_for_either(const std::string& one, const std::string& other) {
    const auto deadline = std::chrono::steady_clock::now() + TmuxTerminal::kDeadline;
    while (std::chrono::steady_clock::now() < deadline) {
      const std::string screen = terminal_.screen();
      if (screen.find(one) != std::string::npos || screen.find(other) != std::string::npos) {
        return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ADD_FAILURE() << "neither \"" << one << "\" nor \"" << other << "\" showed; the screen:\n"
                  << terminal_.screen();
    return false;
  }

 private:
  TmuxTerminal terminal_;
};

}  // namespace qvlox::testing
