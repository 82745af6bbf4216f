#pragma once
// The small pieces every dialogue of the logging program is made of: the key wait and the
// clock's next second, the "Press any key" prompt, the flashed messages and coloured texts.

#include <chrono>
#include <string>
#include <string_view>

#include "log/state.hpp"
#include "shared/screen_colours.hpp"

namespace qvlox {

class Console;

// The row of a screen's closing prompt: "Press any key to continue...".
inline constexpr int kPromptRow = 23;

// Waits for a key; stores it upper-cased in p.last_key and returns it. An extended key
// (NUL and scan code) is returned unchanged. Ctrl+C ends the program here as at every other key
// wait of the console.
std::string wait_key(LogProgram& p);
// The time until the programs' clock turns to its next second: a screen that shows the clock
// waits for a key that long between its ticks, so that it wakes once a second, when the
// clock display changes.
std::chrono::milliseconds until_next_second(LogProgram& p);
// "Press any key to continue..." at the prompt row, then wait_key.
std::string press_any_key(LogProgram& p);

// The error tone, then the 17-character text in the message cell of the contest screen in
// colour::kFlash; colour 7 on 0 afterwards.
void flash_message(Console& console, std::string_view text);
// Writes text at (row, column) in the given colours, then returns to 7 on 0.
void put_in(Console& console, int row, int column, Colours colours, std::string_view text);
// The message cell of the contest screen blanked.
void clear_message(Console& console);
// The 80-column title bar of a dialogue: the text in black on white from column 1.
void put_title_bar(Console& console, std::string_view text);
// A dialogue's screen: cleared in 7 on 0, then its title bar.
void open_dialogue(Console& console, std::string_view title);
// `before` from (row, column), then `bright` in bright white, then `after`: "You are presently
// on the 20 Mtr band."
void put_bright_between(Console& console, int row, int column, std::string_view before,
                        const Item& bright, std::string_view after);

// A record field as the screen shows it: the zero bytes of a record never written as blanks.
std::string blanks_for_nul(std::string_view field);

// A call sign of 4 to 10 characters has a digit in position 2 or 3 (the length is tested
// separately by the callers, who answer the two faults differently).
bool has_call_digit(std::string_view call);

// What the form test of a call sign finds wrong with it, as contact entry answers it; the
// correction of a call sign applies the same test.
enum class CallSignFault { none, malformed, too_long };
// A call sign has 4 to 10 characters, a digit in position 2 or 3, and no blank: no station's
// call holds one, and the exports, whose fields blanks part, would read it as two.
CallSignFault call_sign_fault(std::string_view call);

}  // namespace qvlox
