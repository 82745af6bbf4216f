#include "log/help_menu.hpp"

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "log/band_mode_menus.hpp"
#include "log/clock_screen.hpp"
#include "log/correct_entry.hpp"
#include "log/dialogue.hpp"
#include "log/frequency_allocations.hpp"
#include "log/list_contacts.hpp"
#include "log/log_files.hpp"
#include "log/point_schedule.hpp"
#include "log/setup_questions.hpp"
#include "log/timer.hpp"
#include "shared/console.hpp"
#include "shared/screen_colours.hpp"
#include "shared/screen_kit.hpp"

namespace qvlox {
namespace {

// --- the commands ---

// A command that only says what happens next.
template <Next next>
Next go(LogProgram& /*p*/) {
  return next;
}

// A screen of its own, after which the menu shows again.
template <void (*screen)(LogProgram&)>
Next then_menu(LogProgram& p) {
  screen(p);
  return Next::stay;
}

// "Contest (N)ame": a contest renamed from Field Day has no same-station rule yet (empty, or
// the blank a restored Field Day log holds), and without one no duplicate rule would hold,
// so the question of the setup is asked first.
Next change_contest_name(LogProgram& p) {
  p.console.clear_screen();
  ask_contest_name(p);
  const std::string& rule = p.setup.same_station_rule;
  if (!p.setup.is_field_day() && rule != "Y" && rule != "N") ask_same_station_rule(p);
  write_setup(p);
  return Next::stay;
}

Next change_point_schedule(LogProgram& p) {
  edit_point_schedule(p.console, p.setup.contest_name, p.points, p.multiplier, p.field_day);
  write_setup(p);
  return Next::stay;
}

// A question of the setup asked again on a cleared screen, and the setup stored.
template <void (*ask)(LogProgram&)>
Next change_setup(LogProgram& p) {
  p.console.clear_screen();
  ask(p);
  write_setup(p);
  return Next::stay;
}

struct MenuCommand {
  std::string_view key;        // as wait_key returns it
  std::string_view label;      // as the menu shows it; empty for a key the menu does not show
  std::string_view highlight;  // the letters of the label in bright white: the key's letter
  Next (*action)(LogProgram&);
};

constexpr char kCtrlA[] = {1, 0};

constexpr MenuCommand kCommands[] = {
    {"M", "(M)ode", "M", then_menu<choose_mode>},
    {"B", "(B)and", "B", then_menu<choose_band>},
    {"T", "(T)ime", "T", then_menu<set_clock>},
    {"D", "(D)ate", "D", then_menu<set_clock>},
    {"N", "Contest (N)ame", "N", change_contest_name},
    {"P", "(P)oint schedule", "P", change_point_schedule},
    {"2", "(2)nd Exchange", "2", change_setup<ask_exch2_name>},
    {"3", "(3)rd Exchange", "3", change_setup<ask_exch3_name>},
    {"Y", "(Y)our call sign", "Y", change_setup<ask_operator_call>},
    {"L", "(L)ist all contacts", "L", list_contacts},
    {"C", "(C)hange contact info", "C", then_menu<correct_entry>},
    {"S", "(S)et the timer", "S", then_menu<set_alarm_interval>},
    {"Q", "(Q)uit to DOS", "Q", go<Next::quit>},
    {" ", "Press \"SPACEBAR\" to return to the program.", "SPACEBAR", go<Next::back_to_log>},
    {kCtrlA, "", "", go<Next::back_to_log>},
};

// The label of the space bar's command, the menu's footer.
constexpr std::string_view footer_label() {
  for (const MenuCommand& command : kCommands) {
    if (command.key == " ") return command.label;
  }
  return {};
}

// --- the screen ---

// The boxes of the menu: where each stands, its title and width, and its lines; the labels of
// the commands stand in the lines.
struct MenuBox {
  int row;
  int column;
  std::string_view top;
  std::string_view bottom;
  std::vector<std::string_view> lines;
};

constexpr auto kChangeTop = box_top<18>("Change");
constexpr auto kChangeBottom = box_bottom<18>();
constexpr auto kMiscTop = box_top<23>("Misc");
constexpr auto kMiscBottom = box_bottom<23>();
constexpr auto kBandsTop = box_top<26>("Frequency allocations");
constexpr auto kBandsBottom = box_bottom<26>();
constexpr std::string_view kOneQuarterMeters = " Alt D ... 1\xAC Meters      ";
// The Alt keys of the band screens are highlighted whole in the frequency box.
constexpr std::string_view kAltKey = "Alt A";

std::vector<MenuBox> menu_boxes() {
  return {
      {5,
       5,
       kChangeTop,
       kChangeBottom,
       {"  (M)ode  (B)and  ", "  (T)ime  (D)ate  ", "  Contest (N)ame  ", " (P)oint schedule ",
        "  (2)nd Exchange  ", "  (3)rd Exchange  ", " (Y)our call sign "}},
      {15,
       3,
       kMiscTop,
       kMiscBottom,
       {"  (L)ist all contacts  ", " (C)hange contact info ", "    (S)et the timer    ",
        "     (Q)uit to DOS     "}},
      {5,
       42,
       kBandsTop,
       kBandsBottom,
       {" Alt A ... 23 Centimeters ", " Alt B ... 33 Centimeters ", " Alt C ... 70 Centimeters ",
        kOneQuarterMeters, " Alt E ... 2 Meters       ", " Alt F ... 6 Meters       ",
        " Alt G ... 10 Meters      ", " Alt H ... 12 Meters      ", " Alt I ... 15 Meters      ",
        " Alt J ... 20 Meters      ", " Alt K ... 30 Meters      ", " Alt L ... 40 Meters      ",
        " Alt M ... 80 Meters      ", " Alt N ... 160 Meters     "}},
  };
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
    for (const MenuBox& box : menu_boxes()) {
      add(box.row, box.column, 7, 0, std::string(box.top));
      int row = box.row + 1;
      for (const std::string_view line : box.lines) {
        add(row++, box.column, 7, 0,
            glyph::kDoubleVertical + std::string(line) + glyph::kDoubleVertical);
      }
      add(row, box.column, 7, 0, std::string(box.bottom));
    }
    add(23, 1, 7, 0, std::string(footer_label()));
    build(marks());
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

  // Where each command's highlight falls in the texts, and each Alt key of the band screens.
  std::vector<Mark> marks() const {
    std::vector<Mark> marks;
    const auto mark_in_texts = [&](std::string_view label, std::string_view highlight) {
      for (const Base& base : bases_) {
        const std::size_t at = texts_[base.text].find(label);
        if (at == std::string::npos) continue;
        const std::size_t offset = at + label.find(highlight);
        marks.push_back(
            {base.row, base.column + static_cast<int>(offset), static_cast<int>(highlight.size())});
      }
    };
    for (const MenuCommand& command : kCommands) {
      if (!command.label.empty()) mark_in_texts(command.label, command.highlight);
    }
    for (const Base& base : bases_) {
      const std::size_t at = texts_[base.text].find(kAltKey.substr(0, 4));
      if (at != std::string::npos) {
        marks.push_back(
            {base.row, base.column + static_cast<int>(at), static_cast<int>(kAltKey.size())});
      }
    }
    return marks;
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
      const Colours base_colours{base.fg, base.bg};
      const auto piece = [&](int from, int to, Colours colours) {
        if (to <= from) return;
        spans_.push_back({base.row, from, colours.fg, colours.bg,
                          text.substr(static_cast<std::size_t>(from - base.column),
                                      static_cast<std::size_t>(to - from))});
      };
      for (const Mark& mark : marks) {
        if (mark.row != base.row || mark.column < base.column || mark.column >= end) continue;
        piece(at, mark.column, base_colours);
        piece(mark.column, mark.column + mark.length, colour::kBright);
        at = mark.column + mark.length;
      }
      piece(at, end, base_colours);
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

void draw_menu(Console& c) {
  set_colours(c, colour::kNormal);
  c.clear_screen();
  c.hot_key_stop(HotKey::F2);
  c.hot_key_stop(HotKey::F3);
  paint(c, menu_screen().spans());
}

// One command of the menu; an unknown key beeps and the menu stays.
Next act_on(LogProgram& p, const std::string& key) {
  for (const MenuCommand& command : kCommands) {
    if (command.key == key) return command.action(p);
  }
  if (const auto band = allocation_band_code(key)) {
    show_frequency_allocations(p.console, *band);
  } else {
    p.console.beep();
  }
  return Next::stay;
}

}  // namespace

Next help_menu(LogProgram& p) {
  for (;;) {
    draw_menu(p.console);
    const Next next = act_on(p, wait_key(p));
    if (next != Next::stay) return next;
  }
}

std::span<const NamedScreen> help_menu_screens() {
  static const NamedScreen screens[] = {{"help menu", menu_screen().spans()}};
  return screens;
}

}  // namespace qvlox
