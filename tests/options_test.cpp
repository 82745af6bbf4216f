/*
 * Checks how the log and reporter programs turn command-line arguments and environment variables
 * into settings. Most tests are tables: a row's arguments go to a parser together with a lookup
 * function that stands in for the process environment, the result is flattened into one line of
 * text, and that line is compared with the row's expectation. Because a setting left at its
 * default is mostly omitted from the line, a row names what it changes, and a change nobody asked
 * for also fails it. Refused input is matched on its message instead. The last test reads the
 * usage texts rather than the parsers.
 */
#include "log/log_options.hpp"
#include "reporter/reporter_options.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace qvlox {
namespace {

using Env = std::map<std::string, std::string>;

// A row is self-contained: an empty env means that no variable is set, not even HOME. A row that
// should be accepted must therefore supply a data home itself, by --home or by a variable, or the
// parser answers "no data home folder".
struct Case {
  // Used only to label a failure, so it can be reworded freely.
  const char* name;
  // The arguments without the program's own name: the first element is already an option.
  std::vector<std::string> args;
  // A variable mapped to "" is present but empty, which the parser must treat like one that is
  // absent; a variable missing from the map is looked up as null.
  Env env;
  // The expected result as one line: "home=... A=... B=... C=... D=... printer=... paper=a4 help
  // version" (the paper only when not Letter), or "error: <text the message must contain>".
  std::string expected;
};

// Flattens the settings in a fixed order, so the expected lines must keep that order too. Home and
// printer are printed without a condition; the other parts appear only when set or when they
// differ from their default. Log's own settings, such as the rig and the keyer, are not printed
// here but in the tests further down.
std::string describe(const OptionsResult<LogOptions>& result) {
  // The error is read first because a refused command line leaves options empty, and dereferencing
  // it below would be undefined.
  if (!result.options) return "error: " + result.error;
  const Options& o = *result.options;
  std::ostringstream out;
  out << "home=" << o.home.string();
  // Index 0 to 3 stands for drive A to D, so "--drive=C=/fc" lands in drives[2] and prints as "
  // C=/fc".
  for (int d = 0; d < 4; ++d) {
    // 'A' + d is an int; without the cast the stream would print 65 instead of A.
    if (o.drives[d]) out << ' ' << static_cast<char>('A' + d) << '=' << o.drives[d]->string();
  }
  out << " printer=" << o.printer;
  if (o.paper == Paper::a4) out << " paper=a4";
  // A timeout equal to the default leaves no trace in the line, so a row must use another value to
  // prove that its option was read. Seconds come out as milliseconds: "0.5" prints as 500ms and
  // "30" as 30000ms.
  if (o.printer_timeout != kDefaultPrinterTimeout) {
    out << " printer-timeout=" << o.printer_timeout.count() << "ms";
  }
  // Peers print in stored order and as stored, so a row also pins that order and that the trailing
  // slash of "/p/S2/" is kept.
  for (const auto& peer : o.peers) out << " peer=" << peer.string();
  // "peers=" is the one folder that holds peers, as opposed to the single "peer=" entries above;
  // both may be set at once.
  if (o.peers_folder) out << " peers=" << o.peers_folder->string();
  if (!o.station.empty()) out << " station=" << o.station;
  // Help and version are flags beside the other settings, not an early exit: the row that asks for
  // both still expects home and printer to be filled in.
  if (o.show_help) out << " help";
  if (o.show_version) out << " version";
  return out.str();
}

// Pins the order of precedence: an option beats its variable, and the variable beats the default.
// For the data home that means --home, then QVLOX_HOME, then XDG_DATA_HOME, then HOME. The first
// two are taken as they are, while "qvlox" is appended to XDG_DATA_HOME and ".local/share/qvlox"
// to HOME. The printer defaults to PRINTER.PRN in whichever folder wins, so changing the home
// changes both parts of the expected line.
TEST(Options, CommandLineAndEnvironment) {
  // Error rows mostly carry this HOME so that the fault they are about is the only one; otherwise
  // the missing data home could be what is reported.
  const Env user{{"HOME", "/u"}};
  // Some results follow from how values are split. A drive is cut at its first '=', so "A=/x=y" is
  // drive A with folder "/x=y". QVLOX_PEERS is cut at ':' and empty pieces are dropped, so
  // ":/p/S2::/q/S3:" gives two peers. Peers clash on their last folder name, whatever the path
  // before it and any trailing slash or "." in it: "/a/S2" and "/b/S2/" are both S2. Drives may
  // repeat by letter but not for the same letter, in either case.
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
      {"peers from options, in their order, and the station's name",
       {"--home=/h", "--peer", "/p/S3", "--peer=/p/S2/", "--station", "TENT 1"},
       {},
       "home=/h printer=/h/PRINTER.PRN peer=/p/S3 peer=/p/S2/ station=TENT 1"},
      {"peers from the environment, empty entries skipped",
       {"--home=/h"},
       {{"QVLOX_PEERS", ":/p/S2::/q/S3:"}},
       "home=/h printer=/h/PRINTER.PRN peer=/p/S2 peer=/q/S3"},
      {"--peer beats QVLOX_PEERS",
       {"--home=/h", "--peer=/o/S4"},
       {{"QVLOX_PEERS", "/p/S2:/p/S3"}},
       "home=/h printer=/h/PRINTER.PRN peer=/o/S4"},
      {"a peers folder beside a peer, from the option or the environment",
       {"--home=/h", "--peers", "/club", "--peer=/o/S4"},
       {{"QVLOX_PEERS_DIR", "/other"}},
       "home=/h printer=/h/PRINTER.PRN peer=/o/S4 peers=/club"},
      {"a peers folder from QVLOX_PEERS_DIR",
       {"--home=/h"},
       {{"QVLOX_PEERS_DIR", "/club"}},
       "home=/h printer=/h/PRINTER.PRN peers=/club"},
      // Bad input: one line naming what is wrong.
      {"two peers of one name",
       {"--peer", "/a/S2", "--peer", "/b/S2/"},
       user,
       "error: two peer folders are both named \"S2\""},
      {"two peers of one name in the environment",
       {},
       {{"HOME", "/u"}, {"QVLOX_PEERS", "/a/S2:/b/./S2"}},
       "error: two peer folders are both named \"S2\""},
      {"peer without folder", {"--peer="}, user, "error: option --peer needs a value"},
      {"station without name", {"--station"}, user, "error: option --station needs a value"},
      {"unknown option", {"--colour"}, user, "error: unknown option \"--colour\""},
      // Given twice, a value would be dropped without a word.
      {"a drive given twice",
       {"--home=/h", "--drive=B=/1", "--drive=b=/2"},
       {},
       "error: option --drive is given twice for drive B: give each drive once"},
      {"an option given twice, either way of writing it",
       {"--home", "/h", "--printer=/p", "--printer", "/q"},
       {},
       "error: option --printer is given twice"},
      {"a switch given twice", {"--help", "--help"}, user, "error: option --help is given twice"},
      {"an option given on the command line beats its variable",
       {"--home=/h", "--printer=/p"},
       {{"QVLOX_PRINTER", "/q"}},
       "home=/h printer=/p"},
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
    // The rows share the same EXPECT lines, so without this a failure would not tell which row it
    // came from.
    SCOPED_TRACE(c.name);
    // The lookup returns pointers into these strings, so the map has to outlive the parser call;
    // it lives to the end of this pass.
    Env env = c.env;
    OptionsResult<LogOptions> result =
        parse_log_options(c.args, [&env](const char* name) -> const char* {
          // find() and not operator[]: the latter would insert an empty string for an unknown name
          // and return a non-null pointer, making an unset variable look set. Null for unset
          // follows the convention of std::getenv.
          auto found = env.find(name);
          return found == env.end() ? nullptr : found->second.c_str();
        });
    std::string got = describe(result);
    // rfind with position 0 can match only at the start, so this is a test for the prefix.
    if (c.expected.rfind("error: ", 0) == 0) {
      // The comparison is anchored at the start but open at the end: the message may go on after
      // the expected text, with a hint for instance, but nothing may come before it. If the parser
      // wrongly accepts the input, got has no "error: " and this fails as well.
      EXPECT_EQ(got.rfind(c.expected, 0), 0u) << got;
      // A message has to fit on one line, whatever the rejected value contained.
      EXPECT_EQ(result.error.find('\n'), std::string::npos) << result.error;
    } else {
      // Accepted input is compared as a whole, so an extra or missing setting fails the row too.
      EXPECT_EQ(got, c.expected);
    }
  }
}

