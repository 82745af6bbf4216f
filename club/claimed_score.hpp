#pragma once
// The score a log claims, one figure for the Cabrillo file, the summary and the club's board.
// At a Field Day it is the score of the ARRL's rules: each call counts once per band and mode
// group (phone, CW, digital) over all the club's stations, 1 point a phone contact and 2 a CW
// or digital one, times the power multiplier (1, 2 or 5), plus the bonus points; contacts on
// 60, 30, 17 and 12 m count nothing. Any other contest claims what the log shows: the bonus
// plus the multiplier times the point value of each contact's mode.

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "club/export_log.hpp"

namespace qvlox::reporter {

// The Field Day power multipliers: 5 (QRP), 2 (100 W or less), 1 (more).
bool is_power_multiplier(long long multiplier);

// The most bonus points claimed at a Field Day: every bonus of the rules together is a few
// thousand points, well below this.
inline constexpr long long kMostFieldDayBonus = 10'000;

// Whether the Field Day rules score contacts on a stamped band: every band but 60, 30, 17 and
// 12 m.
bool is_field_day_band(std::string_view stamped_band);

// The mode group of a stamped mode by the Field Day rules, named as Cabrillo names it: "PH"
// (VOICE and the extra modes named as voice modes), "CW" (CW, and an extra mode named CODE),
// "DG" (every other mode: RTTY, PACK, SSTV, ASCII, AMTOR and the data extra modes).
std::string_view field_day_group(std::string_view stamped_mode);

// What a Field Day contact counts once under: its call, its band and its mode group. A band
// stamped two ways ("3 Cm", "10 GHz") is one band here.
std::string field_day_key(std::string_view call_sign, std::string_view stamped_band,
                          std::string_view stamped_mode);

struct ClaimedScore {
  // The points each contact counted adds before the multiplier, in the order given; at a Field
  // Day 0 for a repeat of a call on a band and mode group counted before.
  std::vector<double> points;
  double contact_points = 0;  // their sum
  int repeats = 0;            // Field Day: the contacts that are such repeats
  // None for a CQ contest, whose log shows no score, and when the score is refused.
  std::optional<long long> score;
  // Why the log's values give no score to claim (a power multiplier or bonus the Field Day
  // rules cannot give, a score too large for a whole number); empty when they give one.
  std::string refused;
  // Field Day: one line saying how the point values of the log differ from the rules, for the
  // modes of the contacts counted; empty when they do not.
  std::string schedule_note;
};

// The score `log` claims for `counted`, the contacts in time order that its Cabrillo file
// writes (at a Field Day none on a band the rules do not score).
ClaimedScore claimed_score(const ExportLog& log, std::span<const ExportContact* const> counted);

}  // namespace qvlox::reporter
