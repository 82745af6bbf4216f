#include "log/radio_follow.hpp"

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "log/club.hpp"
#include "log/contest_places.hpp"
#include "log/contest_screen.hpp"
#include "log/dialogue.hpp"
#include "log/error_recovery.hpp"
#include "shared/band_mode_tables.hpp"
#include "shared/run_error.hpp"
#include "shared/screen_colours.hpp"

namespace qvlox {
namespace {

// Column 80 of the last row is left alone: a character there would scroll the screen.
constexpr int kRadioLineWidth = 79;

// "14.025.00": MHz, kHz, tens of Hz.
std::string frequency_text(std::int64_t hertz) {
  char text[32];
  std::snprintf(text, sizeof text, "%lld.%03lld.%02lld", static_cast<long long>(hertz / 1000000),
                static_cast<long long>(hertz / 1000 % 1000),
                static_cast<long long>(hertz / 10 % 100));
  return text;
}

// The time of the programs' clock `ago` before now, "hh:mm:ss".
std::string time_before(LogProgram& p, std::chrono::milliseconds ago) {
  const ClockReading now = p.platform.clock.now();
  constexpr long long kDay = 86400;
  long long second = static_cast<long long>(now.seconds_since_midnight()) -
                     std::chrono::duration_cast<std::chrono::seconds>(ago).count();
  second = ((second % kDay) + kDay) % kDay;
  char text[16];
  std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld", second / 3600, second / 60 % 60,
                second % 60);
  return text;
}

// Whether the grid's extra band row counts contacts already.
bool extra_row_holds_contacts(const TallyTable& tallies) {
  const auto& row = tallies.slots[static_cast<std::size_t>(kExtraBandRow - kFirstGridRow)];
  for (int mode = 0; mode < kGridModes; ++mode) {
    if (row[static_cast<std::size_t>(mode)] != 0) return true;
  }
  return false;
}

// The band the radio gave, as the band menu would set it; whether anything changed. The one
// extra band row is not given a second extra band while it counts the contacts of another:
// the band stays, and row 24 says why.
bool take_band(LogProgram& p, const RadioBand& band) {
  BandModeChoice& s = p.choice;
  p.radio.band_held_off.clear();
  if (band.letter == kExtraBandLetter && s.extra_band_label != band.label &&
      extra_row_holds_contacts(p.tallies)) {
    p.radio.band_held_off = band.label;
    return false;
  }
  const std::string before = s.current_band + s.extra_band_label + std::to_string(s.band_row);
  if (band.letter == kExtraBandLetter) {
    s.extra_band_label = band.label;
    s.band_row = kExtraBandRow;
  } else {
    s.extra_band_label = kDefaultExtraBandLabel;
    s.band_row = band_for_letter(band.letter)->grid_row;
  }
  s.current_band = band.label;
  return before != s.current_band + s.extra_band_label + std::to_string(s.band_row);
}

// The mode the radio gave, as the mode menu would set it; whether anything changed.
bool take_mode(BandModeChoice& s, char key, const std::string& data_mode) {
  const std::string before = s.current_mode + s.extra_mode_label + std::to_string(s.mode_col);
  if (key == kExtraModeKey) {
    s.extra_mode_label = data_mode;
    s.current_mode = data_mode;
    s.mode_col = kExtraModeColumn;
  } else {
    const Mode mode = *mode_for_key(key);
    s.extra_mode_label = kDefaultExtraModeLabel;
    s.current_mode = mode.short_name;
    s.mode_col = mode.grid_column;
  }
  return before != s.current_mode + s.extra_mode_label + std::to_string(s.mode_col);
}

// Takes a band or mode the radio changed to as the current ones: when it moved to another band
// or another mode, the log takes both its band and its mode (the operator's choice in the
// menus stands only until then). Whether the choice changed.
bool take_reading(LogProgram& p, const RadioReading& reading) {
  RadioState& radio = p.radio;
  if (!reading.answering || reading.hertz == 0) return false;
  const auto band = band_of_frequency(reading.hertz);
  const bool band_moved = band && band->label != radio.band_label;
  const bool mode_moved = !reading.mode.empty() && reading.mode != radio.radio_mode;
  if (!band_moved && !mode_moved) return false;
  if (band) radio.band_label = band->label;
  if (!reading.mode.empty()) radio.radio_mode = reading.mode;
  bool changed = false;
  if (band) changed |= take_band(p, *band);
  if (const auto key = mode_key_of_radio(reading.mode)) {
    changed |= take_mode(p.choice, *key, radio.settings.data_mode);
  }
  return changed;
}

// The mode a contact would be stamped with on the radio's mode, or empty.
std::string stamp_of_radio_mode(const LogProgram& p, std::string_view radio_mode) {
  const auto key = mode_key_of_radio(radio_mode);
  if (!key) return {};
  if (*key == kExtraModeKey) return p.radio.settings.data_mode;
  return std::string(mode_for_key(*key)->short_name);
}

// The frequency of the contact being stored: what the radio said at its first key (its last
// answer without one) when that lies in the contact's band, with the radio's mode when that
// is the contact's mode.
std::optional<ContactFrequency> frequency_of_contact(const LogProgram& p) {
  const RadioState& radio = p.radio;
  if (!radio.with_radio()) return std::nullopt;
  const RadioReading& said = radio.at_first_key ? *radio.at_first_key : radio.last;
  if (!said.answering) return std::nullopt;
  const auto band = band_of_frequency(said.hertz);
  if (!band || band_stamp(band->label) != band_stamp(p.choice.current_band)) return std::nullopt;
  ContactFrequency frequency{said.hertz, {}};
  if (stamp_of_radio_mode(p, said.mode) == p.choice.current_mode) frequency.mode = said.mode;
  return frequency;
}

// What went wrong, for row 25.
std::string_view fault_text(RadioFault fault) {
  switch (fault) {
    case RadioFault::garbled:
      return "garbled answers";
    case RadioFault::link_cut:
      return "link cut";
    case RadioFault::no_connection:
      return "no connection";
    case RadioFault::none:
    case RadioFault::no_answer:
    case RadioFault::bad_reading:
      break;
  }
  return "no answer";
}

// A line of row 24 or 25: cut to the line's width, blanks to its end.
std::string line_text(std::string text) {
  text = text.substr(0, kRadioLineWidth);
  text.resize(kRadioLineWidth, ' ');
  return text;
}

// Whether a reading puts the log on another band or mode than `before` did.
bool moves_from(const RadioReading& reading, const RadioReading& before) {
  if (!reading.answering || !before.answering) return false;
  const auto band = band_of_frequency(reading.hertz);
  const auto band_before = band_of_frequency(before.hertz);
  const auto label = [](const std::optional<RadioBand>& b) {
    return b ? b->label : std::string_view();
  };
  return label(band) != label(band_before) || reading.mode != before.mode;
}

}  // namespace

