#include "log/wsjtx_contacts.hpp"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <variant>

#include "log/club.hpp"
#include "log/contest_places.hpp"
#include "log/contest_screen.hpp"
#include "log/dialogue.hpp"
#include "log/elapsed_time.hpp"
#include "log/entry_loop.hpp"
#include "log/error_recovery.hpp"
#include "log/log_files.hpp"
#include "log/radio_follow.hpp"
#include "log/tallies.hpp"
#include "shared/band_mode_tables.hpp"
#include "shared/dupe_key.hpp"
#include "shared/keys.hpp"
#include "shared/radio_plan.hpp"
#include "shared/records.hpp"
#include "shared/run_error.hpp"

namespace qvlox {
namespace {

using namespace contest_place;

// Row 24 and row 25 stop short of column 80: a character there would scroll the screen.
constexpr int kLineWidth = 79;
// WSJT-X sends a heartbeat each 15 seconds: two missed, it is quiet.
constexpr std::chrono::seconds kQuiet{30};

// Upper case, each byte that is no printable ASCII character a '?', blanks at the ends dropped.
std::string clean(std::string_view text) {
  std::string out;
  for (const char ch : text) {
    const auto byte = static_cast<unsigned char>(ch);
    out += byte >= 32 && byte < 127 ? static_cast<char>(std::toupper(byte)) : '?';
  }
  const std::size_t first = out.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return out.substr(first, out.find_last_not_of(' ') - first + 1);
}

std::vector<std::string> words(std::string_view text) {
  std::vector<std::string> out;
  std::string word;
  for (const char ch : text) {
    if (ch == ' ' || ch == '\t') {
      if (!word.empty()) out.push_back(std::exchange(word, {}));
    } else {
      word += ch;
    }
  }
  if (!word.empty()) out.push_back(word);
  return out;
}

// The exchange received split into the log's items: the first word the second item, the rest
// the third when the log has one; without a third all of it the second.
void split_exchange(std::string_view received, const ContestSetup& setup, WsjtxContact& contact) {
  const std::vector<std::string> parts = words(clean(received));
  if (parts.empty()) return;
  if (setup.exch3_name.empty()) {
    for (const std::string& part : parts) {
      contact.exchange_2 += (contact.exchange_2.empty() ? "" : " ") + part;
    }
    return;
  }
  contact.exchange_2 = parts[0];
  for (std::size_t i = 1; i < parts.size(); ++i) {
    contact.exchange_3 += (contact.exchange_3.empty() ? "" : " ") + parts[i];
  }
}

// The value of the ADIF field `name` (any case) of `adif`; none when it is not there.
std::optional<std::string> adif_field(std::string_view adif, std::string_view name) {
  std::size_t at = 0;
  while ((at = adif.find('<', at)) != std::string_view::npos) {
    const std::size_t close = adif.find('>', at);
    if (close == std::string_view::npos) return std::nullopt;
    const std::string_view tag = adif.substr(at + 1, close - at - 1);
    at = close + 1;
    const std::size_t colon = tag.find(':');
    if (colon == std::string_view::npos) continue;
    const std::string_view field = tag.substr(0, colon);
    std::string_view length_text = tag.substr(colon + 1);
    length_text = length_text.substr(0, length_text.find(':'));
    std::size_t length = 0;
    const auto [end, error] =
        std::from_chars(length_text.data(), length_text.data() + length_text.size(), length);
    if (error != std::errc() || length > adif.size() - at) return std::nullopt;
    const bool same = field.size() == name.size() &&
                      std::equal(field.begin(), field.end(), name.begin(), [](char a, char b) {
                        return std::toupper(static_cast<unsigned char>(a)) ==
                               std::toupper(static_cast<unsigned char>(b));
                      });
    if (same) return std::string(adif.substr(at, length));
    at += length;
  }
  return std::nullopt;
}

// An ADIF date (YYYYMMDD) and time (HHMM or HHMMSS), UTC.
std::optional<wsjtx::UtcTime> adif_time(const std::optional<std::string>& date,
                                        const std::optional<std::string>& time) {
  if (!date || !time || date->size() != 8 || (time->size() != 4 && time->size() != 6)) {
    return std::nullopt;
  }
  const auto number = [](std::string_view text) {
    int value = -1;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size() ? value : -1;
  };
  using namespace std::chrono;
  const year_month_day day{year(number(date->substr(0, 4))),
                           month(static_cast<unsigned>(number(date->substr(4, 2)))),
                           std::chrono::day(static_cast<unsigned>(number(date->substr(6, 2))))};
  const int h = number(time->substr(0, 2));
  const int m = number(time->substr(2, 2));
  const int s = time->size() == 6 ? number(time->substr(4, 2)) : 0;
  if (!day.ok() || h < 0 || h > 23 || m < 0 || m > 59 || s < 0 || s > 59) return std::nullopt;
  return sys_days(day) + hours(h) + minutes(m) + seconds(s);
}

// An ADIF frequency in MHz ("14.074153") in Hz.
std::int64_t adif_hertz(const std::optional<std::string>& text) {
  if (!text) return 0;
  const std::size_t point = text->find('.');
  const std::string whole = text->substr(0, point);
  std::string fraction = point == std::string::npos ? "" : text->substr(point + 1);
  fraction.resize(6, '0');
  std::int64_t mhz = 0;
  std::int64_t hz = 0;
  const auto [e1, r1] = std::from_chars(whole.data(), whole.data() + whole.size(), mhz);
  const auto [e2, r2] = std::from_chars(fraction.data(), fraction.data() + fraction.size(), hz);
  if (r1 != std::errc() || r2 != std::errc() || e1 != whole.data() + whole.size() ||
      e2 != fraction.data() + fraction.size() || mhz < 0 || mhz > 1000000) {
    return 0;
  }
  return mhz * 1000000 + hz;
}

WsjtxContact adif_contact(std::string_view adif, const ContestSetup& setup) {
  WsjtxContact contact;
  contact.call_sign = clean(adif_field(adif, "CALL").value_or(""));
  const std::optional<std::string> submode = adif_field(adif, "SUBMODE");
  contact.mode =
      clean(submode && !submode->empty() ? *submode : adif_field(adif, "MODE").value_or(""));
  contact.hertz = adif_hertz(adif_field(adif, "FREQ"));
  contact.end = adif_time(adif_field(adif, "QSO_DATE_OFF"), adif_field(adif, "TIME_OFF"));
  if (!contact.end)
    contact.end = adif_time(adif_field(adif, "QSO_DATE"), adif_field(adif, "TIME_ON"));
  std::string received = adif_field(adif, "SRX_STRING").value_or("");
  if (received.empty()) {
    const std::string klass = adif_field(adif, "CLASS").value_or("");
    const std::string section = adif_field(adif, "ARRL_SECT").value_or("");
    if (!klass.empty()) received = klass + " " + section;
  }
  if (received.empty()) received = adif_field(adif, "RST_RCVD").value_or("");
  split_exchange(received, setup, contact);
  return contact;
}

// The programs' clock's offset from UTC, in seconds: 0 when it is set to Zulu or UTC, else as
// this machine's time zone places the clock's reading.
std::int64_t clock_offset_seconds(const LogProgram& p) {
  const ClockReading now = p.platform.clock.now();
  if (p.clock_texts.zone_letter == "Z" || p.clock_texts.zone_letter == "U") return 0;
  const std::int64_t clock_seconds = days_from_civil(now.year, now.month, now.day) * 86400 +
                                     std::int64_t{now.hour} * 3600 + std::int64_t{now.minute} * 60 +
                                     now.second;
  return clock_seconds - p.club.settings.local_utc_seconds(now);
}

// A UTC time as the programs' clock reads it.
ClockReading clock_reading_of(const LogProgram& p, wsjtx::UtcTime utc) {
  using namespace std::chrono;
  const sys_seconds at = floor<seconds>(utc) + seconds(clock_offset_seconds(p));
  const sys_days day = floor<days>(at);
  const year_month_day date{day};
  const hh_mm_ss<seconds> time{at - day};
  ClockReading reading;
  reading.year = int(date.year());
  reading.month = static_cast<int>(unsigned(date.month()));
  reading.day = static_cast<int>(unsigned(date.day()));
  reading.hour = static_cast<int>(time.hours().count());
  reading.minute = static_cast<int>(time.minutes().count());
  reading.second = static_cast<int>(time.seconds().count());
  return reading;
}

// The identity of a contact as stored: call sign, band, mode, date and time.
std::string identity(std::string_view call, std::string_view band, std::string_view mode,
                     std::string_view date, std::string_view time) {
  std::string id;
  for (const std::string_view part : {call, band, mode, date, time}) {
    id += drop_trailing_blanks(std::string(part));
    id += '|';
  }
  return id;
}

// The extra band row and the extra mode column are the digital station's when they hold no
// contacts of another band or mode; with contacts of another, the contact is counted there
// under the label they have.
bool row_holds_contacts(const TallyTable& tallies, int band_row) {
  const auto& row = tallies.slots[static_cast<std::size_t>(band_row - kFirstGridRow)];
  return std::any_of(row.begin(), row.end(), [](float count) { return count != 0; });
}

bool column_holds_contacts(const TallyTable& tallies, int mode) {
  return std::any_of(tallies.slots.begin(), tallies.slots.end(), [mode](const auto& band) {
    return band[static_cast<std::size_t>(mode)] != 0;
  });
}

void put_line(Console& c, int row, const std::string& text) {
  c.put_at(row, 1, {fit_field(text, kLineWidth)});
}

// Row 24 for what WSJT-X sent.
void say(LogProgram& p, const std::string& text) {
  put_line(p.console, kStationLineRow, text);
  p.club.worked_by_shown = true;
}

// What is wrong with a value as the log would take it typed; empty when nothing is.
std::string refusal(const WsjtxContact& contact, const ContestSetup& setup) {
  std::string wrong;
  if (call_sign_fault(contact.call_sign) != CallSignFault::none) wrong = " bad call sign;";
  if (static_cast<int>(contact.exchange_2.size()) > kContactExchange2.width) {
    wrong += " " + setup.exch2_name + " too long;";
  }
  if (!setup.exch3_name.empty() &&
      static_cast<int>(contact.exchange_3.size()) > kContactExchange3.width) {
    wrong += " " + setup.exch3_name + " too long;";
  }
  if (contact.exchange_2.empty()) wrong += " no " + setup.exch2_name + ";";
  return wrong;
}

// Stores one contact WSJT-X logged, as a typed one is stored; true when row 24 was written.
bool take_contact(LogProgram& p, const WsjtxContact& contact, wsjtx::UtcTime arrived) {
  const std::string mode = contact.mode.empty() ? std::string(p.radio.settings.data_mode)
                                                : contact.mode.substr(0, kContactMode.width);
  const std::optional<RadioBand> band = band_of_frequency(contact.hertz);
  const std::string what = mode + " " + contact.call_sign + " " + contact.exchange_2 +
                           (contact.exchange_3.empty() ? "" : " " + contact.exchange_3);
  if (!band) {
    // No band to store it on: it stays in the journal, and the operator is told.
    say(p, what + ": frequency outside every band, not stored (kept in the journal)");
    return true;
  }
  const ClockReading at = clock_reading_of(p, contact.end.value_or(arrived));
  const std::string date = at.day_month_year_text();
  const std::string time = at.time_text();
  const std::string band_name(band_stamp(band->label));
  const std::string id = identity(contact.call_sign.substr(0, kContactCallSign.width), band_name,
                                  mode, date, time + p.clock_texts.zone_letter);
  if (p.wsjtx.taken.contains(id)) return false;  // the other message of a contact taken
  p.wsjtx.taken.insert(id);

  const BandModeChoice operators_choice = p.choice;
  const ClockTexts operators_clock = p.clock_texts;
  const auto put_back = [&] {
    const std::string extra_band = p.choice.extra_band_label;
    const std::string extra_mode = p.choice.extra_mode_label;
    p.choice = operators_choice;
    p.clock_texts = operators_clock;
    // The grid keeps the labels its extra row and column count contacts under.
    p.choice.extra_band_label = extra_band;
    p.choice.extra_mode_label = extra_mode;
    p.entry = ContactEntry{};
  };

  BandModeChoice& choice = p.choice;
  if (band->letter == kExtraBandLetter) {
    if (!row_holds_contacts(p.tallies, kExtraBandRow) &&
        operators_choice.band_row != kExtraBandRow) {
      choice.extra_band_label = band->label;
    }
    choice.band_row = kExtraBandRow;
  } else {
    choice.band_row = band_for_letter(band->letter)->grid_row;
  }
  choice.current_band = band_name;
  const int extra_mode = *grid_mode_of_column(kExtraModeColumn);
  if (!column_holds_contacts(p.tallies, extra_mode) &&
      operators_choice.mode_col != kExtraModeColumn) {
    choice.extra_mode_label = mode;
  }
  choice.mode_col = kExtraModeColumn;
  choice.current_mode = mode;
  p.clock_texts.date_text = date;
  p.clock_texts.last_time = time;

  ContactEntry& e = p.entry;
  e.call_sign = contact.call_sign.substr(0, kContactCallSign.width);
  e.exchange_2 = contact.exchange_2.substr(0, kContactExchange2.width);
  e.exchange_3 = contact.exchange_3.substr(0, kContactExchange3.width);
  e.dupe_key = make_dupe_key(dupe_rule(p.setup.is_field_day(), p.setup.same_station_rule),
                             e.call_sign, band_name, mode);

  if (p.dupe_keys.contains(e.dupe_key)) {
    say(p, what + " " + std::string(band->label) + ": worked before, not stored");
    put_back();
    return true;
  }
  if (const auto worked_by = worked_by_peer(p, e.dupe_key)) {
    say(p, what + ": not stored. " + *worked_by);
    put_back();
    return true;
  }
  if (p.contact_count >= kMaxContacts) {
    say(p, what + ": the log is full, not stored (kept in the journal)");
    put_back();
    return true;
  }
  try {
    write_contact(p);
  } catch (const RunError& error) {
    // Not on disk: the journal keeps it for the next start.
    p.wsjtx.taken.erase(id);
    error_recovery(p, error.number(), error.detail());
    put_back();
    redraw_contest_screen(p.console, contest_view(p));
    say(p, what + ": not stored (kept in the journal)");
    return true;
  }
  const int number = p.contact_count + 1;
  store_frequency(p, ContactFrequency{contact.hertz, mode});
  p.dupe_keys.add(e.dupe_key);
  restart_elapsed(p);
  count_and_print(p);
  const std::string wrong = refusal(contact, p.setup);
  say(p, what + " stored as " + std::to_string(number) +
             (wrong.empty() ? "" : ", as received:" + wrong.substr(0, wrong.size() - 1)));
  put_back();
  return true;
}

std::string frequency_text(std::uint64_t hertz) {
  char text[32];
  std::snprintf(text, sizeof text, "%llu.%03llu.%02llu",
                static_cast<unsigned long long>(hertz / 1000000),
                static_cast<unsigned long long>(hertz / 1000 % 1000),
                static_cast<unsigned long long>(hertz / 10 % 100));
  return text;
}

// Whether a word of a decoded message is a call sign: letters and a digit, 3 to 10 long, no
// grid square.
bool looks_like_call(std::string_view word) {
  if (word.size() < 3 || word.size() > 10) return false;
  const bool grid = word.size() == 4 && std::isalpha(static_cast<unsigned char>(word[0])) &&
                    std::isalpha(static_cast<unsigned char>(word[1])) &&
                    std::isdigit(static_cast<unsigned char>(word[2])) &&
                    std::isdigit(static_cast<unsigned char>(word[3]));
  const bool digit = std::any_of(word.begin(), word.end(), [](char ch) {
    return std::isdigit(static_cast<unsigned char>(ch));
  });
  const bool letter = std::any_of(word.begin(), word.end(), [](char ch) {
    return std::isalpha(static_cast<unsigned char>(ch));
  });
  return !grid && digit && letter && call_sign_fault(word) == CallSignFault::none;
}

// The station that sent a decoded message: the call after CQ (and its modifier), else the
// second word ("W1XYZ K1ABC -12" is K1ABC's).
std::string sender_of(std::string_view message) {
  std::vector<std::string> parts = words(clean(message));
  for (std::string& part : parts) {
    if (part.size() > 2 && part.front() == '<' && part.back() == '>') {
      part = part.substr(1, part.size() - 2);
    }
  }
  if (parts.empty()) return {};
  if (parts[0] == "CQ") {
    for (std::size_t i = 1; i < parts.size() && i <= 2; ++i) {
      if (looks_like_call(parts[i])) return parts[i];
    }
    return {};
  }
  return parts.size() >= 2 && looks_like_call(parts[1]) ? parts[1] : std::string();
}

// The colours of a call the club has worked, in WSJT-X's Band Activity: black on orange.
constexpr wsjtx::Colour kWorkedBackground{255, 170, 0};
constexpr wsjtx::Colour kWorkedForeground{0, 0, 0};

// A decoded call that a station of the club has worked on WSJT-X's band (and, for Field Day, in
// its mode) is highlighted in WSJT-X, once.
void highlight_if_worked(LogProgram& p, const wsjtx::Message& message,
                         const wsjtx::Decode& decode) {
  if (p.wsjtx.band_label.empty() || p.wsjtx.mode.empty()) return;
  const std::string call = sender_of(decode.message);
  if (call.empty()) return;
  const std::string band(band_stamp(p.wsjtx.band_label));
  const std::string mode = p.wsjtx.mode.substr(0, kContactMode.width);
  const std::string shown = call + "|" + band + "|" + mode;
  if (p.wsjtx.highlighted.contains(shown)) return;
  // Worked as the duplicate check has it: a contact of this call that would be a repeat now.
  const std::string key =
      make_dupe_key(dupe_rule(p.setup.is_field_day(), p.setup.same_station_rule), call, band, mode);
  if (!p.dupe_keys.contains(key) && !worked_by_peer(p, key)) return;
  p.wsjtx.highlighted.insert(shown);
  p.wsjtx.link->reply(wsjtx::highlight_callsign(message.schema, message.id, call, kWorkedBackground,
                                                kWorkedForeground));
}

}  // namespace

std::optional<WsjtxContact> wsjtx_contact(const wsjtx::Message& message,
                                          const ContestSetup& setup) {
  WsjtxContact contact;
  if (const auto* logged = std::get_if<wsjtx::QsoLogged>(&message.body)) {
    contact.call_sign = clean(logged->dx_call);
    contact.mode = clean(logged->mode);
    contact.hertz = static_cast<std::int64_t>(
        std::min<std::uint64_t>(logged->tx_frequency, 1'000'000'000'000ULL));
    contact.end = logged->time_off ? logged->time_off : logged->time_on;
    split_exchange(
        logged->exchange_received.empty() ? logged->report_received : logged->exchange_received,
        setup, contact);
  } else if (const auto* adif = std::get_if<wsjtx::LoggedAdif>(&message.body)) {
    contact = adif_contact(adif->adif, setup);
  } else {
    return std::nullopt;
  }
  if (contact.call_sign.empty()) return std::nullopt;
  return contact;
}

bool take_wsjtx_arrivals(LogProgram& p, const std::vector<WsjtxArrival>& arrivals) {
  bool said = false;
  for (const WsjtxArrival& arrival : arrivals) {
    p.wsjtx.heard_at = std::chrono::steady_clock::now();
    p.wsjtx.heard_text = p.platform.clock.now().time_text();
    if (const auto* status = std::get_if<wsjtx::Status>(&arrival.message.body)) {
      p.wsjtx.dial_hertz = status->dial_frequency;
      p.wsjtx.mode = clean(status->mode).substr(0, 8);
      const auto band = band_of_frequency(static_cast<std::int64_t>(
          std::min<std::uint64_t>(status->dial_frequency, 1'000'000'000'000ULL)));
      p.wsjtx.band_label = band ? std::string(band->label) : std::string();
      continue;
    }
    if (const auto* decode = std::get_if<wsjtx::Decode>(&arrival.message.body)) {
      if (p.wsjtx.with_wsjtx()) highlight_if_worked(p, arrival.message, *decode);
      continue;
    }
    if (const auto contact = wsjtx_contact(arrival.message, p.setup)) {
      said |= take_contact(p, *contact, arrival.at);
    }
  }
  return said;
}

bool take_wsjtx(LogProgram& p) {
  if (!p.wsjtx.with_wsjtx()) return false;
  bool said = take_wsjtx_arrivals(p, p.wsjtx.link->take());
  const WsjtxLink::Tally tally = p.wsjtx.link->tally();
  if (!tally.journal_fault.empty()) {
    say(p, "WSJT-X journal: " + clean(tally.journal_fault));
    said = true;
  }
  if (!tally.other_instances.empty()) {
    say(p, "WSJT-X: another instance, " + clean(tally.other_instances.front()) +
               ", is not taken (--wsjtx-any takes it)");
    said = true;
  }
  show_wsjtx_line(p);
  return said;
}

void note_stored_contacts(LogProgram& p) {
  if (!p.wsjtx.with_wsjtx() || p.contact_count == 0) return;
  const std::string records = p.platform.drives.read_records(
      p.setup.data_drive, kContactFile, kContactRecordLength, 1, p.contact_count);
  const std::string_view bytes = records;
  for (std::size_t at = 0; at + kContactRecordLength <= bytes.size(); at += kContactRecordLength) {
    const std::string_view record = bytes.substr(at, kContactRecordLength);
    if (!holds_contact(record)) continue;
    const ContactRecord contact = decode_contact(record);
    p.wsjtx.taken.insert(
        identity(contact.call_sign, contact.band, contact.mode, contact.date, contact.time));
  }
}

void set_journal_aside(LogProgram& p) {
  p.wsjtx.journaled.clear();
  if (!p.wsjtx.with_wsjtx() || p.wsjtx.journal.empty()) return;
  std::error_code error;
  if (std::filesystem::file_size(p.wsjtx.journal, error) == 0 || error) return;
  const std::filesystem::path aside =
      p.wsjtx.journal.parent_path() / (archive_folder_name(p) + ".WSJ");
  std::filesystem::copy_file(p.wsjtx.journal, aside, error);
  // A journal that cannot be set aside is kept whole: nothing WSJT-X sent is dropped.
  if (!error) std::filesystem::resize_file(p.wsjtx.journal, 0, error);
}

void show_wsjtx_line(LogProgram& p) {
  if (!p.wsjtx.with_wsjtx() || p.radio.with_radio()) return;
  std::string line;
  if (p.wsjtx.heard_at && std::chrono::steady_clock::now() - *p.wsjtx.heard_at > kQuiet) {
    line = "WSJT-X: not heard since " + p.wsjtx.heard_text;
  } else if (p.wsjtx.dial_hertz != 0) {
    line = "WSJT-X " + (p.wsjtx.band_label.empty() ? std::string() : p.wsjtx.band_label + " ") +
           p.wsjtx.mode + " " + frequency_text(p.wsjtx.dial_hertz);
  } else if (!p.wsjtx.heard_at) {
    line = "WSJT-X: not heard yet";
  } else {
    line = "WSJT-X";
  }
  put_line(p.console, kRadioRow, line);
}

}  // namespace qvlox
