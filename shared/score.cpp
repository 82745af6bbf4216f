#include "shared/score.hpp"

#include <cstddef>

namespace qvlox {

float contest_score(const PointSchedule& points, float multiplier, const ModeTotals& totals) {
  const auto term = [&](int mode, float value) {
    return static_cast<double>(totals[static_cast<std::size_t>(mode)]) * value * multiplier;
  };
  double sum = term(1, points.code);
  sum += points.bonus_points;
  sum += term(7, points.extra);
  sum += term(6, points.amtor);
  sum += term(4, points.sstv);
  sum += term(0, points.voice);
  sum += term(3, points.packet);
  sum += term(2, points.rtty);
  sum += term(5, points.ascii);
  return static_cast<float>(sum);
}

}  // namespace qvlox
