/*
 * Turns an export log into the numbers of a summary at a given moment. One pass over the contacts
 * fills the grid, the station counts and the sections, and gathers the contacts the score takes
 * together with their grid cells. The claimed score is then worked out once over that gathered
 * list, and its points go back into the grid through the saved cells. Later passes build the
 * hourly chart, the newest contacts and the notes on contacts stamped after the given moment. They
 * rely on the log being in time order and on the band rows the first pass has settled.
 */
#include "club/club_summary.hpp"

#include <algorithm>
#include <cstdio>

#include "club/claimed_score.hpp"
#include "club/export_names.hpp"
#include "shared/band_mode_tables.hpp"
#include "shared/cp437.hpp"
#include "shared/sections.hpp"
#include "shared/stored_contact.hpp"

namespace qvlox::reporter {
namespace {

using std::chrono::sys_seconds;

// The grid row of a stamped band: the fixed bands in the log's order, any other after them.
std::size_t band_row(std::vector<std::string>& bands, const std::string& band) {
  // An unknown band is appended, so the row returned can lie one past the grids as they stand; the
  // caller has to widen them before using it.
  const auto found = std::find(bands.begin(), bands.end(), band);
  if (found != bands.end()) return static_cast<std::size_t>(found - bands.begin());
  bands.push_back(band);
  return bands.size() - 1;
}

// Finds the column by exact text and, like the band lookup, adds a mode not seen before at the
// end, so columns already handed out never move.
std::size_t mode_column(std::vector<std::string>& modes, const std::string& mode) {
  const auto found = std::find(modes.begin(), modes.end(), mode);
  if (found != modes.end()) return static_cast<std::size_t>(found - modes.begin());
  modes.push_back(mode);
  return modes.size() - 1;
}

// Brings both grids to the same shape, new cells at zero and old counts kept. Every row is
// resized, not just the new ones, because a new mode adds a column to all bands.
void grow(std::vector<std::vector<int>>& counts, std::vector<std::vector<double>>& points,
          std::size_t bands, std::size_t modes) {
  counts.resize(bands);
  points.resize(bands);
  for (auto& row : counts) row.resize(modes, 0);
  for (auto& row : points) row.resize(modes, 0);
}

// Finds the station by name or starts it at zero contacts, in order of first appearance. The call
// is taken only then, so a later contact with another call does not change it. The reference is
// into the vector and holds only until the next station is added.
StationCount& station_of(std::vector<StationCount>& stations, const std::string& name,
                         const std::string& call) {
  const auto found = std::find_if(stations.begin(), stations.end(),
                                  [&](const StationCount& s) { return s.station == name; });
  if (found != stations.end()) return *found;
  stations.push_back({name, call, 0, std::nullopt});
  return stations.back();
}

}  // namespace

bool counts_in_export(const ExportContact& contact) {
  // The band lookup may give nothing, so it is tested before its Cabrillo name is read.
  const auto band = band_names(contact.band);
  // A band Cabrillo has no name for (60 m) is written by its frequency when the radio gave it.
  return band && (!band->cabrillo.empty() || is_kilohertz_frequency(contact.frequency));
}

int score_column(const ExportLog& log, const ExportContact& contact) {
  if (log.is_field_day() && is_voice_mode(contact.mode)) return mode_column_of_stamp("VOICE");
  return mode_column_of_stamp(contact.mode);
}

std::vector<BonusItem> bonus_items(const FieldDayRecord& b) {
  return {{"Packet radio", b.packet_radio},         {"Emergency power", b.emergency_power},
          {"Public relations", b.public_relations}, {"Message origination", b.message_origination},
          {"Message relay", b.message_relay},       {"Satellite QSO", b.satellite_qso},
          {"Natural power", b.natural_power},       {"W1AW message", b.w1aw_message},
          {"MARS contact", b.mars_contact}};
}

// Splits the list at single blanks. The views point into kSections itself, so nothing is copied.
std::vector<std::string_view> section_list() {
  std::vector<std::string_view> sections;
  std::string_view rest = kSections;
  while (!rest.empty()) {
    const std::size_t blank = rest.find(' ');
    // For the last word `blank` is npos, and substr then takes all that remains.
    sections.push_back(rest.substr(0, blank));
    rest = blank == std::string_view::npos ? std::string_view() : rest.substr(blank + 1);
  }
  return sections;
}

std::string utc_text(sys_seconds instant) {
  using namespace std::chrono;
  // Rounds down rather than toward zero, so the time of day stays positive even for an instant
  // before 1970.
  const sys_days day = floor<days>(instant);
  const year_month_day date{day};
  const hh_mm_ss time{instant - day};
  char text[40];
  std::snprintf(text, sizeof text, "%04d-%02u-%02u %02d:%02dZ", static_cast<int>(date.year()),
                static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                static_cast<int>(time.hours().count()), static_cast<int>(time.minutes().count()));
  return text;
}

sys_seconds utc_instant(const ClockReading& utc) {
  using namespace std::chrono;
  // Hours, minutes and seconds are plain additions to midnight of the date.
  return sys_days{year{utc.year} / utc.month / utc.day} + hours{utc.hour} + minutes{utc.minute} +
         seconds{utc.second};
}

ClubSummary summarize(const ExportLog& log, std::string_view own_station,
                      std::optional<FieldDayRecord> bonuses, sys_seconds now) {
  using namespace std::chrono;
  ClubSummary summary;
  summary.operator_call = log.operator_call;
  summary.contest_name = log.contest_name;
  summary.field_day = log.is_field_day();
  summary.multiplier = log.multiplier;
  summary.bonus_points = log.points.bonus_points;
  if (summary.field_day) summary.bonuses = bonuses;
  summary.left_out = log.messages;
  summary.set_aside = log.set_aside;
  // As a contact's band is read: " 2 Mtr" is "2 Mtr" there.
  for (const Band& band : kBands) {
    if (!band.stamp.empty()) summary.bands.push_back(trimmed(band.stamp));
  }
  for (const Mode& mode : kModes) {
    if (!mode.short_name.empty()) summary.modes.emplace_back(mode.short_name);
  }
  // Sizes the grids before the first contact, so an empty log still has a full grid of zeros.
  grow(summary.counts, summary.points, summary.bands.size(), summary.modes.size());

  const std::vector<std::string_view> sections = section_list();
  std::vector<bool> section_worked(sections.size(), false);
  std::vector<const ExportContact*> counted;
  // Runs in step with `counted`: cells[i] belongs to counted[i], so the two must be added to
  // together.
  std::vector<std::pair<std::size_t, std::size_t>> cells;  // the grid cell of each counted
  for (const ExportContact& contact : log.contacts) {
    const std::size_t row = band_row(summary.bands, contact.band);
    const std::size_t column = mode_column(summary.modes, contact.mode);
    // A band or mode outside the tables widens the grids.
    if (row >= summary.counts.size() || column >= summary.counts[row].size()) {
      grow(summary.counts, summary.points, summary.bands.size(), summary.modes.size());
    }
    ++summary.counts[row][column];
    ++summary.contacts;
    // The grid and the total have already taken this contact; from here on only the score is
    // decided. A contact that fails both tests is in neither `counted` nor the notes.
    if (summary.field_day && !is_field_day_band(contact.band)) {
      ++summary.not_field_day_bands;
      summary.score_notes.push_back(contact_label(contact) + " scores no points: " +
                                    cp437_to_ascii(contact.band) + " is not a Field Day band");
    } else if (counts_in_export(contact)) {
      counted.push_back(&contact);
      cells.push_back({row, column});
    }

    // An empty station name marks a contact of drive A:'s own log.
    const std::string name = contact.station.empty() ? std::string(own_station) : contact.station;
    StationCount& station = station_of(summary.stations, name, contact.own_call);
    ++station.contacts;
    const sys_seconds when = utc_instant(contact.utc);
    if (!station.last_contact || *station.last_contact < when) station.last_contact = when;
    // The first test keeps contacts stamped ahead out of the rate, as their difference would be
    // negative and so under an hour. One 59 minutes 59 seconds old counts, one exactly an hour old
    // does not.
    if (when <= now && now - when < hours{1}) ++summary.last_hour_rate;

    if (summary.field_day && !contact.exchange_3.empty()) {
      const auto known = std::find(sections.begin(), sections.end(), contact.exchange_3);
      // Listed sections are only flagged here, so that they can be given in list order later;
      // others are kept once each, in order of appearance.
      if (known != sections.end()) {
        section_worked[static_cast<std::size_t>(known - sections.begin())] = true;
      } else if (std::find(summary.other_sections.begin(), summary.other_sections.end(),
                           contact.exchange_3) == summary.other_sections.end()) {
        summary.other_sections.push_back(contact.exchange_3);
      }
    }
  }
  summary.counted = static_cast<int>(counted.size());
  const ClaimedScore claim = claimed_score(log, counted);
  for (std::size_t i = 0; i < cells.size(); ++i) {
    // claim.points is read by the index of `counted`, which gives each contact's points back to
    // its cell. Contacts that were not counted add nothing.
    summary.points[cells[i].first][cells[i].second] += claim.points[i];
  }
  summary.contact_points = claim.contact_points;
  summary.repeats = claim.repeats;
  summary.claimed_score = claim.score;
  summary.score_refused = claim.refused;
  if (!claim.schedule_note.empty()) summary.score_notes.push_back(claim.schedule_note);
  for (std::size_t i = 0; i < sections.size(); ++i) {
    if (section_worked[i]) summary.sections_worked.emplace_back(sections[i]);
  }

  // The contacts are in time order: the chart runs from the first one's hour to the hour of
  // the last one not stamped after `now`. One stamped ahead (a station's clock set wrong)
  // would otherwise take the chart and the last contacts to its time.
  const auto after_now =
      std::find_if(log.contacts.begin(), log.contacts.end(),
                   [&](const ExportContact& c) { return utc_instant(c.utc) > now; });
  const std::span<const ExportContact> shown_contacts(log.contacts.begin(), after_now);
  if (!shown_contacts.empty()) {
    const sys_seconds first = floor<hours>(utc_instant(shown_contacts.front().utc));
    const sys_seconds last = floor<hours>(utc_instant(shown_contacts.back().utc));
    // Both ends are whole hours and both get a bar: contacts from 18:04 to 20:30 run from 18:00 to
    // 20:00, which makes 3.
    const auto span = static_cast<std::size_t>((last - first) / hours{1}) + 1;
    const std::size_t bars = std::min(span, kMostHours);
    // At least one contact is shown, so `bars` is 1 or more and the subtraction cannot wrap. With
    // a span of 100 hours, 96 bars are kept and the chart starts 95 hours before the last,
    // dropping the first 4.
    const sys_seconds start = last - hours{bars - 1};
    for (std::size_t i = 0; i < bars; ++i) summary.hours.push_back({start + hours{i}, 0});
    for (const ExportContact& contact : shown_contacts) {
      const sys_seconds hour = floor<hours>(utc_instant(contact.utc));
      // Hours before a shortened chart have no bar. None lies past the last bar, since that is the
      // hour of the latest contact shown.
      if (hour >= start)
        ++summary.hours[static_cast<std::size_t>((hour - start) / hours{1})].contacts;
    }
  }
  // Made only now that the first pass has added every stamped band, so the rows match the grid's
  // and the lookup below finds each band without adding one.
  summary.band_hours.assign(summary.bands.size(), std::vector<int>(summary.hours.size(), 0));
  for (const ExportContact& contact : log.contacts) {
    const sys_seconds when = utc_instant(contact.utc);
    if (!summary.first_contact || when < *summary.first_contact) summary.first_contact = when;
    // The earliest contact is taken before this skip, so it covers the whole log even when the
    // chart is shortened. The chart may have no bars, so that is tested before its front is read.
    if (summary.hours.empty() || when < summary.hours.front().start) continue;
    const auto hour = static_cast<std::size_t>((when - summary.hours.front().start) / hours{1});
    const std::size_t row = band_row(summary.bands, contact.band);
    if (hour < summary.hours.size() && row < summary.band_hours.size()) {
      ++summary.band_hours[row][hour];
    }
  }
  // Limits the copy to what there is: 20 contacts give the newest 15, 4 give all 4. Reading from
  // the back puts the newest first.
  const std::size_t shown = std::min(kLastContacts, shown_contacts.size());
  summary.last_contacts.assign(shown_contacts.rbegin(),
                               shown_contacts.rbegin() + static_cast<std::ptrdiff_t>(shown));
  std::vector<std::pair<std::string, std::pair<int, sys_seconds>>> ahead;  // by station
  for (auto contact = after_now; contact != log.contacts.end(); ++contact) {
    const std::string name = contact->station.empty() ? std::string(own_station) : contact->station;
    auto found = std::find_if(ahead.begin(), ahead.end(),
                              [&](const auto& entry) { return entry.first == name; });
    // Inserting may move the vector's storage, so `found` is set anew from the result. The zero
    // instant is only a start for the maximum taken below.
    if (found == ahead.end()) found = ahead.insert(ahead.end(), {name, {0, sys_seconds{}}});
    ++found->second.first;
    found->second.second = std::max(found->second.second, utc_instant(contact->utc));
  }
  for (const auto& [name, count] : ahead) {
    summary.after_clock.push_back(name + ": " + std::to_string(count.first) +
                                  (count.first == 1 ? " contact is" : " contacts are") +
                                  " stamped after the clock here (the latest " +
                                  utc_text(count.second) + "); is that station's clock right?");
  }
  return summary;
}

}  // namespace qvlox::reporter
