#include "log/radio_follow.hpp"

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "log/contest_places.hpp"
#include "log/contest_screen.hpp"
#include "log/dialogue.hpp"
#include "log/error_recovery.hpp"
#include "shared/band_mode_tables.hpp"
#include "shared/run_error.hpp"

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

// The band the radio gave, as the band menu would set it; whether anything changed.
bool take_band(BandModeChoice& s, const RadioBand& band) {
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

// The mode a contact would be stamped with on the radio's mode, or empty.
std::string stamp_of_radio_mode(const LogProgram& p, std::string_view radio_mode) {
  const auto key = mode_key_of_radio(radio_mode);
  if (!key) return {};
  if (*key == kExtraModeKey) return p.radio.settings.data_mode;
  return std::string(mode_for_key(*key)->short_name);
}

// The frequency of the contact being stored: the radio's last answer when it lies in the
// contact's band, with the radio's mode when that is the contact's mode.
std::optional<ContactFrequency> frequency_of_contact(const LogProgram& p) {
  const RadioState& radio = p.radio;
  if (!radio.with_radio() || !radio.last.answering) return std::nullopt;
  const auto band = band_of_frequency(radio.last.hertz);
  if (!band || band_stamp(band->label) != band_stamp(p.choice.current_band)) return std::nullopt;
  ContactFrequency frequency{radio.last.hertz, {}};
  if (stamp_of_radio_mode(p, radio.last.mode) == p.choice.current_mode) {
    frequency.mode = radio.last.mode;
  }
  return frequency;
}

}  // namespace

bool follow_radio(LogProgram& p) {
  if (!p.radio.with_radio()) return false;
  RadioState& radio = p.radio;
  radio.last = radio.settings.radio->reading();
  if (!radio.last.answering || radio.last.hertz == 0) return false;
  bool changed = false;
  const auto band = band_of_frequency(radio.last.hertz);
  if (band && band->label != radio.band_label) {
    radio.band_label = band->label;
    changed |= take_band(p.choice, *band);
  }
  const auto key = mode_key_of_radio(radio.last.mode);
  if (key && *key != radio.mode_key) {
    radio.mode_key = *key;
    changed |= take_mode(p.choice, *key, radio.settings.data_mode);
  }
  if (changed) redraw_contest_screen(p);
  return changed;
}

void show_radio_line(LogProgram& p) {
  if (!p.radio.with_radio()) return;
  RadioState& radio = p.radio;
  std::string text;
  if (radio.last.answering) {
    radio.silent_since.clear();
    text = "RIG " + frequency_text(radio.last.hertz) + " " + radio.last.mode;
  } else {
    if (radio.silent_since.empty()) radio.silent_since = time_before(p, radio.last.silent_for);
    text = "RIG: no answer since " + radio.silent_since;
  }
  text = text.substr(0, kRadioLineWidth);
  text.resize(kRadioLineWidth, ' ');
  radio.shown = text;
  put_in(p.console, contest_place::kRadioRow, 1, colour::kNormal, text);
}

void store_contact_frequency(LogProgram& p) {
  const int number = p.contact_count + 1;
  std::vector<std::optional<ContactFrequency>>& known = p.contact_frequencies;
  const auto at = static_cast<std::size_t>(number - 1);
  const std::optional<ContactFrequency> frequency = frequency_of_contact(p);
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
    redraw_contest_screen(p);
  }
}

}  // namespace qvlox
