#pragma once
// reporter without a screen: one report printed, or the log written as Cabrillo or ADIF.

#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "club/club_settings.hpp"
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
  // Contacts of the log are not in the file: records or stations that cannot be read, or
  // contacts the format cannot take (a band or mode it has no name for, a band Field Day does
  // not score).
  bool leaves_contacts_out = false;
};

// The log of drive A: (or of the club, with peers) as a whole file of `format`, and what to
// say about it. A record that cannot be read is left out and named; a log that is not there
// or a setup that cannot be read is a std::runtime_error.
ExportOutcome export_log(ExportFormat format, const ExportSettings& settings, Drives& drives,
                         std::time_t now, const ClubSettings& club = {});

}  // namespace qvlox::reporter
