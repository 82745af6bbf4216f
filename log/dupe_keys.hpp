#pragma once
// The duplicate keys of the contacts in the log, with a hash index beside them so that a check
// costs the same at 4000 contacts as at 4.

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace qvlox {

class DupeKeys {
 public:
  // The key of the next contact stored; a key already held stays once in the index.
  void add(std::string key);
  bool contains(std::string_view key) const;
  std::size_t size() const { return keys_.size(); }
  void clear();

 private:
  std::vector<std::string> keys_;
  std::unordered_set<std::string> index_;
};

}  // namespace qvlox