// The options of reporter's jobs without a screen, as one line: "report=A copies=2",
// "cabrillo=FILE class=2A ...", or "error: <text the message must contain>".
std::string describe_job(const OptionsResult<ReporterOptions>& result) {
  // As in describe(), options may be read only after this check.
  if (!result.options) return "error: " + result.error;
  const ReporterOptions& o = *result.options;
  const ExportSettings& x = o.exports;
  std::ostringstream out;
  // Only the report job prints copies, and only the file-writing jobs print an output. There is no
  // default branch, so a new action needs its own case here or its jobs would begin with an empty
  // text.
  switch (o.action) {
    case ReporterAction::menu:
      out << "menu";
      break;
    case ReporterAction::report:
      // The letter is printed as it was typed, "a" staying "a", and copies is 1 when the option is
      // absent.
      out << "report=" << o.report_letter << " copies=" << o.copies;
      break;
    case ReporterAction::cabrillo:
      out << "cabrillo=" << o.output;
      break;
    case ReporterAction::adif:
      out << "adif=" << o.output;
      break;
    case ReporterAction::summary:
      out << "summary=" << o.output;
      break;
    case ReporterAction::call_history:
      out << "call-history=" << o.output;
      break;
  }
  // Keeps unset texts out of the line, so a row lists only the header fields it gave. The calls
  // below fix the order in which those fields must stand in an expected line.
  const auto text = [&out](const char* name, const std::string& value) {
    if (!value.empty()) out << ' ' << name << '=' << value;
  };
  // Tested for presence and not for zero, so an offset of 0 would still be printed. The value is
  // signed minutes: "-05:00" is -(5 * 60) = -300 and "+0530" is 5 * 60 + 30 = 330.
  if (x.utc_offset_minutes) out << " offset=" << *x.utc_offset_minutes;
  text("contest", x.contest);
  text("sent", x.sent);
  text("class", x.my_class);
  text("section", x.my_section);
  text("location", x.location);
  text("operator", x.category_operator);
  text("station", x.category_station);
  text("transmitter", x.category_transmitter);
  text("power", x.category_power);
  // Also an optional: a claimed score of 0 is a valid value and differs from no claim.
  if (x.claimed_score) out << " score=" << *x.claimed_score;
  text("club", x.club);
  text("name", x.name);
  text("email", x.email);
  text("operators", x.operators);
  // One part for each line, which shows that repeated --soapbox options are collected in order and
  // not overwritten or joined.
  for (const std::string& line : x.soapbox) out << " soapbox=" << line;
  // SSB is the default, so an adif job without --voice-mode prints no voice.
  if (x.voice_mode != "SSB") out << " voice=" << x.voice_mode;
  if (o.drop_dupes) out << " drop-dupes";
  if (o.power_multiplier) out << " power-multiplier=" << *o.power_multiplier;
  return out.str();
}

