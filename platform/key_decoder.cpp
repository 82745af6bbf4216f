#include "platform/key_decoder.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <utility>

#include "shared/cp437.hpp"
#include "shared/keys.hpp"

namespace qvlox {

namespace {

DecodedKey key(std::string text, std::size_t consumed) {
  return DecodedKey{std::move(text), consumed, false};
}
DecodedKey scan(int code, std::size_t consumed) {
  return key(keys::extended(code), consumed);
}
DecodedKey nothing(std::size_t consumed) {
  return key({}, consumed);
}
DecodedKey incomplete() {
  return DecodedKey{{}, 0, true};
}

bool is_letter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Function key number (1 to 12) with an xterm modifier parameter (1 none, 2 Shift, 3 Alt,
// 5 Ctrl, combinations taken by their strongest part).
DecodedKey function_key(int number, int modifier, std::size_t consumed) {
  if (number == 11) return scan(keys::kScanF11, consumed);
  if (number == 12) return scan(keys::kScanF12, consumed);
  int bits = modifier > 1 ? modifier - 1 : 0;  // 1 Shift, 2 Alt, 4 Ctrl
  int base = keys::kScanF1;
  if (bits & 2) {
    base = keys::kScanAltF1;
  } else if (bits & 4) {
    base = keys::kScanCtrlF1;
  } else if (bits & 1) {
    base = keys::kScanShiftF1;
  }
  return scan(base + number - 1, consumed);
}

// The keys of "ESC [ n ~" (xterm, rxvt and the Linux console) that have no function number.
constexpr std::array<std::pair<int, int>, 8> kTildeKeys{{
    {1, keys::kScanHome},
    {2, keys::kScanIns},
    {3, keys::kScanDel},
    {4, keys::kScanEnd},
    {5, keys::kScanPgUp},
    {6, keys::kScanPgDn},
    {7, keys::kScanHome},
    {8, keys::kScanEnd},
}};

// The function keys of "ESC [ n ~": the numbers from `first` to `last` are F`function` on.
struct TildeFunctionKeys {
  int first;
  int last;
  int function;
};
constexpr std::array<TildeFunctionKeys, 3> kTildeFunctionKeys{
    {{11, 15, 1}, {17, 21, 6}, {23, 24, 11}}};

// The key of "ESC [ n ~".
DecodedKey tilde_key(int number, int modifier, std::size_t consumed) {
  for (const auto& [code, scan_code] : kTildeKeys) {
    if (code == number) return scan(scan_code, consumed);
  }
  for (const TildeFunctionKeys& range : kTildeFunctionKeys) {
    if (number >= range.first && number <= range.last) {
      return function_key(number - range.first + range.function, modifier, consumed);
    }
  }
  return nothing(consumed);
}

// The letters ending "ESC [ ..." or "ESC O ..." that name a key; P to S are F1 to F4.
constexpr std::array<std::pair<char, int>, 7> kFinalLetterKeys{{
    {'A', keys::kScanUp},
    {'B', keys::kScanDown},
    {'C', keys::kScanRight},
    {'D', keys::kScanLeft},
    {'H', keys::kScanHome},
    {'F', keys::kScanEnd},
    {'Z', keys::kScanShiftTab},
}};

// The key of a letter ending "ESC [ ..." or "ESC O ...".
DecodedKey final_letter_key(char final, int modifier, std::size_t consumed) {
  if (final >= 'P' && final <= 'S') return function_key(final - 'P' + 1, modifier, consumed);
  for (const auto& [letter, scan_code] : kFinalLetterKeys) {
    if (letter == final) return scan(scan_code, consumed);
  }
  return nothing(consumed);
}

// "ESC [" and what follows: parameters (digits and ';') up to a final byte.
DecodedKey decode_csi(std::string_view input, bool input_ended) {
  std::size_t i = 2;
  if (i < input.size() && input[i] == '[') {  // Linux console F1 to F5: ESC [ [ A to E
    if (i + 1 >= input.size()) return input_ended ? nothing(input.size()) : incomplete();
    char c = input[i + 1];
    if (c >= 'A' && c <= 'E') return function_key(c - 'A' + 1, 1, i + 2);
    return nothing(i + 2);
  }
  std::array<int, 2> params{0, 0};  // key number, modifier; 0 when absent
  std::size_t param = 0;
  for (; i < input.size(); ++i) {
    char c = input[i];
    if (c >= '0' && c <= '9') {
      if (param < params.size() && params[param] < 1000) {
        params[param] = params[param] * 10 + (c - '0');
      }
    } else if (c == ';') {
      ++param;
    } else if (c >= 0x40 && c <= 0x7e) {
      int modifier = params[1] == 0 ? 1 : params[1];
      if (c == '~') return tilde_key(params[0], modifier, i + 1);
      return final_letter_key(c, modifier, i + 1);
    } else if (c < 0x20 || c > 0x7e) {
      // Not a well-formed sequence: drop what came so far and decode the rest anew.
      return nothing(i);
    }
  }
  return input_ended ? nothing(input.size()) : incomplete();
}

// What follows a lone Escape byte.
DecodedKey decode_escape(std::string_view input, bool input_ended) {
  if (input.size() == 1) return input_ended ? key(std::string(1, keys::kEscape), 1) : incomplete();
  char next = input[1];
  if (next == '[') {
    if (input.size() == 2 && input_ended) return key(std::string(1, keys::kEscape), 1);
    return decode_csi(input, input_ended);
  }
  if (next == 'O') {
    if (input.size() == 2) {
      if (input_ended) return scan(keys::alt_scan_code('O'), 2);
      return incomplete();
    }
    char c = input[2];
    if (c == 'M') return key(std::string(1, keys::kEnter), 3);  // keypad Enter
    if (c >= 'A' && c <= 'Z') return final_letter_key(c, 1, 3);
    // The keypad in application mode: ESC O p to y are the digits, j k m n o the signs.
    if (c >= 'p' && c <= 'y') return key(std::string(1, static_cast<char>('0' + (c - 'p'))), 3);
    static constexpr std::string_view signs = "*+,-./";
    if (c >= 'j' && c <= 'o') return key(std::string(1, signs[c - 'j']), 3);
    return scan(keys::alt_scan_code('O'), 2);
  }
  if (is_letter(next)) return scan(keys::alt_scan_code(next), 2);
  if (next >= '1' && next <= '9') return scan(keys::kScanAlt1 + (next - '1'), 2);
  if (next == '0') return scan(keys::kScanAlt1 + 9, 2);
  return key(std::string(1, keys::kEscape), 1);
}

// Control bytes and the ASCII range.
DecodedKey decode_ascii(unsigned char c) {
  switch (c) {
    case 0:
      return scan(keys::kScanCtrlAt, 1);
    case '\r':
    case '\n':
      return key(std::string(1, keys::kEnter), 1);
    case 8:
    case 127:
      return key(std::string(1, keys::kBackspace), 1);
    default:
      return key(std::string(1, static_cast<char>(c)), 1);
  }
}

std::size_t utf8_length(unsigned char lead) {
  if (lead >= 0xc2 && lead <= 0xdf) return 2;
  if (lead >= 0xe0 && lead <= 0xef) return 3;
  if (lead >= 0xf0 && lead <= 0xf4) return 4;
  return 0;
}

bool is_continuation(unsigned char c) {
  return (c & 0xc0) == 0x80;
}

// A character of two or more bytes: Alt+letter when it is a letter with the eighth bit set,
// else its code page 437 code; nothing when code page 437 lacks it.
DecodedKey decode_utf8(std::string_view input, bool input_ended) {
  auto lead = static_cast<unsigned char>(input[0]);
  std::size_t length = utf8_length(lead);
  std::size_t valid = 1;
  while (valid < input.size() && valid < length &&
         is_continuation(static_cast<unsigned char>(input[valid]))) {
    ++valid;
  }
  if (length == 0 || valid < length) {
    if (length != 0 && valid == input.size() && !input_ended) return incomplete();
    // A raw byte with the eighth bit set (a terminal that is not in UTF-8).
    if (lead >= 0xe1 && lead <= 0xfa) return scan(keys::alt_scan_code(char(lead - 0x80)), 1);
    return nothing(valid);
  }
  char32_t code = lead & (0x7f >> length);
  for (std::size_t i = 1; i < length; ++i) code = (code << 6) | (input[i] & 0x3f);
  if (code >= 0xe1 && code <= 0xfa) {
    return scan(keys::alt_scan_code(static_cast<char>(code - 0x80)), length);
  }
  std::optional<std::uint8_t> cp = unicode_to_cp437(code);
  if (!cp) return nothing(length);
  return key(std::string(1, static_cast<char>(*cp)), length);
}

}  // namespace

DecodedKey decode_key(std::string_view input, bool input_ended) {
  if (input.empty()) return DecodedKey{};
  auto first = static_cast<unsigned char>(input[0]);
  if (first == keys::kEscape) return decode_escape(input, input_ended);
  if (first < 0x80) return decode_ascii(first);
  return decode_utf8(input, input_ended);
}

}  // namespace qvlox
