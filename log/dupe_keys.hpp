#pragma once
// The duplicate keys of the contacts in the log, with a hash index beside them so that a check
// costs the same at 4000 contacts as at 4. The index counts the contacts holding each key: a
// corrected contact gives up its old key, which stays worked before while another holds it.

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace qvlox {

class DupeKeys {
 public:
  // The key of the next contact stored; `deleted` for an entry deleted by a correction, which
  // keeps its key.
  void add(std::string key, bool deleted = false);
  bool contains(std::string_view key) const;
  // Contact `number` (from 1 to size()) holds `key` now, and is a deleted entry or not.
  void replace(std::size_t number, std::string key, bool deleted);
  std::size_t size() const { return contacts_.size(); }
  // The deleted entries among them.
  std::size_t deleted() const { return deleted_; }
  void clear();

 private:
  struct Held {
    std::string key;
    bool deleted = false;
  };
  void release(const std::string& key);

  std::vector<Held> contacts_;
  std::unordered_map<std::string, int> holders_;
  std::size_t deleted_ = 0;
};

}  // namespace qvlox
