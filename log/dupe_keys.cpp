#include "log/dupe_keys.hpp"

#include <algorithm>
#include <functional>

namespace qvlox {

DupeKeys::Key::Key(std::string_view key)
    : size_(static_cast<std::uint8_t>(std::min(key.size(), kWidth))) {
  std::copy_n(key.data(), size_, bytes_.data());
}

void DupeKeys::add(std::string_view key, bool deleted) {
  if (deleted) ++deleted_;
  contacts_.push_back(Held{Key(key), deleted});
  if (!deleted) index_key(contacts_.size() - 1);
}

bool DupeKeys::contains(std::string_view key) const {
  return !slots_.empty() && slots_[slot_of(Key(key))] != 0;
}

void DupeKeys::replace(std::size_t number, std::string_view key, bool deleted) {
  Held& held = contacts_.at(number - 1);
  const Key cut(key);
  if (cut == held.key && deleted == held.deleted) return;
  if (held.deleted) {
    --deleted_;
  } else {
    unindex_key(number - 1);
  }
  held = Held{cut, deleted};
  if (deleted) {
    ++deleted_;
  } else {
    index_key(number - 1);
  }
}

void DupeKeys::clear() {
  contacts_.clear();
  slots_.clear();
  keys_ = 0;
  deleted_ = 0;
}

std::size_t DupeKeys::hash_of(const Key& key) {
  return std::hash<std::string_view>{}(key.view());
}

std::size_t DupeKeys::slot_of(const Key& key) const {
  const std::size_t mask = slots_.size() - 1;
  std::size_t slot = hash_of(key) & mask;
  while (slots_[slot] != 0 && !(contacts_[slots_[slot] - 1].key == key)) slot = (slot + 1) & mask;
  return slot;
}

void DupeKeys::index_key(std::size_t index) {
  if ((keys_ + 1) * 2 > slots_.size()) {
    // Twice the room, every key placed again.
    std::vector<std::uint32_t> old = std::move(slots_);
    slots_.assign(std::max<std::size_t>(old.size() * 2, 64), 0);
    for (const std::uint32_t held : old) {
      if (held != 0) slots_[slot_of(contacts_[held - 1].key)] = held;
    }
  }
  const std::size_t slot = slot_of(contacts_[index].key);
  if (slots_[slot] != 0) return;  // another contact holds it already
  slots_[slot] = static_cast<std::uint32_t>(index + 1);
  ++keys_;
}

void DupeKeys::unindex_key(std::size_t index) {
  const Key& key = contacts_[index].key;
  const std::size_t slot = slot_of(key);
  if (slots_[slot] != index + 1) return;  // the index names another contact holding it
  // A correction is rare: the contacts are searched for another one holding the key.
  for (std::size_t other = 0; other < contacts_.size(); ++other) {
    if (other != index && !contacts_[other].deleted && contacts_[other].key == key) {
      slots_[slot] = static_cast<std::uint32_t>(other + 1);
      return;
    }
  }
  erase_slot(slot);
}

void DupeKeys::erase_slot(std::size_t slot) {
  // Each key after the emptied slot in its run moves back into it unless that would put it
  // before the slot its hash starts at.
  const std::size_t mask = slots_.size() - 1;
  std::size_t next = (slot + 1) & mask;
  while (slots_[next] != 0) {
    const std::size_t home = hash_of(contacts_[slots_[next] - 1].key) & mask;
    if (((next - home) & mask) >= ((next - slot) & mask)) {
      slots_[slot] = slots_[next];
      slot = next;
    }
    next = (next + 1) & mask;
  }
  slots_[slot] = 0;
  --keys_;
}

}  // namespace qvlox
