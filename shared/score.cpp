#include "shared/score.hpp"

#include <cstddef>

namespace qvlox {
namespace {

// The score's terms in the order they are summed, in double precision: single-precision
// products summed in another order can differ in their last digit, and the score has always
// been summed in this one. A term is a grid mode (0 = VOICE ... 7 = extra mode) or the bonus.
constexpr int kBonusTerm = -1;
constexpr std::array<int, kGridModes + 1> kScoreTerms{1, kBonusTerm, 7, 6, 4, 0, 3, 2, 5};

}  // namespace

float contest_score(const PointSchedule& points, float multiplier, const ModeTotals& totals) {
  double sum = 0;
  for (const int term : kScoreTerms) {
    if (term == kBonusTerm) {
      sum += points.bonus_points;
    } else {
      const auto mode = static_cast<std::size_t>(term);
      sum += static_cast<double>(totals[mode]) * points.per_mode[mode] * multiplier;
    }
  }
  return static_cast<float>(sum);
}

PointSchedule point_schedule_of(const SetupRecord& record) {
  PointSchedule points;
  points.bonus_points = record.bonus_points;
  for (std::size_t mode = 0; mode < kGridModes; ++mode) {
    points.per_mode[mode] = record.*kSetupModePoints[mode];
  }
  return points;
}

void put_point_schedule(const PointSchedule& points, SetupRecord& record) {
  record.bonus_points = points.bonus_points;
  for (std::size_t mode = 0; mode < kGridModes; ++mode) {
    record.*kSetupModePoints[mode] = points.per_mode[mode];
  }
}

}  // namespace qvlox
