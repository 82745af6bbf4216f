#include "log/list_contacts.hpp"

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>

#include "log/dialogue.hpp"
#include "shared/console.hpp"
#include "shared/number_form.hpp"
#include "shared/records.hpp"
#include "shared/screen_colours.hpp"
#include "shared/screen_kit.hpp"

namespace qvlox {
namespace {

// The columns of the listing, its headings above the contacts; a contact's number keeps its
// leading blank, so that its digits stand under the "#".
constexpr int kNumberColumn = 1;
constexpr int kCallColumn = 8;
constexpr int kBandColumn = 21;
constexpr int kModeColumn = 32;
constexpr int kExch2Column = 41;
constexpr int kExch3Column = 56;
constexpr int kTimeColumn = 71;
constexpr int kHeadingRow = 3;
constexpr int kPageRows = 15;
constexpr int kFirstListRow = 6;
// The help menu's row where the starting number is asked.
constexpr int kStartRow = 16;
constexpr int kStartColumn = 4;
const std::string kTitle = std::string(32, ' ') + "CONTACT LISTING" + std::string(33, ' ');

// The starting number as typed, or nothing when it is refused: at most four characters, none
// above "9" (blanks, signs and points pass; their value decides).
bool valid_start(const std::string& typed) {
  return typed.size() <= 4 &&
         std::ranges::none_of(typed, [](char ch) { return static_cast<unsigned char>(ch) > '9'; });
}

void show_heading(Console& c, const ContestSetup& setup) {
  open_dialogue(c, kTitle);
  c.put_at(kHeadingRow, kNumberColumn + 1, {"#"});
  c.put_at(kHeadingRow, kCallColumn, {"CALL SIGN"});
  c.put_at(kHeadingRow, kBandColumn, {"BAND"});
  c.put_at(kHeadingRow, kModeColumn, {"MODE"});
  c.put_at(kHeadingRow, kExch2Column, {setup.exch2_name});
  c.put_at(kHeadingRow, kExch3Column, {setup.exch3_name});
  c.put_at(kHeadingRow, kTimeColumn, {"TIME"});
  static constexpr auto kRule = rule<80>(glyph::kDoubleHorizontal);
  c.put_at(kHeadingRow + 1, 1, {kRule.view()});
  c.put_text({}, true);
}

// A contact on the listing's line `line` (from 0).
void show_contact(Console& c, int line, const ContactRecord& r) {
  const int row = line + kFirstListRow;
  c.put_at(row, kNumberColumn, {blanks_for_nul(r.number)});
  c.put_at(row, kCallColumn, {blanks_for_nul(r.call_sign)});
  c.put_at(row, kBandColumn, {blanks_for_nul(r.band)});
  c.put_at(row, kModeColumn, {blanks_for_nul(r.mode)});
  c.put_at(row, kExch2Column, {blanks_for_nul(r.exchange_2)});
  c.put_at(row, kExch3Column, {blanks_for_nul(r.exchange_3)});
  c.put_at(row, kTimeColumn, {blanks_for_nul(std::string_view(r.time).substr(0, 8))});
  c.put_text({}, true);
}

}  // namespace

Next list_contacts(LogProgram& p) {
  Console& c = p.console;
  c.put_at(kStartRow, kStartColumn, {spaces(21)});
  set_colours(c, colour::kBright);
  c.move_cursor(kStartRow, kStartColumn);
  const std::string typed = c.input_line("Add Starting Number ", InputKind::raw_line);
  set_colours(c, colour::kNormal);
  if (!valid_start(typed)) {
    flash_message(c, "  BAD CALL SIGN  ");
    return Next::back_to_entry;
  }
  const std::string start = typed.empty() ? "1" : typed;

  show_heading(c, p.setup);
  const int last = p.contact_count;
  // Records are numbered from 1: a start below 1 lists from the first contact.
  const float value = text_to_number(start);
  int number = value > static_cast<float>(last) ? last + 1
                                                : std::max(1, static_cast<int>(std::lround(value)));
  for (; number <= last; ++number) {
    show_contact(c, p.list_row,
                 decode_contact(p.platform.drives.read_record(p.setup.data_drive, kContactFile,
                                                              kContactRecordLength, number)));
    if (++p.list_row == kPageRows) {
      press_any_key(p);
      p.list_row = 0;
      for (int row = kFirstListRow; row <= kFirstListRow + kPageRows; ++row) {
        c.move_cursor(row, 1);
        c.put_text({spaces(79)}, true);
      }
    }
    if (p.last_key == "\r") {
      p.list_row = 0;
      return Next::stay;
    }
  }
  set_colours(c, colour::kBright);
  c.put_text({}, true);
  c.put_text({"       END"}, true);
  set_colours(c, colour::kNormal);
  press_any_key(p);
  p.list_row = 0;
  return Next::stay;
}

}  // namespace qvlox
