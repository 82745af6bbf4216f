#pragma once
// Code page 437 and Unicode.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qvlox {

char32_t cp437_to_unicode(std::uint8_t code);
std::optional<std::uint8_t> unicode_to_cp437(char32_t ch);

// Code page 437 bytes as UTF-8 text, and back (characters code page 437 lacks become '?').
std::string cp437_to_utf8(std::string_view bytes);
std::string utf8_to_cp437(std::string_view utf8);

// Code page 437 bytes as plain ASCII for the exchange formats: accented letters lose their
// accents (e -> e, ss for the sharp s), line drawing becomes + - |, and what has no ASCII
// likeness (control characters included) becomes '?'.
std::string cp437_to_ascii(std::string_view bytes);

}  // namespace qvlox
