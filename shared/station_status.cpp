/*
 * Turns a station's status into one fixed-length text record and back. Both directions go through
 * the fields in the same order using the same width constants, so a changed width moves the writer
 * and the reader together. Times pass through a pair of helpers that convert between seconds and a
 * 20-character UTC text. Reading is strict about the station's clock and the contact count, either
 * of which can refuse the whole record, but lenient about the machine's clock.
 */
#include "shared/station_status.hpp"

#include <chrono>
#include <cstdio>

#include "shared/records.hpp"

namespace qvlox {
namespace {

constexpr int kStationWidth = 20;
constexpr int kBandWidth = 7;
constexpr int kModeWidth = 5;
constexpr int kTimeWidth = 20;
constexpr int kCountWidth = 5;
// 20 + 7 + 5 + 20 + 5 and the two bytes of CR LF make 59; the machine's clock adds 20 for 79.
static_assert(kStationWidth + kBandWidth + kModeWidth + kTimeWidth + kCountWidth + 2 ==
              kShortStatusRecordLength);
static_assert(kShortStatusRecordLength + kTimeWidth == kStatusRecordLength);

// The digits of `text` as a number; none when any is not a digit.
std::optional<int> digits(std::string_view text) {
  // Without this an empty text would read as 0. The fields passed in are at most five characters
  // long, so the sum cannot overflow an int.
  if (text.empty()) return std::nullopt;
  int value = 0;
  for (const char ch : text) {
    if (ch < '0' || ch > '9') return std::nullopt;
    value = value * 10 + (ch - '0');
  }
  return value;
}

// "2024-06-15T18:04:33Z" of seconds since 1970-01-01 00:00 UTC.
std::string utc_text(std::int64_t utc_seconds) {
  using namespace std::chrono;
  const sys_seconds instant{seconds{utc_seconds}};
  // Rounding down, not towards zero, keeps the time of day from 00:00:00 to 23:59:59 even before
  // 1970: -1 gives 1969-12-31T23:59:59Z.
  const sys_days day = floor<days>(instant);
  const year_month_day date{day};
  const hh_mm_ss time{instant - day};
  char when[32];
  std::snprintf(when, sizeof when, "%04d-%02u-%02uT%02d:%02d:%02dZ", static_cast<int>(date.year()),
                static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                static_cast<int>(time.hours().count()), static_cast<int>(time.minutes().count()),
                static_cast<int>(time.seconds().count()));
  return when;
}

// The seconds since 1970-01-01 00:00 UTC of "2024-06-15T18:04:33Z"; none when it does not read.
std::optional<std::int64_t> utc_seconds_of(std::string_view when) {
  using namespace std::chrono;
  // The length is tested first, so that the fixed positions up to 19 can be read.
  if (when.size() < static_cast<std::size_t>(kTimeWidth) || when[4] != '-' || when[7] != '-' ||
      when[10] != 'T' || when[13] != ':' || when[16] != ':' || when[19] != 'Z') {
    return std::nullopt;
  }
  const auto y = digits(when.substr(0, 4));
  const auto mo = digits(when.substr(5, 2));
  const auto d = digits(when.substr(8, 2));
  const auto h = digits(when.substr(11, 2));
  const auto mi = digits(when.substr(14, 2));
  const auto s = digits(when.substr(17, 2));
  if (!y || !mo || !d || !h || !mi || !s || *h > 23 || *mi > 59 || *s > 59) return std::nullopt;
  const year_month_day date{year{*y}, month{static_cast<unsigned>(*mo)},
                            day{static_cast<unsigned>(*d)}};
  // Refuses a day the month lacks, such as 30 February, which the digit checks let through.
  if (!date.ok()) return std::nullopt;
  return (sys_days{date}.time_since_epoch() + hours{*h} + minutes{*mi} + seconds{*s}).count();
}

}  // namespace

std::string encode_status(const StationStatus& status) {
  char count[16];
  // Padded on the left: 42 becomes three blanks and "42".
  std::snprintf(count, sizeof count, "%*d", kCountWidth, status.contacts);
  return fit_field(status.station, kStationWidth) + fit_field(status.band, kBandWidth) +
         fit_field(status.mode, kModeWidth) + fit_field(utc_text(status.utc_seconds), kTimeWidth) +
         fit_field(count, kCountWidth) +
         fit_field(status.machine_utc_seconds ? utc_text(*status.machine_utc_seconds) : "",
                   kTimeWidth) +
         "\r\n";
}

std::optional<StationStatus> decode_status(std::string_view bytes) {
  if (bytes.size() < static_cast<std::size_t>(kShortStatusRecordLength)) return std::nullopt;
  StationStatus status;
  std::size_t at = 0;
  const auto field = [&](int width) {
    const std::string_view text = bytes.substr(at, static_cast<std::size_t>(width));
    at += static_cast<std::size_t>(width);
    return text;
  };
  status.station = drop_trailing_blanks(field(kStationWidth));
  status.band = drop_trailing_blanks(field(kBandWidth));
  status.mode = drop_trailing_blanks(field(kModeWidth));
  const std::optional<std::int64_t> when = utc_seconds_of(field(kTimeWidth));
  // Taken before the clock is judged, so that the offset stands at 57, where the machine's clock
  // begins.
  std::string_view count = field(kCountWidth);
  if (!when) return std::nullopt;
  status.utc_seconds = *when;
  // The length alone tells the two layouts apart; in a short record offset 57 holds the line end.
  if (bytes.size() >= static_cast<std::size_t>(kStatusRecordLength)) {
    status.machine_utc_seconds = utc_seconds_of(field(kTimeWidth));
  }
  while (!count.empty() && count.front() == ' ') count.remove_prefix(1);
  const auto contacts = digits(count);
  // A count field of blanks alone is empty by now and refuses the record.
  if (!contacts) return std::nullopt;
  status.contacts = *contacts;
  return status;
}

}  // namespace qvlox
