#include "log/help_menu.hpp"

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "log/abbr.hpp"
#include "log/correct_entry.hpp"
#include "log/help.hpp"
#include "log/list_contacts.hpp"
#include "log/log_program.hpp"
#include "log/points.hpp"
#include "log/timer.hpp"
#include "shared/console.hpp"
#include "shared/run_error.hpp"

namespace qvlox {
namespace {

constexpr char kCtrlA = 1;

// A double-line box: the top line with its title, the items between vertical lines, the
// bottom line.
void add_box(std::vector<std::pair<int, std::string>>& rows, int top_row, std::string_view title,
             int width, const std::vector<std::string>& items) {
  const int fill = width - static_cast<int>(title.size());
  rows.emplace_back(top_row, std::string("\xC9").append(title).append(fill, '\xCD').append("\xBB"));
  int row = top_row + 1;
  for (const std::string& item : items) rows.emplace_back(row++, "\xBA" + item + "\xBA");
  rows.emplace_back(row, std::string("\xC8").append(width, '\xCD').append("\xBC"));
}

struct Mark {
  int row;
  int column;
  int length;
};

// The menu: the title bar, the three boxes and the footer in normal colours, the command
// keys in bright white. Built once; the spans view the texts kept here.
class MenuScreen {
 public:
  MenuScreen() {
    texts_.reserve(64);
    add(1, 1, 0, 7,
        "                               HELP SCREEN MENU                                ");
    add(3, 1, 7, 0, "Press the appropriate key(s):");

    std::vector<std::pair<int, std::string>> change;
    add_box(change, 5, "Change", 18,
            {"  (M)ode  (B)and  ", "  (T)ime  (D)ate  ", "  Contest (N)ame  ", " (P)oint schedule ",
             "  (2)nd Exchange  ", "  (3)rd Exchange  ", " (Y)our call sign "});
    for (auto& [row, text] : change) add(row, 5, 7, 0, std::move(text));

    std::vector<std::pair<int, std::string>> misc;
    add_box(misc, 15, "Misc", 23,
            {"  (L)ist all contacts  ", " (C)hange contact info ", "    (S)et the timer    ",
             "     (Q)uit to DOS     "});
    for (auto& [row, text] : misc) add(row, 3, 7, 0, std::move(text));

    std::vector<std::pair<int, std::string>> bands;
    add_box(
        bands, 5, "Frequency allocations", 26,
        {" Alt A ... 23 Centimeters ", " Alt B ... 33 Centimeters ", " Alt C ... 70 Centimeters ",
         " Alt D ... 1\xAC Meters      ", " Alt E ... 2 Meters       ",
         " Alt F ... 6 Meters       ", " Alt G ... 10 Meters      ", " Alt H ... 12 Meters      ",
         " Alt I ... 15 Meters      ", " Alt J ... 20 Meters      ", " Alt K ... 30 Meters      ",
         " Alt L ... 40 Meters      ", " Alt M ... 80 Meters      ", " Alt N ... 160 Meters     "});
    for (auto& [row, text] : bands) add(row, 42, 7, 0, std::move(text));

    add(23, 1, 7, 0, "Press \"SPACEBAR\" to return to the program.");

    std::vector<Mark> marks{{6, 9, 1},  {6, 17, 1}, {7, 9, 1},   {7, 17, 1}, {8, 17, 1},
                            {9, 8, 1},  {10, 9, 1}, {11, 9, 1},  {12, 8, 1}, {16, 7, 1},
                            {17, 6, 1}, {18, 9, 1}, {19, 10, 1}, {23, 8, 8}};
    for (int row = 6; row <= 19; ++row) marks.push_back({row, 44, 5});
    build(marks);
  }

  std::span<const Span> spans() const { return spans_; }

 private:
  struct Base {
    int row;
    int column;
    int fg;
    int bg;
    std::size_t text;  // index into texts_
  };

