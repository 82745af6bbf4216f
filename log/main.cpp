#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "log/log_options.hpp"
#include "log/start_up.hpp"
#include "platform/app.hpp"
#include "platform/cw_keyer.hpp"
#include "platform/output_guard.hpp"
#include "platform/peer_reader.hpp"
#include "platform/rig_control.hpp"
#include "platform/syncthing_watch.hpp"
#include "platform/wsjtx_link.hpp"
#include "shared/run_error.hpp"

namespace {

// The name the program was started by, for the notes of the lists' skipped lines.
std::string& invoked_as() {
  static std::string name;
  return name;
}

// The options, and the lists of --scp and --call-history read before the screen opens: a file
// that cannot be used ends the start as a bad option does, but --help cannot mend it.
qvlox::OptionsResult<qvlox::LogOptions> parse_and_read(const std::vector<std::string>& args,
                                                       const qvlox::GetEnv& getenv) {
  using namespace qvlox;
  OptionsResult<LogOptions> read = parse_log_options(args, getenv);
  if (!read.options || read.options->show_help || read.options->show_version ||
      read.options->list_rigs) {
    return read;
  }
  std::vector<std::string> notes;
  if (std::string error = read_list_files(*read.options, notes); !error.empty()) {
    return {std::nullopt, std::move(error), false};
  }
  for (const std::string& note : notes) print_message(invoked_as(), note);
  return read;
}

// The club of the options: the peers, when any are given, with the Syncthing that brings
// them, and this station's name for each drive, its folder's name unless --station names it;
// the radio of --rig.
int run_log_with_options(const qvlox::LogOptions& options, qvlox::Console& console,
                         qvlox::Platform& platform) {
  using namespace qvlox;
  std::optional<PeerSet> peers;
  LogClub club;
  std::vector<std::filesystem::path> own_folders;
  for (std::size_t d = 0; d < club.station_names.size(); ++d) {
    const std::filesystem::path folder =
        options.drives[d].value_or(options.home / std::string(1, static_cast<char>('A' + d)));
    club.station_names[d] = options.station.empty() ? station_name_for(folder) : options.station;
    own_folders.push_back(folder);
  }
  std::optional<SyncthingWatch> syncthing;
  if (!options.peers.empty() || options.peers_folder) {
    club.peers = &peers.emplace(options.peers, options.peers_folder, own_folders);
    // The Syncthing given, else qvlox-club's own where it sends one of this log's drives.
    std::optional<std::filesystem::path> home = options.syncthing_home;
    if (!home) {
      home = default_club_home(std::getenv("XDG_STATE_HOME"), std::getenv("HOME"));
      const std::optional<std::string> config = home ? read_syncthing_config(*home) : std::nullopt;
      if (!config || !sends_folder(*config, own_folders)) home.reset();
    }
    if (home) {
      syncthing.emplace(*home);
      club.syncthing_running = [&syncthing] { return syncthing->running(); };
    }
  }
  club.keeps_status = club.peers != nullptr || !options.station.empty();
  // The radio's thread ends with this function, whichever way the program leaves it.
  std::unique_ptr<Radio> radio;
  if (options.rig) radio = open_hamlib_radio(*options.rig);
  // So does the keyer's.
  std::unique_ptr<Keyer> keyer;
  if (options.keyer) keyer = open_cwdaemon_keyer(*options.keyer, options.wpm);
  // WSJT-X's journal in drive A:'s folder, read before the link appends to it.
  std::unique_ptr<WsjtxLink> wsjtx;
  std::vector<WsjtxArrival> journaled;
  std::filesystem::path journal;
  if (options.wsjtx) {
    journal = own_folders[0] / kWsjtxJournalFile;
    // The drive's folder, as the log's first write would make it; a failure is the open's.
    std::error_code made;
    std::filesystem::create_directories(own_folders[0], made);
    std::ifstream file(journal, std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    std::size_t unreadable = 0;
    journaled = read_journal(text, unreadable);
    std::string error;
    wsjtx = WsjtxLink::open(*options.wsjtx, journal, options.wsjtx_any, error);
    if (!wsjtx) throw UsageError("--wsjtx: " + error);
  }
  return run_log(console, platform, club, LogRadio{radio.get(), options.rig_data_mode},
                 LogKeyer{keyer.get(), options.cw_messages, options.sent, options.esm},
                 LogWsjtx{wsjtx.get(), journal, std::move(journaled)},
                 CallAids{options.known_calls.get(), options.call_history.get()});
}

// --rig list: Hamlib's models, in place of a run.
std::optional<std::string> rig_models(const qvlox::LogOptions& options) {
  if (!options.list_rigs) return std::nullopt;
  return qvlox::rig_models_text();
}

// The printer file, which is written while the contest runs.
std::vector<std::string> log_outputs(const qvlox::LogOptions& options) {
  return qvlox::printer_outputs(options);
}

}  // namespace

int main(int argc, char** argv) {
  using namespace qvlox;
  invoked_as() = invoked_name(argc, argv, Program::log);
  const OptionReader<LogOptions> reader{parse_and_read, log_usage, nullptr, rig_models,
                                        log_outputs};
  return run_app(argc, argv, Program::log, reader, run_log_with_options);
}
