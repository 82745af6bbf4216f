#pragma once
// The duplicate keys of the contacts in the log, with a hash index beside them so that a check
// costs the same at 4000 contacts as at 4. A corrected contact gives up its old key, which
// stays worked before while another contact holds it; an entry deleted by a correction keeps
// its key in the file but makes no call worked before. A key is held as the contact file keeps
// it, its first 18 characters, in place, and the index holds contact numbers: 4000 contacts
// take some 110 KB.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "shared/records.hpp"

namespace qvlox {

class DupeKeys {
 public:
  // The key of the next contact stored; `deleted` for an entry deleted by a correction, whose
  // key is kept but never found.
  void add(std::string_view key, bool deleted = false);
  bool contains(std::string_view key) const;
  // Contact `number` (from 1 to size()) holds `key` now, and is a deleted entry or not.
  void replace(std::size_t number, std::string_view key, bool deleted);
  std::size_t size() const { return contacts_.size(); }
  // The deleted entries among them.
  std::size_t deleted() const { return deleted_; }
  void clear();

 private:
  static constexpr std::size_t kWidth = static_cast<std::size_t>(kContactDupeKey.width);
  // A key cut to the width the file keeps.
  class Key {
   public:
    Key() = default;
    explicit Key(std::string_view key);
    std::string_view view() const { return {bytes_.data(), size_}; }
    friend bool operator==(const Key& a, const Key& b) { return a.view() == b.view(); }

   private:
    std::array<char, kWidth> bytes_{};
    std::uint8_t size_ = 0;
  };
  struct Held {
    Key key;
    bool deleted = false;
  };
  static std::size_t hash_of(const Key& key);
  // The slot of the index that holds `key`, or the empty slot it would take.
  std::size_t slot_of(const Key& key) const;
  // Contact `index` (from 0) holds a key the index may not have yet.
  void index_key(std::size_t index);
  // Contact `index` gives up its key: the index takes another contact holding it, or drops it.
  void unindex_key(std::size_t index);
  void erase_slot(std::size_t slot);

  std::vector<Held> contacts_;
  // Linear probing over the keys: each slot holds one contact (index + 1) holding a key, 0 an
  // empty slot; at most half of the slots are taken.
  std::vector<std::uint32_t> slots_;
  std::size_t keys_ = 0;
  std::size_t deleted_ = 0;
};

}  // namespace qvlox
