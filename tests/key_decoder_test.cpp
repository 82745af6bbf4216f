/*
 * Checks decode_key, which takes the bytes a terminal sends and gives back one key, the number of
 * bytes it took and whether more input is needed. A table runs single decodes, including sequences
 * that are cut short, both while input may still come and after it has ended. A second loop feeds
 * a whole burst through by dropping the consumed bytes after each call, as a reader of typed input
 * has to. The last test compares decoded keys with those that keys::key_from_name gives for the
 * same names.
 */
#include "platform/key_decoder.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "shared/keys.hpp"

namespace qvlox {
namespace {

std::string ext(int scan_code) {
  return keys::extended(scan_code);
}
// Codes above 127 are code page 437 characters and become one byte: ch(144) is the byte 0x90, the
// capital E acute that arrives from the terminal as the two bytes c3 89.
std::string ch(int code) {
  return std::string(1, static_cast<char>(code));
}

// One decode and its expected result. An empty key with consumed above 0 means the bytes are
// dropped without giving a key; an incomplete row expects an empty key and 0 consumed, so the
// bytes stay in the input until the rest arrives.
struct Case {
  const char* name;
  std::string bytes;
  std::string key;
  std::size_t consumed;
  // The two flags come last and default to false, so a row for a complete key can leave them out.
  // A row that sets ended has to write incomplete before it.
  bool incomplete = false;
  bool ended = false;
};

// Escapes control and non-ASCII bytes, so that a failure message shows ESC [ A as \x1b[A and does
// not send the sequence to the terminal running the test.
std::string printable(const std::string& bytes) {
  std::string out;
  // Unsigned, because a byte such as 0xc3 would be negative in a signed char and %02x would print
  // it as ffffffc3.
  for (unsigned char c : bytes) {
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, c >= 32 && c < 127 ? "%c" : "\\x%02x", c);
    out += buffer;
  }
  return out;
}

TEST(KeyDecoder, DecodesTheFirstKeyOfTheInput) {
  // An ESC followed by a letter is written as two literals where the letter is a hex digit, since
  // "\x1ba" would be read as one escape. In the 8-bit rows a is 0x61, with the top bit 0xe1, and
  // in UTF-8 c3 a1. Rows with bytes left over, such as "\x1bO1" with 2 consumed, check that the
  // decoder stops after the first key.
  const std::vector<Case> cases = {
      // Function keys: xterm SS3 and CSI forms, the Linux console's own.
      {"F1 xterm", "\x1bOP", ext(59), 3},
      {"F2 xterm", "\x1bOQ", ext(60), 3},
      {"F4 xterm", "\x1bOS", ext(62), 3},
      {"F1 vt220", "\x1b[11~", ext(59), 5},
      {"F2 vt220", "\x1b[12~", ext(60), 5},
      {"F5", "\x1b[15~", ext(63), 5},
      {"F6", "\x1b[17~", ext(64), 5},
      {"F10", "\x1b[21~", ext(68), 5},
      {"F1 Linux console", "\x1b[[A", ext(59), 4},
      {"F2 Linux console", "\x1b[[B", ext(60), 4},
      {"F5 Linux console", "\x1b[[E", ext(63), 4},
      {"Shift+F1", "\x1b[1;2P", ext(84), 6},
      {"Ctrl+F2", "\x1b[12;5~", ext(95), 7},
      // Cursor and editing keys.
      {"Up", "\x1b[A", ext(72), 3},
      {"Down", "\x1b[B", ext(80), 3},
      {"Right", "\x1b[C", ext(77), 3},
      {"Left", "\x1b[D", ext(75), 3},
      {"Up application mode", "\x1bOA", ext(72), 3},
      {"Ctrl+Left", "\x1b[1;5D", ext(75), 6},
      {"Home", "\x1b[H", ext(71), 3},
      {"End", "\x1b[F", ext(79), 3},
      {"Home vt220", "\x1b[1~", ext(71), 4},
      {"End vt220", "\x1b[4~", ext(79), 4},
      {"Insert", "\x1b[2~", ext(82), 4},
      {"Delete", "\x1b[3~", ext(83), 4},
      {"PgUp", "\x1b[5~", ext(73), 4},
      {"PgDn", "\x1b[6~", ext(81), 4},
      {"Shift+Tab", "\x1b[Z", ext(15), 3},
      {"unknown sequence consumed whole", "\x1b[200~x", "", 6},
      // Alt+A to Alt+N as Escape + letter (either case).
      {"Alt+A",
       "\x1b"
       "a",
       ext(30), 2},
      {"Alt+B",
       "\x1b"
       "b",
       ext(48), 2},
      {"Alt+C",
       "\x1b"
       "c",
       ext(46), 2},
      {"Alt+D",
       "\x1b"
       "d",
       ext(32), 2},
      {"Alt+E",
       "\x1b"
       "e",
       ext(18), 2},
      {"Alt+F",
       "\x1b"
       "f",
       ext(33), 2},
      {"Alt+G",
       "\x1b"
       "g",
       ext(34), 2},
      {"Alt+H",
       "\x1b"
       "h",
       ext(35), 2},
      {"Alt+I",
       "\x1b"
       "i",
       ext(23), 2},
      {"Alt+J",
       "\x1b"
       "j",
       ext(36), 2},
      {"Alt+K",
       "\x1b"
       "k",
       ext(37), 2},
      {"Alt+L",
       "\x1b"
       "l",
       ext(38), 2},
      {"Alt+M",
       "\x1b"
       "m",
       ext(50), 2},
      {"Alt+N",
       "\x1b"
       "n",
       ext(49), 2},
      {"Alt+Shift+A",
       "\x1b"
       "A",
       ext(30), 2},
      {"Alt+O Escape form", "\x1bO1", ext(24), 2},
      {"keypad 1 application mode", "\x1bOq", "1", 3},
      {"Alt+1",
       "\x1b"
       "1",
       ext(120), 2},
      // Alt+A to Alt+N as the letter with the eighth bit set, in UTF-8.
      {"Alt+A 8-bit", "\xc3\xa1", ext(30), 2},
      {"Alt+B 8-bit", "\xc3\xa2", ext(48), 2},
      {"Alt+C 8-bit", "\xc3\xa3", ext(46), 2},
      {"Alt+D 8-bit", "\xc3\xa4", ext(32), 2},
      {"Alt+E 8-bit", "\xc3\xa5", ext(18), 2},
      {"Alt+F 8-bit", "\xc3\xa6", ext(33), 2},
      {"Alt+G 8-bit", "\xc3\xa7", ext(34), 2},
      {"Alt+H 8-bit", "\xc3\xa8", ext(35), 2},
      {"Alt+I 8-bit", "\xc3\xa9", ext(23), 2},
      {"Alt+J 8-bit", "\xc3\xaa", ext(36), 2},
      {"Alt+K 8-bit", "\xc3\xab", ext(37), 2},
      {"Alt+L 8-bit", "\xc3\xac", ext(38), 2},
      {"Alt+M 8-bit", "\xc3\xad", ext(50), 2},
      {"Alt+N 8-bit", "\xc3\xae", ext(49), 2},
      {"Alt+Z 8-bit", "\xc3\xba", ext(44), 2},
      {"Alt+A raw 8-bit byte", "\xe1x", ext(30), 1},
      // Control keys.
      {"Enter CR", "\r", ch(13), 1},
      {"Enter LF", "\n", ch(13), 1},
      {"CR LF is two keys", "\r\n", ch(13), 1},
      {"Backspace DEL", "\x7f", ch(8), 1},
      {"Backspace BS", "\x08", ch(8), 1},
      {"Tab", "\t", ch(9), 1},
      {"Ctrl+A", "\x01", ch(1), 1},
      {"Ctrl+C", "\x03", ch(3), 1},
      {"Ctrl+Z", "\x1a", ch(26), 1},
      {"Esc Esc", "\x1b\x1b", ch(27), 1},
      // Characters.
      {"letter", "y", "y", 1},
      {"space", " ", " ", 1},
      {"slash then more", "/AB", "/", 1},
      {"E acute capital", "\xc3\x89", ch(144), 2},
      {"u umlaut", "\xc3\xbc", ch(129), 2},
      {"one quarter", "\xc2\xbc", ch(172), 2},
      {"box drawing", "\xe2\x95\x90", ch(205), 3},
      {"not in code page 437",
       "\xe2\x82\xac"
       "a",
       "", 3},
      {"emoji not in code page 437", "\xf0\x9f\x98\x80", "", 4},
      {"stray continuation byte",
       "\x80"
       "a",
       "", 1},
      // Prefixes of longer sequences wait for the rest.
      {"lone Esc", "\x1b", "", 0, true},
      {"Esc [", "\x1b[", "", 0, true},
      {"Esc [ 1", "\x1b[1", "", 0, true},
      {"Esc [ 1 ;", "\x1b[1;", "", 0, true},
      {"Esc O", "\x1bO", "", 0, true},
      {"Esc [ [", "\x1b[[", "", 0, true},
      {"half a UTF-8 letter", "\xc3", "", 0, true},
      {"two thirds of a box line", "\xe2\x95", "", 0, true},
      // ... until the input has ended.
      {"lone Esc ended", "\x1b", ch(27), 1, false, true},
      {"Esc [ ended", "\x1b[", ch(27), 1, false, true},
      {"Esc O ended is Alt+O", "\x1bO", ext(24), 2, false, true},
      {"Esc [ 1 ended", "\x1b[1", "", 3, false, true},
      {"half a UTF-8 letter ended", "\xc3", "", 1, false, true},
      {"raw Alt+A byte ended", "\xe1", ext(30), 1, false, true},
      {"complete key unaffected by ended", "\x1bOP", ext(59), 3, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + ": " + printable(c.bytes));
    DecodedKey got = decode_key(c.bytes, c.ended);
    // Expectations, not assertions, so one wrong row does not hide the rows after it.
    EXPECT_EQ(printable(got.key), printable(c.key));
    EXPECT_EQ(got.consumed, c.consumed);
    EXPECT_EQ(got.incomplete, c.incomplete);
  }
}

TEST(KeyDecoder, EmptyInputGivesNothing) {
  DecodedKey got = decode_key("");
  EXPECT_EQ(got.key, "");
  EXPECT_EQ(got.consumed, 0u);
  // Empty input is not a prefix waiting for its rest, unlike a lone Esc in the table above.
  EXPECT_FALSE(got.incomplete);
}

// A burst of keys (typing ahead, a paste) decodes key by key without losing any.
TEST(KeyDecoder, DecodesABurstKeyByKey) {
  std::string input =
      "K1\x1bOP\x1b"
      "a\xc3\xa9\xc3\x89\r\x7f\x1b[21~";
  std::vector<std::string> keys_seen;
  // A view into input, which must stay alive and unchanged while the loop shortens the view from
  // the front.
  std::string_view rest = input;
  while (!rest.empty()) {
    DecodedKey got = decode_key(rest, true);
    // Must stop the test here: with 0 bytes consumed, rest would never shrink and the loop would
    // not end.
    ASSERT_GT(got.consumed, 0u);
    // Empty keys are recorded too, so bytes dropped without a key show up as a difference from the
    // expected list.
    keys_seen.push_back(got.key);
    rest.remove_prefix(got.consumed);
  }
  std::vector<std::string> expected = {"K",     "1",    ext(59), ext(30), ext(23),
                                       ch(144), ch(13), ch(8),   ext(68)};
  EXPECT_EQ(keys_seen, expected);
}

// The decoder and the key-name table of the scripted tests agree on every named key.
TEST(KeyDecoder, AgreesWithTheKeyNames) {
  // The byte forms are mixed on purpose across the rows: F1 is in the SS3 form, F2 in the vt220
  // form and F4 in the Linux console's.
  const std::vector<std::pair<const char*, std::string>> named = {
      {"F1", "\x1bOP"},
      {"F2", "\x1b[12~"},
      {"F3", "\x1bOR"},
      {"F4", "\x1b[[D"},
      {"F5", "\x1b[15~"},
      {"F6", "\x1b[17~"},
      {"F7", "\x1b[18~"},
      {"F8", "\x1b[19~"},
      {"F9", "\x1b[20~"},
      {"F10", "\x1b[21~"},
      {"Home", "\x1b[H"},
      {"End", "\x1b[4~"},
      {"Up", "\x1b[A"},
      {"Down", "\x1bOB"},
      {"Left", "\x1b[D"},
      {"Right", "\x1b[C"},
      {"PgUp", "\x1b[5~"},
      {"PgDn", "\x1b[6~"},
      {"Ins", "\x1b[2~"},
      {"Del", "\x1b[3~"},
      {"Alt+A",
       "\x1b"
       "a"},
      {"Alt+N", "\xc3\xae"},
      {"Alt+Z", "\x1bz"},
      {"Enter", "\r"},
      {"Backspace", "\x7f"},
      {"Tab", "\t"},
      {"Esc", "\x1b"},
      {"Space", " "},
      {"Ctrl+C", "\x03"},
      {"Ctrl+Z", "\x1a"},
  };
  for (const auto& [name, bytes] : named) {
    SCOPED_TRACE(name);
    std::optional<std::string> expected = keys::key_from_name(name);
    // Ends the test at a name the table does not know, before the empty optional is dereferenced
    // below.
    ASSERT_TRUE(expected.has_value());
    // The input is passed as ended because of the Esc row: a lone ESC byte gives the Esc key only
    // then, and otherwise waits as a possible start of a longer sequence.
    EXPECT_EQ(printable(decode_key(bytes, true).key), printable(*expected));
  }
}

}  // namespace
}  // namespace qvlox
