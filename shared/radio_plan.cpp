#include "shared/radio_plan.hpp"

#include <algorithm>
#include <array>
#include <cstdio>

#include "shared/band_mode_tables.hpp"

namespace qvlox {
namespace {

// A row has a label only when its letter is the extra band's; other rows take their name from the
// band table.
struct BandEdges {
  std::int64_t low;   // Hz, inclusive
  std::int64_t high;  // Hz, inclusive
  char letter;        // of the band table, or the extra band
  std::string_view extra_label;
};

constexpr char X = kExtraBandLetter;
constexpr std::int64_t kHz = 1000;
constexpr std::int64_t MHz = 1000 * kHz;

// The amateur bands, low to high. Those of the band table take its short name; the others
// become the extra band with a label the extra band question could have given.
constexpr std::array<BandEdges, 29> kBandPlan{{
    {135700, 137800, X, "136 kHz"},  // 2200 m, too long a label for the band field
    {472 * kHz, 479 * kHz, X, "630 Mtr"},
    {1800 * kHz, 2000 * kHz, 'N', ""},
    {3500 * kHz, 4000 * kHz, 'M', ""},
    {5250 * kHz, 5450 * kHz, X, "60 Mtr"},
    {7000 * kHz, 7300 * kHz, 'L', ""},
    {10100 * kHz, 10150 * kHz, 'K', ""},
    {14000 * kHz, 14350 * kHz, 'J', ""},
    {18068 * kHz, 18168 * kHz, X, "17 Mtr"},
    {21000 * kHz, 21450 * kHz, 'I', ""},
    {24890 * kHz, 24990 * kHz, 'H', ""},
    {28000 * kHz, 29700 * kHz, 'G', ""},
    {50 * MHz, 54 * MHz, 'F', ""},
    {70 * MHz, 70500 * kHz, X, "4 Mtr"},
    {144 * MHz, 148 * MHz, 'E', ""},
    {219 * MHz, 225 * MHz, 'D', ""},
    {420 * MHz, 450 * MHz, 'C', ""},
    {902 * MHz, 928 * MHz, 'B', ""},
    {1240 * MHz, 1300 * MHz, 'A', ""},
    {2300 * MHz, 2450 * MHz, X, "13 Cm"},
    {3300 * MHz, 3500 * MHz, X, "9 Cm"},
    {5650 * MHz, 5925 * MHz, X, "6 Cm"},
    {10000 * MHz, 10500 * MHz, X, "3 Cm"},
    {24000 * MHz, 24250 * MHz, X, "24 GHz"},
    {47000 * MHz, 47200 * MHz, X, "47 GHz"},
    {75500 * MHz, 81000 * MHz, X, "75 GHz"},
    {119980 * MHz, 123000 * MHz, X, "122 GHz"},
    {134000 * MHz, 149000 * MHz, X, "134 GHz"},
    {241000 * MHz, 250000 * MHz, X, "241 GHz"},
}};

constexpr char kData = kExtraModeKey;

struct ModeOfRadio {
  std::string_view radio_mode;  // Hamlib's name
  char key;                     // of the mode menu
};

// Every mode Hamlib names (rig_strrmode), and the names older versions gave the same modes.
// Digital voice counts as voice, as the contest rules count it as phone; a mode whose sound
// another program decodes (the packet and "-D" modes, PSK, fax, the raw IQ and spectrum
// outputs of a receiver) is data.
constexpr std::array<ModeOfRadio, 51> kRadioModes{{
    {"CW", '2'},       {"CWR", '2'},      {"CWN", '2'},

    {"USB", '1'},      {"LSB", '1'},      {"AM", '1'},      {"AMN", '1'},      {"AMS", '1'},
    {"SAM", '1'},      {"SAL", '1'},      {"SAH", '1'},     {"DSB", '1'},      {"FM", '1'},
    {"FMN", '1'},      {"WFM", '1'},      {"ECSSUSB", '1'}, {"ECSSLSB", '1'},  {"ISBUSB", '1'},
    {"ISBLSB", '1'},   {"C4FM", '1'},     {"D-STAR", '1'},  {"DSTAR", '1'},    {"DPMR", '1'},
    {"DMR", '1'},      {"P25", '1'},      {"NXDN-VN", '1'}, {"NXDNVN", '1'},   {"NXDN-N", '1'},
    {"NXDN_N", '1'},   {"DCR", '1'},

    {"RTTY", '3'},     {"RTTYR", '3'},

    {"PKTUSB", kData}, {"PKTLSB", kData}, {"PKTFM", kData}, {"PKTFMN", kData}, {"PKTAM", kData},
    {"USB-D", kData},  {"LSB-D", kData},  {"FM-D", kData},  {"AM-D", kData},   {"USB-D1", kData},
    {"USB-D2", kData}, {"USB-D3", kData}, {"PSK", kData},   {"PSKR", kData},   {"FAX", kData},
    {"DD", kData},     {"IQ", kData},     {"SPEC", kData},  {"FMN-D", kData},
}};

}  // namespace

std::optional<RadioBand> band_of_frequency(std::int64_t hertz) {
  for (const BandEdges& band : kBandPlan) {
    // Both edges belong to the band: 14350000 Hz is still 'J', and 14350001 Hz lies in no band.
    // The ranges do not overlap, so at most one row can match.
    if (hertz < band.low || hertz > band.high) continue;
    if (band.letter == kExtraBandLetter) return RadioBand{band.letter, band.extra_label};
    // The lookup result is used directly, so each letter in kBandPlan other than the extra band's
    // must exist in the band table.
    return RadioBand{band.letter, band_for_letter(band.letter)->short_name};
  }
  return std::nullopt;
}

std::optional<char> mode_key_of_radio(std::string_view radio_mode) {
  for (const ModeOfRadio& mode : kRadioModes) {
    if (mode.radio_mode == radio_mode) return mode.key;
  }
  return std::nullopt;
}

std::string encode_frequency(const ContactFrequency& frequency) {
  char digits[kFrequencyDigits + 1];
  // Clamping keeps the number within twelve digits and without a sign: 14074000 is written as
  // "000014074000", and a negative value as zeros, which decode_frequency reads as no frequency.
  std::snprintf(digits, sizeof digits, "%012lld",
                static_cast<long long>(std::clamp<std::int64_t>(frequency.hertz, 0, 999999999999)));
  std::string record(digits);
  // The mode is cut or padded with blanks to its fixed width, so that the record length stays
  // constant.
  std::string mode = frequency.mode.substr(0, kFrequencyModeWidth);
  mode.resize(kFrequencyModeWidth, ' ');
  return record + mode + "\r\n";
}

std::optional<ContactFrequency> decode_frequency(std::string_view record) {
  // The length is checked first because the indexing and the substr calls below rely on it.
  if (static_cast<int>(record.size()) != kFrequencyRecordLength) return std::nullopt;
  ContactFrequency frequency;
  for (int i = 0; i < kFrequencyDigits; ++i) {
    const char ch = record[static_cast<std::size_t>(i)];
    if (ch < '0' || ch > '9') return std::nullopt;
    frequency.hertz = frequency.hertz * 10 + (ch - '0');
  }
  if (frequency.hertz == 0 || record.substr(kFrequencyRecordLength - 2) != "\r\n") {
    return std::nullopt;
  }
  std::string_view mode = record.substr(kFrequencyDigits, kFrequencyModeWidth);
  while (!mode.empty() && mode.back() == ' ') mode.remove_suffix(1);
  // Padding is already gone, so a blank found here stands before or inside the name and makes the
  // record invalid. A mode of blanks alone passes and decodes as empty.
  for (const char ch : mode) {
    if (ch < '!' || ch > '~') return std::nullopt;
  }
  frequency.mode = std::string(mode);
  return frequency;
}

}  // namespace qvlox
