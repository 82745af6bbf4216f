#include "log/dupe_keys.hpp"

namespace qvlox {

void DupeKeys::add(std::string key) {
  index_.insert(key);
  keys_.push_back(std::move(key));
}

bool DupeKeys::contains(std::string_view key) const {
  return index_.contains(std::string(key));
}

void DupeKeys::clear() {
  keys_.clear();
  index_.clear();
}

}  // namespace qvlox
