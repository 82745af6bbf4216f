#pragma once
// The point schedule: what a contact of each mode is worth, the bonus points and the
// multiplier; for Field Day first the bonus items, from which the bonus points are summed.

#include <span>
#include <string_view>

#include "log/state.hpp"
#include "shared/screen_spans.hpp"

namespace qvlox {

class Console;

// Runs the Field Day bonus screen (for a contest named exactly "FIELD DAY") or the point
// values screen until the operator returns to the contest; changes the schedule, the
// multiplier and the bonuses in place. The caller stores them.
void edit_point_schedule(Console& console, std::string_view contest_name, PointSchedule& points,
                         float& multiplier, FieldDayBonuses& field_day);

// The static parts of both screens, for the check that every static screen fits.
std::span<const NamedScreen> points_screens();

}  // namespace qvlox
