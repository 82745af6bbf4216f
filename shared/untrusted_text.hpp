#pragma once
// Text read from a data file, the own log's or a peer's, is untrusted: a control byte in it
// must never reach a terminal or a printer as a command. Code page 437 characters of 128 and
// above are text. DEL (127) counts as a control byte: terminals and printers act on it, and
// nobody types it into a field (the keyboard's DEL is Backspace).

#include <string>
#include <string_view>

namespace qvlox {

// Bytes 0 to 31 and 127.
bool is_control_byte(char byte);

// For standard error: each control byte as \xNN, two lower-case hex digits ("\x1b").
std::string escape_control_bytes(std::string_view text);

// For a printout: each control byte of a data field as '?', so that the field keeps its
// length and the printer only ever acts on the program's own codes. The zero byte is the one
// exception: it is what a field that was never written holds, printed as it is (a printer
// does nothing with it).
std::string printable_field(std::string_view field);

}  // namespace qvlox
