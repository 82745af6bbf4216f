#include "club/export_names.hpp"

#include <algorithm>
#include <array>
#include <cstdio>
#include <string>

#include "shared/band_mode_tables.hpp"
#include "shared/radio_plan.hpp"

namespace qvlox::reporter {
namespace {

// Every band a contact can be stamped with that either format names, after the ADIF 3.1.4
// band enumeration and the Cabrillo 3.0 frequency field (kHz on HF, a band code above). The
// extra band is a number of one to three digits and a unit (Mtr, Cm, GHz), so the bands above
// 1.3 GHz are written here as the operator would type them.
constexpr std::array<BandNames, 33> kBandNames{{
    {"630 Mtr", "", "630m"},    {"560 Mtr", "", "560m"},    {"160 Mtr", "1800", "160m"},
    {"80 Mtr", "3500", "80m"},  {"60 Mtr", "", "60m"},      {"40 Mtr", "7000", "40m"},
    {"30 Mtr", "10100", "30m"}, {"20 Mtr", "14000", "20m"}, {"17 Mtr", "18068", "17m"},
    {"15 Mtr", "21000", "15m"}, {"12 Mtr", "24890", "12m"}, {"10 Mtr", "28000", "10m"},
    {"8 Mtr", "", "8m"},        {"6 Mtr", "50", "6m"},      {"5 Mtr", "", "5m"},
    {"4 Mtr", "70", "4m"},      {"2 Mtr", "144", "2m"},     {"1.2 Mtr", "222", "1.25m"},
    {"70 Cm", "432", "70cm"},   {"33 Cm", "902", "33cm"},   {"23 Cm", "1.2G", "23cm"},
    {"13 Cm", "2.3G", "13cm"},  {"9 Cm", "3.4G", "9cm"},    {"6 Cm", "5.7G", "6cm"},
    {"3 Cm", "10G", "3cm"},     {"10 GHz", "10G", "3cm"},   {"24 GHz", "24G", "1.25cm"},
    {"47 GHz", "47G", "6mm"},   {"75 GHz", "75G", "4mm"},   {"122 GHz", "122G", "2.5mm"},
    {"134 GHz", "134G", "2mm"}, {"241 GHz", "241G", "1mm"}, {"136 kHz", "", "2190m"},
}};

struct ModeName {
  std::string_view stamp;
  AdifMode adif;
};

// The extra modes that name a voice mode: phone contacts, whatever the operator called them.
constexpr std::array<std::string_view, 6> kVoiceModes{"PH", "SSB", "USB", "LSB", "AM", "FM"};

struct VoiceOfRadio {
  std::string_view radio_mode;  // Hamlib's name
  std::string_view adif_mode;
};

// The radio's voice modes as ADIF names them (DSB has no ADIF mode of its own).
constexpr std::array<VoiceOfRadio, 6> kVoiceOfRadio{{
    {"USB", "SSB"},
    {"LSB", "SSB"},
    {"AM", "AM"},
    {"SAM", "AM"},
    {"FM", "FM"},
    {"WFM", "FM"},
}};

// The fixed modes; VOICE is set apart, its ADIF mode being the operator's choice.
constexpr std::array<ModeName, 6> kFixedModes{{
    {"CW", {"CW", ""}},
    {"RTTY", {"RTTY", ""}},
    {"PACK", {"PKT", ""}},
    {"SSTV", {"SSTV", ""}},
    {"ASCII", {"RTTY", "ASCI"}},
    {"AMTOR", {"TOR", "AMTORFEC"}},
}};

// ADIF modes and submodes of at most five characters, the longest extra mode the log takes.
constexpr std::array<AdifMode, 37> kAdifModes{{
    {"AM", ""},    {"ATV", ""},  {"CHIP", ""}, {"CLO", ""},   {"CW", ""},    {"FAX", ""},
    {"FM", ""},    {"FT8", ""},  {"HELL", ""}, {"ISCAT", ""}, {"JT4", ""},   {"JT44", ""},
    {"JT65", ""},  {"JT6M", ""}, {"JT9", ""},  {"MFSK", ""},  {"MT63", ""},  {"OPERA", ""},
    {"PAC", ""},   {"PAX", ""},  {"PKT", ""},  {"PSK", ""},   {"PSK2K", ""}, {"Q15", ""},
    {"QRA64", ""}, {"ROS", ""},  {"RTTY", ""}, {"RTTYM", ""}, {"SSB", ""},   {"SSTV", ""},
    {"T10", ""},   {"THOR", ""}, {"THRB", ""}, {"TOR", ""},   {"V4", ""},    {"VOI", ""},
    {"WSPR", ""},
}};

constexpr std::array<AdifMode, 60> kAdifSubmodes{{
    {"CW", "PCW"},           {"DIGITALVOICE", "C4FM"},
    {"DIGITALVOICE", "DMR"}, {"DIGITALVOICE", "DSTAR"},
    {"DOMINO", "DOM-M"},     {"DOMINO", "DOM4"},
    {"DOMINO", "DOM5"},      {"DOMINO", "DOM8"},
    {"DOMINO", "DOM11"},     {"DOMINO", "DOM16"},
    {"DOMINO", "DOM22"},     {"DOMINO", "DOM44"},
    {"DOMINO", "DOM88"},     {"HELL", "HFSK"},
    {"JT4", "JT4A"},         {"JT4", "JT4B"},
    {"JT4", "JT4C"},         {"JT4", "JT4D"},
    {"JT4", "JT4E"},         {"JT4", "JT4F"},
    {"JT4", "JT4G"},         {"JT65", "JT65A"},
    {"JT65", "JT65B"},       {"JT65", "JT65C"},
    {"JT9", "JT9-1"},        {"JT9", "JT9-2"},
    {"JT9", "JT9-5"},        {"JT9", "JT9A"},
    {"JT9", "JT9B"},         {"JT9", "JT9C"},
    {"JT9", "JT9D"},         {"JT9", "JT9E"},
    {"JT9", "JT9F"},         {"JT9", "JT9G"},
    {"JT9", "JT9H"},         {"MFSK", "FST4"},
    {"MFSK", "FST4W"},       {"MFSK", "FT4"},
    {"MFSK", "JS8"},         {"MFSK", "JTMS"},
    {"MFSK", "MFSK4"},       {"MFSK", "MFSK8"},
    {"MFSK", "Q65"},         {"PAC", "PAC2"},
    {"PAC", "PAC3"},         {"PAC", "PAC4"},
    {"PAX", "PAX2"},         {"PSK", "FSK31"},
    {"PSK", "PSK10"},        {"PSK", "PSK31"},
    {"PSK", "PSK63"},        {"PSK", "SIM31"},
    {"RTTY", "ASCI"},        {"SSB", "LSB"},
    {"SSB", "USB"},          {"THOR", "THOR4"},
    {"THOR", "THOR5"},       {"THOR", "THOR8"},
    {"THRB", "THRBX"},       {"TOR", "GTOR"},
}};

// A stamped band as the table writes it: no blanks around it, no leading zeros in its number.
std::string normal_band(std::string_view band) {
  while (!band.empty() && band.front() == ' ') band.remove_prefix(1);
  while (!band.empty() && band.back() == ' ') band.remove_suffix(1);
  while (band.size() > 1 && band[0] == '0' && band[1] >= '0' && band[1] <= '9') {
    band.remove_prefix(1);
  }
  return std::string(band);
}

constexpr std::int64_t kHighestKilohertzBand = 30'000'000;  // Hz: HF and below

}  // namespace

std::optional<BandNames> band_names(std::string_view stamped_band) {
  const std::string band = normal_band(stamped_band);
  for (const BandNames& names : kBandNames) {
    if (names.stamp == band) return names;
  }
  return std::nullopt;
}

std::string_view cabrillo_mode(std::string_view stamped_mode, bool field_day) {
  if (stamped_mode == "VOICE" || is_voice_mode(stamped_mode)) return "PH";
  if (stamped_mode == "CW" || stamped_mode == "CODE") return "CW";
  if (!field_day && stamped_mode == "RTTY") return "RY";
  return "DG";
}

bool is_voice_mode(std::string_view stamped_mode) {
  return std::find(kVoiceModes.begin(), kVoiceModes.end(), stamped_mode) != kVoiceModes.end();
}

std::optional<AdifMode> adif_mode(std::string_view stamped_mode, std::string_view voice_mode) {
  // "PH" is Cabrillo's word for voice, not an ADIF mode: it goes out as VOICE does.
  if (stamped_mode == "VOICE" || stamped_mode == "PH") return AdifMode{voice_mode, ""};
  for (const ModeName& fixed : kFixedModes) {
    if (fixed.stamp == stamped_mode) return fixed.adif;
  }
  for (const AdifMode& mode : kAdifModes) {
    if (mode.mode == stamped_mode) return mode;
  }
  for (const AdifMode& mode : kAdifSubmodes) {
    if (mode.submode == stamped_mode) return mode;
  }
  return std::nullopt;
}

bool frequency_in_band(std::int64_t hertz, std::string_view stamped_band) {
  const auto radio_band = band_of_frequency(hertz);
  if (!radio_band) return false;
  const auto names = band_names(band_stamp(radio_band->label));
  const auto stamped = band_names(stamped_band);
  return names && stamped && names->stamp == stamped->stamp;
}

bool is_kilohertz_frequency(const std::optional<ContactFrequency>& frequency) {
  return frequency && frequency->hertz < kHighestKilohertzBand;
}

std::string cabrillo_frequency(const BandNames& names, std::optional<std::int64_t> hertz) {
  if (!hertz || *hertz >= kHighestKilohertzBand) return std::string(names.cabrillo);
  // Whole kHz, cut rather than rounded, so that a frequency at a band's top edge stays in it.
  return std::to_string(*hertz / 1000);
}

std::string adif_frequency(std::int64_t hertz) {
  char text[32];
  std::snprintf(text, sizeof text, "%lld.%06lld", static_cast<long long>(hertz / 1000000),
                static_cast<long long>(hertz % 1000000));
  return text;
}

std::string_view adif_voice_mode_of_radio(std::string_view radio_mode) {
  for (const VoiceOfRadio& voice : kVoiceOfRadio) {
    if (voice.radio_mode == radio_mode) return voice.adif_mode;
  }
  return {};
}

std::string_view adif_submode_of_radio(std::string_view adif_mode, std::string_view radio_mode) {
  for (const AdifMode& mode : kAdifSubmodes) {
    if (mode.mode == adif_mode && mode.submode == radio_mode) return mode.submode;
  }
  return {};
}

}  // namespace qvlox::reporter
