/*
 * Makes text from data files and folder names fit for a page in two steps: the utf8_of functions
 * turn raw bytes into UTF-8 with control bytes made visible, then html_escaped or json_string
 * escapes the result for its place. The second step does not check its input for valid UTF-8, so
 * the first must come before it.
 */
#include "board/web_text.hpp"

#include <cstdio>

#include "shared/cp437.hpp"
#include "shared/untrusted_text.hpp"

namespace qvlox::board {
namespace {

// The length of the valid UTF-8 sequence at the start of `bytes`, or 0.
std::size_t utf8_sequence(std::string_view bytes) {
  // Needs at least one byte; utf8_of_name calls it only while some are left.
  const auto lead = static_cast<unsigned char>(bytes[0]);
  std::size_t length = 0;
  char32_t minimum = 0;
  char32_t value = 0;
  if (lead < 0x80) return 1;
  if ((lead & 0xE0) == 0xC0) {
    length = 2, minimum = 0x80, value = lead & 0x1F;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3, minimum = 0x800, value = lead & 0x0F;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4, minimum = 0x10000, value = lead & 0x07;
  } else {
    return 0;
  }
  if (bytes.size() < length) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    const auto next = static_cast<unsigned char>(bytes[i]);
    if ((next & 0xC0) != 0x80) return 0;
    value = (value << 6) | (next & 0x3F);
  }
  // The minimum refuses overlong forms: C0 AF decodes to 0x2F, below 0x80, so it gives 0. C3 A9
  // gives 0xE9 and passes with length 2. Surrogates and values past 0x10FFFF are refused too.
  if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0;
  return length;
}

}  // namespace

std::string utf8_of_field(std::string_view cp437) {
  // The escapes are plain ASCII, which code page 437 shares.
  return cp437_to_utf8(escape_control_bytes(cp437));
}

std::string utf8_of_name(std::string_view bytes) {
  std::string out;
  while (!bytes.empty()) {
    const std::size_t length = utf8_sequence(bytes);
    if (length == 0) {
      out += "\xEF\xBF\xBD";
      // Only one byte is dropped, so a valid character right after a broken lead byte is kept.
      bytes.remove_prefix(1);
    } else if (length == 1 && is_control_byte(bytes[0])) {
      out += escape_control_bytes(bytes.substr(0, 1));
      bytes.remove_prefix(1);
    } else {
      out.append(bytes.substr(0, length));
      bytes.remove_prefix(length);
    }
  }
  return out;
}

std::string html_escaped(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  // Going byte by byte is enough: every byte of a longer UTF-8 sequence is 0x80 or above and
  // matches no case.
  for (const char ch : utf8) {
    switch (ch) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        out += ch;
    }
  }
  return out;
}

std::string json_string(std::string_view utf8) {
  std::string out = "\"";
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    const auto ch = static_cast<unsigned char>(utf8[i]);
    if (ch == '"' || ch == '\\') {
      out += '\\';
      out += static_cast<char>(ch);
    } else if (ch < 0x20 || ch == 0x7F || ch == '<' || ch == '>' || ch == '&') {
      char text[8];
      std::snprintf(text, sizeof text, "\\u%04x", ch);
      out += text;
    } else if (ch == 0xE2 && i + 2 < utf8.size() && utf8[i + 1] == '\x80' &&
               (utf8[i + 2] == '\xA8' || utf8[i + 2] == '\xA9')) {
      out += utf8[i + 2] == '\xA8' ? "\\u2028" : "\\u2029";
      // With the loop's own step this passes all three bytes of the separator.
      i += 2;
    } else {
      out += static_cast<char>(ch);
    }
  }
  return out + "\"";
}

}  // namespace qvlox::board
