#pragma once
// The report program as a whole: title, menu, load, sort, print, and round again; and the
// steps of that round that are not the sort or the print.

#include <span>
#include <string>
#include <vector>

#include "club/club_settings.hpp"
#include "club/report_session.hpp"
#include "shared/console.hpp"
#include "shared/platform.hpp"
#include "shared/printer_stream.hpp"
#include "shared/screen_spans.hpp"

namespace qvlox {

// Never returns; it ends through ProgramExit (Ctrl+C) or a RunError that main reports. With
// peers in `club`, the reports are of the club's log, and the peers left out are named
// before the menu whenever that list changes.
[[noreturn]] void run_reporter(Console& console, Platform& platform,
                               const reporter::ClubSettings& club = {});

}  // namespace qvlox

namespace qvlox::reporter {

// Waits for a key and returns it upper-cased. Ctrl+C ends the program, as at every key wait.
std::string read_choice(Console& console);
// "Press any key to continue ..." on row 23, then a key, discarded.
void continue_prompt(Console& console);
void show_menu(ReportSession& session, Console& console);
// Reads drive A:'s log into the session's table, with the other stations of `club` after it,
// showing on `screen` (when there is one) how many records were obtained; returns a line for
// each damaged record and each peer left out.
LeftOut load_log(ReportSession& session, Console* screen, Platform& platform,
                 const ClubSettings& club = {});
// The lines of the peers of `club` that would be left out of a report now.
std::vector<std::string> peers_left_out(Platform& platform, const ClubSettings& club);
// `lines` from column 3 of `first_row` on, a line longer than the screen's room over the rows
// below it; those that do not fit by `last_row` are counted on the row after it.
void put_lines(Console& console, std::span<const std::string> lines, int first_row, int last_row);
// The peers left out, one line each, then a key.
void show_peers_left_out(Console& console, std::span<const std::string> lines);
// One pass of the cycle: fresh state, menu, load, sort, print.
void restart_reporter(Console& console, PrinterStream& printer, Platform& platform,
                      const ClubSettings& club = {});
// The printer reset sent once before the first printout of a run.
void reset_printer(PrinterStream& printer);

// The static screens of the program, for the check that every span fits the screen.
std::span<const NamedScreen> reporter_screens();

}  // namespace qvlox::reporter
