#pragma once
// log's command line: the common options, the radio it follows, --rig RIG (or QVLOX_RIG)
// and --rig-data-mode NAME, and the club's Syncthing, --syncthing DIR.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/options.hpp"
#include "platform/rig_control.hpp"
#include "shared/radio_plan.hpp"

namespace qvlox {

struct LogOptions : Options {
  // The radio whose band and mode it follows; none without --rig.
  std::optional<RigAddress> rig;
  std::string rig_data_mode{kDefaultDataMode};  // the extra mode of the radio's data modes
  bool list_rigs = false;                       // --rig list: print Hamlib's models and exit
  // The home of the Syncthing that brings the other stations' files here (--syncthing DIR).
  std::optional<std::filesystem::path> syncthing_home;
};

OptionsResult<LogOptions> parse_log_options(const std::vector<std::string>& args,
                                            const GetEnv& getenv);

// log's options in --help's order.
const OptionList& log_option_list();

std::string log_usage(std::string_view invoked_as = {});

}  // namespace qvlox