  void add(int row, int column, int fg, int bg, std::string text) {
    texts_.push_back(std::move(text));
    bases_.push_back({row, column, fg, bg, texts_.size() - 1});
  }

  // Cuts every base line where a key letter falls, so that no two spans share a cell.
  void build(std::vector<Mark> marks) {
    std::sort(marks.begin(), marks.end(), [](const Mark& a, const Mark& b) {
      return a.row != b.row ? a.row < b.row : a.column < b.column;
    });
    for (const Base& base : bases_) {
      const std::string_view text = texts_[base.text];
      const int end = base.column + static_cast<int>(text.size());
      int at = base.column;
      const auto piece = [&](int from, int to, int fg, int bg) {
        if (to <= from) return;
        spans_.push_back({base.row, from, fg, bg,
                          text.substr(static_cast<std::size_t>(from - base.column),
                                      static_cast<std::size_t>(to - from))});
      };
      for (const Mark& mark : marks) {
        if (mark.row != base.row || mark.column < base.column || mark.column >= end) continue;
        piece(at, mark.column, base.fg, base.bg);
        piece(mark.column, mark.column + mark.length, 15, 0);
        at = mark.column + mark.length;
      }
      piece(at, end, base.fg, base.bg);
    }
  }

  std::vector<std::string> texts_;
  std::vector<Base> bases_;
  std::vector<Span> spans_;
};

const MenuScreen& menu_screen() {
  static const MenuScreen screen;
  return screen;
}

void draw_menu(LogProgram& p) {
  Console& c = p.console;
  c.set_color(7, 0);
  c.clear_screen();
  c.hot_key_stop(HotKey::F2);
  paint(c, menu_screen().spans());
}

// "Contest (N)ame": a contest renamed from Field Day has no same-station rule yet (empty, or
// the blank a restored Field Day log holds), and without one no duplicate rule would hold,
// so the question of the setup is asked first.
void change_contest_name(LogProgram& p) {
  p.console.clear_screen();
  ask_contest_name(p);
  const std::string& rule = p.setup.same_station_rule;
  if (!p.setup.is_field_day() && rule != "Y" && rule != "N") ask_same_station_rule(p);
  write_setup(p);
}

// One command of the menu; returns when the menu should be shown again.
void act_on(LogProgram& p, const std::string& key) {
  Console& c = p.console;
  if (key == " " || key == std::string(1, kCtrlA)) return_to_log(p);
  if (key == "Q") {
    c.set_color(7, 0);
    c.clear_screen();
    throw ProgramExit{0};
  }
  if (key == "S") {
    set_alarm_interval(p);
  } else if (key == "M") {
    choose_mode(p);
  } else if (key == "B") {
    choose_band(p);
  } else if (key == "L") {
    list_contacts(p);
  } else if (key == "2") {
    c.clear_screen();
    ask_exch2_name(p);
    write_setup(p);
  } else if (key == "3") {
    c.clear_screen();
    ask_exch3_name(p);
    write_setup(p);
  } else if (key == "Y") {
    c.clear_screen();
    ask_operator_call(p);
    write_setup(p);
  } else if (key == "T" || key == "D") {
    set_clock(p);
  } else if (key == "N") {
    change_contest_name(p);
  } else if (key == "P") {
    edit_point_schedule(c, p.setup.contest_name, p.points, p.session.multiplier, p.field_day);
    write_setup(p);
  } else if (key == "C") {
    correct_entry(p);
  } else if (const auto band = allocation_band_code(key)) {
    show_frequency_allocations(c, *band);
  } else {
    c.beep();
  }
}

}  // namespace

void help_menu(LogProgram& p) {
  for (;;) {
    draw_menu(p);
    act_on(p, wait_key(p));
  }
}

void show_abbreviations_and_return(LogProgram& p) {
  show_section_abbreviations(p.console);
  return_to_log(p);
}

std::span<const NamedScreen> help_menu_screens() {
  static const NamedScreen screens[] = {{"help menu", menu_screen().spans()}};
  return screens;
}

}  // namespace qvlox
