#pragma once
// reporter without a screen: one report printed, or the log written as Cabrillo or ADIF.

#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "reporter/club_settings.hpp"
#include "shared/export_settings.hpp"
#include "shared/platform.hpp"

namespace qvlox::reporter {

// Prints report `letter` (either case) of drive A: (or of the club, with peers) `copies` times,
// byte for byte as the menu prints it: the printer reset, then each copy as the copy question
// would give it. A letter the menu does not offer is a UsageError. Returns what was left out:
// the damaged records of drive A: and the peers, a line each for standard error.
LeftOut print_report_batch(std::string_view letter, int copies, Platform& platform,
                           const ClubSettings& club = {});

enum class ExportFormat { cabrillo, adif };

struct ExportOutcome {
  std::string bytes;
  std::vector<std::string> messages;  // for standard error: the contacts left out, a summary
  // Records or stations of the log that cannot be read, or Field Day contacts on a band the
  // rules do not score, are not in the file.
  bool lacks_unreadable = false;
};

// The log of drive A: (or of the club, with peers) as a whole file of `format`, and what to
// say about it. A record that cannot be read is left out and named; a log that is not there
// or a setup that cannot be read is a std::runtime_error.
ExportOutcome export_log(ExportFormat format, const ExportSettings& settings, Drives& drives,
                         std::time_t now, const ClubSettings& club = {});

}  // namespace qvlox::reporter
