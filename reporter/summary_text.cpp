/*
 * Builds the contest summary as one string, from the top down: heading, band and mode table, notes
 * on contacts without points, multiplier and bonuses, claimed score, hourly bars and, at a Field
 * Day, the section list. The figures come ready in the ClubSummary, and the helpers shape them
 * into columns. summary_drawing cuts this same text at its headings to lay out the PDF, so their
 * wording and order matter to that code too.
 */
#include <algorithm>
#include <cstdio>

#include "reporter/summary_report.hpp"
#include "shared/cp437.hpp"

namespace qvlox::reporter {
namespace {

// With %g a whole value prints without a decimal point: 2.0 gives "2" and 1.50 gives "1.5".
std::string number(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", value);
  return text;
}

std::string padded(std::string text, std::size_t width, bool right = false) {
  // Text that fills the column or overruns it is returned whole, never cut, so a long value pushes
  // the rest of its row to the right.
  if (text.size() >= width) return text;
  return right ? std::string(width - text.size(), ' ') + text
               : text + std::string(width - text.size(), ' ');
}

// "1 contact", "3 contacts"
std::string contacts(int n) {
  return std::to_string(n) + (n == 1 ? " contact" : " contacts");
}

std::string hour_text(std::chrono::sys_seconds start) {
  using namespace std::chrono;
  // floor gives midnight of that day, so the rest of start is the hour: 18 hours past midnight
  // ends in "18Z".
  const sys_days day = floor<days>(start);
  const year_month_day date{day};
  char text[64];
  std::snprintf(text, sizeof text, "%04d-%02u-%02u %02ldZ", static_cast<int>(date.year()),
                static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                static_cast<long>(duration_cast<hours>(start - day).count()));
  return text;
}

}  // namespace

std::string summary_text(const ClubSummary& s) {
  std::string out;
  const std::string contest = cp437_to_ascii(s.contest_name);
  out += (s.field_day ? "ARRL FIELD DAY SUMMARY" : "CONTEST SUMMARY: " + contest) + "\n";
  out += "Call: " + cp437_to_ascii(s.operator_call) + "\n\n";

  out += "Contacts and points by band and mode\n";
  out += padded("Band", 10) + padded("Mode", 8) + padded("Contacts", 10, true) +
         padded("Points", 10, true) + "\n";
  for (std::size_t b = 0; b < s.bands.size(); ++b) {
    for (std::size_t m = 0; m < s.modes.size(); ++m) {
      // The test is on contacts, not points, so a band and mode worked for no points still gets
      // its row.
      if (s.counts[b][m] == 0) continue;
      out += padded(cp437_to_ascii(s.bands[b]), 10) + padded(cp437_to_ascii(s.modes[m]), 8) +
             padded(std::to_string(s.counts[b][m]), 10, true) +
             padded(number(s.points[b][m]), 10, true) + "\n";
    }
  }
  // 18 is the band and mode columns together, 10 + 8, which puts the totals under their own
  // headings.
  out += padded("Total", 18) + padded(std::to_string(s.contacts), 10, true) +
         padded(number(s.contact_points), 10, true) + "\n";
  // The remainder: of 120 contacts with 115 counted and 2 on the bands named below, 3 are reported
  // here.
  if (const int unnamed = s.contacts - s.counted - s.not_field_day_bands; unnamed > 0) {
    out += contacts(unnamed) + " on a band the Cabrillo export has no name for score" +
           (unnamed == 1 ? "s" : "") + " no points\n";
  }
  if (s.not_field_day_bands > 0) {
    out += contacts(s.not_field_day_bands) + " on 60, 30, 17 or 12 m score" +
           (s.not_field_day_bands == 1 ? "s" : "") + " no points: not Field Day bands\n";
  }
  if (s.repeats > 0) {
    out += std::to_string(s.repeats) + (s.repeats == 1 ? " repeat" : " repeats") +
           " of a call on a band and mode group (phone, CW, digital) score" +
           (s.repeats == 1 ? "s" : "") + " no points\n";
  }
  out += "\n";

  out += (s.field_day ? "Power multiplier: " : "Multiplier: ") + number(s.multiplier) + "\n";
  out += "Bonus points: " + number(s.bonus_points) + "\n";
  if (s.bonuses) {
    for (const auto& [name, points] : bonus_items(*s.bonuses)) {
      out += "  " + padded(name, 22) + padded(number(points), 6, true) + "\n";
    }
  }
  out += "Claimed score: " + (s.claimed_score ? std::to_string(*s.claimed_score) : "none") + "\n\n";

  // summary_drawing finds the chart by this exact line, so the two must change together.
  out += "Contacts per hour (UTC)\n";
  int most = 1;
  for (const HourCount& hour : s.hours) most = std::max(most, hour.contacts);
  for (const HourCount& hour : s.hours) {
    // The busiest hour gets 50 marks. If that is 80 contacts, an hour of 30 gets 30 * 50 / 80 =
    // 18, rounded down; most starts at 1, so hours without contacts never divide by zero.
    const auto bar = static_cast<std::size_t>(hour.contacts * 50 / most);
    out += hour_text(hour.start) + padded(std::to_string(hour.contacts), 6, true) + " " +
           std::string(bar, '#') + "\n";
  }

  if (s.field_day) {
    const std::vector<std::string_view> sections = section_list();
    out += "\nSections worked: " + std::to_string(s.sections_worked.size()) + " of " +
           std::to_string(sections.size()) + " (* worked)\n";
    std::size_t in_line = 0;
    for (const std::string_view section : sections) {
      const bool worked = std::find(s.sections_worked.begin(), s.sections_worked.end(), section) !=
                          s.sections_worked.end();
      // Marker and name share six cells, so twelve to a line take 72 columns.
      out += padded((worked ? "*" : " ") + std::string(section), 6);
      if (++in_line == 12) {
        out += "\n";
        in_line = 0;
      }
    }
    // Ends a last line of fewer than twelve; a full one was ended in the loop.
    if (in_line != 0) out += "\n";
    if (!s.other_sections.empty()) {
      // The PDF copies the text from these words to the end, so a line added after them appears
      // there too.
      out += "Also received:";
      for (const std::string& other : s.other_sections) out += " " + cp437_to_ascii(other);
      out += "\n";
    }
  }
  return out;
}

}  // namespace qvlox::reporter
