#pragma once
// The real terminal on ncursesw. Restores the terminal on destruction and on SIGINT, SIGTERM
// and SIGHUP (which end the program through ProgramExit from read_key).

#include <memory>

#include "platform/wait_break.hpp"
#include "shared/terminal.hpp"

namespace qvlox {

class RealTerminal : public Terminal {
 public:
  // What a wait elsewhere (the printer's) watches on this terminal: Ctrl+C typed ends the
  // program with status 0, an exit signal or a hang-up as they do in read_key. Other keys
  // typed meanwhile are kept for read_key.
  virtual WaitBreak wait_break() = 0;
};

std::unique_ptr<RealTerminal> open_ncurses_terminal();

}  // namespace qvlox