// Covers three kinds of rule for reporter: at most one job may be chosen, an option is refused
// unless the job it belongs to is given, and values are checked and normalised. --drop-dupes is
// the exception that is accepted even with the menu.
TEST(Options, ReporterJobsWithoutAScreen) {
  // No environment here, unlike Case: these rows run with no variable set.
  struct JobCase {
    const char* name;
    std::vector<std::string> args;
    std::string expected;
  };
  // Codes are upper-cased while free text keeps its case: operators "w1aw k1abc" become "W1AW
  // K1ABC", but the name stays "Ann Smith". The exchange sent also loses outer blanks and has
  // inner runs cut to one, so " 599   ma " is "599 MA". Limits are tested on both sides: an offset
  // of -14:00 passes as -840 and +14:30 does not; class 12f passes as 12F, while 0A, 100A and 2Z
  // do not. An offset needs its sign, so "4" and "05:30" are refused.
  const std::vector<JobCase> cases = {
      {"no job: the menu", {}, "menu"},
      {"a report, the letter as given", {"--report", "a"}, "report=a copies=1"},
      {"copies, --opt=value forms", {"--report=B", "--copies=3"}, "report=B copies=3"},
      {"Cabrillo with the Field Day exchange, upper-cased",
       {"--cabrillo", "out.log", "--class", "2a", "--section=ct"},
       "cabrillo=out.log class=2A section=CT"},
      {"every header option",
       {"--cabrillo=-",
        "--contest",
        "arrl-vhf-jun",
        "--sent",
        "fn42",
        "--location=ma",
        "--category-operator",
        "single-op",
        "--category-station",
        "portable",
        "--category-transmitter",
        "one",
        "--category-power",
        "qrp",
        "--claimed-score",
        "12",
        "--club",
        "Yankee Club",
        "--name",
        "Ann Smith",
        "--email",
        "ann@example.org",
        "--operators",
        "w1aw k1abc",
        "--soapbox",
        "Fun",
        "--soapbox=Rain, then sun"},
       "cabrillo=- contest=ARRL-VHF-JUN sent=FN42 location=MA operator=SINGLE-OP "
       "station=PORTABLE transmitter=ONE power=QRP score=12 club=Yankee Club name=Ann Smith "
       "email=ann@example.org operators=W1AW K1ABC soapbox=Fun soapbox=Rain, then sun"},
      {"a class of two digits, a section of RAC, the exchange sent in one-blank items",
       {"--cabrillo=x", "--class=12f", "--section=gh", "--sent", " 599   ma "},
       "cabrillo=x sent=599 MA class=12F section=GH"},
      {"ADIF voice mode, either case",
       {"--adif", "x.adi", "--voice-mode", "fm"},
       "adif=x.adi voice=FM"},
      {"UTC offsets: hours and minutes",
       {"--adif=-", "--utc-offset", "-05:00"},
       "adif=- offset=-300"},
      {"UTC offsets: four digits", {"--adif=-", "--utc-offset=+0530"}, "adif=- offset=330"},
      {"UTC offsets: hours alone", {"--adif=-", "--utc-offset=+9"}, "adif=- offset=540"},
      {"UTC offsets: the widest", {"--adif=-", "--utc-offset=-14:00"}, "adif=- offset=-840"},
      {"UTC offsets: the summary's times",
       {"--summary=-", "--utc-offset=-04:00"},
       "summary=- offset=-240"},
      {"repeats dropped, in the menu or a job", {"--drop-dupes"}, "menu drop-dupes"},
      {"a call history", {"--call-history=fd.csv"}, "call-history=fd.csv"},
      {"a call history and another job",
       {"--call-history=x", "--adif=y"},
       "error: give only one of --report, --cabrillo, --adif, --summary and --call-history"},
      {"repeats dropped from an export", {"--adif=-", "--drop-dupes"}, "adif=- drop-dupes"},
      {"the Field Day power multiplier of the score",
       {"--summary=-", "--power-multiplier", "5"},
       "summary=- power-multiplier=5"},
      // Refused: one line naming what is wrong.
      {"two jobs", {"--report=A", "--adif=x"}, "error: give only one of --report, --cabrillo"},
      {"copies without a report", {"--copies=2"}, "error: option --copies needs --report"},
      {"copies with an export", {"--adif=x", "--copies=2"}, "error: option --copies needs"},
      {"an export option without an export",
       {"--report=A", "--class=2A"},
       "error: option --class needs --cabrillo"},
      {"the times' offset without a job that dates contacts",
       {"--report=A", "--utc-offset=+01:00"},
       "error: option --utc-offset needs --cabrillo, --adif or --summary"},
      {"the power multiplier without a job that claims a score",
       {"--adif=x", "--power-multiplier=5"},
       "error: option --power-multiplier needs --cabrillo or --summary"},
      {"a Cabrillo option with ADIF",
       {"--adif=x", "--soapbox=Rain"},
       "error: option --soapbox needs --cabrillo"},
      {"an ADIF option with Cabrillo",
       {"--cabrillo=x", "--voice-mode=FM"},
       "error: option --voice-mode needs --adif"},
      {"an export given twice",
       {"--cabrillo=a.log", "--cabrillo=b.log"},
       "error: option --cabrillo is given twice"},
      {"an option given twice",
       {"--cabrillo=x", "--class=2A", "--class=3A"},
       "error: option --class is given twice"},
      {"repeatable: soapbox lines",
       {"--cabrillo=x", "--soapbox=Rain", "--soapbox=Sun"},
       "cabrillo=x soapbox=Rain soapbox=Sun"},
      {"no copies", {"--report=A", "--copies=0"}, "error: bad value \"0\" for --copies"},
      {"copies not a number", {"--report=A", "--copies=2x"}, "error: bad value \"2x\""},
      {"offset past 14 hours",
       {"--adif=x", "--utc-offset=+14:30"},
       "error: bad value \"+14:30\" for --utc-offset"},
      {"offset minutes of one digit", {"--adif=x", "--utc-offset=+5:3"}, "error: bad value"},
      {"an offset without its sign",
       {"--adif=x", "--utc-offset=4"},
       "error: bad value \"4\" for --utc-offset: give +HH:MM east of UTC or -HH:MM west of it"},
      {"an offset of hours and minutes without its sign",
       {"--adif=x", "--utc-offset=05:30"},
       "error: bad value \"05:30\" for --utc-offset"},
      {"offset minutes past 59", {"--adif=x", "--utc-offset=+0560"}, "error: bad value"},
      {"offset of letters", {"--adif=x", "--utc-offset=EST"}, "error: bad value"},
      {"a voice mode ADIF does not give VOICE",
       {"--adif=x", "--voice-mode=CW"},
       "error: bad value \"CW\" for --voice-mode: give one of SSB FM AM"},
      {"a power category Cabrillo lacks",
       {"--cabrillo=x", "--category-power=medium"},
       "error: bad value \"medium\" for --category-power"},
      {"a power multiplier the Field Day rules do not give",
       {"--cabrillo=x", "--power-multiplier=3"},
       "error: bad value \"3\" for --power-multiplier: give 5 (QRP), 2 (100 W or less) or 1 "
       "(more)"},
      {"a power multiplier of a fraction",
       {"--summary=x", "--power-multiplier=2.5"},
       "error: bad value \"2.5\" for --power-multiplier"},
      {"a negative score",
       {"--cabrillo=x", "--claimed-score=-5"},
       "error: bad value \"-5\" for --claimed-score: give a whole number, 0 or more"},
      {"a station category Cabrillo lacks",
       {"--cabrillo=x", "--category-station", "BANANA BOAT"},
       "error: bad value \"BANANA BOAT\" for --category-station: give one of DISTRIBUTED FIXED"},
      {"a class of no transmitter letter A to F",
       {"--cabrillo=x", "--class=2Z"},
       "error: bad value \"2Z\" for --class: give the number of transmitters, 1 to 99, and a "
       "letter A to F"},
      {"a class of more than 99 transmitters",
       {"--cabrillo=x", "--class=100A"},
       "error: bad value"},
      {"a class of no transmitter", {"--cabrillo=x", "--class=0A"}, "error: bad value"},
      {"a class with a blank", {"--cabrillo=x", "--class=2 A"}, "error: bad value"},
      {"a section not on the list",
       {"--cabrillo=x", "--section=ZZ"},
       "error: bad value \"ZZ\" for --section: give an ARRL or RAC section: CT EMA"},
      {"a section split since", {"--cabrillo=x", "--section=ON"}, "error: bad value \"ON\""},
      {"a section with a blank", {"--cabrillo=x", "--section=C T"}, "error: bad value"},
      {"a contest name with a blank",
       {"--cabrillo=x", "--contest", "arrl fd"},
       "error: bad value \"arrl fd\" for --contest: give a Cabrillo contest name of letters"},
      {"an empty exchange sent", {"--cabrillo=x", "--sent= "}, "error: bad value \" \" for --sent"},
      {"a score that is not whole",
       {"--cabrillo=x", "--claimed-score=12.5"},
       "error: bad value \"12.5\" for --claimed-score"},
      {"a line break in a header text",
       {"--cabrillo=x", "--soapbox=a\nQSO: fake"},
       "error: option --soapbox takes no control characters"},
      {"an empty export file name", {"--adif="}, "error: option --adif needs a value"},
      {"a value for --drop-dupes", {"--drop-dupes=yes"}, "error: option --drop-dupes takes no"},
  };
  for (const JobCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The row is const, so the arguments are copied before one is added.
    std::vector<std::string> args = c.args;
    // With no variables set, this is what gives a row its data home. It is added here once, so the
    // rows leave --home out.
    args.push_back("--home=/h");
    const OptionsResult<ReporterOptions> result =
        parse_reporter_options(args, [](const char*) -> const char* { return nullptr; });
    const std::string got = describe_job(result);
    if (c.expected.rfind("error: ", 0) == 0) {
      // Expected texts may stop early: "error: bad value" alone accepts any message that begins
      // so, whereas a longer text also pins the hint on what to give.
      EXPECT_EQ(got.rfind(c.expected, 0), 0u) << got;
      // This bites in the soapbox row whose value holds a line break: a message that quoted that
      // value raw would run over two lines.
      EXPECT_EQ(result.error.find('\n'), std::string::npos) << result.error;
    } else {
      EXPECT_EQ(got, c.expected);
    }
  }
}

