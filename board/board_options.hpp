#pragma once
// qvlox-board's command line: the options of the drives, the peers and the station, and
// --listen ADDR:PORT and --power-multiplier N. The board prints nothing, so it has no printer
// options.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/options.hpp"

namespace qvlox {

struct BoardOptions : Options {
  // The address and port it serves on.
  std::string listen_host = "127.0.0.1";
  int listen_port = 8073;
  // The Field Day power multiplier of the score claimed, in place of the log's.
  std::optional<int> power_multiplier;
  // The logs of the contest set aside by a new log count in the club's log.
  bool include_set_aside = false;
  // The page shows one panel at a time, full screen, the next every 15 seconds.
  bool tv = false;
};

OptionsResult<BoardOptions> parse_board_options(const std::vector<std::string>& args,
                                                const GetEnv& getenv);

// qvlox-board's options in --help's order.
const OptionList& board_option_list();

std::string board_usage(std::string_view invoked_as = {});

}  // namespace qvlox
