#pragma once
// The logging program as a whole: start-up, setup, the contact entry loop. Never returns;
// it ends through ProgramExit (quit) or when the terminal runs out of keys in tests.
//
// The routines below belong to the main module; the other modules call them with the one
// LogProgram of the run. Run-time errors (RunError) of the drives, the printer and the clock
// are thrown by the routines that meet them unless a routine says it handles them itself.

#include <string>
#include <string_view>

#include "log/state.hpp"
#include "shared/console.hpp"
#include "shared/platform.hpp"

namespace qvlox {

[[noreturn]] void run_log(Console& console, Platform& platform);

// --- shared small routines ---

// Waits for a key; stores it upper-cased in session.last_key and returns it. An extended key
// (NUL and scan code) is returned unchanged. Ctrl+C ends the program here as at every other key
// wait of the console.
std::string wait_key(LogProgram& p);
// A record field as shown on screen: the zero bytes of a record never written show as blanks.
std::string shown(std::string_view field);
// "Press any key to continue..." at row 23, column 1, then wait_key.
std::string press_any_key(LogProgram& p);
// The error tone, then the 17-character text in the message cell (row 12, column 63) in
// blinking black on white; colour 7 on 0 afterwards.
void flash_message(LogProgram& p, std::string_view text);
// The error tone, then the text at row 12 from `column` in blinking black on white.
void setup_message(LogProgram& p, std::string_view text, int column);
// The current band and mode cell of the grid in reverse video (nothing before a choice).
void mark_current_cell(LogProgram& p);

// --- the contact entry loop ---

// The contact entry loop; never returns. Catches RestartMainLoop at its top, and answers
// run-time errors met there with the error box and a redraw of the contest screen.
[[noreturn]] void main_loop(LogProgram& p);
// Puts p.entry.dupe_key in the scratch slot and compares it with every live slot; on a hit
// shows "  WORKED BEFORE  ", empties the key and returns false.
bool check_duplicate(LogProgram& p);
// Draws the contest screen for the current setup and session (the bwd module).
void draw_contest_screen(LogProgram& p);
// The contest screen drawn again with counts, total, score and the current cell; hot keys
// are left on (drawing the screen arms them).
void redraw_contest_screen(LogProgram& p);
// redraw_contest_screen, then back to the top of main_loop (throws RestartMainLoop).
[[noreturn]] void return_to_log(LogProgram& p);

// --- start-up and setup dialogues ---

void show_title(LogProgram& p);
// Clock screen: returns when the operator accepts the time and date shown. A refused date or
// time shows the error box and starts the screen again.
void set_clock(LogProgram& p);
// From the system date: date_text ("15 Jun 24") and day_name ("SATURDAY").
void make_date_text(LogProgram& p);
void day_of_week(LogProgram& p);
// Asks the printout question until Y or N; Y resets the printer (RunError 25 when it fails).
void ask_printout(LogProgram& p);
void ask_operator_call(LogProgram& p);
void ask_contest_name(LogProgram& p);
void explain_exchanges(LogProgram& p);
void ask_exch2_name(LogProgram& p);
void ask_exch3_name(LogProgram& p);
void ask_same_station_rule(LogProgram& p);
// The setup from the printout question on, then the contest screen and main_loop.
[[noreturn]] void setup_from_printout(LogProgram& p);

// --- band and mode ---

void choose_band(LogProgram& p);
void choose_mode(LogProgram& p);

// --- persistence ---

// Stores the contact in p.entry as record contact_count + 1 of the contact file on the data
// drive (throws RunError when the drive refuses it).
void write_contact(LogProgram& p);
// Clears the screen and writes the setup record (and, for Field Day, the Field Day record).
// A failed write shows the error box and returns; the setup stays in memory for the next
// write_setup.
void write_setup(LogProgram& p);
// Writes the Field Day record (throws RunError).
void write_field_day_record(LogProgram& p);
// Reads the saved log of drive A. Returns false, after telling the operator, when drive A
// holds no saved log.
bool restore_log(LogProgram& p);
void read_field_day_record(LogProgram& p);
// Prints the contact when printing is on; with printing off it stores it again.
void print_contact(LogProgram& p);

// --- scoring ---

// Computes the score and shows it in the panel ("NOT" / "CALCULATING" while it is 0);
// nothing for a CQ contest.
void show_score(LogProgram& p);

// --- hot keys ---

// The F1 and F2 handlers, installed at start-up and on only while the entry loop idles.
// Both end on the contest screen at the top of main_loop, or end the program (log/help_menu.hpp).
void help_menu(LogProgram& p);
void show_abbreviations_and_return(LogProgram& p);

// --- errors ---

// The error box with the error number, a key press, and the continuations of the handler:
// 25 asks the printout question again. The caller goes on from where the error leaves it
// (set_clock starts itself again after 5; main_loop redraws the contest screen). An empty
// blank disk (53) never comes here: the blank-disk dialogue goes on to the printout question.
void error_recovery(LogProgram& p, int error_number);

}  // namespace qvlox
