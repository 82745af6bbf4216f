// Report keys: a contact's fields side by side in the order of the report, and their sort.

#include <algorithm>
#include <array>
#include <chrono>
#include <cstddef>
#include <utility>

#include "club/report_session.hpp"
#include "club/report_sort.hpp"
#include "shared/screen_colours.hpp"

namespace qvlox::reporter {
namespace {

struct KeyLayout {
  std::string_view letters;
  std::array<TextField<ContactRecord>, 8> fields;  // as wide as the record holds them
  int count;
};

// The fields of the record, as the key layouts name them.
constexpr TextField<ContactRecord> kCall = kContactCallSign;
constexpr TextField<ContactRecord> kBand = kContactBand;
constexpr TextField<ContactRecord> kMode = kContactMode;
constexpr TextField<ContactRecord> kTime = kContactTime;
constexpr TextField<ContactRecord> kDate = kContactDate;
constexpr TextField<ContactRecord> kExch2 = kContactExchange2;
constexpr TextField<ContactRecord> kExch3 = kContactExchange3;
constexpr TextField<ContactRecord> kNumber = kContactNumber;
constexpr std::array<KeyLayout, 10> kKeyLayouts{{
    {"A", {kCall, kBand, kMode, kTime, kDate, kExch2, kExch3, kNumber}, 8},
    {"B", {kCall, kMode, kBand, kTime, kDate, kExch2, kExch3, kNumber}, 8},
    {"C", {kBand, kMode, kCall, kTime, kDate, kExch2, kExch3, kNumber}, 8},
    {"D", {kBand, kCall, kMode, kTime, kDate, kExch2, kExch3, kNumber}, 8},
    {"E", {kMode, kBand, kCall, kTime, kDate, kExch2, kExch3, kNumber}, 8},
    {"F", {kMode, kCall, kBand, kTime, kDate, kExch2, kExch3, kNumber}, 8},
    {"G", {kExch2, kCall, kBand, kMode, kTime, kDate, kExch3, kNumber}, 8},
    {"H", {kExch3, kCall, kBand, kMode, kTime, kDate, kExch2, kNumber}, 8},
    {"IJ", {kNumber, kTime, kCall, kBand, kMode, kExch2, kExch3, kDate}, 8},
    {"N", {kBand, kMode, kCall, kDate}, 4},
}};

constexpr int key_length(const KeyLayout& layout) {
  int length = 0;
  for (int i = 0; i < layout.count; ++i) length += layout.fields[static_cast<std::size_t>(i)].width;
  return length;
}

static_assert(key_length(kKeyLayouts[0]) == 69);
static_assert(key_length(kKeyLayouts[8]) == 69);
static_assert(key_length(kKeyLayouts[9]) == 31);

const KeyLayout& layout_for(char choice) {
  for (const KeyLayout& layout : kKeyLayouts) {
    if (layout.letters.find(choice) != std::string_view::npos) return layout;
  }
  return kKeyLayouts[0];  // the menu offers no other letter
}

}  // namespace

void stable_sort_keys(std::span<std::string> keys, const std::function<void(int)>& show_position) {
  const auto lower = [](const std::string& a, const std::string& b) { return key_lower(a, b); };
  const auto at = [&](std::size_t position) {
    return keys.begin() + static_cast<std::ptrdiff_t>(position);
  };
  constexpr std::size_t kRun = 256;
  const std::size_t size = keys.size();
  for (std::size_t start = 0; start < size; start += kRun) {
    std::stable_sort(at(start), at(std::min(start + kRun, size)), lower);
  }
  for (std::size_t width = kRun; width < size; width *= 2) {
    for (std::size_t start = 0; start + width < size; start += 2 * width) {
      const std::size_t end = std::min(start + 2 * width, size);
      std::inplace_merge(at(start), at(start + width), at(end), lower);
      show_position(static_cast<int>(end));
    }
  }
}

std::string build_key(char choice, const ContactRecord& record) {
  const KeyLayout& layout = layout_for(choice);
  std::string key;
  key.reserve(static_cast<std::size_t>(key_length(layout)));
  for (int i = 0; i < layout.count; ++i) {
    const TextField<ContactRecord>& field = layout.fields[static_cast<std::size_t>(i)];
    const auto width = static_cast<std::size_t>(field.width);
    // Fields come whole from the record; a short one is filled with blanks so that every
    // field keeps its place in the key.
    std::string value = (record.*field.member).substr(0, width);
    value.resize(width, ' ');
    key += value;
  }
  return key;
}

ContactRecord split_key(char choice, std::string_view key) {
  const KeyLayout& layout = layout_for(choice);
  ContactRecord fields;
  std::size_t position = 0;
  for (int i = 0; i < layout.count; ++i) {
    const TextField<ContactRecord>& field = layout.fields[static_cast<std::size_t>(i)];
    const auto width = static_cast<std::size_t>(field.width);
    std::string value(key.substr(std::min(position, key.size()), width));
    value.resize(width, ' ');
    fields.*field.member = std::move(value);
    position += width;
  }
  return fields;
}

bool key_lower(std::string_view a, std::string_view b) {
  // char_traits<char> compares as unsigned char, and a proper beginning is lower.
  return a.compare(b) < 0;
}

void sort_keys(ReportSession& session, Console* screen) {
  if (session.choice == 'I' || session.choice == 'J') return;
  if (screen == nullptr) {
    stable_sort_keys(session.report_keys, [](int) {});
    return;
  }

  Console& console = *screen;
  console.clear_screen();
  set_colours(console, colour::kNormal);
  console.put_at(8, 34, {"PLEASE WAIT"});
  console.put_at(10, 33, {"ALPHABETIZING"});
  console.refresh();

  // The running position goes to the screen only when the terminal is about to be flushed:
  // writing it on every merge would cost more than the sort itself.
  constexpr auto kShowInterval = std::chrono::milliseconds(40);
  auto last_shown = std::chrono::steady_clock::now();
  const auto show_position = [&](int position) {
    const auto now = std::chrono::steady_clock::now();
    if (now - last_shown < kShowInterval) return;
    last_shown = now;
    console.put_at(12, 37, {position});
    console.refresh_if_due();
  };
  stable_sort_keys(session.report_keys, show_position);
  console.clear_screen();
}

}  // namespace qvlox::reporter
