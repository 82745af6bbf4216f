#pragma once
// Contact records and contact files as the logging program stores them, for the tests, the
// benchmarks and the fuzz seeds. The field widths are written out here rather than taken from
// the program's own record table, so that a fault in that table shows against them.

#include <array>
#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "shared/records.hpp"

namespace qvlox::testing {

// The bytes of `field` in a record's bytes; with `last`, of the fields from `field` to `last`,
// which follow one another in the record. The places of the fields are pinned to the format
// byte by byte in records_test.cpp; elsewhere a record's fields are read by their names.
template <class Field>
std::string field_bytes(std::string_view record, const Field& field) {
  return std::string(
      record.substr(static_cast<std::size_t>(field.offset), static_cast<std::size_t>(field.width)));
}
template <class First, class Last>
std::string field_bytes(std::string_view record, const First& field, const Last& last) {
  return std::string(
      record.substr(static_cast<std::size_t>(field.offset),
                    static_cast<std::size_t>(last.offset + last.width - field.offset)));
}

// The number field of a setup or Field Day record that keeps `member`.
template <class Record, std::size_t N>
constexpr NumberField<Record> number_field(const std::array<NumberField<Record>, N>& layout,
                                           float Record::*member) {
  for (const NumberField<Record>& field : layout) {
    if (field.member == member) return field;
  }
  throw std::logic_error("no such field");
}
inline NumberField<SetupRecord> setup_number_field(float SetupRecord::*member) {
  return number_field(kSetupNumberLayout, member);
}
inline NumberField<FieldDayRecord> field_day_field(float FieldDayRecord::*member) {
  return number_field(kFieldDayLayout, member);
}

// A whole number as the programs write it: a blank where a minus sign would go, then the
// digits (" 12").
inline std::string number_text(int n) {
  return std::string(1, ' ').append(std::to_string(n));
}

// Call signs W1AA, W1AB, ... for contact `i` from 0.
inline std::string call_of(int i) {
  return std::string("W1") + static_cast<char>('A' + i / 26) + static_cast<char>('A' + i % 26);
}

// Call signs W1AAA, W1AAB, ... for contact `i`, enough for a whole log.
inline std::string long_call_of(int i) {
  std::string call = "W1";
  call += static_cast<char>('A' + (i / 676) % 26);
  call += static_cast<char>('A' + (i / 26) % 26);
  call += static_cast<char>('A' + i % 26);
  return call;
}

// A call sign made up from the bits of `state`: two letters, a digit, then `suffix` letters
// (AB1CD, AB1CDE), for the large logs of the benchmarks.
inline std::string made_up_call(unsigned state, int suffix) {
  std::string call;
  call += static_cast<char>('A' + state % 26);
  call += static_cast<char>('A' + (state >> 5) % 26);
  call += static_cast<char>('0' + (state >> 10) % 10);
  for (int i = 0; i < suffix; ++i) {
    call += static_cast<char>('A' + (state >> (14 + 5 * i)) % 26);
  }
  return call;
}

// A stored time of day, "18:04:33Z".
inline std::string clock_time(int hours, int minutes, int seconds, char zone = 'Z') {
  const auto two = [](int n) {
    return std::string(1, static_cast<char>('0' + n / 10)) + static_cast<char>('0' + n % 10);
  };
  return two(hours) + ":" + two(minutes) + ":" + two(seconds) + zone;
}

// The bytes of a stored contact, field by field in the order they are stored.
inline std::string contact_bytes(std::string_view key, std::string_view call, std::string_view date,
                                 std::string_view time, std::string_view band,
                                 std::string_view mode, std::string_view exch2,
                                 std::string_view exch3, std::string_view number) {
  return fit_field(key, 18) + fit_field(call, 10) + fit_field(date, 9) + fit_field(time, 9) +
         fit_field(band, 7) + fit_field(mode, 5) + fit_field(exch2, 12) + fit_field(exch3, 12) +
         fit_field(number, 5);
}

// One contact of a log a test writes; a test names the fields it is about.
struct Contact {
  std::string call_sign = "K1ABC";
  std::string band = "20 Mtr";
  std::string mode = "CODE";
  std::string date = "15 Jun 24";
  std::string time = "14:03:00Z";
  std::string exchange_2 = "599";
  std::string exchange_3 = "MA";
};

// The fields a built contact's duplicate key is made of, as the log makes it under the
// same-station rule off (call and band) or on (call, band and mode).
enum class KeyOf { call_and_band, call_band_and_mode };

inline std::string dupe_key_of(const Contact& c, KeyOf key) {
  return c.call_sign + c.band + (key == KeyOf::call_band_and_mode ? c.mode : std::string());
}

// Contact `number` (from 1) as stored.
inline std::string contact_bytes(const Contact& c, int number, KeyOf key = KeyOf::call_and_band) {
  return contact_bytes(dupe_key_of(c, key), c.call_sign, c.date, c.time, c.band, c.mode,
                       c.exchange_2, c.exchange_3, number_text(number));
}

// A contact file of `contacts`, numbered from `first`.
inline std::string log_bytes(const std::vector<Contact>& contacts, KeyOf key = KeyOf::call_and_band,
                             int first = 1) {
  std::string bytes;
  for (std::size_t i = 0; i < contacts.size(); ++i) {
    bytes += contact_bytes(contacts[i], first + static_cast<int>(i), key);
  }
  return bytes;
}

// The setup of W1XYZ's Field Day log of 2024: class and section, printing off, no
// same-station rule, no points.
inline SetupRecord test_setup() {
  SetupRecord setup;
  setup.operator_call = "W1XYZ";
  setup.contest_name = "FIELD DAY";
  setup.exch2_name = "CLASS";
  setup.exch3_name = "SECTION";
  setup.year = "2024";
  setup.print_while_logging = "N";
  setup.same_station_rule = " ";
  return setup;
}

// The setup of W1AW's club Field Day, each station's the same: the same-station rule on, 1
// point a voice contact, 2 a code or digital one, 300 bonus points, a multiplier of 2.
inline SetupRecord club_setup() {
  SetupRecord setup = test_setup();
  setup.operator_call = "W1AW";
  setup.same_station_rule = "Y";
  setup.points_voice = 1;
  setup.points_code = setup.points_rtty = 2;
  setup.bonus_points = 300;
  setup.multiplier = 2;
  return setup;
}

// A deleted entry keeps its date and number; every other field is blank.
inline Contact deleted_entry(std::string date) {
  return Contact{"", "", "", std::move(date), "", "", ""};
}

}  // namespace qvlox::testing
