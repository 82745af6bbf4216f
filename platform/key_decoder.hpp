#pragma once
// Terminal input bytes to the programs' key codes: a pure function, tested from a table.

#include <cstddef>
#include <string>
#include <string_view>

namespace qvlox {

struct DecodedKey {
  std::string key;           // key code as poll_key returns it; empty when nothing usable
  std::size_t consumed = 0;  // bytes used from the input
  bool incomplete = false;   // the bytes may be the start of a longer sequence
};

// Decodes the first key of UTF-8 terminal input (escape sequences of xterm and the Linux
// console, Alt as Escape + letter or as the letter with its eighth bit set). `input_ended`
// says that no more bytes are coming (the wait for the rest of a sequence has run out): a
// prefix is then decoded as far as it goes (a lone Escape is the Esc key) and never incomplete.
DecodedKey decode_key(std::string_view input, bool input_ended = false);

}  // namespace qvlox
