#pragma once
// reporter's command line: the common options, --drop-dupes, and the options that make it run
// without a screen: --report, --cabrillo, --adif and theirs, --summary and --call-history.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/options.hpp"
#include "shared/export_settings.hpp"

namespace qvlox {

// What reporter does: its screens, or one job with no terminal.
enum class ReporterAction { menu, report, cabrillo, adif, summary, call_history };

struct ReporterOptions : Options {
  // Every repeat of a duplicate key after its earliest contact is left out.
  bool drop_dupes = false;
  // The logs of the contest set aside by a new log count in the club's log.
  bool include_set_aside = false;
  // The Field Day power multiplier of the score claimed, in place of the log's.
  std::optional<int> power_multiplier;
  ReporterAction action = ReporterAction::menu;
  std::string report_letter;  // --report, as given
  int copies = 1;             // --copies
  // --cabrillo, --adif, --summary or --call-history: a file, or "-" for standard output
  std::string output;
  ExportSettings exports;
};

OptionsResult<ReporterOptions> parse_reporter_options(const std::vector<std::string>& args,
                                                      const GetEnv& getenv);

// reporter's options in --help's order.
const OptionList& reporter_option_list();

std::string reporter_usage(std::string_view invoked_as = {});

}  // namespace qvlox
