#pragma once
// The score: what a contact of each mode is worth, the bonus and the multiplier, and the sum
// that `log` shows and the exports claim.

#include <array>

namespace qvlox {

// What a contact is worth, per mode, and the bonus added once to the score.
struct PointSchedule {
  float bonus_points = 0;
  float voice = 0;
  float code = 0;
  float rtty = 0;
  float sstv = 0;
  float ascii = 0;
  float amtor = 0;
  float packet = 0;
  float extra = 0;
};

// Contacts per mode in the grid's column order: VOICE, CW, RTTY, PACK, SSTV, ASCII, AMTOR,
// the extra mode.
using ModeTotals = std::array<float, 8>;

// Bonus + multiplier x (count x value per mode). The terms are added in extended precision in
// the order CW, bonus, EXTRA, AMTOR, SSTV, VOICE, PACK, RTTY, ASCII; the bonus is not
// multiplied.
float contest_score(const PointSchedule& points, float multiplier, const ModeTotals& totals);

}  // namespace qvlox