// Feeds options known to reporter to log's parser, which must refuse them as unknown and not
// ignore them. The whole message is compared, so it must name the option without its value.
TEST(Options, TheJobOptionsAreReportersAlone) {
  for (const char* option :
       {"--report=A", "--cabrillo=x", "--adif=x", "--copies=2", "--class=2A", "--utc-offset=+01:00",
        "--voice-mode=FM", "--soapbox=x", "--drop-dupes"}) {
    SCOPED_TRACE(option);
    const OptionsResult<LogOptions> result = parse_log_options(
        {option, "--home=/h"}, [](const char*) -> const char* { return nullptr; });
    // Cuts the option at '=': "--report=A" gives "--report". "--drop-dupes" has no '=', so find
    // returns npos and substr keeps the whole text.
    const std::string name = std::string(option).substr(0, std::string(option).find('='));
    EXPECT_EQ(result.error, "unknown option \"" + name + "\"");
  }
}

// --rig and QVLOX_RIG name the radio of log; reporter takes neither.
TEST(Options, TheRadioOfTheLog) {
  // These rows have no name; their arguments serve as the label in a failure.
  struct RigCase {
    std::vector<std::string> args;
    Env env;
    std::string expected;  // "model=N port=P baud=B data=NAME", "list", or "error: <text>"
  };
  // The return type is spelled out because the branches return both std::string and a literal,
  // which a lambda could not deduce to one type.
  const auto describe_rig = [](const OptionsResult<LogOptions>& result) -> std::string {
    if (!result.options) return "error: " + result.error;
    const LogOptions& o = *result.options;
    // Asking for the list comes first and hides the rest, so the "list" row says nothing about the
    // radio or the data mode.
    if (o.list_rigs) return "list";
    std::string text = "data=" + o.rig_data_mode;
    // The data mode is printed even without a radio, so the row with no arguments still pins its
    // default, DATA.
    if (o.rig) {
      // A part that was not given shows as its empty value: "--rig 1" has an empty port, and a
      // missing speed is baud 0.
      text = "model=" + std::to_string(o.rig->model) + " port=" + o.rig->port +
             " baud=" + std::to_string(o.rig->baud) + " " + text;
    }
    return text;
  };
  const std::vector<RigCase> cases = {
      {{}, {}, "data=DATA"},
      {{"--rig", "rigctld:127.0.0.1:4532"}, {}, "model=2 port=127.0.0.1:4532 baud=0 data=DATA"},
      {{"--rig=rigctld:radio.local:4532"}, {}, "model=2 port=radio.local:4532 baud=0 data=DATA"},
      {{"--rig", "1035:/dev/ttyUSB0:38400"},
       {},
       "model=1035 port=/dev/ttyUSB0 baud=38400 data=DATA"},
      {{"--rig", "1035:/dev/ttyUSB0"}, {}, "model=1035 port=/dev/ttyUSB0 baud=0 data=DATA"},
      {{"--rig", "1"}, {}, "model=1 port= baud=0 data=DATA"},
      {{}, {{"QVLOX_RIG", "rigctld:h:1"}}, "model=2 port=h:1 baud=0 data=DATA"},
      {{"--rig", "1"}, {{"QVLOX_RIG", "rigctld:h:1"}}, "model=1 port= baud=0 data=DATA"},
      {{"--rig", "list"}, {}, "list"},
      {{"--rig", "1", "--rig-data-mode", "ft8"}, {}, "model=1 port= baud=0 data=FT8"},
      {{"--rig", "99999"}, {}, "error: Hamlib has no radio model 99999"},
      {{"--rig", "ic7300"}, {}, "error: bad value \"ic7300\" for --rig"},
      {{}, {{"QVLOX_RIG", "x"}}, "error: bad value \"x\" for QVLOX_RIG"},
      {{"--rig", "rigctld:h:0"}, {}, "error: give rigctld:HOST:PORT"},
      {{"--rig", "rigctld:h"}, {}, "error: give rigctld:HOST:PORT"},
      {{"--rig", "1035:/dev/ttyUSB0:fast"}, {}, "error: bad serial speed"},
      {{"--rig-data-mode", "TOOLONG"}, {}, "error: bad value \"TOOLONG\" for --rig-data-mode"},
      {{"--rig-data-mode", "A B"}, {}, "error: bad value \"A B\" for --rig-data-mode"},
  };
  for (const RigCase& c : cases) {
    std::vector<std::string> args = c.args;
    // Keeps the missing data home from failing rows that are about the radio.
    args.push_back("--home=/h");
    SCOPED_TRACE(::testing::PrintToString(args));
    // Inside the loop this name hides the C library's getenv. The pointers it returns stay valid
    // because the row outlives the parser call.
    const auto getenv = [&c](const char* name) -> const char* {
      const auto it = c.env.find(name);
      return it == c.env.end() ? nullptr : it->second.c_str();
    };
    const std::string got = describe_rig(parse_log_options(args, getenv));
    if (c.expected.starts_with("error: ")) {
      // Looser than the tables above: the text after "error: " (7 characters) may stand anywhere
      // in the message, since the reason can follow a part that names the option and its value.
      EXPECT_TRUE(got.starts_with("error: ") && got.find(c.expected.substr(7)) != std::string::npos)
          << got;
    } else {
      EXPECT_EQ(got, c.expected);
    }
  }
  const auto none = [](const char*) -> const char* { return nullptr; };
  // Reporter must treat the option as unknown, although the same "--rig=1" is fine for log.
  EXPECT_EQ(parse_reporter_options({"--rig=1", "--home=/h"}, none).error,
            "unknown option \"--rig\"");
  // "x" is a value that log refuses for QVLOX_RIG in the table above. Reporter accepting it below
  // shows that it does not read the variable at all. The name is wrapped in std::string because ==
  // on two char pointers would compare addresses.
  const auto rig_env = [](const char* name) -> const char* {
    return std::string(name) == "QVLOX_RIG" ? "x" : nullptr;
  };
  EXPECT_TRUE(parse_reporter_options({"--home=/h"}, rig_env).options);
}

