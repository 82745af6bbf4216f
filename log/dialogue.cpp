/*
 * Draws short texts on the console, waits for keys and tests the form of a call sign. Coloured
 * writes go through put_in, which ends in colour::kNormal; plain writes such as clear_message set
 * no colour and rely on that. The call sign tests only return a verdict, and the caller flashes
 * the message.
 */
#include "log/dialogue.hpp"

#include "log/contest_places.hpp"
#include "shared/console.hpp"
#include "shared/keys.hpp"
#include "shared/records.hpp"
#include "shared/screen_colours.hpp"

namespace qvlox {
namespace {

bool is_digit(char ch) {
  return ch >= '0' && ch <= '9';
}

}  // namespace

std::chrono::milliseconds until_next_second(LogProgram& p) {
  // A reading of 250 ms gives 750; at exactly 0 the result is a full 1000, so the wait is not
  // zero.
  return std::chrono::milliseconds(1000 - p.platform.clock.now().millisecond);
}

std::string wait_key(LogProgram& p) {
  std::string key = keys::upper_case(p.console.wait_key());
  p.last_key = key;
  return key;
}

std::string press_any_key(LogProgram& p) {
  p.console.put_at(kPromptRow, 1, {"Press any key to continue..."});
  return wait_key(p);
}

void flash_message(Console& console, std::string_view text) {
  console.sound(150, 10);
  put_in(console, contest_place::kMessageRow, contest_place::kPanelColumn, colour::kFlash, text);
}

void clear_message(Console& console) {
  console.put_at(contest_place::kMessageRow, contest_place::kPanelColumn,
                 {spaces(contest_place::kPanelWidth)});
}

void put_in(Console& console, int row, int column, Colours colours, std::string_view text) {
  set_colours(console, colours);
  console.put_at(row, column, {text});
  set_colours(console, colour::kNormal);
}

void put_title_bar(Console& console, std::string_view text) {
  put_in(console, 1, 1, colour::kReverse, text);
}

void open_dialogue(Console& console, std::string_view title) {
  set_colours(console, colour::kNormal);
  console.clear_screen();
  put_title_bar(console, title);
}

void put_bright_between(Console& console, int row, int column, std::string_view before,
                        const Item& bright, std::string_view after) {
  // Only `before` is given a position: the other two pieces continue where the text before them
  // ended.
  console.put_at(row, column, {before});
  set_colours(console, colour::kBright);
  console.put_text({bright}, false);
  set_colours(console, colour::kNormal);
  console.put_text({after}, false);
}

std::string blanks_for_nul(std::string_view field) {
  std::string text(field);
  for (char& ch : text) {
    if (ch == '\0') ch = ' ';
  }
  return text;
}

bool has_call_digit(std::string_view call) {
  // The size test comes first, so that call[2] exists. "W1AW" passes on its second character,
  // "AA1B" on its third.
  return call.size() >= 3 && (is_digit(call[1]) || is_digit(call[2]));
}

CallSignFault call_sign_fault(std::string_view call) {
  // Length is judged before content, so an over-long call that also holds a blank is too_long, not
  // malformed.
  if (call.size() < 4) return CallSignFault::malformed;
  if (call.size() > static_cast<std::size_t>(kContactCallSign.width)) {
    return CallSignFault::too_long;
  }
  if (!has_call_digit(call) || call.find(' ') != std::string_view::npos) {
    return CallSignFault::malformed;
  }
  return CallSignFault::none;
}

}  // namespace qvlox
