#pragma once
// The version of qvlox that `--version` reports and the exported files name: the build's
// project(VERSION), given as QVLOX_VERSION; and the address --help gives for bug reports,
// QVLOX_BUG_ADDRESS.

#include <string>
#include <string_view>

namespace qvlox {

inline constexpr std::string_view kQvloxVersion = QVLOX_VERSION;

// The lines after the first of every program's --version, as GNU programs print them:
// the copyright, the licence and the absence of warranty. tools/syncthing-club prints the same.
inline constexpr std::string_view kVersionNotice =
    "Copyright (C) 2026-2027 the qvlox developers.\n"
    "License GPL-3.0-or-later: GNU GPL version 3 or later <https://gnu.org/licenses/gpl.html>.\n"
    "This is free software: you are free to change and redistribute it.\n"
    "There is NO WARRANTY, to the extent permitted by law.\n";

// The last line of every program's --help: where to report bugs. tools/syncthing-club prints
// the same.
inline constexpr std::string_view kReportBugs = "Report bugs to: <" QVLOX_BUG_ADDRESS ">\n";

// What `program --version` prints: "qvlox-log (qvlox) 4.0" and the notice.
inline std::string version_text(std::string_view program) {
  return std::string(program) + " (qvlox) " + std::string(kQvloxVersion) + "\n" +
         std::string(kVersionNotice);
}

}  // namespace qvlox
