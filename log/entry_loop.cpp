#include "log/entry_loop.hpp"

#include <algorithm>
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "log/call_check.hpp"
#include "log/call_history.hpp"
#include "log/club.hpp"
#include "log/contest_places.hpp"
#include "log/contest_screen.hpp"
#include "log/cw_messages.hpp"
#include "log/dialogue.hpp"
#include "log/elapsed_time.hpp"
#include "log/error_recovery.hpp"
#include "log/help_menu.hpp"
#include "log/log_files.hpp"
#include "log/printing.hpp"
#include "log/radio_follow.hpp"
#include "log/section_abbreviations.hpp"
#include "log/tallies.hpp"
#include "log/wsjtx_contacts.hpp"
#include "shared/band_mode_tables.hpp"
#include "shared/dupe_key.hpp"
#include "shared/keys.hpp"
#include "shared/records.hpp"
#include "shared/run_error.hpp"
#include "shared/screen_colours.hpp"

namespace qvlox {
namespace {

using namespace contest_place;

constexpr std::string_view kBadCallSign = "  BAD CALL SIGN  ";
constexpr std::string_view kTooLong = "    TOO  LONG    ";
constexpr std::string_view kTryAgain = "    TRY AGAIN    ";
constexpr std::string_view kWorkedBefore = "  WORKED BEFORE  ";
constexpr std::string_view kLogFull = "    LOG  FULL    ";
// How often row 25 shows the radio anew while a key is awaited: as often as it is asked.
constexpr std::chrono::milliseconds kRadioLineInterval{250};

// The entry fields are as wide as the contact record keeps their values.
static_assert(kCallSignField.width == kContactCallSign.width);
static_assert(kExchange2Field.width == kContactExchange2.width);
static_assert(kExchange3Field.width == kContactExchange3.width);

// Keys without a character, and control keys other than Enter, type nothing.
bool types_nothing(std::string_view key) {
  const auto code = static_cast<unsigned char>(key[0]);
  return keys::is_extended(key) || (code < 32 && code != keys::kEnter);
}

// The contest screen drawn again as the log stands; row 24 holds no message after it, so that
// what it is to say of the radio is said again.
void redraw(LogProgram& p) {
  redraw_contest_screen(p.console, contest_view(p));
  p.club.worked_by_shown = false;
  p.radio.held_off_shown.clear();
}

// Rows 25 and 24 as the radio's last reading has them; row 24 only when what it is to say of
// the radio changed. Row 25 says how the keyer stands too.
void refresh_radio_rows(LogProgram& p) {
  note_radio_silence(p);
  show_radio_line(p.console, p.radio);
  if (band_held_off_due(p.radio)) {
    show_band_held_off(p.console, p.radio, p.club, p.choice.extra_band_label);
  }
  show_keyer_line(p);
}

// The radio read again and rows 25 and 24 drawn with it, on any screen: the console's task
// while a key is awaited.
void watch_radio(LogProgram& p) {
  read_radio(p);
  refresh_radio_rows(p);
}

void stop_hot_keys(Console& c) {
  c.hot_key_stop(HotKey::F1);
  c.hot_key_stop(HotKey::F2);
  c.hot_key_stop(HotKey::F3);
}

// The entry loop's waiting state: the hot keys on, the entry fields empty, the prompt of the
// hot keys on row 23 (and of F3 on row 24, with peers), the radio on row 25 (with one).
void open_entry_fields(LogProgram& p) {
  Console& c = p.console;
  c.hot_key_on(HotKey::F1);
  c.hot_key_on(HotKey::F2);
  if (p.club.with_peers()) c.hot_key_on(HotKey::F3);
  for (const EntryField& field : {kCallSignField, kExchange2Field, kExchange3Field}) {
    c.put_at(kFieldRow, field.column, {spaces(field.width)});
  }
  c.put_at(kElapsedRow, kPanelColumn, {spaces(kPanelWidth)});
  put_in(c, kLabelRow, kCallSignField.label_column(), colour::kAttention, kCallSignLabel);
  c.put_at(kHotKeysRow, 1, {"Fn1, Help:  Fn2, Abbr."});
  show_stations_prompt(c, p.club);
  refresh_radio_rows(p);
}

// Where a screen opened by a hot key leaves the program. A hot key's screen runs inside a key
// read of the entry loop, so the end of the program is asked for, and the entry loop sees it
// at its next key read.
void leave_hot_key_screen(LogProgram& p, Next next) {
  switch (next) {
    case Next::quit:
      p.console.request_quit();
      return;
    case Next::back_to_log:
      redraw(p);
      open_entry_fields(p);
      return;
    case Next::back_to_entry:
      open_entry_fields(p);
      return;
    case Next::stay:
      return;
  }
}

// The clock at the top right and the elapsed time, as each idle pass shows them. The time
// and the date a contact is stamped with come from the same reading, so that a contact
// started after midnight carries the new date; the date at the top left turns with it.
void idle_tick(LogProgram& p) {
  const ClockReading now = p.platform.clock.now();
  p.console.put_at(kTopRow, kClockColumn,
                   {now.time_text() + "(" + p.clock_texts.zone_letter + ")"});
  advance_elapsed(p.elapsed, now.seconds_since_midnight());
  show_elapsed(p.console, p.elapsed);
  p.clock_texts.last_time = now.time_text();
  std::string date = now.day_month_year_text();
  if (date != p.clock_texts.date_text) {
    p.console.put_at(kTopRow, kDateColumn, {date});
    p.clock_texts.date_text = std::move(date);
  }
  club_tick(p);
  tend_club_calls(p);
}

// The duplicate key of a call sign under the contest's rule, cut to what the file keeps.
std::string build_dupe_key(const LogProgram& p, const std::string& call) {
  return make_dupe_key(dupe_rule(p.setup.is_field_day(), p.setup.same_station_rule), call,
                       p.choice.current_band, p.choice.current_mode);
}

// An over-long value and what it drew past its field blanked, the "]" drawn again.
void clear_overlong(Console& c, const EntryField& field) {
  c.put_at(kFieldRow, field.column, {spaces(field.width), "]", spaces(field.trailing)});
}

// The form test of the call sign; false after its message.
bool validate_call(Console& c, const std::string& call) {
  switch (call_sign_fault(call)) {
    case CallSignFault::none:
      return true;
    case CallSignFault::too_long:
      flash_message(c, kTooLong);
      clear_overlong(c, kCallSignField);
      return false;
    case CallSignFault::malformed:
      break;
  }
  flash_message(c, kBadCallSign);
  return false;
}

struct ExchangeItem {
  const std::string& name;
  EntryField field;
  std::optional<std::string> offered;  // the call history's value, which Enter takes
};

// Reads one exchange item; false when the operator cancelled the contact with "/".
bool enter_item(LogProgram& p, const ExchangeItem& item, std::string& value) {
  Console& c = p.console;
  const EntryField& field = item.field;
  const std::string label = item.name + ": ";
  std::optional<std::string> offered = item.offered;
  for (;;) {
    put_in(c, kLabelRow, field.label_column(), colour::kAttention, label);
    if (offered) put_in(c, kFieldRow, field.column, colour::kOffered, *offered);
    std::string key = wait_key(p);
    while (types_nothing(key)) key = wait_key(p);
    clear_message(c);
    if (offered) {
      c.put_at(kFieldRow, field.column, {spaces(field.width)});
      if (key[0] == keys::kEnter) {
        value = *offered;
        c.put_at(kFieldRow, field.column, {value});
        c.put_at(kLabelRow, field.label_column(), {label});
        return true;
      }
      offered.reset();  // a key typed replaces it
    }
    if (key[0] == keys::kEnter) {
      if (item.name == "RST") {
        value = p.choice.current_mode == "CW" ? "599" : "59";
        c.put_at(kFieldRow, field.column, {value});
        c.put_at(kLabelRow, field.label_column(), {label});
        return true;
      }
      flash_message(p.console, kTryAgain);
      continue;
    }
    c.put_at(kLabelRow, field.label_column(), {label});
    c.put_at(kFieldRow, field.column, {key});
    value = key + c.input_field(kFieldRow, field.column, field.width, key);
    if (value.ends_with('/')) return false;
    value = keys::upper_case(value);
    c.put_at(kFieldRow, field.column, {field_view(value, field.width)});
    if (static_cast<int>(value.size()) > field.width) {
      flash_message(p.console, kTooLong);
      clear_overlong(c, field);
      continue;
    }
    return true;
  }
}

// What the call history offers the call sign entered for the 2nd or 3rd item.
std::optional<std::string> history_offer(const LogProgram& p, int item) {
  if (p.call_check.history == nullptr) return std::nullopt;
  const std::string& name = item == 2 ? p.setup.exch2_name : p.setup.exch3_name;
  return p.call_check.history->offer(p.entry.call_sign, name, item, p.setup.is_field_day());
}

// The exchanges of the contact; false when it was cancelled.
bool enter_exchanges(LogProgram& p) {
  ContactEntry& e = p.entry;
  e.exchange_2.clear();
  e.exchange_3.clear();
  if (!enter_item(p, {p.setup.exch2_name, kExchange2Field, history_offer(p, 2)}, e.exchange_2)) {
    e.call_sign.clear();
    e.exchange_2.clear();
    return false;
  }
  if (p.setup.exch3_name.empty()) return true;
  if (!enter_item(p, {p.setup.exch3_name, kExchange3Field, history_offer(p, 3)}, e.exchange_3)) {
    e.call_sign.clear();
    e.exchange_2.clear();
    e.exchange_3.clear();
    return false;
  }
  return true;
}

// The contact being entered, in the entry fields.
void show_entry(Console& c, const ContactEntry& e) {
  c.put_at(kFieldRow, kCallSignField.column, {field_view(e.call_sign, kCallSignField.width)});
  c.put_at(kFieldRow, kExchange2Field.column, {field_view(e.exchange_2, kExchange2Field.width)});
  c.put_at(kFieldRow, kExchange3Field.column, {field_view(e.exchange_3, kExchange3Field.width)});
}

// Writes the contact entered. A write the drive refuses says so, and the contact, still in
// its fields, is written again at the operator's key until it is stored or dropped with "/";
// true once it is on disk. Nothing is counted before: the screen must not show a contact
// that is not on disk.
bool store_contact(LogProgram& p) {
  for (;;) {
    try {
      write_contact(p);
      return true;
    } catch (const DriveInUse& refusal) {
      show_drive_in_use(p.console, refusal.drive(), refusal.holder());
      press_any_key(p);
      redraw(p);
      return false;
    } catch (const RunError& error) {
      const bool again = offer_unstored_contact(p, error.number(), p.entry.call_sign);
      redraw(p);
      stop_hot_keys(p.console);
      if (!again) return false;
      show_entry(p.console, p.entry);
    }
  }
}

// The contest screen drawn again for a band or mode the radio was on at the contact's first
// key, with the call sign as it was typed.
void redraw_during_contact(LogProgram& p) {
  Console& c = p.console;
  redraw(p);
  c.put_at(kElapsedLabelRow, kElapsedLabelColumn, {kElapsedLabel});
  c.put_at(kLabelRow, kCallSignField.label_column(), {kCallSignLabel});
  show_entry(c, p.entry);
  refresh_radio_rows(p);
}

// One contact from its first key; returns to the top of the entry loop however it ends.
void enter_contact(LogProgram& p, const std::string& first_key) {
  Console& c = p.console;
  const EntryField& field = kCallSignField;
  c.put_at(kElapsedLabelRow, kElapsedLabelColumn, {kElapsedLabel});
  clear_message(c);
  c.put_at(kHotKeysRow, 1, {spaces(79)});
  clear_station_line(c, p.club);
  p.club.worked_by_shown = false;
  stop_hot_keys(c);
  c.put_at(kLabelRow, field.label_column(), {kCallSignLabel});
  c.put_at(kFieldRow, field.column, {first_key});
  if (first_key[0] == keys::kEnter) {
    if (!send_esm(p, EsmStep::empty_call)) flash_message(p.console, kTryAgain);
    return;
  }
  std::function<void(std::string_view)> typed;
  if (p.call_check.known != nullptr)
    typed = [&p](std::string_view call) { show_call_check(p, call); };
  p.entry.call_sign = keys::upper_case(
      first_key + c.input_field(kFieldRow, field.column, field.width, first_key, typed));
  c.put_at(kFieldRow, field.column, {field_view(p.entry.call_sign, field.width)});
  if (p.entry.call_sign.ends_with('/')) {
    c.put_at(kFieldRow, field.column, {spaces(field.width)});
    return;
  }
  if (p.contact_count >= kMaxContacts) {
    flash_message(p.console, kLogFull);
    return;
  }
  if (take_radio_at_first_key(p)) {
    redraw_during_contact(p);
    show_call_check(p, p.entry.call_sign);
  }
  p.choice.current_band = std::string(band_stamp(p.choice.current_band));
  p.entry.dupe_key = build_dupe_key(p, p.entry.call_sign);
  if (!validate_call(c, p.entry.call_sign)) return;
  if (!check_duplicate(p)) return;
  send_esm(p, EsmStep::call);
  if (!enter_exchanges(p)) return;

  if (!store_contact(p)) return;
  send_esm(p, EsmStep::stored);
  store_contact_frequency(p);
  p.dupe_keys.add(p.entry.dupe_key);
  restart_elapsed(p);
  stop_hot_keys(c);
  count_and_print(p);
}

// What WSJT-X logged before this start that the log does not hold (a stop between the journal
// and the contact's record), stored once each.
void take_journal(LogProgram& p) {
  if (!p.wsjtx.with_wsjtx()) return;
  try {
    note_stored_contacts(p);
  } catch (const RunError& error) {
    error_recovery(p, error.number(), error.detail());
    redraw(p);
    return;
  }
  take_wsjtx_arrivals(p, p.wsjtx.journaled);
  p.wsjtx.journaled.clear();
}

// One pass of the entry loop: idle until a key, then the contact it starts; or until a quit
// is asked for. The radio is followed only here, so that a change at the radio during a
// contact waits for its end.
void entry_loop_pass(LogProgram& p) {
  end_of_contact_reading(p);
  if (follow_radio(p)) redraw(p);
  open_entry_fields(p);
  // The clock and the time stamp are fresh before the first poll, so that even a key that
  // is already waiting stamps its contact with the time it was started.
  idle_tick(p);
  for (;;) {
    // With a radio the wait is cut to the radio's schedule, so that a change at the radio is
    // on the screen before the operator's next key; the clock still ticks once a second.
    const auto to_next_second = until_next_second(p);
    const auto wait = p.radio.with_radio() || p.cw.with_keyer()
                          ? std::min(to_next_second, kRadioLineInterval)
                          : to_next_second;
    // What WSJT-X logged is stored here, between keys; its arrival wakes the wait.
    take_wsjtx(p);
    const std::string key = p.wsjtx.with_wsjtx()
                                ? p.console.poll_key(wait, p.wsjtx.link->ready_fd())
                                : p.console.poll_key(wait);
    if (key.empty()) {
      if (p.console.quit_requested()) return;
      // A change at the radio draws the screen again: the pass starts over on it.
      if (follow_radio(p)) {
        redraw(p);
        return;
      }
      refresh_radio_rows(p);
      if (wait == to_next_second) idle_tick(p);
      continue;
    }
    if (types_nothing(key)) continue;
    read_radio_at_first_key(p);
    enter_contact(p, key);
    clear_call_check(p);
    end_of_contact_reading(p);
    return;
  }
}

// The contact entry loop, until a quit is asked for; returns the program's exit status. A
// run-time error met in a pass (the screens of the hot keys included) shows the error box, and
// the contest screen is drawn again.
int run_entry_loop(LogProgram& p) {
  // An error is answered inside the try of the next pass: a hot key pressed at the error
  // box opens its screen there, and that screen may meet an error of its own. Error numbers
  // start at 1, so 0 is no error.
  int pending_error = 0;
  for (;;) {
    try {
      if (pending_error != 0) {
        error_recovery(p, std::exchange(pending_error, 0));
        redraw(p);
      }
      entry_loop_pass(p);
    } catch (const RunError& error) {
      pending_error = error.number();
    }
    if (p.console.quit_requested()) return 0;
  }
}

}  // namespace

void count_and_print(LogProgram& p) {
  Console& c = p.console;
  count_contact(p.tallies, p.choice);
  sum_mode_totals(p.tallies);
  show_new_count(c, p.tallies, p.choice);
  // The printout writes the contact again as contact_count + 1: the count follows it.
  try {
    print_contact(p);
  } catch (const RunError& error) {
    // The contact is on disk from its first write; show it counted on a fresh screen.
    error_recovery(p, error.number(), error.detail());
    p.contact_count = contact_total(p.tallies, p.restored_count);
    redraw(p);
    stop_hot_keys(c);
  }
  p.contact_count = contact_total(p.tallies, p.restored_count);
  show_total(c, p.contact_count);
  show_score(c, log_score(p));
}

void install_hot_keys(LogProgram& p) {
  p.console.install_hot_key(HotKey::F1, [&p] { leave_hot_key_screen(p, help_menu(p)); });
  p.console.install_hot_key(HotKey::F2, [&p] {
    show_section_abbreviations(p.console);
    leave_hot_key_screen(p, Next::back_to_log);
  });
  if (p.club.with_peers()) {
    p.console.install_hot_key(HotKey::F3, [&p] {
      p.console.hot_key_stop(HotKey::F1);
      p.console.hot_key_stop(HotKey::F2);
      show_stations(p.console, stations_screen(p));
      p.console.wait_key();
      leave_hot_key_screen(p, Next::back_to_log);
    });
  }
}

int enter_log(LogProgram& p, bool fresh_setup) {
  // Row 25 stays live on every screen from here on: a key wait shows the radio and the keyer
  // anew.
  if (p.radio.with_radio() || p.cw.with_keyer()) {
    p.console.watch_key_waits([&p] { watch_radio(p); }, kRadioLineInterval);
  }
  install_cw_keys(p);
  Console& c = p.console;
  draw_contest_screen(c, contest_view(p));
  p.club.worked_by_shown = false;
  if (fresh_setup) redraw_counts(c, p.tallies);
  mark_current_cell(c, p.choice);
  p.contact_count = contact_total(p.tallies, p.restored_count);
  show_total(c, p.contact_count);
  take_journal(p);
  return run_entry_loop(p);
}

bool check_duplicate(LogProgram& p) {
  if (p.dupe_keys.contains(p.entry.dupe_key)) {
    flash_message(p.console, kWorkedBefore);
    p.entry.dupe_key.clear();
    return false;
  }
  if (const auto worked_by = worked_by_peer(p, p.entry.dupe_key)) {
    flash_message(p.console, kWorkedBefore);
    show_worked_by(p.console, *worked_by);
    p.club.worked_by_shown = true;
    p.entry.dupe_key.clear();
    return false;
  }
  return true;
}

}  // namespace qvlox
