#include "log/dupe_keys.hpp"

#include <utility>

namespace qvlox {

void DupeKeys::add(std::string key, bool deleted) {
  ++holders_[key];
  if (deleted) ++deleted_;
  contacts_.push_back(Held{std::move(key), deleted});
}

bool DupeKeys::contains(std::string_view key) const {
  return holders_.contains(std::string(key));
}

void DupeKeys::replace(std::size_t number, std::string key, bool deleted) {
  Held& held = contacts_.at(number - 1);
  if (held.deleted) --deleted_;
  if (deleted) ++deleted_;
  held.deleted = deleted;
  if (key == held.key) return;
  ++holders_[key];
  release(held.key);
  held.key = std::move(key);
}

void DupeKeys::release(const std::string& key) {
  const auto found = holders_.find(key);
  if (found != holders_.end() && --found->second == 0) holders_.erase(found);
}

void DupeKeys::clear() {
  contacts_.clear();
  holders_.clear();
  deleted_ = 0;
}

}  // namespace qvlox
