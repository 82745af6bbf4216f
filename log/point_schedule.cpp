#include "log/point_schedule.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <string>

#include "shared/console.hpp"
#include "shared/keys.hpp"
#include "shared/number_form.hpp"
#include "shared/records.hpp"
#include "shared/screen_colours.hpp"
#include "shared/screen_kit.hpp"

namespace qvlox {
namespace {

constexpr std::string_view kFieldDayName = "FIELD DAY";
constexpr std::string_view kPointsSuffix = " Points     ";

// An 80-column reverse title bar with texts at their columns.
std::string title_bar(std::initializer_list<std::pair<int, std::string_view>> texts) {
  std::string bar(80, ' ');
  for (const auto& [column, text] : texts)
    bar.replace(static_cast<std::size_t>(column - 1), text.size(), text);
  return bar;
}

constexpr auto kDoubleRule = rule<80>(glyph::kDoubleHorizontal);
const std::string kValuesTitle = title_bar({{27, "BONUS POINTS & MULTIPLIERS"}});
const std::string kFieldDayTitle = title_bar({{29, "FIELD DAY BONUS POINTS"}, {73, "QST 5/88"}});

constexpr std::string_view kChoosePrompt = "Press the letter of the catagory you wish to change";
// Both screens ask for a letter on one row and for its answer two rows below.
constexpr int kChooseRow = 19;
constexpr int kAnswerRow = 21;
// The values stand right of their items, on the rows of their letters from (A) on row 5.
constexpr int kFirstItemRow = 5;
constexpr int kValuesColumn = 50;
constexpr int kMultiplierRow = 14;  // (J) of the point values
constexpr int kBonusesColumn = 40;
constexpr int kQstContactsRow = 14;  // (J) of the Field Day bonuses
// The Field Day screen's sums, right of their labels on rows 16 and 17.
constexpr int kSumsColumn = 74;

// The point values screen below its title, drawn again after every entry.
const std::array<Span, 11> kValuesMenu{{
    {5, 5, 7, 0, "(A) Total Bonus Points"},
    {6, 5, 7, 0, "(B) Point Value of the VOICE Contacts"},
    {7, 5, 7, 0, "(C) Point Value of the CW Contacts"},
    {8, 5, 7, 0, "(D) Point Value of the RTTY Contacts"},
    {9, 5, 7, 0, "(E) Point Value of the SSTV Contacts"},
    {10, 5, 7, 0, "(F) Point Value of the ASCII Contacts"},
    {11, 5, 7, 0, "(G) Point Value of the AMTOR Contacts"},
    {12, 5, 7, 0, "(H) Point Value of the PACKET Contacts"},
    {13, 5, 7, 0, "(I) Point Value of the EXTRA Contacts"},
    {14, 5, 7, 0, "(J) Reset the multiplier"},
    {15, 5, 7, 0, "(K) Return to contest"},
}};

const std::array<Span, 15> kFieldDayMenu{{
    {4, 1, 7, 0, "BONUS POINTS"},
    {5, 5, 7, 0, "(A) Packet Radio"},
    {6, 5, 7, 0, "(B) Emergency Power"},
    {7, 5, 7, 0, "(C) Public Relations"},
    {8, 5, 7, 0, "(D) Message Origination"},
    {9, 5, 7, 0, "(E) Message Relay"},
    {10, 5, 7, 0, "(F) Satellite QSO"},
    {11, 5, 7, 0, "(G) Natural Power"},
    {12, 5, 7, 0, "(H) W1AW Message"},
    {13, 5, 7, 0, "(I) MARS Contact"},
    {14, 5, 7, 0, "(J) QST Contacts"},
    {15, 5, 7, 0, "(K) Change the contact point values"},
    {16, 5, 7, 0, "(L) Return to contest"},
    {16, 55, 7, 0, "Total Bonus Points:"},
    {17, 55, 7, 0, "Your Multiplier is:"},
}};

// Both screens end with the rule and the prompt, drawn after the values: a value that runs
// past column 80 (a long multiplier after "Your Multiplier is:") is drawn over by the rule.
const std::array<Span, 2> kScreenFoot{{
    {18, 1, 7, 0, kDoubleRule},
    {kChooseRow, 1, 7, 0, kChoosePrompt},
}};

const std::array<Span, 1> kValuesTitleSpans{{{1, 1, 0, 7, kValuesTitle}}};
const std::array<Span, 1> kFieldDayTitleSpans{{{1, 1, 0, 7, kFieldDayTitle}}};

// A screen as it stands once drawn: its title, its menu and the foot.
template <std::size_t N>
std::array<Span, 1 + N + kScreenFoot.size()> whole_screen(const Span& title,
                                                          const std::array<Span, N>& menu) {
  std::array<Span, 1 + N + kScreenFoot.size()> all{};
  all[0] = title;
  std::copy(kScreenFoot.begin(), kScreenFoot.end(),
            std::copy(menu.begin(), menu.end(), all.begin() + 1));
  return all;
}

std::string wait_menu_key(Console& c) {
  return keys::upper_case(c.wait_key());
}

// The numeric value of a single key: a digit gives 0 to 9, any other key 0.
float key_value(const std::string& key) {
  return keys::is_extended(key) ? 0.0f : text_to_number(key);
}

void clear_answer_row(Console& c) {
  c.put_at(kAnswerRow, 1, {spaces(80)});
}

// A number for a value the data files keep: one their 4-character field cannot hold as it is
// (10000, 12.25, 9E38) is refused as a line that is no number is, so that what the screen
// shows and the score counts is what a restore reads back.
float ask_number(Console& c, std::string_view prompt,
                 const std::function<bool(float)>& stored_as = number_field_holds) {
  c.move_cursor(kAnswerRow, 1);
  return c.input_number(prompt, stored_as);
}

// The message relay item: 10 points a message, 100 at most.
float relay_points(float messages) {
  const float relayed = 10 * messages;
  return relayed > 100 ? 100 : relayed;
}

// The relay points must be whole as well as fit their field: the other items are whole, so
// the total bonus points, which the setup record keeps in a field of the same width, stay
// whole and between -899 and 1880.
bool relay_points_stored(float messages) {
  const float points = relay_points(messages);
  return points == std::floor(points) && number_field_holds(points);
}

// A value shown at `column` of `row`, its old text blanked to the end of the row first so
// that a shorter value leaves nothing of a longer one.
void show_at(Console& c, int row, int column, std::initializer_list<Item> items) {
  c.put_at(row, column, {spaces(80 - column)});
  c.put_at(row, column, items);
}

// An item's value as its text (the leading blank or minus sign, no trailing blank) and
// its suffix: " 5 Points     ".
void show_value(Console& c, int row, int column, float value, std::string_view suffix) {
  show_at(c, row, column, {text_form(value), suffix});
}

// A value printed as a number (display form, with its trailing blank): " 5 ".
void show_number(Console& c, int row, int column, float value) {
  show_at(c, row, column, {value});
}

// A point value of the screen: the bonus, or the value of a mode of the grid.
constexpr int kBonus = -1;

struct PointValue {
  int row;
  int mode;  // grid order (0 = VOICE ... 7 = extra mode), or kBonus
  std::string_view suffix;
  std::string_view prompt;
};

const std::array<PointValue, 9> kPointValues{{
    {5, kBonus, " Points     ", "How many BONUS points are you entitled to ? "},
    {6, 0, " Points     ", "How much will each VOICE contact be worth ? "},
    {7, 1, " Points     ", "How much will each CODE contact be worth ? "},
    {8, 2, " Points     ", "How much will each RTTY contact be worth ? "},
    {9, 4, " Points      ", "How much will each SSTV contact be worth ? "},
    {10, 5, " Points       ", "How much will each ASCII contact be worth ? "},
    {11, 6, " Points      ", "How much will each AMTOR contact be worth ? "},
    {12, 3, " Points      ", "How much will each PACKET contact be worth ? "},
    {13, 7, " Points      ", "How much will each EXTRA contact be worth ? "},
}};

float& value_of(PointSchedule& points, const PointValue& value) {
  if (value.mode == kBonus) return points.bonus_points;
  return points.per_mode[static_cast<std::size_t>(value.mode)];
}

void point_values_screen(Console& c, std::string_view contest_name, PointSchedule& points,
                         float& multiplier) {
  set_colours(c, colour::kNormal);
  c.clear_screen();
  paint(c, kValuesTitleSpans);
  for (;;) {
    paint(c, kValuesMenu);
    for (const PointValue& v : kPointValues)
      show_value(c, v.row, kValuesColumn, value_of(points, v), v.suffix);
    show_number(c, kMultiplierRow, kValuesColumn, multiplier);
    paint(c, kScreenFoot);
    for (;;) {
      c.put_at(kChooseRow, 1, {kChoosePrompt});
      const std::string key = wait_menu_key(c);
      if (key == "K") return;
      if (key == "J") {
        multiplier = ask_number(c, "What will the multiplier be ? ");
        if (multiplier == 0) multiplier = 1;
        break;
      }
      const int index = key.size() == 1 ? key[0] - 'A' : -1;
      if (index < 0 || index >= static_cast<int>(kPointValues.size()) ||
          (index == 0 && contest_name == kFieldDayName)) {
        // The bonus of a Field Day comes from its bonus screen.
        c.beep();
        continue;
      }
      const PointValue& v = kPointValues[static_cast<std::size_t>(index)];
      value_of(points, v) = ask_number(c, v.prompt);
      break;
    }
    clear_answer_row(c);
  }
}

struct YesNoItem {
  char key;
  float FieldDayBonuses::*value;
  std::string_view question;
};

const std::array<YesNoItem, 7> kYesNoItems{{
    {'A', &FieldDayBonuses::packet_radio, "Do you qualify for the Packet Bonus (Y or N) ?"},
    {'C', &FieldDayBonuses::public_relations,
     "Does your station qualify for a Public Relations bonus (Y or N) ?"},
    {'D', &FieldDayBonuses::message_origination,
     "Did your station originate a qualifying message (Y or N) ?"},
    {'F', &FieldDayBonuses::satellite_qso,
     "Does your station qualify for the Satellite contact bonus (Y or N) ?"},
    {'G', &FieldDayBonuses::natural_power,
     "Does your station qualify for the Natural Power bonus (Y or N) ?"},
    {'H', &FieldDayBonuses::w1aw_message,
     "Did your station copy the special W1AW message (Y or N) ?"},
    {'I', &FieldDayBonuses::mars_contact, "Did your station contact a MARS station (Y or N) ?"},
}};

// The item rows of the Field Day screen, in screen order.
constexpr std::array<float FieldDayBonuses::*, 9> kFieldDayRows{
    &FieldDayBonuses::packet_radio,     &FieldDayBonuses::emergency_power,
    &FieldDayBonuses::public_relations, &FieldDayBonuses::message_origination,
    &FieldDayBonuses::message_relay,    &FieldDayBonuses::satellite_qso,
    &FieldDayBonuses::natural_power,    &FieldDayBonuses::w1aw_message,
    &FieldDayBonuses::mars_contact};

// Returns true when the operator asked for the point values screen, false to leave.
bool field_day_screen(Console& c, PointSchedule& points, float multiplier,
                      FieldDayBonuses& bonuses) {
  float qst_contacts = 0;  // held only while the screen is open
  set_colours(c, colour::kNormal);
  c.clear_screen();
  paint(c, kFieldDayTitleSpans);
  for (;;) {
    paint(c, kFieldDayMenu);
    int row = kFirstItemRow;
    for (const auto item : kFieldDayRows) {
      show_value(c, row++, kBonusesColumn, bonuses.*item, kPointsSuffix);
    }
    show_value(c, kQstContactsRow, kBonusesColumn, qst_contacts, kPointsSuffix);
    const FieldDayBonuses& b = bonuses;
    points.bonus_points = b.packet_radio + qst_contacts + b.emergency_power +
                          b.message_origination + b.public_relations + b.message_relay +
                          b.satellite_qso + b.natural_power + b.w1aw_message + b.mars_contact;
    show_number(c, 16, kSumsColumn, points.bonus_points);
    show_number(c, 17, kSumsColumn, multiplier);
    paint(c, kScreenFoot);
    for (;;) {
      c.put_at(kChooseRow, 1, {kChoosePrompt});
      const std::string key = wait_menu_key(c);
      if (key == "K") return true;
      if (key == "L") return false;
      const char letter = key.size() == 1 ? key[0] : '\0';
      bool answered = true;
      if (letter == 'B') {
        c.put_at(kAnswerRow, 1, {"How many transmitters are on Emergency Power ?"});
        bonuses.emergency_power = 100 * key_value(wait_menu_key(c));
      } else if (letter == 'E') {
        bonuses.message_relay = relay_points(ask_number(
            c, "How many messages did your station relay? (10 Maximum) ", relay_points_stored));
      } else if (letter == 'J') {
        c.put_at(kAnswerRow, 1, {"How many QST Stations have you contacted ?"});
        const float v = key_value(wait_menu_key(c));
        qst_contacts = v > 1 ? 10 * v + 90 : 100;
      } else {
        answered = false;
        for (const YesNoItem& item : kYesNoItems) {
          if (item.key != letter) continue;
          c.put_at(kAnswerRow, 1, {item.question});
          const std::string answer = wait_menu_key(c);
          if (answer == "Y") bonuses.*item.value = 100;
          if (answer == "N") bonuses.*item.value = 0;
          answered = true;
        }
      }
      if (answered) break;
      c.beep();
    }
    clear_answer_row(c);
  }
}

}  // namespace

void edit_point_schedule(Console& console, std::string_view contest_name, PointSchedule& points,
                         float& multiplier, FieldDayBonuses& field_day) {
  if (contest_name == kFieldDayName && !field_day_screen(console, points, multiplier, field_day)) {
    return;
  }
  point_values_screen(console, contest_name, points, multiplier);
}

std::span<const NamedScreen> points_screens() {
  static const auto values = whole_screen(kValuesTitleSpans[0], kValuesMenu);
  static const auto field_day = whole_screen(kFieldDayTitleSpans[0], kFieldDayMenu);
  static const NamedScreen screens[] = {{"point values", values}, {"field day bonuses", field_day}};
  return screens;
}

}  // namespace qvlox
