#include "platform/options.hpp"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <set>
#include <string_view>
#include <utility>

#include "platform/peer_reader.hpp"
#include "shared/records.hpp"
#include "shared/sections.hpp"

namespace qvlox {

namespace {

constexpr std::string_view kDrives = "ABCD";

std::string in_quotes(std::string_view text) {
  return std::string("\"").append(text).append("\"");
}

// The drive letter (A to D, either case) as its index, or -1.
int drive_index(char letter) {
  if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
  std::size_t at = kDrives.find(letter);
  return at == std::string_view::npos ? -1 : static_cast<int>(at);
}

// An environment value, or nothing when unset or empty.
std::optional<std::string> env_value(const std::function<const char*(const char*)>& getenv,
                                     const char* name) {
  const char* value = getenv(name);
  if (value == nullptr || *value == '\0') return std::nullopt;
  return std::string(value);
}

OptionsResult failure(std::string message) {
  return OptionsResult{std::nullopt, std::move(message)};
}

// The folders of a colon-separated list; empty entries are skipped.
std::vector<std::filesystem::path> split_folder_list(std::string_view list) {
  std::vector<std::filesystem::path> folders;
  while (!list.empty()) {
    const std::size_t colon = list.find(':');
    const std::string_view entry = list.substr(0, colon);
    if (!entry.empty()) folders.emplace_back(entry);
    list = colon == std::string_view::npos ? std::string_view() : list.substr(colon + 1);
  }
  return folders;
}

// The name two peer folders share, or nothing when every name is its own.
std::optional<std::string> shared_station_name(const std::vector<std::filesystem::path>& peers) {
  std::set<std::string> names;
  for (const auto& folder : peers) {
    std::string name = station_name_for(folder);
    if (!names.insert(name).second) return name;
  }
  return std::nullopt;
}

std::string upper_case(std::string text) {
  for (char& ch : text) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  return text;
}

// A number of seconds above 0 and at most an hour, decimals allowed ("0.5").
std::optional<std::chrono::milliseconds> timeout_from(const std::string& text) {
  double seconds = 0;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, seconds);
  if (error != std::errc() || stop != end || !(seconds > 0) || seconds > 3600) return std::nullopt;
  return std::chrono::milliseconds(std::max(1LL, std::llround(seconds * 1000)));
}

std::string bad_timeout(const std::string& value, const std::string& where) {
  return "bad value " + in_quotes(value) + " for " + where +
         ": give a number of seconds above 0, at most 3600";
}

// The whole text as a decimal integer (an optional minus sign, then digits).
std::optional<long long> whole_number(std::string_view text) {
  long long value = 0;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  if (error != std::errc() || stop != end) return std::nullopt;
  return value;
}

// "+HH:MM", "-HHMM", "+H" and the like, at most 14 hours either way, as minutes east of UTC.
std::optional<int> utc_offset_minutes(std::string_view text) {
  int sign = 1;
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
    sign = text[0] == '-' ? -1 : 1;
    text.remove_prefix(1);
  }
  std::string_view hours = text;
  std::string_view minutes = "0";
  if (const std::size_t colon = text.find(':'); colon != std::string_view::npos) {
    hours = text.substr(0, colon);
    minutes = text.substr(colon + 1);
    if (minutes.size() != 2) return std::nullopt;
  } else if (text.size() == 4) {
    hours = text.substr(0, 2);
    minutes = text.substr(2);
  }
  if (hours.empty() || hours.size() > 2) return std::nullopt;
  const auto is_digit = [](char ch) { return ch >= '0' && ch <= '9'; };
  const bool digits_only = std::all_of(hours.begin(), hours.end(), is_digit) &&
                           std::all_of(minutes.begin(), minutes.end(), is_digit);
  if (!digits_only) return std::nullopt;
  const auto h = whole_number(hours);
  const auto m = whole_number(minutes);
  constexpr auto kLongestOffset = 14LL * 60;  // minutes
  if (!h || !m || *m >= 60 || *h * 60 + *m > kLongestOffset) return std::nullopt;
  return sign * static_cast<int>(*h * 60 + *m);
}

// What the command line gave, before the environment fills in the rest.
struct Given {
  Options options;
  std::optional<std::filesystem::path> home;
  std::optional<std::string> printer;
  std::optional<std::string> printer_timeout;
  std::array<std::optional<std::filesystem::path>, 4> drives{};
  std::optional<std::vector<std::filesystem::path>> peers;
  std::optional<std::string> rig;
  std::optional<std::filesystem::path> peers_folder;
  std::string action_option;  // the option that chose the action
  std::string report_option;  // the last option given that goes with --report
  std::string export_option;  // the last option given that goes with --cabrillo or --adif
};

