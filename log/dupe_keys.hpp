#pragma once
// The duplicate keys of the contacts in the log, with a hash index beside them so that a check
// costs the same at 4000 contacts as at 4. The index counts the contacts holding each key: a
// corrected contact gives up its old key, which stays worked before while another holds it.
// A key is held as the contact file keeps it, its first 18 characters, in place: no key takes
// a block of the heap of its own.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "shared/records.hpp"

namespace qvlox {

class DupeKeys {
 public:
  // The key of the next contact stored; `deleted` for an entry deleted by a correction, which
  // keeps its key.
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
  struct KeyHash {
    std::size_t operator()(const Key& key) const noexcept {
      return std::hash<std::string_view>{}(key.view());
    }
  };
  struct Held {
    Key key;
    bool deleted = false;
  };
  void release(const Key& key);

  std::vector<Held> contacts_;
  std::unordered_map<Key, int, KeyHash> holders_;
  std::size_t deleted_ = 0;
};

}  // namespace qvlox
