// The index of another station's log: record by record put, replaced and cut off, it finds
// every key where a plain list of the records finds it.

#include "shared/station_log.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>
#include <vector>

namespace qvlox::testing {
namespace {

// Records of few keys, so that chains hold several records and the index's slots crowd;
// replacing and cutting off records takes chains apart and empties slots in every order.
TEST(StationLog, FindsEachKeyAsAListOfTheRecordsDoes) {
  struct Held {
    std::optional<std::string> key;
    std::int64_t moment;
  };
  std::vector<Held> model;
  StationLog log;
  std::mt19937 random(7);
  const auto pick = [&](int below) {
    return static_cast<int>(random() % static_cast<unsigned>(below));
  };
  const auto key_of = [](int k) { return "K" + std::to_string(k) + "20 MtrCW"; };
  constexpr int kKeys = 60;

  for (int step = 0; step < 6000; ++step) {
    const int what = pick(10);
    if (what < 6 || model.empty()) {  // a record added, or one replaced
      const std::size_t number =
          what < 4 || model.empty()
              ? model.size() + 1
              : static_cast<std::size_t>(pick(static_cast<int>(model.size())) + 1);
      Held held{pick(8) == 0 ? std::nullopt : std::optional(key_of(pick(kKeys))), pick(50)};
      if (number > model.size())
        model.push_back(held);
      else
        model[number - 1] = held;
      log.put(number, held.key, held.moment);
    } else if (what < 7) {  // cut off
      const auto count = static_cast<std::size_t>(pick(static_cast<int>(model.size()) + 1));
      model.resize(count);
      log.keep(count);
    } else {
      continue;
    }
    ASSERT_EQ(log.size(), model.size());
    for (int k = 0; k < kKeys; ++k) {
      std::vector<StationLog::Candidate> expected;
      for (std::size_t n = 0; n < model.size(); ++n) {
        if (model[n].key == key_of(k)) expected.push_back({n + 1, model[n].moment});
      }
      std::stable_sort(expected.begin(), expected.end(),
                       [](const auto& a, const auto& b) { return a.moment < b.moment; });
      const std::vector<StationLog::Candidate> found = log.candidates(key_of(k));
      ASSERT_EQ(found.size(), expected.size()) << "step " << step << ", key " << k;
      for (std::size_t i = 0; i < found.size(); ++i) {
        ASSERT_EQ(found[i].number, expected[i].number) << "step " << step << ", key " << k;
      }
    }
  }
  log.clear();
  EXPECT_EQ(log.size(), 0u);
  EXPECT_TRUE(log.candidates(key_of(1)).empty());
}

}  // namespace
}  // namespace qvlox::testing
