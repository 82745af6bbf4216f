/*
 * Translates between keys as the programs read them and the names a script uses for them. Two name
 * tables, one of scan codes and one of characters, serve both directions, so a key added to a
 * table is known to both. Letters with Alt or Ctrl are worked out instead of listed there.
 */
#include "shared/keys.hpp"

#include <array>
#include <cctype>
#include <utility>

namespace qvlox::keys {
namespace {

// PC scan codes of the letter keys, A to Z.
constexpr std::array<int, 26> kLetterScanCodes{30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                                               49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};

constexpr std::array<std::pair<std::string_view, int>, 22> kNamedScanCodes{{
    {"F1", kScanF1},       {"F2", kScanF2},     {"F3", kScanF3},     {"F4", kScanF1 + 3},
    {"F5", kScanF1 + 4},   {"F6", kScanF1 + 5}, {"F7", kScanF1 + 6}, {"F8", kScanF1 + 7},
    {"F9", kScanF1 + 8},   {"F10", kScanF10},   {"F11", kScanF11},   {"F12", kScanF12},
    {"Home", kScanHome},   {"Up", kScanUp},     {"PgUp", kScanPgUp}, {"Left", kScanLeft},
    {"Right", kScanRight}, {"End", kScanEnd},   {"Down", kScanDown}, {"PgDn", kScanPgDn},
    {"Ins", kScanIns},     {"Del", kScanDel},
}};

constexpr std::array<std::pair<std::string_view, char>, 5> kNamedCharacters{{
    {"Enter", kEnter},
    {"Backspace", kBackspace},
    {"Tab", kTab},
    {"Esc", kEscape},
    {"Space", ' '},
}};

}  // namespace

// Either case gives the same code: 'q' is index 16 in the table, scan code 16. The 0 for a
// non-letter is no letter's code, so callers can test for it.
int alt_scan_code(char letter) {
  const int upper = std::toupper(static_cast<unsigned char>(letter));
  if (upper < 'A' || upper > 'Z') return 0;
  return kLetterScanCodes[static_cast<std::size_t>(upper - 'A')];
}

std::optional<std::string> key_from_name(std::string_view name) {
  if (name.size() == 1) return std::string(name);
  for (const auto& [key_name, scan] : kNamedScanCodes) {
    if (name == key_name) return extended(scan);
  }
  for (const auto& [key_name, ch] : kNamedCharacters) {
    if (name == key_name) return std::string(1, ch);
  }
  // The prefix must match exactly, but the letter may be in either case: "Ctrl+c" gives 3, the
  // break key.
  if (name.size() == 6 && name.substr(0, 5) == "Ctrl+") {
    const int upper = std::toupper(static_cast<unsigned char>(name[5]));
    if (upper >= 'A' && upper <= 'Z') return std::string(1, static_cast<char>(upper - 'A' + 1));
  }
  if (name.size() == 5 && name.substr(0, 4) == "Alt+") {
    const int scan = alt_scan_code(name[4]);
    if (scan != 0) return extended(scan);
  }
  return std::nullopt;
}

std::string upper_case(std::string_view text) {
  std::string result(text);
  // A scan code can equal a small letter's code: Alt+F1 is 104, which is 'h', and would turn into
  // 72, the Up key.
  if (is_extended(text)) return result;
  for (char& ch : result) {
    if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
  }
  return result;
}

std::string key_name(std::string_view key) {
  if (is_extended(key)) {
    // Unsigned, because F11 and F12 (133 and 134) would be negative in a signed char and match no
    // entry.
    const int scan = static_cast<unsigned char>(key[1]);
    for (const auto& [name, code] : kNamedScanCodes) {
      if (code == scan) return std::string(name);
    }
    for (std::size_t i = 0; i < kLetterScanCodes.size(); ++i) {
      if (kLetterScanCodes[i] == scan) return "Alt+" + std::string(1, static_cast<char>('A' + i));
    }
    return "Scan" + std::to_string(scan);
  }
  if (key.size() != 1) return std::string(key);
  // Looked up before the Ctrl range, which also covers 8, 9 and 13: code 13 is named "Enter", not
  // "Ctrl+M".
  for (const auto& [name, ch] : kNamedCharacters) {
    if (key[0] == ch) return std::string(name);
  }
  if (key[0] >= 1 && key[0] <= 26)
    return "Ctrl+" + std::string(1, static_cast<char>('A' + key[0] - 1));
  return std::string(key);
}

}  // namespace qvlox::keys