// Which action an option belongs to.
enum class Goes { anywhere, with_report, with_export, is_action };

// Stores an option's value in `given`; an error text, empty when the value is taken.
using Apply = std::string (*)(Given& given, const std::string& value);

// An option that sets a text of the export settings: as given, or upper-cased like the log's
// own texts; `choices` (blank-separated) lists the only values it takes, when it has such a list.
struct TextSetting {
  std::string ExportSettings::*field;
  bool upper_cased;
  std::string_view choices;
};

struct ValueOption {
  std::string_view name;
  bool reporter_only;
  Goes goes;
  Apply apply;          // for a value with rules of its own; else
  TextSetting setting;  // the text it sets
};

std::string bad_value(std::string_view value, std::string_view option, std::string_view hint) {
  return "bad value " + in_quotes(value) + " for " + std::string(option) + ": " + std::string(hint);
}

// Stores the value of a text option, refusing a value outside its choices.
std::string set_text(Given& given, const ValueOption& option, const std::string& value) {
  const TextSetting& setting = option.setting;
  const std::string text = setting.upper_cased ? upper_case(value) : value;
  if (!setting.choices.empty()) {
    const std::string choices = " " + std::string(setting.choices) + " ";
    if (text.find(' ') != std::string::npos ||
        choices.find(" " + text + " ") == std::string::npos) {
      return bad_value(value, option.name, "give one of " + std::string(setting.choices));
    }
  }
  given.options.exports.*setting.field = text;
  return {};
}

std::string set_home(Given& given, const std::string& value) {
  given.home = value;
  return {};
}

std::string set_printer(Given& given, const std::string& value) {
  given.printer = value;
  return {};
}

std::string set_printer_timeout(Given& given, const std::string& value) {
  given.printer_timeout = value;  // read once the environment's value is known too
  return {};
}

std::string set_paper(Given& given, const std::string& value) {
  const std::optional<Paper> paper = paper_named(value);
  if (!paper) return bad_value(value, "--paper", "give letter or a4");
  given.options.paper = *paper;
  return {};
}

std::string set_drive(Given& given, const std::string& value) {
  int drive = value.size() >= 3 && value[1] == '=' ? drive_index(value[0]) : -1;
  if (drive < 0) return bad_value(value, "--drive", "give X=DIR with X one of A, B, C, D");
  given.drives[static_cast<std::size_t>(drive)] = value.substr(2);
  return {};
}

std::string add_peer(Given& given, const std::string& value) {
  if (!given.peers) given.peers.emplace();
  given.peers->emplace_back(value);
  return {};
}

std::string set_peers_folder(Given& given, const std::string& value) {
  given.peers_folder = value;
  return {};
}

std::string set_station(Given& given, const std::string& value) {
  given.options.station = value;
  return {};
}

std::string set_rig(Given& given, const std::string& value) {
  given.rig = value;  // read once the environment's value is known too
  return {};
}

// The extra mode's label: as long as a contact's mode field, printable, no blank.
std::string set_rig_data_mode(Given& given, const std::string& value) {
  const std::string name = upper_case(value);
  const bool printable =
      std::all_of(name.begin(), name.end(), [](char ch) { return ch > ' ' && ch < 127; });
  if (!printable || name.size() > static_cast<std::size_t>(kContactMode.width)) {
    return bad_value(value, "--rig-data-mode", "give a name of 1 to 5 letters or digits");
  }
  given.options.rig_data_mode = name;
  return {};
}

std::string set_report(Given& given, const std::string& value) {
  given.options.action = ReporterAction::report;
  given.options.report_letter = value;
  return {};
}

// An export to the file `value`.
template <ReporterAction export_action>
std::string set_export(Given& given, const std::string& value) {
  given.options.action = export_action;
  given.options.output = value;
  return {};
}

// The summary: a PDF for a name ending in .pdf, else text ("-" standard output).
std::string set_summary(Given& given, const std::string& value) {
  given.options.action = ReporterAction::summary;
  given.options.output = value;
  return {};
}