// --keyer (or QVLOX_KEYER), --wpm, --cw-messages and --sent: the keyer of log and what it sends.
TEST(Options, TheKeyerOfTheLog) {
  const std::filesystem::path folder = ::testing::TempDir();
  const std::filesystem::path good = folder / "good-messages";
  const std::filesystem::path bad = folder / "bad-messages";
  // The stream is a temporary, destroyed at the end of this statement, so the file is flushed and
  // closed before the parser opens it. The text is in lower case on purpose: the row that uses it
  // expects "CQ FD {MYCALL}".
  std::ofstream(good) << "4 cq fd {MYCALL}\n";
  std::ofstream(bad) << "# fine\n4 QRQ+\n";
  struct KeyerCase {
    std::vector<std::string> args;
    Env env;
    std::string expected;  // "HOST:PORT WPM F4 EXCH", "none WPM F4 EXCH", or "error: <text>"
  };
  const std::vector<KeyerCase> cases = {
      {{}, {}, "none 28 CQ {MYCALL} {MYCALL} TEST |"},
      {{"--keyer", "cwdaemon"}, {}, "127.0.0.1:6789 28 CQ {MYCALL} {MYCALL} TEST |"},
      {{"--keyer=cwdaemon:::1:7000", "--wpm", "35"}, {}, "::1:7000 35 CQ {MYCALL} {MYCALL} TEST |"},
      {{},
       {{"QVLOX_KEYER", "cwdaemon:10.0.0.2:6789"}},
       "10.0.0.2:6789 28 CQ {MYCALL} {MYCALL} TEST |"},
      {{"--keyer", "cwdaemon"},
       {{"QVLOX_KEYER", "x"}},
       "127.0.0.1:6789 28 CQ {MYCALL} {MYCALL} TEST |"},
      {{"--cw-messages", good.string(), "--sent", " 2a   ct "},
       {},
       "none 28 CQ FD {MYCALL} |2A CT"},
      {{"--keyer", "rig"},
       {},
       "error: bad value \"rig\" for --keyer: give cwdaemon or cwdaemon:HOST:PORT"},
      {{},
       {{"QVLOX_KEYER", "cwdaemon:h:1"}},
       "error: the host is an IPv4 or IPv6 address, or localhost"},
      {{"--wpm", "4"}, {}, "error: give a speed of 5 to 60 WPM"},
      {{"--wpm", "61"}, {}, "error: give a speed of 5 to 60 WPM"},
      {{"--wpm", "2x"}, {}, "error: give a speed of 5 to 60 WPM"},
      {{"--cw-messages", bad.string()}, {}, "error: line 2: \"+\" is not sent"},
      {{"--cw-messages", (folder / "none").string()}, {}, "error: give a file that can be read"},
      {{"--sent", "599-CT"}, {}, "error: give letters, digits and blanks"},
      {{"--sent", "{NR}"}, {}, "error: give letters, digits and blanks"},
  };
  for (const KeyerCase& c : cases) {
    std::vector<std::string> args = c.args;
    args.push_back("--home=/h");
    SCOPED_TRACE(::testing::PrintToString(args));
    const auto getenv = [&c](const char* name) -> const char* {
      const auto it = c.env.find(name);
      return it == c.env.end() ? nullptr : it->second.c_str();
    };
    const OptionsResult<LogOptions> result = parse_log_options(args, getenv);
    if (c.expected.starts_with("error: ")) {
      // Checked apart from the message, so that an error text beside filled-in options does not
      // pass for a refusal.
      EXPECT_FALSE(result.options);
      EXPECT_NE(result.error.find(c.expected.substr(7)), std::string::npos) << result.error;
      // The code below dereferences options, which a refused row does not have.
      continue;
    }
    // ASSERT and not EXPECT: it leaves the test at once, so the next line never dereferences an
    // empty result. The price is that later rows do not run after such a failure.
    ASSERT_TRUE(result.options) << result.error;
    const LogOptions& o = *result.options;
    const std::string keyer =
        o.keyer ? o.keyer->host + ":" + std::to_string(o.keyer->port) : "none";
    // Element 0 of the messages is the one for F4, the entry that starts with 4 in the file. The
    // '|' marks where the message ends, so an empty exchange is visible as nothing after it.
    EXPECT_EQ(keyer + " " + std::to_string(o.wpm) + " " + o.cw_messages[0] + " |" + o.sent,
              c.expected);
  }
}

