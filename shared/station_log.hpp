#pragma once
// The contacts of another station of the club, as far as the duplicate check and the stations
// screen need them, with a hash index of their duplicate keys.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "shared/dupe_key.hpp"
#include "shared/records.hpp"

namespace qvlox {

// One contact of another station; every field without its trailing blanks.
struct StationContact {
  std::string call_sign;
  std::string band;
  std::string mode;
  std::string date;
  std::string time;  // "18:04:33Z"

  static StationContact from_record(const ContactRecord& record);
};

class StationLog {
 public:
  explicit StationLog(const DupeRule& rule = {}) : rule_(rule) {}

  // Makes every key again under the new rule.
  void set_rule(const DupeRule& rule);
  void clear();
  // `stored_key` is the key the record holds: a deleted entry (no call sign) is found under
  // it, whatever the rule.
  void add(StationContact contact, std::string_view stored_key);

  // The earliest contact whose key is `key`, or null.
  const StationContact* find(std::string_view key) const;
  std::size_t size() const { return contacts_.size(); }
  // The deleted entries among them.
  std::size_t deleted() const { return deleted_keys_.size(); }
  // The latest contact, or null when there is none.
  const StationContact* last() const { return contacts_.empty() ? nullptr : &contacts_.back(); }

 private:
  struct KeyHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view key) const {
      return std::hash<std::string_view>{}(key);
    }
  };
  void index(std::size_t position);

  DupeRule rule_;
  std::vector<StationContact> contacts_;
  std::unordered_map<std::string, std::size_t, KeyHash, std::equal_to<>> first_with_key_;
  std::unordered_map<std::size_t, std::string> deleted_keys_;  // by position
};

// "18:04Z" of a stored time "18:04:33Z".
std::string hours_minutes_zone(std::string_view time);

// What the log says of a call another station already worked:
// "Worked by STATION2 at 18:04Z on 20 Mtr CW", or "Worked by STATION2 (entry deleted)".
std::string worked_by_text(std::string_view station, const StationContact& contact);

}  // namespace qvlox
