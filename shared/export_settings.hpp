#pragma once
// What the operator tells reporter for a Cabrillo or ADIF file beyond what the log holds.

#include <optional>
#include <string>
#include <vector>

namespace qvlox {

struct ExportSettings {
  // Minutes east of UTC of the contacts stamped as local time; empty: this machine's time
  // zone on each contact's date.
  std::optional<int> utc_offset_minutes;

  // Cabrillo. An empty text leaves its header line out.
  std::string contest;     // CONTEST:, empty for the default
  std::string sent;        // the exchange sent, for contests other than Field Day
  std::string my_class;    // Field Day: the class sent
  std::string my_section;  // Field Day: the section sent
  std::string location;
  std::string category_operator;
  std::string category_station;
  std::string category_transmitter;
  std::string category_power;
  std::optional<long long> claimed_score;  // empty: the score the log shows
  std::string club;
  std::string name;
  std::string email;
  std::string operators;
  std::vector<std::string> soapbox;

  // ADIF: the MODE of VOICE contacts, "SSB", "FM" or "AM".
  std::string voice_mode = "SSB";
};

}  // namespace qvlox
