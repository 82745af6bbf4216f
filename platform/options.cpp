#include "platform/options.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string_view>
#include <utility>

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

}  // namespace

OptionsResult parse_options(const std::vector<std::string>& args,
                            const std::function<const char*(const char*)>& getenv) {
  Options options;
  std::optional<std::filesystem::path> home;
  std::optional<std::string> printer;
  std::optional<std::string> printer_timeout;
  std::array<std::optional<std::filesystem::path>, 4> drives{};

  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg.rfind("--", 0) != 0 || arg.size() == 2) {
      return failure("unexpected argument " + in_quotes(arg));
    }
    std::size_t equals = arg.find('=');
    std::string name = arg.substr(0, equals);
    std::optional<std::string> value;
    if (equals != std::string::npos) value = arg.substr(equals + 1);

    if (name == "--help" || name == "--version") {
      if (value) return failure("option " + name + " takes no value");
      (name == "--help" ? options.show_help : options.show_version) = true;
      continue;
    }
    if (name != "--home" && name != "--drive" && name != "--printer" && name != "--paper" &&
        name != "--printer-timeout") {
      return failure("unknown option " + in_quotes(name));
    }
    if (!value) {
      if (i + 1 >= args.size() || args[i + 1].rfind("--", 0) == 0) {
        return failure("option " + name + " needs a value");
      }
      value = args[++i];
    }
    if (value->empty()) return failure("option " + name + " needs a value");

    if (name == "--home") {
      home = *value;
    } else if (name == "--printer") {
      printer = *value;
    } else if (name == "--paper") {
      const std::optional<Paper> paper = paper_named(*value);
      if (!paper)
        return failure("bad value " + in_quotes(*value) + " for --paper: give letter or a4");
      options.paper = *paper;
    } else if (name == "--printer-timeout") {
      printer_timeout = *value;
    } else {
      int drive = value->size() >= 3 && (*value)[1] == '=' ? drive_index((*value)[0]) : -1;
      if (drive < 0) {
        return failure("bad value " + in_quotes(*value) +
                       " for --drive: give X=DIR with X one of A, B, C, D");
      }
      drives[drive] = value->substr(2);
    }
  }

  if (!home) {
    if (auto value = env_value(getenv, "QVLOX_HOME")) {
      home = *value;
    } else if (auto xdg = env_value(getenv, "XDG_DATA_HOME")) {
      home = std::filesystem::path(*xdg) / "qvlox";
    } else if (auto user_home = env_value(getenv, "HOME")) {
      home = std::filesystem::path(*user_home) / ".local" / "share" / "qvlox";
    } else {
      return failure("no data home folder: give --home DIR or set QVLOX_HOME");
    }
  }
  options.home = *home;

  for (std::size_t d = 0; d < drives.size(); ++d) {
    if (drives[d]) {
      options.drives[d] = drives[d];
      continue;
    }
    std::string variable = std::string("QVLOX_DRIVE_") + kDrives[d];
    if (auto value = env_value(getenv, variable.c_str())) options.drives[d] = *value;
  }

  if (!printer) printer = env_value(getenv, "QVLOX_PRINTER");
  options.printer = printer ? *printer : (options.home / "PRINTER.PRN").string();

  std::string timeout_source = "--printer-timeout";
  if (!printer_timeout) {
    printer_timeout = env_value(getenv, "QVLOX_PRINTER_TIMEOUT");
    timeout_source = "QVLOX_PRINTER_TIMEOUT";
  }
  if (printer_timeout) {
    const auto timeout = timeout_from(*printer_timeout);
    if (!timeout) return failure(bad_timeout(*printer_timeout, timeout_source));
    options.printer_timeout = *timeout;
  }
  return OptionsResult{options, {}};
}

std::string usage_text(const std::string& program) {
  return "Usage: " + program +
         " [OPTION]...\n"
         "\n"
         "Options:\n"
         "  --home DIR        the data home folder; drive X (A to D) is the folder DIR/X\n"
         "                    (default $QVLOX_HOME, else $XDG_DATA_HOME/qvlox,\n"
         "                    else ~/.local/share/qvlox)\n"
         "  --drive X=DIR     drive X is the folder DIR, which must exist (repeatable;\n"
         "                    default $QVLOX_DRIVE_X)\n"
         "  --printer TARGET  a file or device the printout is appended to, |COMMAND\n"
         "                    to run with the printout on its input, or FILE.pdf\n"
         "                    written as a PDF at the end of each report (default\n"
         "                    $QVLOX_PRINTER, else PRINTER.PRN in the home folder)\n"
         "  --paper SIZE      the paper of a PDF printer target: letter (default) or a4\n"
         "  --printer-timeout SECONDS\n"
         "                    how long the printer may take no byte before that is a\n"
         "                    device fault (default $QVLOX_PRINTER_TIMEOUT, else 10)\n"
         "  --help            show this text and exit\n"
         "  --version         show the version and exit\n"
         "\n"
         "Options may also be written --option=VALUE.\n";
}

}  // namespace qvlox
