#pragma once
// Command line and environment of both programs: --home, --drive X=DIR, --printer, --paper,
// --printer-timeout, --peer DIR, --peers DIR, --station NAME, --help, --version; QVLOX_HOME,
// QVLOX_DRIVE_A to QVLOX_DRIVE_D, QVLOX_PRINTER, QVLOX_PRINTER_TIMEOUT, QVLOX_PEERS,
// QVLOX_PEERS_DIR. log also takes --rig SPEC (or QVLOX_RIG) and --rig-data-mode NAME, the
// radio it follows. reporter also takes
// --drop-dupes, and the options that make it run without a screen: --report, --cabrillo,
// --adif and theirs, and --summary. qvlox-board takes the options of the drives, the peers
// and the station, and --listen ADDR:PORT.

#include <array>
#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pdf/paper.hpp"
#include "platform/printer_target.hpp"
#include "platform/rig_control.hpp"
#include "shared/export_settings.hpp"
#include "shared/radio_plan.hpp"

namespace qvlox {

enum class Program { log, reporter, board };

std::string_view program_name(Program program);

// What reporter does: its screens, or one job with no terminal.
enum class ReporterAction { menu, report, cabrillo, adif, summary };

struct Options {
  std::filesystem::path home;
  std::array<std::optional<std::filesystem::path>, 4> drives{};
  std::string printer;          // target; default <home>/PRINTER.PRN
  Paper paper = Paper::letter;  // for a PDF printer target
  // How long the printer may take no byte before that is a device fault.
  std::chrono::milliseconds printer_timeout = kDefaultPrinterTimeout;
  // The folders holding other stations' data files, in the order given; each station is
  // named by its folder's name, and no two by the same.
  std::vector<std::filesystem::path> peers;
  // A folder whose subfolders are other stations' folders, those that appear later included.
  std::optional<std::filesystem::path> peers_folder;
  std::string station;  // this station's name; empty: the name of its drive folder
  // log: the radio whose band and mode it follows; none without --rig.
  std::optional<RigSpec> rig;
  std::string rig_data_mode{kDefaultDataMode};  // the extra mode of the radio's data modes
  bool list_rigs = false;                       // --rig list: print Hamlib's models and exit
  // reporter: every repeat of a duplicate key after its earliest contact is left out.
  bool drop_dupes = false;
  bool show_help = false;
  bool show_version = false;

  ReporterAction action = ReporterAction::menu;
  std::string report_letter;  // --report, as given
  int copies = 1;             // --copies
  std::string output;         // --cabrillo, --adif or --summary: a file, or "-" for standard output
  ExportSettings exports;

  // qvlox-board: the address and port it serves on.
  std::string listen_host = "127.0.0.1";
  int listen_port = 8073;
};

struct OptionsResult {
  std::optional<Options> options;
  std::string error;  // one line naming the bad option or value, when options is empty
};

// `getenv` is passed in so tests can give their own environment.
OptionsResult parse_options(const std::vector<std::string>& args,
                            const std::function<const char*(const char*)>& getenv, Program program);

// The usage of `program`, which it gives as `invoked_as` when that is not empty (the name it
// was started by), else as its own name.
std::string usage_text(Program program, std::string_view invoked_as = {});

}  // namespace qvlox
