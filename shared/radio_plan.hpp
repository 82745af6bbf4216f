#pragma once
// What a radio's frequency and mode mean to the log: the band of a frequency (a band of the
// band table, or another amateur band as the extra band), the grid mode of a Hamlib mode, and
// the frequency file that keeps each contact's frequency beside the contact file.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qvlox {

// The band a frequency lies in: a band of the band table (its menu letter), or another
// amateur band, which becomes the extra band with its own label ("17 Mtr").
struct RadioBand {
  char letter;             // A to N, or kExtraBandLetter
  std::string_view label;  // the short name the band is shown and stamped with
};

// The amateur band of a frequency in Hz, or nothing outside every band.
std::optional<RadioBand> band_of_frequency(std::int64_t hertz);

// The mode menu key ('1' voice, '2' CW, '3' RTTY, or kExtraModeKey for the data modes) of a
// Hamlib mode name (any Hamlib names), or nothing for a name Hamlib does not give.
std::optional<char> mode_key_of_radio(std::string_view radio_mode);

// The extra mode the radio's data modes become unless --rig-data-mode names another.
inline constexpr std::string_view kDefaultDataMode = "DATA";

// The frequency file: record N holds the frequency of contact N, zero bytes for a contact
// logged without a radio.
inline constexpr std::string_view kFrequencyFile = "QVLOX.FRQ";
// 12 digits of Hz, the radio's mode in 8 characters padded with blanks, CR LF.
inline constexpr int kFrequencyDigits = 12;
inline constexpr int kFrequencyModeWidth = 8;
inline constexpr int kFrequencyRecordLength = kFrequencyDigits + kFrequencyModeWidth + 2;

struct ContactFrequency {
  std::int64_t hertz = 0;
  std::string mode;  // the radio's own mode name; empty when it was not the contact's mode
};

std::string encode_frequency(const ContactFrequency& frequency);
// The frequency of a record, or nothing for a record without one (zero bytes) or one that is
// damaged.
std::optional<ContactFrequency> decode_frequency(std::string_view record);

}  // namespace qvlox