// ADDR:PORT, the address an IPv4 one or [IPv6] one, the port 1 to 65535 (0: one the system
// picks, which the program names when it starts).
std::string set_listen(Given& given, const std::string& value) {
  const std::size_t colon = value.rfind(':');
  std::string host = colon == std::string::npos ? std::string() : value.substr(0, colon);
  const auto port =
      colon == std::string::npos ? std::nullopt : whole_number(value.substr(colon + 1));
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']')
    host = host.substr(1, host.size() - 2);
  const bool host_ok = !host.empty() && std::all_of(host.begin(), host.end(), [](char ch) {
    return std::isalnum(static_cast<unsigned char>(ch)) || ch == '.' || ch == ':' || ch == '-';
  });
  if (!host_ok || !port || *port < 0 || *port > 65535) {
    return bad_value(value, "--listen",
                     "give ADDRESS:PORT, such as 127.0.0.1:8073 or 0.0.0.0:8073");
  }
  given.options.listen_host = host;
  given.options.listen_port = static_cast<int>(*port);
  return {};
}

std::string set_copies(Given& given, const std::string& value) {
  const auto copies = whole_number(value);
  if (!copies || *copies < 1 || *copies > 999) {
    return bad_value(value, "--copies", "give a number from 1 to 999");
  }
  given.options.copies = static_cast<int>(*copies);
  return {};
}

std::string set_utc_offset(Given& given, const std::string& value) {
  const auto minutes = utc_offset_minutes(value);
  if (!minutes) return bad_value(value, "--utc-offset", "give +HH:MM or -HH:MM, up to 14 hours");
  given.options.exports.utc_offset_minutes = *minutes;
  return {};
}