// --wsjtx and QVLOX_WSJTX name where WSJT-X reports; --wsjtx-any needs one of them.
TEST(Options, TheWsjtxAddressOfTheLog) {
  struct WsjtxCase {
    std::vector<std::string> args;
    Env env;
    std::string expected;  // "none", "HOST:PORT[ multicast][ any]", or "error: <text>"
  };
  const std::vector<WsjtxCase> cases = {
      {{}, {}, "none"},
      {{"--wsjtx", "127.0.0.1:2237"}, {}, "127.0.0.1:2237"},
      {{"--wsjtx=2238"}, {}, "127.0.0.1:2238"},
      {{"--wsjtx", "239.255.0.1:2237", "--wsjtx-any"}, {}, "239.255.0.1:2237 multicast any"},
      {{}, {{"QVLOX_WSJTX", "127.0.0.1:2240"}}, "127.0.0.1:2240"},
      {{"--wsjtx", "2241"}, {{"QVLOX_WSJTX", "2240"}}, "127.0.0.1:2241"},
      {{"--wsjtx", "localhost:2237"}, {}, "error: --wsjtx: \"localhost\" is not an address"},
      {{"--wsjtx", "127.0.0.1:0"}, {}, "error: --wsjtx: \"127.0.0.1:0\" is not PORT"},
      {{}, {{"QVLOX_WSJTX", "x"}}, "error: QVLOX_WSJTX: \"x\" is not PORT"},
      {{"--wsjtx-any"}, {}, "error: --wsjtx-any: give --wsjtx"},
  };
  for (const WsjtxCase& c : cases) {
    std::vector<std::string> args = c.args;
    args.push_back("--home=/h");
    SCOPED_TRACE(::testing::PrintToString(args));
    const auto getenv = [&c](const char* name) -> const char* {
      const auto it = c.env.find(name);
      return it == c.env.end() ? nullptr : it->second.c_str();
    };
    const OptionsResult<LogOptions> result = parse_log_options(args, getenv);
    // Starts as the refusal text and is replaced below when there are options, so one string
    // serves both outcomes.
    std::string got = "error: " + result.error;
    if (result.options) {
      const LogOptions& o = *result.options;
      // With no address the line is just "none".
      got = "none";
      if (o.wsjtx) {
        // The parentheses are needed: + binds tighter than ?:, so without them the text joined so
        // far would become part of the condition.
        got = o.wsjtx->host + ":" + std::to_string(o.wsjtx->port) +
              (o.wsjtx->multicast ? " multicast" : "") + (o.wsjtx_any ? " any" : "");
      }
    }
    if (c.expected.starts_with("error: ")) {
      // Anchored at the start, so the message must open with the option or the variable at fault.
      EXPECT_TRUE(got.starts_with(c.expected)) << got;
    } else {
      EXPECT_EQ(got, c.expected);
    }
  }
}

