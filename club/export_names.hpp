#pragma once
// How the bands and modes stamped on contacts are named in Cabrillo and ADIF.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "shared/radio_plan.hpp"

namespace qvlox::reporter {

struct BandNames {
  std::string_view stamp;     // as stamped, without blanks around it: "20 Mtr", "10 GHz"
  std::string_view cabrillo;  // the frequency field: kHz on HF, a band code above; empty: none
  std::string_view adif;      // the BAND value; empty: none
};

// The names of a stamped band (fixed, or an extra band such as "10 GHz"), or nothing.
std::optional<BandNames> band_names(std::string_view stamped_band);

// The Cabrillo mode of a stamped mode: PH for VOICE and the extra modes that name a voice
// mode (PH, SSB, USB, LSB, AM, FM), CW (and an extra mode named CODE, as the grid heads CW), and
// for the rest RY or DG (Field Day: DG).
std::string_view cabrillo_mode(std::string_view stamped_mode, bool field_day);

// Whether an extra mode names a voice mode.
bool is_voice_mode(std::string_view stamped_mode);

struct AdifMode {
  std::string_view mode;
  std::string_view submode;  // empty when the mode has none
};

// The ADIF mode of a stamped mode, VOICE being `voice_mode`; an extra mode that ADIF names as
// a mode or a submode is written as ADIF names it. Nothing for any other mode.
std::optional<AdifMode> adif_mode(std::string_view stamped_mode, std::string_view voice_mode);

// The ADIF MODE of a voice contact whose radio gave `radio_mode` (Hamlib's name): SSB for USB
// and LSB, AM, FM; empty for a mode that names no voice mode.
std::string_view adif_voice_mode_of_radio(std::string_view radio_mode);

// Whether a frequency in Hz lies in the band a contact is stamped with (as stored, blanks
// around it allowed). A contact whose band was corrected away from its radio's frequency
// goes out as one without a frequency.
bool frequency_in_band(std::int64_t hertz, std::string_view stamped_band);

// Whether a contact's frequency is one the Cabrillo frequency field gives in kHz (below 30 MHz).
bool is_kilohertz_frequency(const std::optional<ContactFrequency>& frequency);

// The Cabrillo frequency field of a contact on a band of `names` with a frequency from its
// radio: its kHz on the bands below 30 MHz, the band's own field elsewhere.
std::string cabrillo_frequency(const BandNames& names, std::optional<std::int64_t> hertz);

// The ADIF FREQ value of a frequency in Hz: MHz with six decimals, "7.030000".
std::string adif_frequency(std::int64_t hertz);

// The ADIF SUBMODE of the radio's mode (Hamlib's name, "USB") under the MODE `adif_mode`, or
// empty when ADIF has no submode of that name there.
std::string_view adif_submode_of_radio(std::string_view adif_mode, std::string_view radio_mode);

}  // namespace qvlox::reporter
