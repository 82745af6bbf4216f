/*
 * Joins the call sign with the band and mode the contest's rule asks for, then puts the key in its
 * stored form.
 */
#include "shared/dupe_key.hpp"

namespace qvlox {

DupeRule dupe_rule(bool field_day, std::string_view same_station_rule) {
  if (field_day) return DupeRule{true, true};
  return DupeRule{same_station_rule != "N", false};
}

std::string make_dupe_key(const DupeRule& rule, std::string_view call_sign, std::string_view band,
                          std::string_view mode) {
  std::string key(call_sign);
  if (rule.with_band) key += band;
  if (rule.with_mode) key += mode;
  return stored_dupe_key(key);
}

std::string contact_dupe_key(const DupeRule& rule, const ContactRecord& record) {
  // Padding is dropped before joining; blanks left inside the key would keep it from matching one
  // made from unpadded text.
  return make_dupe_key(rule, drop_trailing_blanks(record.call_sign),
                       drop_trailing_blanks(record.band), drop_trailing_blanks(record.mode));
}

}  // namespace qvlox