bool is_letter_digit_or_hyphen(char ch) {
  return (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') || ch == '-';
}

std::string set_class(Given& given, const std::string& value) {
  const std::string text = upper_case(value);
  const auto digits = text.empty() ? std::nullopt : whole_number(text.substr(0, text.size() - 1));
  const char letter = text.empty() ? ' ' : text.back();
  if (!digits || text[0] == '0' || text[0] == '+' || *digits < 1 || *digits > 99 || letter < 'A' ||
      letter > 'F') {
    return bad_value(value, "--class",
                     "give the number of transmitters, 1 to 99, and a letter A to F, such as 2A");
  }
  given.options.exports.my_class = text;
  return {};
}

std::string set_section(Given& given, const std::string& value) {
  const std::string text = upper_case(value);
  const std::string sections = " " + std::string(kSections) + " ";
  if (text.empty() || text.find(' ') != std::string::npos ||
      sections.find(" " + text + " ") == std::string::npos) {
    return bad_value(value, "--section", "give an ARRL or RAC section: " + std::string(kSections));
  }
  given.options.exports.my_section = text;
  return {};
}

std::string set_contest(Given& given, const std::string& value) {
  const std::string text = upper_case(value);
  if (!std::all_of(text.begin(), text.end(), is_letter_digit_or_hyphen)) {
    return bad_value(value, "--contest",
                     "give a Cabrillo contest name of letters, digits and hyphens, such as "
                     "ARRL-FD or CQ-WW-CW");
  }
  given.options.exports.contest = text;
  return {};
}

// The exchange sent: one or more items, each one word, written with one blank between them.
std::string set_sent(Given& given, const std::string& value) {
  std::string items;
  std::string_view rest(value);
  while (!rest.empty()) {
    const std::size_t blank = rest.find(' ');
    const std::string_view item = rest.substr(0, blank);
    if (!item.empty()) items.append(items.empty() ? "" : " ").append(item);
    rest = blank == std::string_view::npos ? std::string_view() : rest.substr(blank + 1);
  }
  if (items.empty()) {
    return bad_value(value, "--sent", "give the items sent, one word each, such as \"599 MA\"");
  }
  given.options.exports.sent = upper_case(items);
  return {};
}

std::string set_claimed_score(Given& given, const std::string& value) {
  const auto score = whole_number(value);
  if (!score || *score < 0)
    return bad_value(value, "--claimed-score", "give a whole number, 0 or more");
  given.options.exports.claimed_score = *score;
  return {};
}

std::string add_soapbox(Given& given, const std::string& value) {
  given.options.exports.soapbox.push_back(value);
  return {};
}

using X = ExportSettings;
constexpr Goes kExport = Goes::with_export;

// The options that take a value.
constexpr std::array<ValueOption, 33> kValueOptions{{
    {"--home", false, Goes::anywhere, set_home, {}},
    {"--drive", false, Goes::anywhere, set_drive, {}},
    {"--printer", false, Goes::anywhere, set_printer, {}},
    {"--paper", false, Goes::anywhere, set_paper, {}},
    {"--printer-timeout", false, Goes::anywhere, set_printer_timeout, {}},
    {"--peer", false, Goes::anywhere, add_peer, {}},
    {"--peers", false, Goes::anywhere, set_peers_folder, {}},
    {"--station", false, Goes::anywhere, set_station, {}},
    {"--rig", false, Goes::anywhere, set_rig, {}},
    {"--rig-data-mode", false, Goes::anywhere, set_rig_data_mode, {}},
    {"--report", true, Goes::is_action, set_report, {}},
    {"--copies", true, Goes::with_report, set_copies, {}},
    {"--cabrillo", true, Goes::is_action, set_export<ReporterAction::cabrillo>, {}},
    {"--adif", true, Goes::is_action, set_export<ReporterAction::adif>, {}},
    {"--summary", true, Goes::is_action, set_summary, {}},
    {"--listen", false, Goes::anywhere, set_listen, {}},
    {"--utc-offset", true, kExport, set_utc_offset, {}},
    {"--voice-mode", true, kExport, nullptr, {&X::voice_mode, true, "SSB FM AM"}},
    {"--class", true, kExport, set_class, {}},
    {"--section", true, kExport, set_section, {}},
    {"--contest", true, kExport, set_contest, {}},
    {"--sent", true, kExport, set_sent, {}},
    {"--location", true, kExport, nullptr, {&X::location, true, ""}},
    {"--category-operator",
     true,
     kExport,
     nullptr,
     {&X::category_operator, true, "SINGLE-OP MULTI-OP CHECKLOG"}},
    {"--category-station",
     true,
     kExport,
     nullptr,
     {&X::category_station, true,
      "DISTRIBUTED FIXED MOBILE PORTABLE ROVER ROVER-LIMITED ROVER-UNLIMITED EXPEDITION HQ "
      "SCHOOL EXPLORER"}},
    {"--category-transmitter",
     true,
     kExport,
     nullptr,
     {&X::category_transmitter, true, "ONE TWO LIMITED UNLIMITED SWL"}},
    {"--category-power", true, kExport, nullptr, {&X::category_power, true, "HIGH LOW QRP"}},
    {"--claimed-score", true, kExport, set_claimed_score, {}},
    {"--club", true, kExport, nullptr, {&X::club, false, ""}},
    {"--name", true, kExport, nullptr, {&X::name, false, ""}},
    {"--email", true, kExport, nullptr, {&X::email, false, ""}},
    {"--operators", true, kExport, nullptr, {&X::operators, true, ""}},
    {"--soapbox", true, kExport, add_soapbox, {}},
}};

// The options of the radio, which only log follows.
bool log_only(std::string_view name) {
  return name == "--rig" || name == "--rig-data-mode";
}

// The options of the printer, which the board has none of, and the board's own.
bool printer_option(std::string_view name) {
  return name == "--printer" || name == "--paper" || name == "--printer-timeout";
}

const ValueOption* value_option(std::string_view name, Program program) {
  for (const ValueOption& option : kValueOptions) {
    if (option.reporter_only && program != Program::reporter) continue;
    if (log_only(option.name) && program != Program::log) continue;
    if (printer_option(option.name) && program == Program::board) continue;
    if (option.name == "--listen" && program != Program::board) continue;
    if (option.name == name) return &option;
  }
  return nullptr;
}

// The switch an option without a value turns on, or null when `name` is none of them.
bool* flag_option(Options& options, std::string_view name, Program program) {
  if (name == "--help") return &options.show_help;
  if (name == "--version") return &options.show_version;
  if (name == "--drop-dupes" && program == Program::reporter) return &options.drop_dupes;
  return nullptr;
}

bool has_control_character(std::string_view text) {
  return std::any_of(text.begin(), text.end(), [](char ch) {
    const auto code = static_cast<unsigned char>(ch);
    return code < 32 || code == 127;
  });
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
  return "log";
}

OptionsResult parse_options(const std::vector<std::string>& args,
                            const std::function<const char*(const char*)>& getenv,
                            Program program) {
  Given given;
  Options& options = given.options;

  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg.rfind("--", 0) != 0 || arg.size() == 2) {
      return failure("unexpected argument " + in_quotes(arg));
    }
    std::size_t equals = arg.find('=');
    std::string name = arg.substr(0, equals);
    std::optional<std::string> value;
    if (equals != std::string::npos) value = arg.substr(equals + 1);

    if (bool* flag = flag_option(options, name, program)) {
      if (value) return failure("option " + name + " takes no value");
      *flag = true;
      continue;
    }
    const ValueOption* option = value_option(name, program);
    if (option == nullptr) return failure("unknown option " + in_quotes(name));
    if (!value) {
      if (i + 1 >= args.size() || args[i + 1].rfind("--", 0) == 0) {
        return failure("option " + name + " needs a value");
      }
      value = args[++i];
    }
    if (value->empty()) return failure("option " + name + " needs a value");
    // A line break in a value would start a line of its own in an exported file.
    if (option->goes == Goes::with_export && has_control_character(*value)) {
      return failure("option " + name + " takes no control characters");
    }

    switch (option->goes) {
      case Goes::anywhere:
        break;
      case Goes::is_action:
        if (!given.action_option.empty() && given.action_option != name) {
          return failure("give only one of --report, --cabrillo, --adif and --summary");
        }
        given.action_option = name;
        break;
      case Goes::with_report:
        given.report_option = name;
        break;
      case Goes::with_export:
        given.export_option = name;
        break;
    }
    const std::string error =
        option->apply ? option->apply(given, *value) : set_text(given, *option, *value);
    if (!error.empty()) return failure(error);
  }

  const bool exporting =
      options.action == ReporterAction::cabrillo || options.action == ReporterAction::adif;
  if (!given.report_option.empty() && options.action != ReporterAction::report) {
    return failure("option " + given.report_option + " needs --report");
  }
  if (!given.export_option.empty() && !exporting) {
    return failure("option " + given.export_option + " needs --cabrillo or --adif");
  }

  if (!given.home) {
    if (auto value = env_value(getenv, "QVLOX_HOME")) {
      given.home = *value;
    } else if (auto xdg = env_value(getenv, "XDG_DATA_HOME")) {
      given.home = std::filesystem::path(*xdg) / "qvlox";
    } else if (auto user_home = env_value(getenv, "HOME")) {
      given.home = std::filesystem::path(*user_home) / ".local" / "share" / "qvlox";
    } else {
      return failure("no data home folder: give --home DIR or set QVLOX_HOME");
    }
  }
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

  std::string timeout_source = "--printer-timeout";
  if (!given.printer_timeout) {
    given.printer_timeout = env_value(getenv, "QVLOX_PRINTER_TIMEOUT");
    timeout_source = "QVLOX_PRINTER_TIMEOUT";
  }
  if (given.printer_timeout) {
    const auto timeout = timeout_from(*given.printer_timeout);
    if (!timeout) return failure(bad_timeout(*given.printer_timeout, timeout_source));
    options.printer_timeout = *timeout;
  }

  if (!given.peers) given.peers = split_folder_list(env_value(getenv, "QVLOX_PEERS").value_or(""));
  if (auto name = shared_station_name(*given.peers)) {
    return failure("two peer folders are both named " + in_quotes(*name) +
                   ": a station goes by its folder's name");
  }
  options.peers = std::move(*given.peers);

  std::string rig_source = "--rig";
  if (!given.rig && program == Program::log) {
    given.rig = env_value(getenv, "QVLOX_RIG");
    rig_source = "QVLOX_RIG";
  }
  if (given.rig && *given.rig == "list") {
    options.list_rigs = true;
  } else if (given.rig) {
    std::string error;
    options.rig = parse_rig_spec(*given.rig, error);
    if (!options.rig) return failure(bad_value(*given.rig, rig_source, error));
  }
  if (!given.peers_folder) given.peers_folder = env_value(getenv, "QVLOX_PEERS_DIR");
  options.peers_folder = std::move(given.peers_folder);
  return OptionsResult{options, {}};
}

