#pragma once
// Key codes as poll_key returns them: one character for an ordinary key (its code page 437
// code), or NUL followed by the PC scan code for a key without a character.

#include <optional>
#include <string>
#include <string_view>

namespace qvlox::keys {

inline constexpr char kEnter = 13;
inline constexpr char kBackspace = 8;
inline constexpr char kTab = 9;
inline constexpr char kEscape = 27;
// Ctrl+C, the break key: it ends either program at any key wait.
inline constexpr char kBreak = 3;

// NUL plus a scan code.
inline std::string extended(int scan_code) {
  return std::string{'\0', static_cast<char>(scan_code)};
}

inline bool is_extended(std::string_view key) {
  return key.size() == 2 && key[0] == '\0';
}

// PC scan codes of the keys without a character.
inline constexpr int kScanCtrlAt = 3;
inline constexpr int kScanShiftTab = 15;
inline constexpr int kScanF1 = 59;  // F1 to F10 follow one another
inline constexpr int kScanF2 = 60;
inline constexpr int kScanF3 = 61;
inline constexpr int kScanF10 = 68;
inline constexpr int kScanHome = 71;
inline constexpr int kScanUp = 72;
inline constexpr int kScanPgUp = 73;
inline constexpr int kScanLeft = 75;
inline constexpr int kScanRight = 77;
inline constexpr int kScanEnd = 79;
inline constexpr int kScanDown = 80;
inline constexpr int kScanPgDn = 81;
inline constexpr int kScanIns = 82;
inline constexpr int kScanDel = 83;
// F1 to F10 with Shift, with Ctrl and with Alt start at these codes.
inline constexpr int kScanShiftF1 = 84;
inline constexpr int kScanCtrlF1 = 94;
inline constexpr int kScanAltF1 = 104;
// Alt with the digits 1 to 9 and 0.
inline constexpr int kScanAlt1 = 120;
inline constexpr int kScanF11 = 133;
inline constexpr int kScanF12 = 134;

// The PC scan code of Alt with letter `letter` (A to Z), or 0.
int alt_scan_code(char letter);

// The key of a name such as "F1", "Alt+A", "Enter", "Backspace", "Esc", "Tab", "Space",
// "Ctrl+C", "Up", "PgDn"; a single character names itself. Empty when the name is unknown.
std::optional<std::string> key_from_name(std::string_view name);

// Typed text or a key upper-cased: letters a to z become A to Z; an extended key is returned
// unchanged (its scan code is not a letter).
std::string upper_case(std::string_view text);

// The name of a key, as a script of the test terminal names it: the inverse of key_from_name.
std::string key_name(std::string_view key);

}  // namespace qvlox::keys