// Ties the usage texts to the parsers by hand: an option added to a program should be added to the
// matching list here, or its absence from the usage goes unnoticed.
TEST(Options, UsageNamesEveryOptionAndFitsTheScreen) {
  // What both programs must mention, including the two variables for peers.
  const std::vector<const char*> common = {
      "--home",  "--drive",   "--printer", "--printer-timeout", "--paper",     "--peer",
      "--peers", "--station", "--help",    "--version",         "QVLOX_PEERS", "QVLOX_PEERS_DIR"};
  // These must stand in reporter's usage and be absent from log's. --sent is not among them
  // because both programs take it.
  const std::vector<const char*> reporter_only = {"--report",
                                                  "--copies",
                                                  "--cabrillo",
                                                  "--adif",
                                                  "--utc-offset",
                                                  "--voice-mode",
                                                  "--class",
                                                  "--section",
                                                  "--contest",
                                                  "--location",
                                                  "--category-operator",
                                                  "--category-station",
                                                  "--category-transmitter",
                                                  "--category-power",
                                                  "--claimed-score",
                                                  "--club",
                                                  "--name",
                                                  "--email",
                                                  "--operators",
                                                  "--soapbox",
                                                  "--drop-dupes",
                                                  "--power-multiplier"};
  for (Program program : {Program::log, Program::reporter}) {
    const std::string usage = program == Program::log ? log_usage() : reporter_usage();
    const std::string name(program_name(program));
    SCOPED_TRACE(name);
    // The blank after the name makes sure that the name ends there and is not the start of a
    // longer word.
    EXPECT_EQ(usage.rfind("Usage: " + name + " ", 0), 0u);
    for (const char* option : common) EXPECT_NE(usage.find(option), std::string::npos) << option;
    // Both programs take the exchange this station sends: log for its CW, reporter for Cabrillo.
    EXPECT_NE(usage.find("--sent EXCHANGE"), std::string::npos);
    for (const char* option : reporter_only) {
      // Comparing two booleans tests both directions in one line: found for reporter, not found
      // for log. The search is for plain text, so log's usage may not contain one of these names
      // even in a sentence or as the start of a longer option.
      EXPECT_EQ(usage.find(option) != std::string::npos, program == Program::reporter) << option;
    }
    std::istringstream lines(usage);
    // getline drops the line break, so a line may hold 80 characters besides it. size() counts
    // bytes, so a character outside ASCII would use up more than one of the 80.
    for (std::string line; std::getline(lines, line);) EXPECT_LE(line.size(), 80u) << line;
  }
}

}  // namespace
}  // namespace qvlox
