#pragma once
// A stored contact's fields read as what they mean: its date ("15 Jun 24"), its time with
// its zone letter ("18:04:33Z"), its band and its mode. Every reader of a log, the exports
// and the club's order alike, takes its dates and times from here, so that a two-digit year
// means one year wherever it is read.

#include <optional>
#include <string>
#include <string_view>

#include "shared/records.hpp"

namespace qvlox {

// The four-digit year of the two-digit `short_year` of a stored date: the one that lies
// nearest `setup_year`, the year of the log's setup. Without a setup year, the clock's rule:
// 80 to 99 are 1980 to 1999, the rest 2000 onwards.
int full_year(int short_year, std::optional<int> setup_year);

// The year a setup record holds, when it is four digits.
std::optional<int> setup_year_of(const SetupRecord& setup);

struct StoredDate {
  int year = 0;
  int month = 0;  // 1 to 12
  int day = 0;
};

// The zone letter of a stored time, upper-cased: L (local), Z or U (UTC), or a blank when
// the time carries none (a correction typed as its prompt shows it leaves it so).
struct StoredTime {
  int hour = 0;
  int minute = 0;
  int second = 0;
  char zone = ' ';
};

// "15 Jun 24", blanks around it allowed; none when it is not a date of the calendar.
std::optional<StoredDate> read_stored_date(std::string_view text, std::optional<int> setup_year);
// "18:04:33Z", the zone letter L, Z or U in either case, or a blank; none otherwise.
std::optional<StoredTime> read_stored_time(std::string_view time);

// The text without the blanks around it.
std::string trimmed(std::string_view text);

// A stored contact's fields, read.
struct StoredContact {
  std::optional<StoredDate> date;  // none when it cannot be read
  std::optional<StoredTime> time;  // none when it cannot be read
  std::string band;                // without the blanks around it
  std::string mode;                // without the blanks around it
};

StoredContact read_stored_contact(const ContactRecord& record, std::optional<int> setup_year);

}  // namespace qvlox
