// The Cabrillo 3.0 file: header lines from the setup and the options, one QSO line per contact.

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <initializer_list>

#include "club/claimed_score.hpp"
#include "club/club_summary.hpp"
#include "club/export_names.hpp"
#include "reporter/export_files.hpp"
#include "shared/band_mode_tables.hpp"
#include "shared/cp437.hpp"
#include "shared/run_error.hpp"
#include "shared/version.hpp"

namespace qvlox::reporter {
namespace {

constexpr std::string_view kLineEnd = "\r\n";

void add_line(std::string& out, std::string_view tag, std::string_view value) {
  out += tag;
  out += ':';
  if (!value.empty()) {
    out += ' ';
    out += value;
  }
  out += kLineEnd;
}

// A header line for an option, left out when the option was not given.
void add_given(std::string& out, std::string_view tag, std::string_view value) {
  if (!value.empty()) add_line(out, tag, ascii_of_option(value));
}

// "UTC-04:00"
std::string offset_text(int minutes) {
  char text[16];
  const int whole = minutes < 0 ? -minutes : minutes;
  std::snprintf(text, sizeof text, "UTC%c%02d:%02d", minutes < 0 ? '-' : '+', whole / 60,
                whole % 60);
  return text;
}

// "2024-06-15 1403"
std::string date_and_time(const ClockReading& utc) {
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d%02d", utc.year, utc.month, utc.day,
                utc.hour, utc.minute);
  return text;
}

// The items of an exchange, blanks between them; empty items left out.
std::string exchange(std::initializer_list<std::string_view> items) {
  std::string text;
  for (std::string_view item : items) {
    if (item.empty()) continue;
    if (!text.empty()) text += ' ';
    text += item;
  }
  return text;
}

// The soapbox line that says which local times were brought to UTC, and at what offsets.
std::string local_time_note(const std::vector<const ExportContact*>& written) {
  int converted = 0;
  std::vector<int> offsets;
  for (const ExportContact* contact : written) {
    if (!contact->logged_local) continue;
    ++converted;
    if (std::find(offsets.begin(), offsets.end(), contact->utc_offset_minutes) == offsets.end()) {
      offsets.push_back(contact->utc_offset_minutes);
    }
  }
  if (converted == 0) return {};
  std::string note = "Times of " + std::to_string(converted) + (converted == 1 ? " QSO" : " QSOs") +
                     " logged in local time were converted to UTC (";
  for (std::size_t i = 0; i < offsets.size(); ++i) {
    if (i > 0) note += ", ";
    note += offset_text(offsets[i]);
  }
  return note + ")";
}

// As given, or the score of the contacts written; a score the log's values cannot give is a
// UsageError, and a Field Day log's point values that differ from the rules a remark.
std::string claimed_score_text(const ExportLog& log, const ExportSettings& settings,
                               const std::vector<const ExportContact*>& written, ExportFile& file) {
  if (settings.claimed_score) return std::to_string(*settings.claimed_score);
  const ClaimedScore claim = claimed_score(log, written);
  if (!claim.refused.empty()) throw UsageError(claim.refused + "; or give --claimed-score");
  if (!claim.schedule_note.empty()) file.remarks.push_back(claim.schedule_note);
  return claim.score ? std::to_string(*claim.score) : std::string();
}

// A received exchange item as one word of the QSO line; "-" for an item the contact lacks.
std::string received_item(const ExportContact& contact, std::string_view item_name,
                          std::string_view stored, ExportFile& file) {
  std::string word = exchange_word(contact, item_name, stored, file.remarks);
  if (word.empty()) {
    file.remarks.push_back(contact_label(contact) + ": no " + std::string(item_name) +
                           " stored, written as \"-\"");
    word = "-";
  }
  return word;
}

bool is_contest_name(std::string_view name) {
  return !name.empty() && std::all_of(name.begin(), name.end(), [](char ch) {
    return (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') || ch == '-';
  });
}

// The CONTEST: value: as given, ARRL-FD for Field Day, else the log's contest name upper-cased
// with each run of blanks a hyphen, when that is a name Cabrillo takes.
std::string contest_of(const ExportLog& log, const ExportSettings& settings) {
  if (!settings.contest.empty()) return settings.contest;
  if (log.is_field_day()) return "ARRL-FD";
  std::string name;
  for (char ch : cp437_to_ascii(log.contest_name)) {
    if (ch == ' ') {
      if (!name.empty() && name.back() != '-') name += '-';
    } else {
      name += static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    }
  }
  while (!name.empty() && name.back() == '-') name.pop_back();
  if (!is_contest_name(name)) {
    throw UsageError("the contest name \"" + cp437_to_ascii(log.contest_name) +
                     "\" is no Cabrillo CONTEST name (letters, digits and hyphens): give "
                     "--contest, such as --contest CQ-WW-CW");
  }
  return name;
}

int words_in(std::string_view text) {
  int words = 0;
  bool in_word = false;
  for (char ch : text) {
    if (ch != ' ' && !in_word) ++words;
    in_word = ch != ' ';
  }
  return words;
}

// The exchange sent, checked against the log's: as many items as the log receives.
std::string sent_exchange(const ExportLog& log, const ExportSettings& settings, int items) {
  if (log.is_field_day()) {
    if (!settings.sent.empty()) {
      throw UsageError(
          "--sent is for contests other than Field Day: a Field Day log sends the class and "
          "section given with --class and --section");
    }
    if (settings.my_class.empty() || settings.my_section.empty()) {
      throw UsageError(
          "a Field Day log needs the class and section sent: give --class and --section");
    }
    return exchange({settings.my_class, settings.my_section});
  }
  if (!settings.my_class.empty() || !settings.my_section.empty()) {
    throw UsageError(
        "--class and --section are for a Field Day log: give the exchange sent with --sent");
  }
  const std::string names =
      items == 1 ? cp437_to_ascii(log.exch2_name)
                 : cp437_to_ascii(log.exch2_name) + " and " + cp437_to_ascii(log.exch3_name);
  if (settings.sent.empty()) {
    throw UsageError(
        "a log of a contest other than Field Day needs the exchange sent: give "
        "--sent with " +
        std::string(items == 1 ? "one item" : "two items") + " (" + names + ")");
  }
  if (words_in(settings.sent) != items) {
    throw UsageError("--sent \"" + settings.sent + "\" does not match the log's exchange: give " +
                     std::string(items == 1 ? "one item" : "two items") + " (" + names + ")");
  }
  return ascii_of_option(settings.sent);
}

}  // namespace

ExportFile cabrillo_file(const ExportLog& log, const ExportSettings& settings) {
  const bool field_day = log.is_field_day();
  // Every QSO line has as many exchange items each way: each item one word, "-" for none.
  const int items = log.exch3_name.empty() ? 1 : 2;
  const std::string sent = sent_exchange(log, settings, items);
  const std::string contest = contest_of(log, settings);
  const std::string my_call = cp437_to_ascii(log.operator_call);

  ExportFile file;
  std::string qso_lines;
  std::vector<const ExportContact*> written;
  for (const ExportContact& contact : log.contacts) {
    const auto band = band_names(contact.band);
    if (field_day && !is_field_day_band(contact.band)) {
      file.notes.push_back(contact_label(contact) + " left out: " + cp437_to_ascii(contact.band) +
                           " is not a Field Day band");
      ++file.not_field_day_bands;
      continue;
    }
    if (!counts_in_export(contact)) {
      file.notes.push_back(contact_label(contact) + " left out: Cabrillo has no band for \"" +
                           cp437_to_ascii(contact.band) + "\"");
      continue;
    }
    written.push_back(&contact);
    std::string received = received_item(contact, log.exch2_name, contact.exchange_2, file);
    if (items == 2) {
      received += ' ';
      received += received_item(contact, log.exch3_name, contact.exchange_3, file);
    }
    // Each station's contacts go out under the call its own setup gives.
    // A contact with its radio's frequency gives its kHz where the band's edge stands.
    const std::optional<std::int64_t> hertz =
        contact.frequency ? std::optional(contact.frequency->hertz) : std::nullopt;
    const std::string line =
        exchange({cabrillo_frequency(*band, hertz), cabrillo_mode(contact.mode, field_day),
                  date_and_time(contact.utc), cp437_to_ascii(contact.own_call), sent,
                  cp437_to_ascii(contact.call_sign), received});
    add_line(qso_lines, "QSO", line);
  }
  file.written = static_cast<int>(written.size());

  std::string& out = file.bytes;
  add_line(out, "START-OF-LOG", "3.0");
  add_given(out, "CONTEST", contest);
  add_line(out, "CALLSIGN", my_call);
  add_given(out, "LOCATION",
            !settings.location.empty() ? settings.location
            : field_day                ? settings.my_section
                                       : std::string());
  add_given(out, "CATEGORY-OPERATOR", settings.category_operator);
  add_given(out, "CATEGORY-STATION", settings.category_station);
  add_given(out, "CATEGORY-TRANSMITTER", settings.category_transmitter);
  add_given(out, "CATEGORY-POWER", settings.category_power);
  add_given(out, "CLAIMED-SCORE", claimed_score_text(log, settings, written, file));
  add_given(out, "CLUB", settings.club);
  add_given(out, "NAME", settings.name);
  add_given(out, "EMAIL", settings.email);
  add_given(out, "OPERATORS", settings.operators);
  for (const std::string& soapbox : settings.soapbox) add_given(out, "SOAPBOX", soapbox);
  add_given(out, "SOAPBOX", local_time_note(written));
  add_line(out, "CREATED-BY", "qvlox reporter " + std::string(kQvloxVersion));
  out += qso_lines;
  add_line(out, "END-OF-LOG", "");
  return file;
}

}  // namespace qvlox::reporter
