#pragma once
// The real terminal on ncursesw. Restores the terminal on destruction and on SIGINT, SIGTERM
// and SIGHUP (which end the program through ProgramExit from read_key).

#include <memory>

#include "shared/terminal.hpp"

namespace qvlox {

std::unique_ptr<Terminal> open_ncurses_terminal();

}  // namespace qvlox
