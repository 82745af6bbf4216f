#pragma once
// The score: what a contact of each mode is worth, the bonus and the multiplier, and the sum
// that `log` shows and the exports claim; the point values as the setup record keeps them.

#include <array>

#include "shared/band_mode_tables.hpp"
#include "shared/records.hpp"

namespace qvlox {

// What a contact is worth, per mode in the grid's column order (VOICE, CW, RTTY, PACK, SSTV,
// ASCII, AMTOR, the extra mode), and the bonus added once to the score.
struct PointSchedule {
  float bonus_points = 0;
  std::array<float, kGridModes> per_mode{};
};

// Contacts per mode in the grid's column order.
using ModeTotals = std::array<float, kGridModes>;

// Bonus + multiplier x (count x value per mode), the bonus not multiplied.
float contest_score(const PointSchedule& points, float multiplier, const ModeTotals& totals);

// The point schedule of a setup record, and a setup record's point fields from a schedule.
PointSchedule point_schedule_of(const SetupRecord& record);
void put_point_schedule(const PointSchedule& points, SetupRecord& record);

}  // namespace qvlox
