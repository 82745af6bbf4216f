#pragma once
// The report program as a whole: title, menu, load, sort, print, and round again. Never
// returns; it ends through ProgramExit (Ctrl+C) or a RunError that main reports.

#include "reporter/club_settings.hpp"
#include "shared/console.hpp"
#include "shared/platform.hpp"

namespace qvlox {

// With peers in `club`, the reports are of the club's log, and the peers left out are named
// before the menu whenever that list changes.
void run_reporter(Console& console, Platform& platform, const reporter::ClubSettings& club = {});

}  // namespace qvlox
