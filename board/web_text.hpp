#pragma once
// Text of the data files on a web page. Calls, exchanges and contest names are code page 437
// bytes; station names are folder names, bytes a peer's machine chose. Either may hold markup,
// quotes or control bytes: each is made UTF-8 first, then escaped for where it goes.

#include <string>
#include <string_view>

namespace qvlox::board {

// A field of a data file (code page 437) as UTF-8; control bytes shown as \xNN.
std::string utf8_of_field(std::string_view cp437);
// A folder's name as UTF-8: its valid UTF-8 kept, any other byte as U+FFFD, control bytes
// shown as \xNN.
std::string utf8_of_name(std::string_view bytes);

// For HTML text and attribute values (quoted): & < > " ' as character references.
std::string html_escaped(std::string_view utf8);
// A JSON string, quotes included; < > & and the line separators escaped as well, so that the
// text stays inert inside a page's script or markup too.
std::string json_string(std::string_view utf8);

}  // namespace qvlox::board
