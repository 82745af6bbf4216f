/*
 * Converts between code page 437 bytes, Unicode and UTF-8 by table, and to plain ASCII by a
 * separate table of likenesses. The forward glyph tables are the one source: the reverse lookup is
 * built from them on first use, so a changed glyph changes both directions. The string functions
 * work a byte or a character at a time on top of the single-code lookups.
 */
#include "shared/cp437.hpp"

#include <array>
#include <unordered_map>

namespace qvlox {
namespace {

// The glyphs of codes 0 to 31 and 127 to 255; 32 to 126 are ASCII.
constexpr std::array<char32_t, 32> kLowGlyphs{
    U' ',      U'\u263A', U'\u263B', U'\u2665', U'\u2666', U'\u2663', U'\u2660', U'\u2022',
    U'\u25D8', U'\u25CB', U'\u25D9', U'\u2642', U'\u2640', U'\u266A', U'\u266B', U'\u263C',
    U'\u25BA', U'\u25C4', U'\u2195', U'\u203C', U'\u00B6', U'\u00A7', U'\u25AC', U'\u21A8',
    U'\u2191', U'\u2193', U'\u2192', U'\u2190', U'\u221F', U'\u2194', U'\u25B2', U'\u25BC'};

// Index 0 is code 127, so code 128 is at index 1.
constexpr std::array<char32_t, 129> kHighGlyphs{
    U'\u2302',
    // 128
    U'\u00C7', U'\u00FC', U'\u00E9', U'\u00E2', U'\u00E4', U'\u00E0', U'\u00E5', U'\u00E7',
    U'\u00EA', U'\u00EB', U'\u00E8', U'\u00EF', U'\u00EE', U'\u00EC', U'\u00C4', U'\u00C5',
    // 144
    U'\u00C9', U'\u00E6', U'\u00C6', U'\u00F4', U'\u00F6', U'\u00F2', U'\u00FB', U'\u00F9',
    U'\u00FF', U'\u00D6', U'\u00DC', U'\u00A2', U'\u00A3', U'\u00A5', U'\u20A7', U'\u0192',
    // 160
    U'\u00E1', U'\u00ED', U'\u00F3', U'\u00FA', U'\u00F1', U'\u00D1', U'\u00AA', U'\u00BA',
    U'\u00BF', U'\u2310', U'\u00AC', U'\u00BD', U'\u00BC', U'\u00A1', U'\u00AB', U'\u00BB',
    // 176
    U'\u2591', U'\u2592', U'\u2593', U'\u2502', U'\u2524', U'\u2561', U'\u2562', U'\u2556',
    U'\u2555', U'\u2563', U'\u2551', U'\u2557', U'\u255D', U'\u255C', U'\u255B', U'\u2510',
    // 192
    U'\u2514', U'\u2534', U'\u252C', U'\u251C', U'\u2500', U'\u253C', U'\u255E', U'\u255F',
    U'\u255A', U'\u2554', U'\u2569', U'\u2566', U'\u2560', U'\u2550', U'\u256C', U'\u2567',
    // 208
    U'\u2568', U'\u2564', U'\u2565', U'\u2559', U'\u2558', U'\u2552', U'\u2553', U'\u256B',
    U'\u256A', U'\u2518', U'\u250C', U'\u2588', U'\u2584', U'\u258C', U'\u2590', U'\u2580',
    // 224
    U'\u03B1', U'\u00DF', U'\u0393', U'\u03C0', U'\u03A3', U'\u03C3', U'\u00B5', U'\u03C4',
    U'\u03A6', U'\u0398', U'\u03A9', U'\u03B4', U'\u221E', U'\u03C6', U'\u03B5', U'\u2229',
    // 240
    U'\u2261', U'\u00B1', U'\u2265', U'\u2264', U'\u2320', U'\u2321', U'\u00F7', U'\u2248',
    U'\u00B0', U'\u2219', U'\u00B7', U'\u221A', U'\u207F', U'\u00B2', U'\u25A0', U'\u00A0'};

// The ASCII likeness of codes 128 to 255.
constexpr std::array<std::string_view, 128> kAsciiLikeness{
    // 128
    "C", "u", "e", "a", "a", "a", "a", "c", "e", "e", "e", "i", "i", "i", "A", "A",
    // 144
    "E", "ae", "AE", "o", "o", "o", "u", "u", "y", "O", "U", "c", "L", "Y", "Pt", "f",
    // 160
    "a", "i", "o", "u", "n", "N", "a", "o", "?", "-", "-", "1/2", "1/4", "!", "<<", ">>",
    // 176: shades, then line drawing
    "#", "#", "#", "|", "+", "+", "+", "+", "+", "+", "|", "+", "+", "+", "+", "+",
    // 192
    "+", "+", "+", "+", "-", "+", "+", "+", "+", "+", "+", "+", "+", "-", "+", "+",
    // 208: line drawing, then blocks
    "+", "+", "+", "+", "+", "+", "+", "+", "+", "+", "+", "#", "#", "#", "#", "#",
    // 224
    "a", "ss", "G", "p", "S", "s", "u", "t", "F", "Th", "O", "d", "?", "f", "e", "?",
    // 240
    "=", "+-", ">=", "<=", "?", "?", "/", "~", "o", ".", ".", "?", "n", "2", "#", " "};

const std::unordered_map<char32_t, std::uint8_t>& reverse_table() {
  static const auto table = [] {
    std::unordered_map<char32_t, std::uint8_t> map;
    // Code 0 is left out because its glyph is the blank, which belongs to code 32.
    for (int code = 255; code >= 1; --code)
      map[cp437_to_unicode(static_cast<std::uint8_t>(code))] = static_cast<std::uint8_t>(code);
    return map;
  }();
  return table;
}

// Code points from 0x80 are split into six-bit groups behind a lead byte that tells the length:
// U+00C7 becomes C3 87. The glyphs in the tables are all below U+10000 and so take at most three
// bytes.
void append_utf8(std::string& out, char32_t ch) {
  const auto c = static_cast<std::uint32_t>(ch);
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

}  // namespace

char32_t cp437_to_unicode(std::uint8_t code) {
  if (code < 32) return kLowGlyphs[code];
  if (code < 127) return code;
  return kHighGlyphs[code - 127];
}

std::optional<std::uint8_t> unicode_to_cp437(char32_t ch) {
  // ASCII needs no lookup. Code point 127 and those below 32 are not glyphs in the table and give
  // nothing, although the codes 127 and 1 to 31 themselves are reached through their glyphs.
  if (ch >= 32 && ch < 127) return static_cast<std::uint8_t>(ch);
  const auto& table = reverse_table();
  const auto found = table.find(ch);
  if (found == table.end()) return std::nullopt;
  return found->second;
}

// Control codes become their glyphs, so byte 10 gives U+25D9 and not a line feed. Byte 0 becomes a
// blank and would come back as 32.
std::string cp437_to_utf8(std::string_view bytes) {
  std::string out;
  for (const char byte : bytes) append_utf8(out, cp437_to_unicode(static_cast<std::uint8_t>(byte)));
  return out;
}

std::string utf8_to_cp437(std::string_view utf8) {
  std::string out;
  std::size_t i = 0;
  while (i < utf8.size()) {
    const auto lead = static_cast<unsigned char>(utf8[i]);
    int length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    // A character cut off by the end of the text is taken as a single byte, which keeps the loop
    // below from reading past the end.
    if (i + static_cast<std::size_t>(length) > utf8.size()) length = 1;
    // The mask keeps the lead byte's value bits: 0x1F, 0x0F or 0x07 for lengths 2, 3 and 4. C3 87
    // gives 3, then 3 * 64 + 7 = 0xC7, which is code 128.
    char32_t ch = length == 1 ? lead : lead & (0x3F >> (length - 1));
    for (int k = 1; k < length; ++k)
      ch = (ch << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
    i += static_cast<std::size_t>(length);
    // Tested before the lookup, which would turn tabs and line ends into '?'.
    if (ch < 32) {
      out += static_cast<char>(ch);  // control characters pass as they are
      continue;
    }
    const auto code = unicode_to_cp437(ch);
    out += code ? static_cast<char>(*code) : '?';
  }
  return out;
}

std::string cp437_to_ascii(std::string_view bytes) {
  std::string out;
  for (const char byte : bytes) {
    const auto code = static_cast<std::uint8_t>(byte);
    if (code >= 128) {
      // The result can be longer than the input: code 171 is one byte and becomes "1/2". A width
      // limit therefore has to be applied after this conversion.
      out += kAsciiLikeness[code - 128];
    } else {
      out += code >= 32 && code < 127 ? byte : '?';
    }
  }
  return out;
}

}  // namespace qvlox
