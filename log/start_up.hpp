#pragma once
// The logging program from its start: the title, the clock, the choice between restoring the
// saved log and beginning a new one on a data drive, then the contact entry loop.

#include <filesystem>
#include <span>
#include <vector>

#include "log/state.hpp"
#include "shared/console.hpp"
#include "shared/platform.hpp"
#include "shared/screen_spans.hpp"

namespace qvlox {

// Returns the exit status (0) when the operator quits from the help menu, on a blank screen.
// Ctrl+C and the signals that end the program end it through ProgramExit from any screen, and
// in tests a terminal that runs out of keys ends it. Run-time errors (RunError) of the drives,
// the printer and the clock are answered inside, by the dialogue that met them. With peers in
// `club`, the duplicate check and the F3 screen take in the other stations of the club. With
// a radio, the entry screen follows its band and mode and each contact's frequency is stored.
// With a keyer, F4 to F12 send its messages and row 25 shows it. With a WSJT-X link, the
// contacts it logs are stored as the entry screen idles, those of the journal as the program
// started first, once each. With known calls, those holding what is typed of a call sign show
// on row 23; with a call history, a complete call's exchange is offered in its fields.
int run_log(Console& console, Platform& platform, const LogClub& club = {},
            const LogRadio& radio = {}, const LogKeyer& keyer = {}, LogWsjtx wsjtx = {},
            const CallAids& aids = {});

// The title and the data drive question, for the list of every static screen.
std::span<const NamedScreen> start_up_screens();

}  // namespace qvlox
