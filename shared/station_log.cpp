#include "shared/station_log.hpp"

#include <utility>

namespace qvlox {
namespace {

std::string trim_left(std::string_view text) {
  const std::size_t start = text.find_first_not_of(' ');
  return start == std::string_view::npos ? std::string() : std::string(text.substr(start));
}

}  // namespace

StationContact StationContact::from_record(const ContactRecord& record) {
  return StationContact{drop_trailing_blanks(record.call_sign), drop_trailing_blanks(record.band),
                        drop_trailing_blanks(record.mode), drop_trailing_blanks(record.date),
                        drop_trailing_blanks(record.time)};
}

void StationLog::set_rule(const DupeRule& rule) {
  if (rule == rule_) return;
  rule_ = rule;
  first_with_key_.clear();
  for (std::size_t position = 0; position < contacts_.size(); ++position) index(position);
}

void StationLog::clear() {
  contacts_.clear();
  first_with_key_.clear();
  deleted_keys_.clear();
}

void StationLog::add(StationContact contact, std::string_view stored_key) {
  if (contact.call_sign.empty()) deleted_keys_.emplace(contacts_.size(), stored_key);
  contacts_.push_back(std::move(contact));
  index(contacts_.size() - 1);
}

const StationContact* StationLog::find(std::string_view key) const {
  const auto found = first_with_key_.find(key);
  return found == first_with_key_.end() ? nullptr : &contacts_[found->second];
}

void StationLog::index(std::size_t position) {
  if (const auto deleted = deleted_keys_.find(position); deleted != deleted_keys_.end()) {
    first_with_key_.try_emplace(deleted->second, position);
    return;
  }
  const StationContact& contact = contacts_[position];
  first_with_key_.try_emplace(make_dupe_key(rule_, contact.call_sign, contact.band, contact.mode),
                              position);
}

std::string hours_minutes_zone(std::string_view time) {
  // The clock text is eight characters, the zone letter the ninth; a time typed in a
  // correction may be shorter.
  std::string text(time.substr(0, 5));
  if (time.size() > 8) text += time.substr(8, 1);
  return text;
}

std::string worked_by_text(std::string_view station, const StationContact& contact) {
  if (contact.call_sign.empty()) return "Worked by " + std::string(station) + " (entry deleted)";
  return "Worked by " + std::string(station) + " at " + hours_minutes_zone(contact.time) + " on " +
         trim_left(contact.band) + " " + contact.mode;
}

}  // namespace qvlox
