#pragma once
// How a contact's duplicate key is made: the call sign, and the band and mode where the contest
// counts the same station again on another band or mode. The log builds its own keys with it,
// and the keys of other stations' contacts are rebuilt from their records with the same rule.

#include <string>
#include <string_view>

#include "shared/records.hpp"

namespace qvlox {

struct DupeRule {
  bool with_band = true;
  bool with_mode = false;
  friend bool operator==(const DupeRule&, const DupeRule&) = default;
};

// Field Day keys hold band and mode; other contests hold the band unless the same station counts
// once only ("N"). A rule left empty (a contest renamed from Field Day) holds the band.
DupeRule dupe_rule(bool field_day, std::string_view same_station_rule);

// The key of a contact, cut to the 18 characters the file keeps, trailing blanks dropped. `band`
// is the name as stamped on contacts ("1.2 Mtr").
std::string make_dupe_key(const DupeRule& rule, std::string_view call_sign, std::string_view band,
                          std::string_view mode);

// The key of a stored contact under `rule`, from its call sign, band and mode fields.
std::string contact_dupe_key(const DupeRule& rule, const ContactRecord& record);

}  // namespace qvlox
