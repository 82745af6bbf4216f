// Report keys: a contact's fields side by side in the order of the report, and their sort.

#include <algorithm>
#include <array>
#include <chrono>
#include <cstddef>
#include <utility>

#include "reporter/report_session.hpp"
#include "reporter/report_sort.hpp"

namespace qvlox::reporter {
namespace {

// Turns a contact into one string of fixed-width fields, in the order the report sorts by, so that
// a plain byte comparison of whole strings orders by the first field, then the second, and so on.
// build_key packs a record, sort_keys orders the session's strings in place, and split_key cuts
// them up again for printing. Packing and cutting share one layout table and these widths, so both
// need the same report letter, and a changed width moves every field after it.
constexpr int field_width(Field field) {
  switch (field) {
    case Field::call_sign:
      return 10;
    case Field::band:
      return 7;
    case Field::mode:
      return 5;
    case Field::time:
    case Field::date:
      return 9;
    case Field::exchange_2:
    case Field::exchange_3:
      return 12;
    case Field::number:
      return 5;
  }
  return 0;
}

// Only the first `count` entries of `fields` belong to the layout. The slots after them still hold
// some Field value, so a loop must stop at `count`.
struct KeyLayout {
  std::string_view letters;
  std::array<Field, 8> fields;
  int count;
};

using F = Field;
// Fields after the sort fields named in a report's title still take part in the comparison: in A,
// two contacts with the same call sign, band and mode are ordered by time, and only then by date.
constexpr std::array<KeyLayout, 10> kKeyLayouts{{
    {"A",
     {F::call_sign, F::band, F::mode, F::time, F::date, F::exchange_2, F::exchange_3, F::number},
     8},
    {"B",
     {F::call_sign, F::mode, F::band, F::time, F::date, F::exchange_2, F::exchange_3, F::number},
     8},
    {"C",
     {F::band, F::mode, F::call_sign, F::time, F::date, F::exchange_2, F::exchange_3, F::number},
     8},
    {"D",
     {F::band, F::call_sign, F::mode, F::time, F::date, F::exchange_2, F::exchange_3, F::number},
     8},
    {"E",
     {F::mode, F::band, F::call_sign, F::time, F::date, F::exchange_2, F::exchange_3, F::number},
     8},
    {"F",
     {F::mode, F::call_sign, F::band, F::time, F::date, F::exchange_2, F::exchange_3, F::number},
     8},
    {"G",
     {F::exchange_2, F::call_sign, F::band, F::mode, F::time, F::date, F::exchange_3, F::number},
     8},
    {"H",
     {F::exchange_3, F::call_sign, F::band, F::mode, F::time, F::date, F::exchange_2, F::number},
     8},
    {"IJ",
     {F::number, F::time, F::call_sign, F::band, F::mode, F::exchange_2, F::exchange_3, F::date},
     8},
    {"N", {F::band, F::mode, F::call_sign, F::date}, 4},
}};

constexpr int key_length(const KeyLayout& layout) {
  int length = 0;
  for (int i = 0; i < layout.count; ++i) length += field_width(layout.fields[i]);
  return length;
}

// A adds up to 10+7+5+9+9+12+12+5 = 69 and N to 7+5+10+9 = 31. B to H hold the same eight fields
// as A in another order, so the first check covers their length too.
static_assert(key_length(kKeyLayouts[0]) == 69);
static_assert(key_length(kKeyLayouts[8]) == 69);
static_assert(key_length(kKeyLayouts[9]) == 31);

// `letters` is searched as a set of characters, so 'I' and 'J' both reach the "IJ" row.
const KeyLayout& layout_for(char choice) {
  for (const KeyLayout& layout : kKeyLayouts) {
    if (layout.letters.find(choice) != std::string_view::npos) return layout;
  }
  return kKeyLayouts[0];  // the menu offers no other letter
}

// Returns a reference into `record`, so the record must outlive its use.
const std::string& record_field(const ContactRecord& record, Field field) {
  switch (field) {
    case Field::call_sign:
      return record.call_sign;
    case Field::band:
      return record.band;
    case Field::mode:
      return record.mode;
    case Field::time:
      return record.time;
    case Field::date:
      return record.date;
    case Field::exchange_2:
      return record.exchange_2;
    case Field::exchange_3:
      return record.exchange_3;
    case Field::number:
      break;
  }
  return record.number;
}

// The writing counterpart of record_field: both must pair a Field with the same member, or a key
// would come apart into the wrong fields.
std::string& key_field(KeyFields& fields, Field field) {
  switch (field) {
    case Field::call_sign:
      return fields.call_sign;
    case Field::band:
      return fields.band;
    case Field::mode:
      return fields.mode;
    case Field::time:
      return fields.time;
    case Field::date:
      return fields.date;
    case Field::exchange_2:
      return fields.exchange_2;
    case Field::exchange_3:
      return fields.exchange_3;
    case Field::number:
      break;
  }
  return fields.number;
}

}  // namespace

// Sorts runs of 256 keys, then merges neighbouring runs, doubling the width each round. With 600
// keys the first round merges 0-255 with 256-511 and reports 512; the second merges those 512 with
// the last 88 and reports 600. Both steps are stable, so equal keys keep their order. Up to 256
// keys need no merge and report no position.
void stable_sort_keys(std::span<std::string> keys, const std::function<void(int)>& show_position) {
  const auto lower = [](const std::string& a, const std::string& b) { return key_lower(a, b); };
  constexpr std::size_t kRun = 256;
  const std::size_t size = keys.size();
  for (std::size_t start = 0; start < size; start += kRun) {
    std::stable_sort(keys.begin() + start, keys.begin() + std::min(start + kRun, size), lower);
  }
  for (std::size_t width = kRun; width < size; width *= 2) {
    // A last run with no right-hand neighbour is skipped: it is already sorted and waits for a
    // wider round.
    for (std::size_t start = 0; start + width < size; start += 2 * width) {
      const std::size_t end = std::min(start + 2 * width, size);
      std::inplace_merge(keys.begin() + start, keys.begin() + start + width, keys.begin() + end,
                         lower);
      show_position(static_cast<int>(end));
    }
  }
}

std::string build_key(char choice, const ContactRecord& record) {
  const KeyLayout& layout = layout_for(choice);
  std::string key;
  key.reserve(static_cast<std::size_t>(key_length(layout)));
  for (int i = 0; i < layout.count; ++i) {
    const Field field = layout.fields[i];
    const auto width = static_cast<std::size_t>(field_width(field));
    // Fields come whole from the record; a short one is filled with blanks so that every
    // field keeps its place in the key.
    std::string value = record_field(record, field).substr(0, width);
    // A blank sorts below letters and digits, so "W1AW" filled to ten characters comes before
    // "W1AWX".
    value.resize(width, ' ');
    key += value;
  }
  return key;
}

KeyFields split_key(char choice, std::string_view key) {
  const KeyLayout& layout = layout_for(choice);
  KeyFields fields;
  std::size_t position = 0;
  for (int i = 0; i < layout.count; ++i) {
    const Field field = layout.fields[i];
    const auto width = static_cast<std::size_t>(field_width(field));
    // The start is held to the key's length because substr throws beyond it; a key that ends early
    // thus gives blank fields of full width. In an N key the band starts at 0, the mode at 7, the
    // call sign at 12 and the date at 22. Fields outside the layout are not touched.
    std::string value(key.substr(std::min(position, key.size()), width));
    value.resize(width, ' ');
    key_field(fields, field) = std::move(value);
    position += width;
  }
  return fields;
}

bool key_lower(std::string_view a, std::string_view b) {
  // char_traits<char> compares as unsigned char, and a proper beginning is lower.
  return a.compare(b) < 0;
}

void sort_keys(ReportSession& session, Console& console) {
  if (session.choice == 'I' || session.choice == 'J') return;

  console.clear_screen();
  console.set_color(7, 0);
  console.put_at(8, 34, {"PLEASE WAIT"});
  console.put_at(10, 33, {"ALPHABETIZING"});
  console.refresh();

  // The running position goes to the screen only when the terminal is about to be flushed:
  // writing it on every merge would cost more than the sort itself.
  constexpr auto kShowInterval = std::chrono::milliseconds(40);
  auto last_shown = std::chrono::steady_clock::now();
  const auto show_position = [&](int position) {
    const auto now = std::chrono::steady_clock::now();
    // The clock starts before the sort, so one that ends within 40 ms shows no position at all.
    if (now - last_shown < kShowInterval) return;
    last_shown = now;
    console.put_at(12, 37, {position});
    console.refresh_if_due();
  };
  std::span<std::string> keys(session.report_keys);
  stable_sort_keys(keys.subspan(1, static_cast<std::size_t>(session.record_end)), show_position);
  console.clear_screen();
}

}  // namespace qvlox::reporter
