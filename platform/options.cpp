/*
 * Turns command-line arguments and environment variables into the settings a program runs with,
 * and writes the help text from option tables of the same kind. read_arguments checks the form of
 * the arguments against a list and hands index and value to a callback; the setters in the tables
 * record values in a GivenOptions. read_environment then fills what the command line left open, so
 * it has to run after the arguments are read. Errors travel as returned text, and an empty string
 * means success.
 */
#include "platform/options.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <set>
#include <string_view>
#include <utility>

#include "platform/peer_reader.hpp"
#include "shared/version.hpp"

namespace qvlox {

namespace {

// A letter's position here is its index in the drives arrays, and read_environment builds variable
// names from the same letters, so order and length must fit both.
constexpr std::string_view kDrives = "ABCD";

// The drive letter (A to D, either case) as its index, or -1.
int drive_index(char letter) {
  // 'c' becomes 'C' and yields 2; a character outside a to z stays as it is and is simply not
  // found unless it is A to D.
  if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
  std::size_t at = kDrives.find(letter);
  return at == std::string_view::npos ? -1 : static_cast<int>(at);
}

// The folders of a colon-separated list; empty entries are skipped.
std::vector<std::filesystem::path> split_folder_list(std::string_view list) {
  std::vector<std::filesystem::path> folders;
  while (!list.empty()) {
    const std::size_t colon = list.find(':');
    const std::string_view entry = list.substr(0, colon);
    if (!entry.empty()) folders.emplace_back(entry);
    // Without a colon the list is emptied explicitly: npos + 1 wraps to 0, and the same entry
    // would be read again without end. "a::b" gives a and b.
    list = colon == std::string_view::npos ? std::string_view() : list.substr(colon + 1);
  }
  return folders;
}

// The name two peer folders share, or nothing when every name is its own.
std::optional<std::string> shared_station_name(const std::vector<std::filesystem::path>& peers) {
  std::set<std::string> names;
  for (const auto& folder : peers) {
    std::string name = station_name_for(folder);
    // insert reports false for a name already in the set, so the result is the first repeat in
    // list order.
    if (!names.insert(name).second) return name;
  }
  return std::nullopt;
}

// A number of seconds above 0 and at most an hour, decimals allowed ("0.5").
std::optional<std::chrono::milliseconds> timeout_from(const std::string& text) {
  double seconds = 0;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, seconds);
  // Comparing stop with end refuses trailing text such as "5s". The test is written !(seconds > 0)
  // because from_chars also reads "nan", for which seconds <= 0 would be false and let it pass.
  if (error != std::errc() || stop != end || !(seconds > 0) || seconds > 3600) return std::nullopt;
  // "0.5" gives 500. A tiny value such as 0.0004 rounds to 0 and is raised to 1 ms, so an accepted
  // timeout is not zero.
  return std::chrono::milliseconds(std::max(1LL, std::llround(seconds * 1000)));
}

// Like the other value setters, returns error text or an empty string. The value goes into an
// optional of GivenOptions, so that read_environment can tell whether the command line set it.
std::string set_home(GivenOptions& given, const std::string& value) {
  given.home = value;
  return {};
}

std::string set_drive(GivenOptions& given, const std::string& value) {
  // The length test comes first, which keeps value[1] in range and demands at least one character
  // of folder: "b=/x" gives drive 1, "B=" is refused.
  int drive = value.size() >= 3 && value[1] == '=' ? drive_index(value[0]) : -1;
  if (drive < 0) return bad_value(value, "--drive", "give X=DIR with X one of A, B, C, D");
  std::optional<std::filesystem::path>& folder = given.drives[static_cast<std::size_t>(drive)];
  // The option itself may be repeated, so the duplicate check is made here for each drive; "a=/x"
  // and "A=/y" collide.
  if (folder) {
    return std::string("option --drive is given twice for drive ") + kDrives[drive] +
           ": give each drive once";
  }
  folder = value.substr(2);
  return {};
}

std::string set_printer(GivenOptions& given, const std::string& value) {
  given.printer = value;
  return {};
}

std::string set_paper(GivenOptions& given, const std::string& value) {
  const std::optional<Paper> paper = paper_named(value);
  if (!paper) return bad_value(value, "--paper", "give letter or a4");
  // Stored straight in the options, since read_environment has no variable for the paper.
  given.options.paper = *paper;
  return {};
}

std::string set_printer_timeout(GivenOptions& given, const std::string& value) {
  given.printer_timeout = value;  // read once the environment's value is known too
  return {};
}

std::string add_peer(GivenOptions& given, const std::string& value) {
  // Creating the list marks it as given: a single --peer makes read_environment ignore QVLOX_PEERS
  // altogether instead of adding to it.
  if (!given.peers) given.peers.emplace();
  given.peers->emplace_back(value);
  return {};
}

std::string set_peers_folder(GivenOptions& given, const std::string& value) {
  given.peers_folder = value;
  return {};
}

std::string set_station(GivenOptions& given, const std::string& value) {
  given.options.station = value;
  return {};
}

// The second parameter has no use here: read_arguments passes an empty string for an option that
// takes no value.
std::string show_help(GivenOptions& given, const std::string&) {
  given.options.show_help = true;
  return {};
}

std::string show_version(GivenOptions& given, const std::string&) {
  given.options.show_version = true;
  return {};
}

constexpr std::array<CommonOption, 2> kPlaceOptions{{
    {{"--home", "DIR",
      "the data home folder; drive X (A to D) is the folder DIR/X\n"
      "(default $QVLOX_HOME, else $XDG_DATA_HOME/qvlox,\n"
      "else ~/.local/share/qvlox)"},
     set_home},
    {{"--drive",
      "X=DIR",
      "drive X is the folder DIR, which must exist (repeatable;\n"
      "default $QVLOX_DRIVE_X)",
      kHelpColumn,
      {},
      true},
     set_drive},
}};

// The defaults named in these help texts restate the order of fallbacks in read_environment, so
// change the two together.
constexpr std::array<CommonOption, 3> kPrinterOptions{{
    {{"--printer", "TARGET",
      "a file or device the printout is appended to, |COMMAND\n"
      "to run with the printout on its input, or FILE.pdf\n"
      "written as a PDF at the end of each report (default\n"
      "$QVLOX_PRINTER, else PRINTER.PRN in the home folder)"},
     set_printer},
    {{"--paper", "SIZE", "the paper of a PDF printer target: letter (default) or a4"}, set_paper},
    {{"--printer-timeout", "SECONDS",
      "how long the printer may take no byte before that is a\n"
      "device fault (default $QVLOX_PRINTER_TIMEOUT, else 10)"},
     set_printer_timeout},
}};

constexpr std::array<CommonOption, 3> kClubOptions{{
    {{"--peer",
      "DIR",
      "a folder holding another station's data files, named by\n"
      "the folder's name (repeatable; default $QVLOX_PEERS, a\n"
      "colon-separated list)",
      kHelpColumn,
      {},
      true},
     add_peer},
    {{"--peers", "DIR",
      "a folder whose subfolders hold the other stations' data\n"
      "files, one station each, named by the subfolder's name; a\n"
      "subfolder that appears there later is taken as it comes\n"
      "(default $QVLOX_PEERS_DIR)"},
     set_peers_folder},
    {{"--station", "NAME", "this station's name (default the name of its drive folder)"},
     set_station},
}};

// The empty value name makes read_arguments refuse "--help=x" and keeps usage_text from printing a
// placeholder.
constexpr std::array<CommonOption, 2> kInfoOptions{{
    {{"--help", "", "show this text and exit"}, show_help},
    {{"--version", "", "show the version and exit"}, show_version},
}};

// The lines of `text`: the first where the usage has got to, the others at the help column.
void append_help_lines(std::string& usage, std::string_view text) {
  bool first = true;
  while (true) {
    // On the last line end is npos, so substr takes all that is left. "a\nb" becomes "a", a line
    // break, the padding and "b" with its own line break.
    const std::size_t end = text.find('\n');
    if (!first) usage.append(kHelpColumn, ' ');
    usage.append(text.substr(0, end)).append("\n");
    first = false;
    if (end == std::string_view::npos) return;
    text.remove_prefix(end + 1);
  }
}

}  // namespace

