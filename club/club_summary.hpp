#pragma once
// The numbers of a log at a glance, for the Field Day summary and the club's board: contacts
// and points by band and mode, the score the Cabrillo export claims, contacts per hour, the
// sections worked and the last contacts.

#include <chrono>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "club/export_log.hpp"
#include "shared/records.hpp"

namespace qvlox::reporter {

// Whether the Cabrillo export writes `contact`: its band has a Cabrillo name, or its radio's
// frequency is one Cabrillo writes in kHz.
bool counts_in_export(const ExportContact& contact);

// The point-value column (0 = VOICE ... 7 = the extra mode) a contact scores in. At a Field Day
// an extra mode named as a voice mode is a phone contact, as its QSO line says.
int score_column(const ExportLog& log, const ExportContact& contact);

struct HourCount {
  std::chrono::sys_seconds start;  // UTC, on the hour
  int contacts = 0;
};

struct StationCount {
  std::string station;  // as its folder is named; drive A:'s own name for its contacts
  std::string call;     // of its setup
  int contacts = 0;
  std::optional<std::chrono::sys_seconds> last_contact;  // UTC
};

struct ClubSummary {
  std::string operator_call;
  std::string contest_name;
  bool field_day = false;

  // The grid: rows in the log's band order, from the highest frequency down (the fixed bands,
  // their stamps without the blanks that lead " 2 Mtr", then any other stamped band), columns
  // the seven fixed modes then any other stamped mode; counts[band][mode].
  std::vector<std::string> bands;
  std::vector<std::string> modes;
  std::vector<std::vector<int>> counts;
  std::vector<std::vector<double>> points;
  int contacts = 0;             // every contact of the log
  int counted = 0;              // of them, those the export writes and the score counts
  int not_field_day_bands = 0;  // Field Day: contacts on bands the rules do not score
  int repeats = 0;  // Field Day: counted contacts of a call counted before on its band and group
  double contact_points = 0;              // their points before the multiplier
  float multiplier = 1;                   // the power multiplier at a Field Day
  float bonus_points = 0;                 // as the setup holds them
  std::optional<FieldDayRecord> bonuses;  // the Field Day items, when the log has them
  std::optional<long long> claimed_score;
  std::string score_refused;  // why there is no score to claim, when the log's values give none
  // For standard error: the contacts on bands a Field Day does not score, and how the log's
  // point values differ from the Field Day rules.
  std::vector<std::string> score_notes;

  // Each hour to the hour of the last contact not stamped after `now`, none left out: from the
  // first contact's hour, or the last kMostHours hours when the contacts span more.
  std::vector<HourCount> hours;
  int last_hour_rate = 0;  // contacts in the 60 minutes before `now`
  // Each band's contacts in each hour of `hours`: band_hours[band][hour], rows as the grid's.
  std::vector<std::vector<int>> band_hours;
  std::optional<std::chrono::sys_seconds> first_contact;  // UTC, the earliest of the log

  std::vector<std::string> sections_worked;  // Field Day: of the section list, in its order
  std::vector<std::string> other_sections;   // received sections not on that list

  std::vector<StationCount> stations;        // in the order the log reads them
  std::vector<ExportContact> last_contacts;  // newest first, up to 15, none after `now`

  // The contacts stamped after `now`, by station: a line each, naming how many and the latest.
  // They count in the grid and the score, but not in the chart or the last contacts.
  std::vector<std::string> after_clock;

  std::vector<std::string> left_out;   // the log's lines for what it left out
  std::vector<SetAsideLog> set_aside;  // the older logs of the contest set aside at its stations
};

inline constexpr std::size_t kLastContacts = 15;
inline constexpr std::size_t kMostHours = 96;  // the chart's bars: four days

// The summary of `log` as at `now`. `own_station` names drive A:'s contacts; `bonuses` are the
// Field Day items of drive A:'s log, when it has them.
ClubSummary summarize(const ExportLog& log, std::string_view own_station,
                      std::optional<FieldDayRecord> bonuses, std::chrono::sys_seconds now);

struct BonusItem {
  const char* name;
  float points;
};
// The Field Day bonus items of `record`, named, in the order of its fields.
std::vector<BonusItem> bonus_items(const FieldDayRecord& b);

// The list of sections, one word each.
std::vector<std::string_view> section_list();

// "2024-06-15 18:04Z".
std::string utc_text(std::chrono::sys_seconds instant);

// UTC as seconds since 1970.
std::chrono::sys_seconds utc_instant(const ClockReading& utc);

}  // namespace qvlox::reporter
