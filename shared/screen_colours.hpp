#pragma once
// The colours of the screens by what they mean. A colour is a PC text attribute: foreground 0
// to 15 (0 black, 7 white, 15 bright white), 16 added to make it blink, on background 0 to 7.

namespace qvlox {

struct Colours {
  int fg;
  int bg;
};

namespace colour {
inline constexpr int kBlack = 0;
inline constexpr int kWhite = 7;
inline constexpr int kBrightWhite = 15;
inline constexpr int kBlinking = 16;  // added to a foreground

// Every text unless it says otherwise; each screen returns to it.
inline constexpr Colours kNormal{kWhite, kBlack};
// Black on white: title bars, the current cell of the grid and its count, the clock's fields.
inline constexpr Colours kReverse{kBlack, kWhite};
// Bright white: a value inside a sentence, the prompt of a typed answer.
inline constexpr Colours kBright{kBrightWhite, kBlack};
// Blinking bright white: what waits on the operator (the entry field asked for, the elapsed
// time alarm, a refused answer, the printer to turn on).
inline constexpr Colours kAttention{kBlinking + kBrightWhite, kBlack};
// Bright cyan: a value the program offers in an entry field, which Enter takes and a key
// replaces (an exchange from the call history).
inline constexpr Colours kOffered{11, kBlack};
// Blinking black on white, with the error tone: the flashed messages.
inline constexpr Colours kFlash{kBlinking + kBlack, kWhite};
}  // namespace colour

// What `screen` (a Console) writes next is in `colours`.
template <class Screen>
void set_colours(Screen& screen, Colours colours) {
  screen.set_color(colours.fg, colours.bg);
}

}  // namespace qvlox
