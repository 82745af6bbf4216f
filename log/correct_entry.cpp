#include "log/correct_entry.hpp"

#include <cmath>
#include <string>
#include <string_view>
#include <utility>

#include "log/band_mode_menus.hpp"
#include "log/dialogue.hpp"
#include "shared/band_mode_tables.hpp"
#include "shared/console.hpp"
#include "shared/dupe_key.hpp"
#include "shared/items.hpp"
#include "shared/keys.hpp"
#include "shared/number_form.hpp"
#include "shared/records.hpp"
#include "shared/terminal.hpp"

namespace qvlox {
namespace {

const std::string kTitle = std::string(30, ' ') + "CORRECT AN ENTRY" + std::string(33, ' ');
constexpr std::string_view kDottedLabel = "          ..................: ";
// The row of the question for an item's new value, and the row below the empty one after it,
// where an empty call sign asks whether to delete the entry.
constexpr int kCallQuestionRow = 18;
constexpr int kEmptyCallRow = 20;

// The contact number typed, or 0 when it is refused: it must start with a digit and name a
// record of the log (1 to 4000).
int contact_number(const std::string& answer) {
  if (answer.empty() || answer[0] < '0' || answer[0] > '9') return 0;
  const float value = text_to_number(answer);
  if (value < 1 || value > kMaxContacts) return 0;
  return static_cast<int>(std::lround(value));
}

void show_entry(Console& c, const ContestSetup& setup, const ContactRecord& r) {
  c.put_at(6, 1, {"(A) The CALL SIGN is .......: ", blanks_for_nul(r.call_sign)});
  c.put_at(7, 1, {"(B) The BAND is ............: ", blanks_for_nul(r.band)});
  c.put_at(8, 1, {"(C) The MODE is ............: ", blanks_for_nul(r.mode)});
  c.put_at(9, 1, {"(D) The TIME is ............: ", blanks_for_nul(r.time)});
  c.put_at(10, 1, {kDottedLabel, blanks_for_nul(r.exchange_2)});
  c.put_at(10, 1, {"(E) The ", setup.exch2_name, " is ."});
  c.put_at(11, 1, {kDottedLabel, blanks_for_nul(r.exchange_3)});
  c.put_at(11, 1, {"(F) The ", setup.exch3_name, " is ."});
  c.put_at(12, 1, {"(G) No changes"});
  c.put_at(13, 1, {"(H) Delete the entire entry"});
}

// Asks for the new value of an exchange item beside its question on row 18.
std::string ask_exchange(Console& c, const std::string& name) {
  c.put_at(18, 1, {"What should the new ", name, " be ?"});
  c.move_cursor(18, static_cast<int>(name.size()) + 27);
  return keys::upper_case(c.input_line("", InputKind::text_item));
}

// The band or the mode menu, and the band or mode of the choice it sets.
struct SessionMenu {
  void (*menu)(LogProgram&);
  std::string BandModeChoice::*current;
  int BandModeChoice::*grid_place;
};

constexpr SessionMenu kBandMenu{choose_band, &BandModeChoice::current_band,
                                &BandModeChoice::band_row};
constexpr SessionMenu kModeMenu{choose_mode, &BandModeChoice::current_mode,
                                &BandModeChoice::mode_col};

// The value the menu picks for the record; the log's own band or mode and its grid place
// stay as they were. The extra band or mode label stays as this pass through the menu left
// it, as after any other pass: the default, or the extra band or mode typed in this pass.
std::string choose_for_record(LogProgram& p, const SessionMenu& choice) {
  BandModeChoice& s = p.choice;
  const std::string current = s.*choice.current;
  const int grid_place = s.*choice.grid_place;
  choice.menu(p);
  std::string picked = std::exchange(s.*choice.current, current);
  s.*choice.grid_place = grid_place;
  return picked;
}

// The deletion question of item H: true, and the entry's fields blanked, on "Y".
bool delete_entry(Console& c, ContactRecord& record) {
  const std::string sure = keys::upper_case(
      c.input_line("Are you sure you want to delete this entry ? (Y or N) ", InputKind::text_item));
  if (sure != "Y") return false;
  for (std::string* field : {&record.call_sign, &record.band, &record.mode, &record.time,
                             &record.exchange_2, &record.exchange_3}) {
    field->clear();
  }
  return true;
}

// The new call sign, under contact entry's form test: a refused one gets a beep and the
// question again, on its row cleared. An empty answer deletes the entry, as item H does, once
// the operator confirms it; true when the record was changed.
bool change_call_sign(Console& c, ContactRecord& record) {
  for (;;) {
    const std::string call =
        keys::upper_case(c.input_line("What should the new CALL SIGN be ?", InputKind::text_item));
    if (call.empty()) {
      c.move_cursor(kEmptyCallRow, 1);
      return delete_entry(c, record);
    }
    if (call_sign_fault(call) == CallSignFault::none) {
      record.call_sign = call;
      return true;
    }
    c.beep();
    c.put_at(kCallQuestionRow, 1, {spaces(kColumns - 1)});
    c.move_cursor(kCallQuestionRow, 1);
  }
}

// The item question and its change; true when the record was changed.
bool change_item(LogProgram& p, ContactRecord& record) {
  Console& c = p.console;
  for (;;) {
    // The prompt is written over the row as it stands: after a refused item, the refused
    // answer shows beyond the prompt until the new typing covers it.
    c.move_cursor(15, 1);
    const std::string item =
        keys::upper_case(c.input_line("Which item do you wish to change ? ", InputKind::text_item));
    c.put_text({}, true);
    c.put_text({}, true);
    if (item == "A") return change_call_sign(c, record);
    if (item == "B") {
      record.band = band_stamp(choose_for_record(p, kBandMenu));
      return true;
    }
    if (item == "C") {
      record.mode = choose_for_record(p, kModeMenu);
      return true;
    }
    if (item == "D") {
      record.time = c.input_line("What should the new TIME be (00:00:00) ?", InputKind::text_item);
      return true;
    }
    if (item == "E") {
      record.exchange_2 = ask_exchange(c, p.setup.exch2_name);
      return true;
    }
    if (item == "F") {
      record.exchange_3 = ask_exchange(c, p.setup.exch3_name);
      return true;
    }
    if (item == "G") return false;
    if (item == "H") return delete_entry(c, record);
    c.beep();
  }
}

// A stored contact whose call sign, band or mode was corrected is keyed by what it says now,
// under the contest's rule, so that the duplicate check finds it there. A deleted entry keeps
// the key it had in the file, but its call is no longer worked before.
void rekey(const LogProgram& p, const ContactRecord& before, ContactRecord& record) {
  if (deleted_entry(record)) return;
  const auto same = [](std::string_view one, std::string_view other) {
    return drop_trailing_blanks(one) == drop_trailing_blanks(other);
  };
  if (same(record.call_sign, before.call_sign) && same(record.band, before.band) &&
      same(record.mode, before.mode)) {
    return;
  }
  record.dupe_key =
      contact_dupe_key(dupe_rule(p.setup.is_field_day(), p.setup.same_station_rule), record);
}

}  // namespace

void correct_entry(LogProgram& p) {
  Console& c = p.console;
  Drives& drives = p.platform.drives;
  for (;;) {
    open_dialogue(c, kTitle);
    c.move_cursor(3, 1);
    const std::string answer = keys::upper_case(c.input_line(
        "Enter the number of the contact you wish to change. (Q) to quit ", InputKind::text_item));
    if (answer == "Q") return;
    const int number = contact_number(answer);
    if (number == 0) {
      c.beep();
      continue;
    }
    const std::string bytes =
        drives.read_record(p.setup.data_drive, kContactFile, kContactRecordLength, number);
    ContactRecord record = decode_contact(bytes);
    show_entry(p.console, p.setup, record);
    const ContactRecord before = record;
    if (!change_item(p, record)) continue;
    const bool stored = holds_contact(bytes);
    if (stored) rekey(p, before, record);
    drives.write_record(p.setup.data_drive, kContactFile, kContactRecordLength, number,
                        encode(record));
    if (stored && static_cast<std::size_t>(number) <= p.dupe_keys.size()) {
      p.dupe_keys.replace(static_cast<std::size_t>(number), drop_trailing_blanks(record.dupe_key),
                          deleted_entry(record));
    }
  }
}

}  // namespace qvlox
