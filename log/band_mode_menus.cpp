#include "log/band_mode_menus.hpp"

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "log/dialogue.hpp"
#include "shared/band_mode_tables.hpp"
#include "shared/console.hpp"
#include "shared/keys.hpp"
#include "shared/records.hpp"
#include "shared/screen_colours.hpp"
#include "shared/screen_spans.hpp"

namespace qvlox {
namespace {

constexpr std::size_t kLongestBandNumber = 3;
// As long as the contact record keeps a mode.
constexpr std::size_t kLongestModeLabel = kContactMode.width;

bool is_digit(char ch) {
  return ch >= '0' && ch <= '9';
}

constexpr std::string_view kBandTitle =
    "                                     BAND                                      ";
constexpr std::string_view kModeTitle =
    "                                     MODE                                      ";
constexpr std::string_view kExtraBandTitle =
    "                                   EXTRA BAND                                   ";
constexpr std::string_view kExtraModeTitle =
    "                                  OTHER MODES                                   ";

// The screens of the operator's own band or mode: the question, and below it the answer with
// the message that refuses it.
constexpr int kQuestionRow = 5;
constexpr int kAnswerRow = 7;

// The screen of the operator's own band or mode: cleared, then its title bar.
void open_extra_screen(Console& c, std::string_view title) {
  c.clear_screen();
  set_colours(c, colour::kNormal);
  put_title_bar(c, title);
}

// The question of the operator's own band or mode and its answer, the last answer blanked
// first for `blanks` columns; asked again after an empty answer.
std::string ask_extra_answer(Console& c, std::string_view question, std::string_view prompt,
                             int blanks) {
  for (;;) {
    c.put_at(kAnswerRow, 1, {spaces(blanks)});
    c.put_at(kQuestionRow, 1, {question});
    c.move_cursor(kAnswerRow, 1);
    std::string answer = c.input_line(prompt, InputKind::text_item);
    if (!answer.empty()) return answer;
    c.beep();
  }
}

void ask_extra_band(LogProgram& p) {
  Console& c = p.console;
  open_extra_screen(c, kExtraBandTitle);
  std::string number;
  for (;;) {
    number = ask_extra_answer(c, "Which band do you plan to use ? ",
                              "3 characters maximum. (Numbers Only) ", 44);
    if (number.size() > kLongestBandNumber) {
      c.beep();
      put_in(c, kAnswerRow, 45, colour::kAttention, "TOO LONG     ");
      continue;
    }
    if (!std::all_of(number.begin(), number.end(), is_digit)) {
      c.beep();
      put_in(c, kAnswerRow, 45, colour::kAttention, "NUMBERS ONLY!");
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
  p.choice.extra_band_label = number + " " + unit;
  p.choice.current_band = p.choice.extra_band_label;
}

void ask_extra_mode(LogProgram& p) {
  Console& c = p.console;
  std::string& label = p.choice.extra_mode_label;
  open_extra_screen(c, kExtraModeTitle);
  for (;;) {
    label = keys::upper_case(
        ask_extra_answer(c, "Which mode do you plan to use ? ", "5 characters maximum. ", 34));
    c.put_at(kAnswerRow, 23, {label});
    if (label.size() > kLongestModeLabel) {
      c.beep();
      put_in(c, kAnswerRow, 35, colour::kAttention, "TOO LONG");
      continue;
    }
    p.choice.current_mode = label;
    return;
  }
}

// What choosing a line of the band or the mode menu sets.
struct MenuEntry {
  char key;
  std::string_view short_name;  // the current band or mode it makes
  int grid_place;               // its grid row (band) or count column (mode)
};

// The band menu or the mode menu, and what of the band and mode choice it sets.
struct GridMenu {
  std::string_view title;
  std::array<Span, 3> headings;  // on row 5; the mode menu has two
  std::string_view present_before;
  std::string_view present_after;
  std::string_view prompt;
  bool redraws_each_key;
  std::vector<std::string> (*lines)();
  std::optional<MenuEntry> (*entry_for_key)(char key);
  char extra_key;  // the operator's own band or mode, asked for on a screen of its own
  char keep_key;   // "No Changes", once a band or mode is chosen
  int extra_place;
  void (*ask_extra)(LogProgram&);
  std::string BandModeChoice::*current;
  int BandModeChoice::*grid_place;
  std::string BandModeChoice::*extra_label;
  std::string_view default_extra_label;
};

// The lines of a menu, one for each entry of its table.
template <const auto& table, auto line_of>
std::vector<std::string> lines_of() {
  std::vector<std::string> lines;
  lines.reserve(table.size());
  for (const auto& entry : table) lines.push_back(line_of(entry));
  return lines;
}

// The entry of a menu key, from the table's own lookup: its key, name and grid place.
template <auto find, auto key, auto grid_place>
std::optional<MenuEntry> entry_of(char pressed) {
  const auto found = find(pressed);
  if (!found) return std::nullopt;
  return MenuEntry{(*found).*key, found->short_name, (*found).*grid_place};
}

const GridMenu kBandMenu{kBandTitle,
                         {{{5, 1, 7, 0, "KEY"}, {5, 9, 7, 0, "BAND"}, {5, 31, 7, 0, "FREQUENCY"}}},
                         "You are presently on the ",
                         " band.",
                         "Enter the key LETTER of the band you wish. ",
                         false,
                         lines_of<kBands, band_menu_line>,
                         entry_of<band_for_letter, &Band::letter, &Band::grid_row>,
                         kExtraBandLetter,
                         kNoBandChange,
                         kExtraBandRow,
                         ask_extra_band,
                         &BandModeChoice::current_band,
                         &BandModeChoice::band_row,
                         &BandModeChoice::extra_band_label,
                         kDefaultExtraBandLabel};

const GridMenu kModeMenu{kModeTitle,
                         {{{5, 1, 7, 0, "KEY"}, {5, 21, 7, 0, "MODE"}, {}}},
                         "You are presently using the ",
                         " mode.",
                         "Enter the key NUMBER of the mode you wish ",
                         true,
                         lines_of<kModes, mode_menu_line>,
                         entry_of<mode_for_key, &Mode::key, &Mode::grid_column>,
                         kExtraModeKey,
                         kNoModeChange,
                         kExtraModeColumn,
                         ask_extra_mode,
                         &BandModeChoice::current_mode,
                         &BandModeChoice::mode_col,
                         &BandModeChoice::extra_mode_label,
                         kDefaultExtraModeLabel};

void draw_menu(Console& c, const BandModeChoice& choice, const GridMenu& menu) {
  c.clear_screen();
  put_title_bar(c, menu.title);
  put_bright_between(c, 3, 1, menu.present_before, choice.*menu.current, menu.present_after);
  for (const Span& heading : menu.headings) {
    if (!heading.text.empty()) c.put_at(heading.row, heading.column, {heading.text});
  }
  int row = 6;
  for (const std::string& line : menu.lines()) c.put_at(row++, 1, {line});
}

// The menu until a key picks a band or mode; "No Changes" only once one was chosen.
void choose_from(LogProgram& p, const GridMenu& menu) {
  BandModeChoice& s = p.choice;
  const bool chosen_before = s.*menu.grid_place != 0;
  draw_menu(p.console, s, menu);
  for (;;) {
    p.console.put_at(kPromptRow, 1, {menu.prompt});
    const std::string key = wait_key(p);
    s.*menu.extra_label = menu.default_extra_label;
    const auto entry = key.size() == 1 ? menu.entry_for_key(key[0]) : std::nullopt;
    if (!entry || (entry->key == menu.keep_key && !chosen_before)) {
      p.console.beep();
      if (menu.redraws_each_key) draw_menu(p.console, s, menu);
      continue;
    }
    if (entry->key == menu.extra_key) {
      s.*menu.grid_place = menu.extra_place;
      menu.ask_extra(p);
    } else if (entry->key != menu.keep_key) {
      s.*menu.grid_place = entry->grid_place;
      s.*menu.current = entry->short_name;
    }
    return;
  }
}

}  // namespace

void choose_band(LogProgram& p) {
  choose_from(p, kBandMenu);
}

void choose_mode(LogProgram& p) {
  choose_from(p, kModeMenu);
}

}  // namespace qvlox
