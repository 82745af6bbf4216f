// The log's own duplicate keys: every key a contact holds is found, and a key no contact holds
// any longer is not, through many corrections that move keys in and out of the index.

#include <gtest/gtest.h>

#include <cstddef>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "log/dupe_keys.hpp"

namespace qvlox {
namespace {

// Against a plain count of the contacts holding each key: 3000 contacts over 400 keys, one in
// seven stored as a deleted entry, one in three of them corrected to another key or deleted,
// some of those corrected twice; keys of 18 characters that differ only in their last, and
// keys cut to 18. A deleted entry holds no key.
TEST(DupeKeys, FindsExactlyTheKeysSomeContactHolds) {
  std::mt19937 random(20240615);
  const auto key_of = [](std::size_t n) {
    return std::string("W1ABCDEFGH20 Mtr") + static_cast<char>('A' + n % 20) +
           static_cast<char>('A' + n / 20);
  };
  DupeKeys keys;
  struct Held {
    std::string key;
    bool deleted;
  };
  std::vector<Held> held;
  std::map<std::string, int> holders;
  const auto check_all = [&] {
    for (std::size_t n = 0; n < 420; ++n) {
      const std::string key = key_of(n);
      ASSERT_EQ(keys.contains(key), holders[key] > 0) << key;
      ASSERT_EQ(keys.contains(key + "XYZ"), holders[key] > 0) << "cut to 18: " << key;
    }
  };
  for (int i = 0; i < 3000; ++i) {
    const std::string key = key_of(random() % 400);
    const bool deleted = i % 7 == 0;
    keys.add(key, deleted);
    held.push_back({key, deleted});
    if (!deleted) ++holders[key];
    if (i % 3 == 2) {
      const std::size_t number = random() % held.size() + 1;
      Held& before = held[number - 1];
      // A deletion keeps the key; a correction gives another.
      const bool now_deleted = random() % 4 == 0;
      const std::string corrected = now_deleted ? before.key : key_of(random() % 420);
      keys.replace(number, corrected, now_deleted);
      if (!before.deleted) --holders[before.key];
      before = {corrected, now_deleted};
      if (!now_deleted) ++holders[corrected];
    }
    if (i % 500 == 0) check_all();
  }
  check_all();
  EXPECT_EQ(keys.size(), 3000u);
  EXPECT_FALSE(keys.contains("W1ABCDEFGH20 Mt"));
  keys.clear();
  EXPECT_FALSE(keys.contains(key_of(0)));
  EXPECT_EQ(keys.size(), 0u);
}

// A key held by two contacts stays worked before while either holds it; a deleted entry holds
// none, and gets its key back when a correction gives it a call again. The deleted entries are
// counted through corrections.
TEST(DupeKeys, AKeyStaysWhileAnotherContactHoldsIt) {
  DupeKeys keys;
  keys.add("K1ABC20 Mtr");
  keys.add("K1ABC20 Mtr");
  keys.add("W9XYZ40 Mtr", true);
  EXPECT_EQ(keys.deleted(), 1u);
  EXPECT_FALSE(keys.contains("W9XYZ40 Mtr"));
  keys.replace(1, "K1ABD20 Mtr", false);
  EXPECT_TRUE(keys.contains("K1ABC20 Mtr"));
  keys.replace(2, "K1ABC20 Mtr", true);
  EXPECT_FALSE(keys.contains("K1ABC20 Mtr"));
  EXPECT_TRUE(keys.contains("K1ABD20 Mtr"));
  EXPECT_EQ(keys.deleted(), 2u);
  keys.replace(3, "W9XYZ40 Mtr", false);
  EXPECT_EQ(keys.deleted(), 1u);
  EXPECT_TRUE(keys.contains("W9XYZ40 Mtr"));
  keys.replace(1, "K1ABD20 Mtr", true);
  EXPECT_FALSE(keys.contains("K1ABD20 Mtr"));
  EXPECT_EQ(keys.deleted(), 2u);
}

}  // namespace
}  // namespace qvlox
