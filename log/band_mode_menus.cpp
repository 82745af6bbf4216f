#include "log/band_mode_menus.hpp"

#include <algorithm>
#include <optional>
#include <string>

#include "log/dialogue.hpp"
#include "shared/band_mode_tables.hpp"
#include "shared/console.hpp"
#include "shared/keys.hpp"

namespace qvlox {
namespace {

constexpr std::size_t kLongestBandNumber = 3;
constexpr std::size_t kLongestModeLabel = 5;

bool is_digit(char ch) {
  return ch >= '0' && ch <= '9';
}

// "You are presently on the 20 Mtr band.", the name in bright white.
void show_present(Console& c, std::string_view before, std::string_view name,
                  std::string_view after) {
  c.put_at(3, 1, {before});
  c.set_color(15, 0);
  c.put_text({name}, false);
  c.set_color(7, 0);
  c.put_text({after}, false);
}

void ask_extra_band(LogProgram& p) {
  Console& c = p.console;
  c.clear_screen();
  c.set_color(7, 0);
  put_title_bar(c,
                "                                   EXTRA BAND                                   ");
  std::string number;
  for (;;) {
    c.put_at(7, 1, {spaces(44)});
    c.put_at(5, 1, {"Which band do you plan to use ? "});
    c.move_cursor(7, 1);
    number = c.input_line("3 characters maximum. (Numbers Only) ", InputKind::text_item);
    if (number.empty()) {
      c.beep();
      continue;
    }
    if (number.size() > kLongestBandNumber) {
      c.beep();
      put_in(c, 7, 45, 31, 0, "TOO LONG     ");
      continue;
    }
    if (!std::all_of(number.begin(), number.end(), is_digit)) {
      c.beep();
      put_in(c, 7, 45, 31, 0, "NUMBERS ONLY!");
      continue;
    }
    break;
  }
  c.put_at(9, 1, {"Is this (M)eters, (C)entimeters or (G)egaHertz ?"});
  std::string unit;
  for (;;) {
    const std::string key = wait_key(p);
    if (key == "M") unit = "Mtr";
    if (key == "C") unit = "Cm";
    if (key == "G") unit = "GHz";
    if (!unit.empty()) break;
    c.beep();
  }
  p.session.extra_band_label = number + " " + unit;
  p.session.current_band = p.session.extra_band_label;
}

void ask_extra_mode(LogProgram& p) {
  Console& c = p.console;
  std::string& label = p.session.extra_mode_label;
  c.clear_screen();
  c.set_color(7, 0);
  put_title_bar(c,
                "                                  OTHER MODES                                   ");
  for (;;) {
    c.put_at(7, 1, {spaces(34)});
    c.put_at(5, 1, {"Which mode do you plan to use ? "});
    c.move_cursor(7, 1);
    label = c.input_line("5 characters maximum. ", InputKind::text_item);
    if (label.empty()) {
      c.beep();
      continue;
    }
    label = keys::upper_case(label);
    c.put_at(7, 23, {label});
    if (label.size() > kLongestModeLabel) {
      c.beep();
      put_in(c, 7, 35, 31, 0, "TOO LONG");
      continue;
    }
    return;
  }
}

}  // namespace

void choose_band(LogProgram& p) {
  Console& c = p.console;
  LogSession& s = p.session;
  c.clear_screen();
  put_title_bar(c,
                "                                     BAND                                      ");
  c.put_at(5, 1, {"KEY"});
  c.put_at(5, 9, {"BAND"});
  c.put_at(5, 31, {"FREQUENCY"});
  int row = 6;
  for (const Band& band : kBands) c.put_at(row++, 1, {band_menu_line(band)});
  show_present(c, "You are presently on the ", s.current_band, " band.");
  const bool band_chosen = s.band_chosen();
  for (;;) {
    c.put_at(23, 1, {"Enter the key LETTER of the band you wish. "});
    const std::string key = wait_key(p);
    s.extra_band_label = kDefaultExtraBandLabel;
    const auto band = key.size() == 1 ? band_for_letter(key[0]) : std::nullopt;
    if (band && band->letter == kExtraBandLetter) {
      s.band_row = kExtraBandRow;
      ask_extra_band(p);
      return;
    }
    if (band && band->letter == kNoBandChange) {
      if (band_chosen) return;
    } else if (band) {
      s.band_row = band->grid_row;
      s.current_band = band->short_name;
      return;
    }
    c.beep();
  }
}

void choose_mode(LogProgram& p) {
  Console& c = p.console;
  LogSession& s = p.session;
  const bool mode_chosen = s.mode_chosen();
  for (;;) {
    c.clear_screen();
    put_title_bar(
        c, "                                     MODE                                      ");
    show_present(c, "You are presently using the ", s.current_mode, " mode.");
    c.put_at(5, 1, {"KEY"});
    c.put_at(5, 21, {"MODE"});
    int row = 6;
    for (const Mode& mode : kModes) c.put_at(row++, 1, {mode_menu_line(mode)});
    c.put_at(23, 1, {"Enter the key NUMBER of the mode you wish "});
    const std::string key = wait_key(p);
    s.extra_mode_label = kDefaultExtraModeLabel;
    const auto mode = key.size() == 1 ? mode_for_key(key[0]) : std::nullopt;
    if (mode && mode->key == kExtraModeKey) {
      s.mode_col = kExtraModeColumn;
      ask_extra_mode(p);
      s.current_mode = s.extra_mode_label;
      return;
    }
    if (mode && mode->key == kNoModeChange) {
      if (mode_chosen) return;
    } else if (mode) {
      s.mode_col = mode->grid_column;
      s.current_mode = mode->short_name;
      return;
    }
    c.beep();
  }
}

}  // namespace qvlox