std::string_view program_name(Program program) {
  switch (program) {
    case Program::log:
      return "log";
    case Program::reporter:
      return "reporter";
    case Program::board:
      return "qvlox-board";
  }
  // Reached for a value that is no enumerator; with no default label, a compiler can still warn
  // about a new Program left out of the switch.
  return "log";
}

// The span refers to a constant with static storage, so it stays valid for the whole run; the
// three functions below work alike.
std::span<const CommonOption> place_options() {
  return kPlaceOptions;
}
std::span<const CommonOption> printer_options() {
  return kPrinterOptions;
}
std::span<const CommonOption> club_options() {
  return kClubOptions;
}
std::span<const CommonOption> info_options() {
  return kInfoOptions;
}

std::string in_quotes(std::string_view text) {
  return std::string("\"").append(text).append("\"");
}

std::string bad_value(std::string_view value, std::string_view option, std::string_view hint) {
  return "bad value " + in_quotes(value) + " for " + std::string(option) + ": " + std::string(hint);
}

std::optional<long long> whole_number(std::string_view text) {
  long long value = 0;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  // The whole text must be the number: "12x", "+5", a leading blank, empty text and a value too
  // large for long long are all refused.
  if (error != std::errc() || stop != end) return std::nullopt;
  return value;
}

std::optional<std::string> env_value(const GetEnv& getenv, const char* name) {
  const char* value = getenv(name);
  // A variable set to nothing counts as unset, so the caller goes on to its next fallback.
  if (value == nullptr || *value == '\0') return std::nullopt;
  return std::string(value);
}

