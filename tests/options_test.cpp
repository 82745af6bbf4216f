#include "platform/options.hpp"

#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace qvlox {
namespace {

using Env = std::map<std::string, std::string>;

struct Case {
  const char* name;
  std::vector<std::string> args;
  Env env;
  // The expected result as one line: "home=... A=... B=... C=... D=... printer=... paper=a4 help
  // version" (the paper only when not Letter), or "error: <text the message must contain>".
  std::string expected;
};

std::string describe(const OptionsResult& result) {
  if (!result.options) return "error: " + result.error;
  const Options& o = *result.options;
  std::ostringstream out;
  out << "home=" << o.home.string();
  for (int d = 0; d < 4; ++d) {
    if (o.drives[d]) out << ' ' << static_cast<char>('A' + d) << '=' << o.drives[d]->string();
  }
  out << " printer=" << o.printer;
  if (o.paper == Paper::a4) out << " paper=a4";
  if (o.printer_timeout != kDefaultPrinterTimeout) {
    out << " printer-timeout=" << o.printer_timeout.count() << "ms";
  }
  if (o.show_help) out << " help";
  if (o.show_version) out << " version";
  return out.str();
}

TEST(Options, CommandLineAndEnvironment) {
  const Env user{{"HOME", "/u"}};
  const std::vector<Case> cases = {
      {"defaults under the user's home",
       {},
       user,
       "home=/u/.local/share/qvlox printer=/u/.local/share/qvlox/PRINTER.PRN"},
      {"XDG data home",
       {},
       {{"HOME", "/u"}, {"XDG_DATA_HOME", "/x"}},
       "home=/x/qvlox printer=/x/qvlox/PRINTER.PRN"},
      {"QVLOX_HOME beats XDG",
       {},
       {{"XDG_DATA_HOME", "/x"}, {"QVLOX_HOME", "/q"}},
       "home=/q printer=/q/PRINTER.PRN"},
      {"--home beats QVLOX_HOME",
       {"--home", "/h"},
       {{"QVLOX_HOME", "/q"}},
       "home=/h printer=/h/PRINTER.PRN"},
      {"--home=DIR", {"--home=/h"}, {}, "home=/h printer=/h/PRINTER.PRN"},
      {"empty variables count as unset",
       {},
       {{"HOME", "/u"}, {"QVLOX_HOME", ""}},
       "home=/u/.local/share/qvlox printer=/u/.local/share/qvlox/PRINTER.PRN"},
      {"drives from options, case-blind, repeatable",
       {"--drive", "a=/fa", "--drive=C=/fc", "--home", "/h"},
       {},
       "home=/h A=/fa C=/fc printer=/h/PRINTER.PRN"},
      {"a drive given twice: the last holds",
       {"--home=/h", "--drive=B=/1", "--drive=b=/2"},
       {},
       "home=/h B=/2 printer=/h/PRINTER.PRN"},
      {"drives from the environment, options beat them",
       {"--home=/h", "--drive=D=/od"},
       {{"QVLOX_DRIVE_A", "/ea"}, {"QVLOX_DRIVE_D", "/ed"}},
       "home=/h A=/ea D=/od printer=/h/PRINTER.PRN"},
      {"a drive folder may hold '='",
       {"--home=/h", "--drive", "A=/x=y"},
       {},
       "home=/h A=/x=y printer=/h/PRINTER.PRN"},
      {"printer from the environment",
       {"--home=/h"},
       {{"QVLOX_PRINTER", "|lp -o raw"}},
       "home=/h printer=|lp -o raw"},
      {"--printer beats QVLOX_PRINTER",
       {"--home=/h", "--printer", "/dev/usb/lp0"},
       {{"QVLOX_PRINTER", "/p"}},
       "home=/h printer=/dev/usb/lp0"},
      {"--printer=|command",
       {"--home=/h", "--printer=|cat >/tmp/x"},
       {},
       "home=/h printer=|cat >/tmp/x"},
      {"printer timeout in seconds, fractions allowed",
       {"--home=/h", "--printer-timeout", "0.5"},
       {},
       "home=/h printer=/h/PRINTER.PRN printer-timeout=500ms"},
      {"printer timeout from the environment, the option beats it",
       {"--home=/h", "--printer-timeout=30"},
       {{"QVLOX_PRINTER_TIMEOUT", "2"}},
       "home=/h printer=/h/PRINTER.PRN printer-timeout=30000ms"},
      {"printer timeout from the environment",
       {"--home=/h"},
       {{"QVLOX_PRINTER_TIMEOUT", "2"}},
       "home=/h printer=/h/PRINTER.PRN printer-timeout=2000ms"},
      {"a PDF printer on A4, the size case-blind",
       {"--home=/h", "--printer", "/r/log.pdf", "--paper", "A4"},
       {},
       "home=/h printer=/r/log.pdf paper=a4"},
      {"--paper=letter, the default",
       {"--home=/h", "--paper=letter"},
       {},
       "home=/h printer=/h/PRINTER.PRN"},
      {"help and version",
       {"--help", "--version"},
       user,
       "home=/u/.local/share/qvlox printer=/u/.local/share/qvlox/PRINTER.PRN help version"},
      // Bad input: one line naming what is wrong.
      {"unknown option", {"--colour"}, user, "error: unknown option \"--colour\""},
      {"single dash", {"-h"}, user, "error: unexpected argument \"-h\""},
      {"stray argument", {"--home", "/h", "extra"}, user, "error: unexpected argument \"extra\""},
      {"missing value", {"--home"}, user, "error: option --home needs a value"},
      {"an option where the value should be",
       {"--home", "--printer=/p"},
       user,
       "error: option --home needs a value"},
      {"empty value", {"--printer="}, user, "error: option --printer needs a value"},
      {"drive E", {"--drive", "E=/e"}, user, "error: bad value \"E=/e\" for --drive"},
      {"drive without folder", {"--drive", "A="}, user, "error: bad value \"A=\" for --drive"},
      {"drive without '='", {"--drive", "A/x"}, user, "error: bad value \"A/x\" for --drive"},
      {"paper size not offered",
       {"--paper", "legal"},
       user,
       "error: bad value \"legal\" for --paper: give letter or a4"},
      {"help takes no value", {"--help=yes"}, user, "error: option --help takes no value"},
      {"no home at all", {}, {}, "error: no data home folder"},
      {"zero printer timeout",
       {"--printer-timeout=0"},
       user,
       "error: bad value \"0\" for --printer-timeout"},
      {"negative printer timeout",
       {"--printer-timeout=-1"},
       user,
       "error: bad value \"-1\" for --printer-timeout"},
      {"printer timeout with a unit",
       {"--printer-timeout=5s"},
       user,
       "error: bad value \"5s\" for --printer-timeout"},
      {"printer timeout beyond an hour",
       {"--printer-timeout=1e9"},
       user,
       "error: bad value \"1e9\" for --printer-timeout"},
      {"printer timeout not a number",
       {"--printer-timeout=nan"},
       user,
       "error: bad value \"nan\" for --printer-timeout"},
      {"bad printer timeout in the environment",
       {},
       {{"HOME", "/u"}, {"QVLOX_PRINTER_TIMEOUT", "soon"}},
       "error: bad value \"soon\" for QVLOX_PRINTER_TIMEOUT"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Env env = c.env;
    OptionsResult result = parse_options(c.args, [&env](const char* name) -> const char* {
      auto found = env.find(name);
      return found == env.end() ? nullptr : found->second.c_str();
    });
    std::string got = describe(result);
    if (c.expected.rfind("error: ", 0) == 0) {
      EXPECT_EQ(got.rfind(c.expected, 0), 0u) << got;
      EXPECT_EQ(result.error.find('\n'), std::string::npos) << result.error;
    } else {
      EXPECT_EQ(got, c.expected);
    }
  }
}

TEST(Options, UsageNamesEveryOptionAndFitsTheScreen) {
  std::string usage = usage_text("log");
  EXPECT_EQ(usage.rfind("Usage: log ", 0), 0u);
  for (const char* option :
       {"--home", "--drive", "--printer", "--printer-timeout", "--paper", "--help", "--version"}) {
    EXPECT_NE(usage.find(option), std::string::npos) << option;
  }
  std::istringstream lines(usage);
  for (std::string line; std::getline(lines, line);) EXPECT_LE(line.size(), 80u) << line;
}

}  // namespace
}  // namespace qvlox
