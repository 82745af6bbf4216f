/*
 * Turns the log program's arguments and environment variables into one LogOptions. A static table
 * pairs option texts with small rule functions, and parse_log_options runs the rules through
 * read_options, then fills gaps from the environment and checks options that depend on one
 * another. Rules without such a follow-up write straight into the options; the radio, keyer and
 * WSJT-X addresses are held as raw text in LogGiven until the environment has been looked at.
 * read_list_files is a second step, to be called with the parsed options, that loads the files
 * they name. Usage text comes from the same table, so help and parsing stay in step.
 */
#include "log/log_options.hpp"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <iterator>
#include <memory>
#include <utility>

#include "shared/keys.hpp"
#include "shared/records.hpp"

namespace qvlox {

namespace {

// What log's command line gave of its own options.
struct LogGiven {
  // A reference to the LogOptions local to parse_log_options, so a LogGiven must not outlive that
  // call.
  LogOptions& options;
  std::optional<std::string> rig;    // read once the environment's value is known too
  std::optional<std::string> keyer;  // the same
  std::optional<std::string> wsjtx;  // the same
};

using LogRule = std::string (*)(LogGiven& given, const std::string& value);

// As with the other rules, an empty return accepts the value and any other text is the refusal.
// Nothing is checked here: the address is parsed in parse_log_options, after the test for Hamlib.
std::string set_rig(LogGiven& given, const std::string& value) {
  given.rig = value;
  return {};
}

// The extra mode's label: as long as a contact's mode field, printable, no blank.
std::string set_rig_data_mode(LogGiven& given, const std::string& value) {
  const std::string name = keys::upper_case(value);
  // Bytes above 127 are refused whether char is signed or not: signed they are negative and fail
  // the first test, unsigned they fail the second.
  const bool printable =
      std::all_of(name.begin(), name.end(), [](char ch) { return ch > ' ' && ch < 127; });
  if (!printable || name.size() > static_cast<std::size_t>(kContactMode.width)) {
    return bad_value(value, "--rig-data-mode", "give a name of 1 to 5 letters or digits");
  }
  given.options.rig_data_mode = name;
  return {};
}

std::string set_wsjtx(LogGiven& given, const std::string& value) {
  given.wsjtx = value;
  return {};
}

// The option's presence is its whole meaning, so the value is ignored. Whether an address goes
// with it is tested once the environment has been read.
std::string set_wsjtx_any(LogGiven& given, const std::string& /*value*/) {
  given.options.wsjtx_any = true;
  return {};
}

std::string set_syncthing_home(LogGiven& given, const std::string& value) {
  if (value.empty()) return bad_value(value, "--syncthing", "give a folder");
  given.options.syncthing_home = value;
  return {};
}

std::string set_keyer(LogGiven& given, const std::string& value) {
  given.keyer = value;
  return {};
}

std::string set_wpm(LogGiven& given, const std::string& value) {
  int wpm = 0;
  // from_chars skips no blanks and takes no plus sign, and it stops at the first character that is
  // no digit. The test of end therefore refuses "28x", which would otherwise pass as 28; an empty
  // or overflowing value sets fault. Both limits are themselves allowed.
  const auto [end, fault] = std::from_chars(value.data(), value.data() + value.size(), wpm);
  if (fault != std::errc{} || end != value.data() + value.size() || wpm < kSlowestWpm ||
      wpm > kFastestWpm) {
    return bad_value(value, "--wpm",
                     "give a speed of " + std::to_string(kSlowestWpm) + " to " +
                         std::to_string(kFastestWpm) + " WPM");
  }
  given.options.wpm = wpm;
  return {};
}

std::string set_cw_messages(LogGiven& given, const std::string& value) {
  std::ifstream in(value, std::ios::binary);
  if (value.empty() || !in)
    return bad_value(value, "--cw-messages", "give a file that can be read");
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  std::string error;
  // The text is parsed whole before the options are touched, so a faulty file leaves the messages
  // as they were, and the parser's own error becomes the reason shown.
  const std::optional<CwMessageTexts> messages = parse_cw_messages(text, error);
  if (!messages) return bad_value(value, "--cw-messages", error);
  given.options.cw_messages = *messages;
  return {};
}

std::string set_sent(LogGiven& given, const std::string& value) {
  // The value is run through the message filler with no fields, and the result is kept only if it
  // matches what was typed, letter case and blanks aside. "2a ct" is compared as "2ACT"; a
  // character the filler drops or replaces makes the two differ, and the value is refused instead
  // of being sent altered.
  const std::string sent = fill_cw_message(value, {});
  std::string typed = keys::upper_case(value);
  std::erase(typed, ' ');
  std::string kept = sent;
  std::erase(kept, ' ');
  if (sent.empty() || kept != typed) {
    return bad_value(value, "--sent", "give letters, digits and blanks");
  }
  given.options.sent = sent;
  return {};
}

std::string set_esm(LogGiven& given, const std::string&) {
  given.options.esm = true;
  return {};
}

// Only the name is kept here. The file is opened later by read_list_files, which reports one that
// cannot be read.
std::string set_scp_file(LogGiven& given, const std::string& value) {
  if (value.empty()) return bad_value(value, "--scp", "give a file");
  given.options.scp_file = value;
  return {};
}

std::string set_call_history_file(LogGiven& given, const std::string& value) {
  if (value.empty()) return bad_value(value, "--call-history", "give a file");
  given.options.call_history_file = value;
  return {};
}

// Gives, for example, "--scp calls.txt: 1 line skipped", or "3 lines skipped" for three.
std::string skipped_note(std::string_view option, const std::filesystem::path& file,
                         std::size_t skipped) {
  return std::string(option) + " " + file.string() + ": " + std::to_string(skipped) +
         (skipped == 1 ? " line" : " lines") + " skipped";
}

const OptionTable<LogRule>& log_table() {
  // Built once, on the first call, and kept for the rest of the run. A new option needs its text
  // and its rule in one add; the entries with an empty value name have rules that ignore their
  // value.
  static const OptionTable<LogRule> table = [] {
    OptionTable<LogRule> t;
    t.add(place_options()).add(printer_options()).add(club_options());
    t.add({"--rig", "RIG",
           "follow the radio's band and mode through Hamlib: MODEL:PORT\n"
           "(1035:/dev/ttyUSB0:38400), or rigctld:HOST:PORT for a\n"
           "rigctld already running (default $QVLOX_RIG); --rig list\n"
           "prints Hamlib's models"},
          set_rig);
    t.add(
        {"--rig-data-mode", "NAME", "the extra mode the radio's data modes become (default DATA)"},
        set_rig_data_mode);
    t.add({"--syncthing", "DIR",
           "the home of the Syncthing that brings the other stations'\n"
           "files here (qvlox-club --home); the stations screen and\n"
           "row 24 say when it is not running (default qvlox-club's\n"
           "own, where it sends this station's drive)"},
          set_syncthing_home);
    t.add({"--keyer", "KEYER",
           "send CW through cwdaemon: cwdaemon, or cwdaemon:HOST:PORT\n"
           "(default 127.0.0.1:6789; default $QVLOX_KEYER); F4 to F12\n"
           "send the messages, Esc stops, Page Up and Page Down change\n"
           "the speed by 2 WPM"},
          set_keyer);
    t.add({"--wpm", "N", "the keyer's speed at the start, 5 to 60 WPM (default 28)"}, set_wpm);
    t.add({"--cw-messages", "FILE",
           "the messages of F4 to F12, one a line: the key's number\n"
           "and the text, with {MYCALL}, {CALL}, {EXCH} and {NR}"},
          set_cw_messages);
    t.add({"--sent", "EXCHANGE", "this station's exchange, {EXCH} of the messages (\"2A CT\")"},
          set_sent);
    t.add({"--esm", "",
           "Enter sends message: on an empty call sign the CQ (F4), on\n"
           "a call sign his call and the exchange (F9, F5), on the last\n"
           "item TU (F6) as the contact is stored; with --keyer"},
          set_esm);
    t.add({"--wsjtx", "ADDRESS:PORT",
           "take the contacts WSJT-X or JTDX logs, from its UDP\n"
           "messages at ADDRESS:PORT (127.0.0.1:2237, a multicast group\n"
           "such as 239.255.0.1:2237, or a PORT on 127.0.0.1)\n"
           "(default $QVLOX_WSJTX; none: no socket is opened)"},
          set_wsjtx);
    t.add({"--wsjtx-any", "",
           "take the messages of every WSJT-X instance heard, not\n"
           "only those of the first"},
          set_wsjtx_any);
    t.add({"--scp", "FILE",
           "a super check partial file (MASTER.SCP: one call a line);\n"
           "as a call is typed, row 23 shows the known calls holding\n"
           "it and those one character away (default $QVLOX_SCP)"},
          set_scp_file);
    t.add({"--call-history", "FILE",
           "a call history (CSV with a !!Order!! line naming its\n"
           "columns); a complete call found there has its exchange\n"
           "offered in its fields (default $QVLOX_CALL_HISTORY)"},
          set_call_history_file);
    t.add(info_options());
    return t;
  }();
  return table;
}

}  // namespace

OptionsResult<LogOptions> parse_log_options(const std::vector<std::string>& args,
                                            const GetEnv& getenv) {
  LogOptions options;
  LogGiven own{options, std::nullopt, std::nullopt, std::nullopt};
  // The shared reader knows nothing of LogGiven; the lambda binds it, so that a rule of the table
  // can reach the held texts as well as the options.
  OptionsResult<LogOptions> read =
      read_options(args, log_table(), options, getenv,
                   [&own](LogRule rule, const OptionEntry&, const std::string& value) {
                     return rule(own, value);
                   });
  if (!read.options) return read;
  if (!read.options->scp_file) {
    // The environment is asked only when the command line named no file, so the command line wins.
    if (auto file = env_value(getenv, "QVLOX_SCP")) read.options->scp_file = std::move(*file);
  }
  if (!read.options->call_history_file) {
    if (auto file = env_value(getenv, "QVLOX_CALL_HISTORY")) {
      read.options->call_history_file = std::move(*file);
    }
  }

  // The keyer: --keyer, else QVLOX_KEYER.
  if (!own.keyer) own.keyer = env_value(getenv, "QVLOX_KEYER");
  if (own.keyer) {
    std::string error;
    read.options->keyer = parse_keyer_address(*own.keyer, error);
    if (!read.options->keyer) return {std::nullopt, bad_value(*own.keyer, "--keyer", error)};
  } else if (read.options->esm) {
    // Reached only when neither the command line nor QVLOX_KEYER gave a keyer; a keyer from the
    // environment is enough for --esm.
    return {std::nullopt, "--esm sends through a keyer: give --keyer too"};
  }

  // WSJT-X's address: --wsjtx, else QVLOX_WSJTX.
  std::string wsjtx_source = "--wsjtx";
  if (!own.wsjtx) {
    own.wsjtx = env_value(getenv, "QVLOX_WSJTX");
    // Remembers where the address came from, so that a refusal names the setting the operator has
    // to change.
    wsjtx_source = "QVLOX_WSJTX";
  }
  if (own.wsjtx) {
    std::string error;
    read.options->wsjtx = parse_wsjtx_address(*own.wsjtx, error);
    if (!read.options->wsjtx) return {std::nullopt, wsjtx_source + ": " + error};
  } else if (read.options->wsjtx_any) {
    return {std::nullopt, "--wsjtx-any: give --wsjtx ADDRESS:PORT with it"};
  }

  // The radio is read last: --rig, else QVLOX_RIG.
  std::string rig_source = "--rig";
  if (!own.rig) {
    own.rig = env_value(getenv, "QVLOX_RIG");
    rig_source = "QVLOX_RIG";
  }
  // With no radio asked for, parsing ends here and Hamlib is never looked for. Handling of a
  // further option belongs above this line, or it would be skipped in that case.
  if (!own.rig) return read;
  if (const auto missing = hamlib_missing()) {
    return {std::nullopt, rig_source + ": " + *missing + ", or start without " + rig_source, false};
  }
  // The word "list" takes the place of an address, from QVLOX_RIG too, and is tested first so that
  // it is not parsed as one.
  if (*own.rig == "list") {
    read.options->list_rigs = true;
  } else {
    std::string error;
    read.options->rig = parse_rig_address(*own.rig, error);
    if (!read.options->rig) return {std::nullopt, bad_value(*own.rig, rig_source, error)};
  }
  return read;
}

// Returns an empty string on success, otherwise the reason for the first file that failed; the
// call history is not read once the known calls have failed. Skipped lines are no failure: they
// add a note for the caller to show. Call it after parse_log_options, which may take the file
// names from the environment.
std::string read_list_files(LogOptions& options, std::vector<std::string>& notes) {
  std::size_t skipped = 0;
  std::string error;
  if (options.scp_file) {
    std::optional<KnownCalls> calls = read_known_calls(*options.scp_file, skipped, error);
    if (!calls) return "--scp " + in_quotes(options.scp_file->string()) + ": " + error;
    // Held through a shared pointer to const, so copies of the options share one list instead of
    // duplicating it.
    options.known_calls = std::make_shared<const KnownCalls>(std::move(*calls));
    if (skipped > 0) notes.push_back(skipped_note("--scp", *options.scp_file, skipped));
  }
  if (options.call_history_file) {
    std::optional<CallHistory> history =
        read_call_history(*options.call_history_file, skipped, error);
    if (!history) {
      return "--call-history " + in_quotes(options.call_history_file->string()) + ": " + error;
    }
    options.call_history = std::make_shared<const CallHistory>(std::move(*history));
    if (skipped > 0) {
      notes.push_back(skipped_note("--call-history", *options.call_history_file, skipped));
    }
  }
  return {};
}

const OptionList& log_option_list() {
  return log_table().list();
}

std::string log_usage(std::string_view invoked_as) {
  return usage_text(log_option_list(), Program::log, invoked_as);
}

}  // namespace qvlox
