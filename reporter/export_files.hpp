#pragma once
// The log as a Cabrillo 3.0 file and as an ADIF 3.1 file, made whole in memory so that
// nothing is written when a contact cannot be read.

#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "club/export_log.hpp"
#include "shared/export_settings.hpp"

namespace qvlox::reporter {

struct ExportFile {
  std::string bytes;
  int written = 0;                 // contacts in the file
  std::vector<std::string> notes;  // one line per contact left out for its band or mode
  int not_field_day_bands = 0;     // of them, those on a band a Field Day does not score
  // One line per exchange item written other than stored: inner blanks removed, or empty.
  std::vector<std::string> remarks;
};

// CR LF lines from START-OF-LOG to END-OF-LOG. A Field Day log without the class and section
// sent, another contest's log without the exchange sent (or with more or fewer items than the
// log's exchange), a contest name that is no Cabrillo CONTEST without --contest, or a score to
// claim that the log's values cannot give without --claimed-score, is a UsageError.
ExportFile cabrillo_file(const ExportLog& log, const ExportSettings& settings);

// A header created at `created` (UTC), then one record per contact.
ExportFile adif_file(const ExportLog& log, const ExportSettings& settings, std::time_t created);

// One line: how many contacts the file holds and what was left out, and why.
std::string export_summary(const ExportLog& log, const ExportFile& file,
                           std::string_view format_name);

// Option text (UTF-8) as the ASCII the formats take.
std::string ascii_of_option(std::string_view utf8);

// A stored exchange item as one word (ASCII): its inner blanks removed. When that changes it,
// `remarks` gets a line naming the contact.
std::string exchange_word(const ExportContact& contact, std::string_view item_name,
                          std::string_view stored, std::vector<std::string>& remarks);

}  // namespace qvlox::reporter