// Works from left to right and stops at the first error; by then take has already been called for
// the options before it, so their values are stored.
std::string read_arguments(
    const std::vector<std::string>& args, const OptionList& list,
    const std::function<std::string(std::size_t, const std::string&)>& take) {
  std::vector<bool> given(list.entries.size(), false);  // the options met so far
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // There are no positional arguments, and a bare "--" is refused too.
    if (arg.rfind("--", 0) != 0 || arg.size() == 2) return "unexpected argument " + in_quotes(arg);
    // The first equals sign splits, so "--drive=A=/data" gives the name --drive and the value
    // "A=/data".
    const std::size_t equals = arg.find('=');
    const std::string name = arg.substr(0, equals);
    std::optional<std::string> value;
    if (equals != std::string::npos) value = arg.substr(equals + 1);

    const auto found =
        std::find_if(list.entries.begin(), list.entries.end(),
                     [&name](const OptionEntry& entry) { return entry.name == name; });
    if (found == list.entries.end()) return "unknown option " + in_quotes(name);
    // This position in list.entries is also what take receives, so the callback must count options
    // in the same order.
    const auto index = static_cast<std::size_t>(found - list.entries.begin());
    if (given[index] && !found->repeatable) return "option " + name + " is given twice";
    given[index] = true;
    if (found->value.empty()) {
      if (value) return "option " + name + " takes no value";
      value.emplace();
    } else {
      if (!value) {
        // A following argument that starts with "--" is read as the next option, not as the value;
        // such a value has to be written with an equals sign.
        if (i + 1 >= args.size() || args[i + 1].rfind("--", 0) == 0) {
          return "option " + name + " needs a value";
        }
        // Advancing i keeps the loop from reading the value again as an argument.
        value = args[++i];
      }
      if (value->empty()) return "option " + name + " needs a value";
    }
    if (std::string error = take(index, *value); !error.empty()) return error;
  }
  return {};
}

