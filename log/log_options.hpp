#pragma once
// log's command line: the common options, the radio it follows, --rig RIG (or QVLOX_RIG)
// and --rig-data-mode NAME, the club's Syncthing, --syncthing DIR, CW: --keyer KEYER (or
// QVLOX_KEYER), --wpm N, --cw-messages FILE, --sent EXCHANGE and --esm, WSJT-X heard
// over UDP, --wsjtx ADDRESS:PORT (or QVLOX_WSJTX) and --wsjtx-any, the known calls of a
// super check partial file, --scp FILE (or QVLOX_SCP), and the exchanges of a call history,
// --call-history FILE (or QVLOX_CALL_HISTORY).

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "log/call_history.hpp"
#include "log/cw_messages.hpp"
#include "log/known_calls.hpp"
#include "log/state.hpp"
#include "platform/cw_keyer.hpp"
#include "platform/options.hpp"
#include "platform/rig_control.hpp"
#include "platform/wsjtx_link.hpp"
#include "shared/radio_plan.hpp"

namespace qvlox {

struct LogOptions : Options {
  // The radio whose band and mode it follows; none without --rig.
  std::optional<RigAddress> rig;
  std::string rig_data_mode{kDefaultDataMode};  // the extra mode of the radio's data modes
  bool list_rigs = false;                       // --rig list: print Hamlib's models and exit
  // The home of the Syncthing that brings the other stations' files here (--syncthing DIR).
  std::optional<std::filesystem::path> syncthing_home;
  // The CW keyer (--keyer, or QVLOX_KEYER); none: no key sends CW.
  std::optional<KeyerAddress> keyer;
  int wpm = kDefaultWpm;                               // --wpm N: the speed it starts at
  CwMessageTexts cw_messages = default_cw_messages();  // --cw-messages FILE, else built in
  std::string sent;                                    // --sent EXCHANGE: this station's exchange
  bool esm = false;                                    // --esm: Enter sends message
  // Where WSJT-X (or JTDX) reports its contacts; none without --wsjtx: no socket is opened.
  std::optional<WsjtxAddress> wsjtx;
  bool wsjtx_any = false;  // take every instance heard, not only the first
  // The super check partial file whose calls the entry screen offers as a call is typed.
  std::optional<std::filesystem::path> scp_file;
  // The call history whose exchanges the entry screen offers for a complete call.
  std::optional<std::filesystem::path> call_history_file;
  // What read_list_files read of them.
  std::shared_ptr<const KnownCalls> known_calls;
  std::shared_ptr<const CallHistory> call_history;
};

OptionsResult<LogOptions> parse_log_options(const std::vector<std::string>& args,
                                            const GetEnv& getenv);

// The files of --scp and --call-history read into options.known_calls and call_history; the
// error of a file that cannot be used, naming it, or "". `notes` gets a line for each file
// with lines skipped.
std::string read_list_files(LogOptions& options, std::vector<std::string>& notes);

// log's options in --help's order.
const OptionList& log_option_list();

std::string log_usage(std::string_view invoked_as = {});

}  // namespace qvlox
