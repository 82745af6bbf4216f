#include "log/list_contacts.hpp"

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>

#include "log/dialogue.hpp"
#include "shared/console.hpp"
#include "shared/number_form.hpp"
#include "shared/records.hpp"
#include "shared/screen_kit.hpp"

namespace qvlox {
namespace {

constexpr int kPageRows = 15;
constexpr int kFirstListRow = 6;
const std::string kTitle = std::string(32, ' ') + "CONTACT LISTING" + std::string(33, ' ');

// The starting number as typed, or nothing when it is refused: at most four characters, none
// above "9" (blanks, signs and points pass; their value decides).
bool valid_start(const std::string& typed) {
  return typed.size() <= 4 &&
         std::ranges::none_of(typed, [](char ch) { return static_cast<unsigned char>(ch) > '9'; });
}

void show_heading(LogProgram& p) {
  Console& c = p.console;
  open_dialogue(c, kTitle);
  c.put_at(3, 2, {"#"});
  c.put_at(3, 8, {"CALL SIGN"});
  c.put_at(3, 21, {"BAND"});
  c.put_at(3, 32, {"MODE"});
  c.put_at(3, 41, {p.setup.exch2_name});
  c.put_at(3, 56, {p.setup.exch3_name});
  c.put_at(3, 71, {"TIME"});
  static constexpr auto kRule = rule<80>(glyph::kDoubleHorizontal);
  c.put_at(4, 1, {kRule.view()});
  c.put_text({}, true);
}

void show_contact(LogProgram& p, const ContactRecord& r) {
  Console& c = p.console;
  const int row = p.session.list_row + kFirstListRow;
  c.put_at(row, 1, {blanks_for_nul(r.number)});
  c.put_at(row, 8, {blanks_for_nul(r.call_sign)});
  c.put_at(row, 21, {blanks_for_nul(r.band)});
  c.put_at(row, 32, {blanks_for_nul(r.mode)});
  c.put_at(row, 41, {blanks_for_nul(r.exchange_2)});
  c.put_at(row, 56, {blanks_for_nul(r.exchange_3)});
  c.put_at(row, 71, {blanks_for_nul(std::string_view(r.time).substr(0, 8))});
  c.put_text({}, true);
}

}  // namespace

Next list_contacts(LogProgram& p) {
  Console& c = p.console;
  LogSession& s = p.session;
  c.put_at(16, 4, {spaces(21)});
  c.set_color(15, 0);
  c.move_cursor(16, 4);
  const std::string typed = c.input_line("Add Starting Number ", InputKind::raw_line);
  c.set_color(7, 0);
  if (!valid_start(typed)) {
    flash_message(p, "  BAD CALL SIGN  ");
    return Next::back_to_entry;
  }
  const std::string start = typed.empty() ? "1" : typed;

  show_heading(p);
  const int last = s.contact_count;
  // Records are numbered from 1: a start below 1 lists from the first contact.
  const float value = text_to_number(start);
  int number = value > static_cast<float>(last) ? last + 1
                                                : std::max(1, static_cast<int>(std::lround(value)));
  for (; number <= last; ++number) {
    show_contact(p, decode_contact(p.platform.drives.read_record(p.setup.data_drive, kContactFile,
                                                                 kContactRecordLength, number)));
    if (++s.list_row == kPageRows) {
      press_any_key(p);
      s.list_row = 0;
      for (int row = kFirstListRow; row <= 21; ++row) {
        c.move_cursor(row, 1);
        c.put_text({spaces(79)}, true);
      }
    }
    if (s.last_key == "\r") {
      s.list_row = 0;
      return Next::stay;
    }
  }
  c.set_color(15, 0);
  c.put_text({}, true);
  c.put_text({"       END"}, true);
  c.set_color(7, 0);
  press_any_key(p);
  s.list_row = 0;
  return Next::stay;
}

}  // namespace qvlox
