#include "club/claimed_score.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <unordered_set>

#include "club/club_summary.hpp"
#include "club/export_names.hpp"
#include "shared/band_mode_tables.hpp"
#include "shared/score.hpp"

namespace qvlox::reporter {
namespace {

// The bands of the point values screen that are not Field Day bands, as stamped.
constexpr std::array<std::string_view, 4> kNotFieldDayBands{"60 Mtr", "30 Mtr", "17 Mtr", "12 Mtr"};

// The names of the point values, in the grid's column order, as the point values screen
// names them.
constexpr std::array<std::string_view, kGridModes> kPointNames{"VOICE", "CW",    "RTTY",  "PACKET",
                                                               "SSTV",  "ASCII", "AMTOR", "EXTRA"};

// A float of the log as text: "2", "0.5", "9e+38".
std::string number(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", value);
  return text;
}

// Whether a float is a whole number from `least` to `most`; a NaN is none.
bool is_whole_in(float value, long long least, long long most) {
  return value >= static_cast<float>(least) && value <= static_cast<float>(most) &&
         std::floor(value) == value;
}

int rules_points(std::string_view group) {
  return group == "PH" ? 1 : 2;
}

// The log's point values that differ from the rules' for the modes of `counted`, as a line;
// empty when none does.
std::string schedule_note(const ExportLog& log, std::span<const ExportContact* const> counted) {
  std::array<bool, kGridModes> differs{};
  for (const ExportContact* contact : counted) {
    const auto column = static_cast<std::size_t>(score_column(log, *contact));
    if (log.points.per_mode[column] !=
        static_cast<float>(rules_points(field_day_group(contact->mode)))) {
      differs[column] = true;
    }
  }
  std::string values;
  for (std::size_t column = 0; column < kGridModes; ++column) {
    if (!differs[column]) continue;
    if (!values.empty()) values += ", ";
    values += std::string(kPointNames[column]) + " " + number(log.points.per_mode[column]);
  }
  if (values.empty()) return {};
  return "the log's point values (" + values +
         ") are not the Field Day rules': the score claimed counts 1 point a phone contact "
         "and 2 a CW or digital one";
}

ClaimedScore field_day_score(const ExportLog& log, std::span<const ExportContact* const> counted) {
  ClaimedScore claim;
  claim.schedule_note = schedule_note(log, counted);
  std::unordered_set<std::string> counted_keys;
  long long contact_points = 0;
  for (const ExportContact* contact : counted) {
    int points = 0;
    if (counted_keys.insert(field_day_key(contact->call_sign, contact->band, contact->mode))
            .second) {
      points = rules_points(field_day_group(contact->mode));
    } else {
      ++claim.repeats;
    }
    claim.points.push_back(points);
    contact_points += points;
  }
  claim.contact_points = static_cast<double>(contact_points);

  if (!is_whole_in(log.multiplier, 1, 5) ||
      !is_power_multiplier(static_cast<long long>(log.multiplier))) {
    claim.refused = "the log's power multiplier " + number(log.multiplier) +
                    " is not one of the Field Day rules: give --power-multiplier 5 (QRP), 2 "
                    "(100 W or less) or 1 (more)";
    return claim;
  }
  const float bonus = log.points.bonus_points;
  if (!is_whole_in(bonus, 0, kMostFieldDayBonus)) {
    claim.refused = "the log's bonus points " + number(bonus) +
                    " are not what the Field Day rules can give (a whole number from 0 to " +
                    std::to_string(kMostFieldDayBonus) +
                    "): set them again on the log's Field Day bonus screen";
    return claim;
  }
  claim.score =
      contact_points * static_cast<long long>(log.multiplier) + static_cast<long long>(bonus);
  return claim;
}

// As the log shows it: the bonus and the multiplier of its setup, each contact worth its
// mode's point value, summed as the log sums them.
ClaimedScore schedule_score(const ExportLog& log, std::span<const ExportContact* const> counted) {
  ClaimedScore claim;
  ModeTotals totals{};
  for (const ExportContact* contact : counted) {
    const auto column = static_cast<std::size_t>(score_column(log, *contact));
    totals[column] += 1;
    const double value = log.points.per_mode[column];
    claim.points.push_back(value);
    claim.contact_points += value;
  }
  if (log.multiplier_given) {
    claim.refused =
        "--power-multiplier is for a Field Day log; this log is of \"" + log.contest_name + "\"";
    return claim;
  }
  if (log.is_cq_contest()) return claim;
  const float score = contest_score(log.points, log.multiplier, totals);
  // A whole number of 64 bits holds less than 9.3e18.
  constexpr float kTooLarge = 9.2e18F;
  if (!std::isfinite(score) || std::fabs(score) >= kTooLarge) {
    claim.refused = "the score of the log's point schedule, " + number(score) +
                    ", is too large for a whole number: correct the point values, the bonus or "
                    "the multiplier of the log";
    return claim;
  }
  claim.score = std::llround(score);
  return claim;
}

}  // namespace

bool is_power_multiplier(long long multiplier) {
  return multiplier == 1 || multiplier == 2 || multiplier == 5;
}

bool is_field_day_band(std::string_view stamped_band) {
  const auto names = band_names(stamped_band);
  const std::string_view band = names ? names->stamp : stamped_band;
  return std::ranges::find(kNotFieldDayBands, band) == kNotFieldDayBands.end();
}

std::string_view field_day_group(std::string_view stamped_mode) {
  return cabrillo_mode(stamped_mode, true);
}

std::string field_day_key(std::string_view call_sign, std::string_view stamped_band,
                          std::string_view stamped_mode) {
  const auto names = band_names(stamped_band);
  std::string key(call_sign);
  key += '\t';
  key += names ? names->adif : stamped_band;
  key += '\t';
  key += field_day_group(stamped_mode);
  return key;
}

ClaimedScore claimed_score(const ExportLog& log, std::span<const ExportContact* const> counted) {
  return log.is_field_day() ? field_day_score(log, counted) : schedule_score(log, counted);
}

}  // namespace qvlox::reporter
