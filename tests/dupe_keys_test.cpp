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
// three of them corrected to another key, some of those corrected twice; keys of 18 characters
// that differ only in their last, and keys cut to 18.
TEST(DupeKeys, FindsExactlyTheKeysSomeContactHolds) {
  std::mt19937 random(20240615);
  const auto key_of = [](std::size_t n) {
    return std::string("W1ABCDEFGH20 Mtr") + static_cast<char>('A' + n % 20) +
           static_cast<char>('A' + n / 20);
  };
  DupeKeys keys;
  std::vector<std::string> held;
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
    keys.add(key, i % 7 == 0);
    held.push_back(key);
    ++holders[key];
    if (i % 3 == 2) {
      const std::size_t number = random() % held.size() + 1;
      const std::string corrected = key_of(random() % 420);
      keys.replace(number, corrected, false);
      --holders[held[number - 1]];
      held[number - 1] = corrected;
      ++holders[corrected];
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

// A key held by two contacts stays worked before while either holds it; the deleted entries
// are counted through corrections.
TEST(DupeKeys, AKeyStaysWhileAnotherContactHoldsIt) {
  DupeKeys keys;
  keys.add("K1ABC20 Mtr");
  keys.add("K1ABC20 Mtr");
  keys.add("W9XYZ40 Mtr", true);
  EXPECT_EQ(keys.deleted(), 1u);
  keys.replace(1, "K1ABD20 Mtr", false);
  EXPECT_TRUE(keys.contains("K1ABC20 Mtr"));
  keys.replace(2, "K1ABE20 Mtr", true);
  EXPECT_FALSE(keys.contains("K1ABC20 Mtr"));
  EXPECT_TRUE(keys.contains("K1ABD20 Mtr"));
  EXPECT_TRUE(keys.contains("K1ABE20 Mtr"));
  EXPECT_EQ(keys.deleted(), 2u);
  keys.replace(3, "W9XYZ40 Mtr", false);
  EXPECT_EQ(keys.deleted(), 1u);
  EXPECT_TRUE(keys.contains("W9XYZ40 Mtr"));
}

}  // namespace
}  // namespace qvlox
