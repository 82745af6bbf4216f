/*
 * Replaces control bytes in text by one shared test, either spelt out, which lengthens the text,
 * or one for one.
 */
#include "shared/untrusted_text.hpp"

namespace qvlox {

bool is_control_byte(char byte) {
  // Where char is signed, bytes from 128 up would be negative and count as below 32.
  const auto code = static_cast<unsigned char>(byte);
  return code < 32 || code == 127;
}

std::string escape_control_bytes(std::string_view text) {
  static constexpr std::string_view kHex = "0123456789abcdef";
  std::string escaped;
  escaped.reserve(text.size());
  for (const char byte : text) {
    if (!is_control_byte(byte)) {
      escaped += byte;
      continue;
    }
    const auto code = static_cast<unsigned char>(byte);
    escaped += "\\x";
    // 0x1b splits into 1 and 11, giving "1b".
    escaped += kHex[code >> 4];
    escaped += kHex[code & 0x0f];
  }
  return escaped;
}

std::string printable_field(std::string_view field) {
  std::string printable(field);
  for (char& byte : printable) {
    if (byte != '\0' && is_control_byte(byte)) byte = '?';
  }
  return printable;
}

}  // namespace qvlox