std::string usage_text(Program program, std::string_view invoked_as) {
  std::string text =
      "Usage: " + std::string(invoked_as.empty() ? program_name(program) : invoked_as) +
      " [OPTION]...\n"
      "\n"
      "Options:\n"
      "  --home DIR        the data home folder; drive X (A to D) is the folder DIR/X\n"
      "                    (default $QVLOX_HOME, else $XDG_DATA_HOME/qvlox,\n"
      "                    else ~/.local/share/qvlox)\n"
      "  --drive X=DIR     drive X is the folder DIR, which must exist (repeatable;\n"
      "                    default $QVLOX_DRIVE_X)\n";
  if (program != Program::board) {
    text +=
        "  --printer TARGET  a file or device the printout is appended to, |COMMAND\n"
        "                    to run with the printout on its input, or FILE.pdf\n"
        "                    written as a PDF at the end of each report (default\n"
        "                    $QVLOX_PRINTER, else PRINTER.PRN in the home folder)\n"
        "  --paper SIZE      the paper of a PDF printer target: letter (default) or a4\n"
        "  --printer-timeout SECONDS\n"
        "                    how long the printer may take no byte before that is a\n"
        "                    device fault (default $QVLOX_PRINTER_TIMEOUT, else 10)\n";
  }
  text +=
      "  --peer DIR        a folder holding another station's data files, named by\n"
      "                    the folder's name (repeatable; default $QVLOX_PEERS, a\n"
      "                    colon-separated list)\n"
      "  --peers DIR       a folder whose subfolders hold the other stations' data\n"
      "                    files, one station each, named by the subfolder's name; a\n"
      "                    subfolder that appears there later is taken as it comes\n"
      "                    (default $QVLOX_PEERS_DIR)\n"
      "  --station NAME    this station's name (default the name of its drive folder)\n";
  if (program == Program::log) {
    text +=
        "  --rig SPEC        follow the radio's band and mode through Hamlib: MODEL:PORT\n"
        "                    (1035:/dev/ttyUSB0:38400), or rigctld:HOST:PORT for a\n"
        "                    rigctld already running (default $QVLOX_RIG); --rig list\n"
        "                    prints Hamlib's models\n"
        "  --rig-data-mode NAME\n"
        "                    the extra mode the radio's data modes become (default DATA)\n";
  }
  if (program == Program::board) {
    text +=
        "  --listen ADDR:PORT\n"
        "                    serve the board on this address and port (default\n"
        "                    127.0.0.1:8073; 0.0.0.0:8073 for the site's network)\n";
  }
  text +=
      "  --help            show this text and exit\n"
      "  --version         show the version and exit\n";
  if (program == Program::reporter) {
    text +=
        "  --drop-dupes      leave out every repeat of a duplicate key after its\n"
        "                    earliest contact, in the reports and the exports\n"
        "\n"
        "With --peer, the reports and the exports are of the club's log: drive A: and\n"
        "every peer's contacts together.\n"
        "\n"
        "Without a screen (from a script or cron):\n"
        "  --report LETTER   print report LETTER (A to J, or N) and exit\n"
        "  --copies N        with --report: print N copies (default 1)\n"
        "  --cabrillo FILE   write the log as a Cabrillo 3.0 file (- for standard output)\n"
        "  --adif FILE       write the log as an ADIF 3.1 file (- for standard output)\n"
        "  --summary FILE    write the contest summary (the Field Day entry's numbers):\n"
        "                    a PDF for a name ending in .pdf, else text (- for\n"
        "                    standard output)\n"
        "\n"
        "For --cabrillo and --adif:\n"
        "  --utc-offset +HH:MM  the UTC offset of the contacts logged in local time\n"
        "                    (default: this machine's time zone on each contact's date)\n"
        "  --voice-mode MODE ADIF: the MODE of VOICE contacts: SSB (default), FM or AM\n"
        "  --class CLASS     Field Day: the class sent (Cabrillo needs it), such as 2A\n"
        "  --section SECT    Field Day: the ARRL or RAC section sent (Cabrillo needs it)\n"
        "  --contest NAME    CONTEST: (default ARRL-FD for Field Day, else the contest\n"
        "                    name of the log with hyphens for blanks)\n"
        "  --sent EXCHANGE   the exchange sent, for contests other than Field Day\n"
        "  --location TEXT   LOCATION: (default for Field Day: the section sent)\n"
        "  --category-operator X     SINGLE-OP, MULTI-OP or CHECKLOG\n"
        "  --category-station X      CATEGORY-STATION:\n"
        "  --category-transmitter X  ONE, TWO, LIMITED, UNLIMITED or SWL\n"
        "  --category-power X        HIGH, LOW or QRP\n"
        "  --claimed-score N CLAIMED-SCORE: (default: computed from the contacts written)\n"
        "  --club TEXT, --name TEXT, --email TEXT, --operators \"CALL CALL ...\"\n"
        "                    CLUB:, NAME:, EMAIL:, OPERATORS:\n"
        "  --soapbox TEXT    a SOAPBOX: line (repeatable)\n";
  }
  if (program == Program::board) {
    text +=
        "\n"
        "It serves, read-only, the club's log of drive A: and the peers as one page\n"
        "(/), its numbers as JSON (/summary.json) and its updates as events (/events).\n";
  }
  text += "\nOptions may also be written --option=VALUE.\n";
  return text;
}

}  // namespace qvlox