bool follow_radio(LogProgram& p) {
  if (!p.radio.with_radio()) return false;
  read_radio(p);
  return take_reading(p, p.radio.last);
}

void read_radio(LogProgram& p) {
  if (p.radio.with_radio()) p.radio.last = p.radio.settings.radio->reading();
}

void note_radio_silence(LogProgram& p) {
  RadioState& radio = p.radio;
  if (!radio.with_radio()) return;
  if (radio.last.answering) {
    radio.silent_since.clear();
  } else if (radio.last.fault != RadioFault::bad_reading && radio.silent_since.empty()) {
    radio.silent_since = time_before(p, radio.last.silent_for);
  }
}

void show_radio_line(Console& console, const RadioState& radio) {
  if (!radio.with_radio()) return;
  const RadioReading& now = radio.last;
  std::string text;
  if (now.answering) {
    text = "RIG " + frequency_text(now.hertz) + " " + now.mode;
    if (!band_of_frequency(now.hertz)) {
      text += "  outside the amateur bands";
    } else if (radio.at_first_key && moves_from(now, *radio.at_first_key)) {
      text += "  (for the next contact)";
    }
  } else if (now.fault == RadioFault::bad_reading) {
    text = "RIG: bad reading";
  } else {
    text = "RIG: " + std::string(fault_text(now.fault)) + " since " + radio.silent_since;
  }
  put_in(console, contest_place::kRadioRow, 1, colour::kNormal, line_text(text));
}

bool band_held_off_due(RadioState& radio) {
  if (!radio.with_radio() || radio.band_held_off == radio.held_off_shown) return false;
  radio.held_off_shown = radio.band_held_off;
  return true;
}

void show_band_held_off(Console& console, const RadioState& radio, const ClubState& club,
                        std::string_view extra_band_label) {
  std::string text;
  if (!radio.band_held_off.empty()) {
    text = "RIG on " + radio.band_held_off +
           ": the grid has no row for it, its extra band row holds " +
           std::string(extra_band_label);
  }
  put_in(console, contest_place::kStationLineRow, 1, colour::kNormal, line_text(text));
  if (radio.band_held_off.empty()) show_stations_prompt(console, club);
}

void read_radio_at_first_key(LogProgram& p) {
  if (!p.radio.with_radio()) return;
  Radio& radio = *p.radio.settings.radio;
  radio.ask_now();
  p.radio.at_first_key = radio.reading();
}

bool take_radio_at_first_key(LogProgram& p) {
  RadioState& radio = p.radio;
  if (!radio.with_radio() || !radio.at_first_key) return false;
  if (const auto answer = radio.settings.radio->answer_to_ask()) radio.at_first_key = *answer;
  return take_reading(p, *radio.at_first_key);
}

void end_of_contact_reading(LogProgram& p) {
  p.radio.at_first_key.reset();
}

void store_contact_frequency(LogProgram& p) {
  store_frequency(p, frequency_of_contact(p));
}

void store_frequency(LogProgram& p, const std::optional<ContactFrequency>& frequency) {
  const int number = p.contact_count + 1;
  std::vector<std::optional<ContactFrequency>>& known = p.contact_frequencies;
  const auto at = static_cast<std::size_t>(number - 1);
  // A record left from a contact the restore did not take back (a damaged last record, which
  // this contact takes the place of) is emptied: the contact has no frequency of its own.
  if (!frequency && (at >= known.size() || !known[at])) return;
  const std::string record =
      frequency ? encode_frequency(*frequency) : std::string(kFrequencyRecordLength, '\0');
  Drives& drives = p.platform.drives;
  const char drive = p.setup.data_drive;
  try {
    try {
      drives.write_record(drive, kFrequencyFile, kFrequencyRecordLength, number, record);
    } catch (const RunError& error) {
      // On a drive that holds a log, a file is started only with its first record: a log
      // whose first contacts had no radio starts its frequency file with an empty one.
      if (error.number() != error_number::disk_not_ready || number == 1) throw;
      drives.write_record(drive, kFrequencyFile, kFrequencyRecordLength, 1,
                          std::string(kFrequencyRecordLength, '\0'));
      drives.write_record(drive, kFrequencyFile, kFrequencyRecordLength, number, record);
    }
    if (known.size() <= at) known.resize(at + 1);
    known[at] = frequency;
  } catch (const RunError& error) {
    error_recovery(p, error.number());
    redraw_contest_screen(p.console, contest_view(p));
  }
}

}  // namespace qvlox