std::string read_environment(GivenOptions& given, const GetEnv& getenv) {
  Options& options = given.options;
  if (!given.home) {
    if (auto value = env_value(getenv, "QVLOX_HOME")) {
      given.home = *value;
    } else if (auto xdg = env_value(getenv, "XDG_DATA_HOME")) {
      // The general data folders get a qvlox subfolder, whereas QVLOX_HOME is used exactly as
      // given.
      given.home = std::filesystem::path(*xdg) / "qvlox";
    } else if (auto user_home = env_value(getenv, "HOME")) {
      given.home = std::filesystem::path(*user_home) / ".local" / "share" / "qvlox";
    } else {
      return "no data home folder: give --home DIR or set QVLOX_HOME";
    }
  }
  // Must be settled before the printer, whose default lies in this folder.
  options.home = *given.home;

  for (std::size_t d = 0; d < given.drives.size(); ++d) {
    if (given.drives[d]) {
      options.drives[d] = given.drives[d];
      continue;
    }
    std::string variable = std::string("QVLOX_DRIVE_") + kDrives[d];
    if (auto value = env_value(getenv, variable.c_str())) options.drives[d] = *value;
  }

  if (!given.printer) given.printer = env_value(getenv, "QVLOX_PRINTER");
  options.printer = given.printer ? *given.printer : (options.home / "PRINTER.PRN").string();

  // Remembers where the value came from, so that the error names the option or the variable the
  // user has to correct.
  std::string timeout_source = "--printer-timeout";
  if (!given.printer_timeout) {
    given.printer_timeout = env_value(getenv, "QVLOX_PRINTER_TIMEOUT");
    timeout_source = "QVLOX_PRINTER_TIMEOUT";
  }
  // With neither source set, options.printer_timeout keeps the value it came with.
  if (given.printer_timeout) {
    const auto timeout = timeout_from(*given.printer_timeout);
    if (!timeout) {
      return bad_value(*given.printer_timeout, timeout_source,
                       "give a number of seconds above 0, at most 3600");
    }
    options.printer_timeout = *timeout;
  }

  if (!given.peers) given.peers = split_folder_list(env_value(getenv, "QVLOX_PEERS").value_or(""));
  // Checked after the fallback, so the rule holds for folders from either source. The list exists
  // by now, if only empty.
  if (auto name = shared_station_name(*given.peers)) {
    return "two peer folders are both named " + in_quotes(*name) +
           ": a station goes by its folder's name";
  }
  // Moves the list out of given, which should not be read for its peers afterwards.
  options.peers = std::move(*given.peers);

  if (!given.peers_folder) given.peers_folder = env_value(getenv, "QVLOX_PEERS_DIR");
  options.peers_folder = std::move(given.peers_folder);
  return {};
}

std::string usage_text(const OptionList& list, Program program, std::string_view invoked_as) {
  std::string text =
      "Usage: " + std::string(invoked_as.empty() ? program_name(program) : invoked_as) +
      " [OPTION]...\n"
      "\n"
      "Options:\n";
  std::string head;  // the options of the help lines to come
  for (const OptionEntry& entry : list.entries) {
    text.append(entry.before);
    head.append(head.empty() ? "  " : ", ").append(entry.name);
    if (!entry.value.empty()) head.append(" ").append(entry.value);
    // An entry without help leaves its name in head, and the next entry joins it on one line, as
    // in "  --a, --b VALUE".
    if (entry.help.empty()) continue;
    // Strictly less, so at least one blank separates names and help; names that reach the column
    // push the help to a line of its own.
    if (head.size() < entry.column) {
      head.resize(entry.column, ' ');
    } else {
      head.append("\n").append(kHelpColumn, ' ');
    }
    text.append(head);
    append_help_lines(text, entry.help);
    head.clear();
  }
  text.append(list.epilogue);
  text += "\nOptions may also be written --option=VALUE.\n";
  text += kReportBugs;
  return text;
}

}  // namespace qvlox
