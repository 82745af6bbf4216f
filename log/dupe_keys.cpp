#include "log/dupe_keys.hpp"

#include <algorithm>

namespace qvlox {

DupeKeys::Key::Key(std::string_view key)
    : size_(static_cast<std::uint8_t>(std::min(key.size(), kWidth))) {
  std::copy_n(key.data(), size_, bytes_.data());
}

void DupeKeys::add(std::string_view text, bool deleted) {
  const Key key(text);
  ++holders_[key];
  if (deleted) ++deleted_;
  contacts_.push_back(Held{key, deleted});
}

bool DupeKeys::contains(std::string_view key) const {
  return holders_.contains(Key(key));
}

void DupeKeys::replace(std::size_t number, std::string_view text, bool deleted) {
  Held& held = contacts_.at(number - 1);
  if (held.deleted) --deleted_;
  if (deleted) ++deleted_;
  held.deleted = deleted;
  const Key key(text);
  if (key == held.key) return;
  ++holders_[key];
  release(held.key);
  held.key = key;
}

void DupeKeys::release(const Key& key) {
  const auto found = holders_.find(key);
  if (found != holders_.end() && --found->second == 0) holders_.erase(found);
}

void DupeKeys::clear() {
  contacts_.clear();
  holders_.clear();
  deleted_ = 0;
}

}  // namespace qvlox
