#include "reporter/reporter_options.hpp"

#include <algorithm>
#include <optional>

#include "club/claimed_score.hpp"
#include "shared/keys.hpp"
#include "shared/sections.hpp"

namespace qvlox {

namespace {

// What reporter's command line gave of its own options.
struct ReporterGiven {
  ReporterOptions& options;
  std::string action_option;    // the option that chose the action
  std::string report_option;    // the last option given that goes with --report
  std::string export_option;    // the last option given that goes with --cabrillo or --adif
  std::string dated_option;     // the last option given for the contacts' times: not --report
  std::string score_option;     // the last option given for the claimed score
  std::string cabrillo_option;  // the last option given that goes with --cabrillo alone
  std::string adif_option;      // the last option given that goes with --adif alone
};

// Which action an option belongs to.
enum class Goes {
  anywhere,
  with_report,
  with_export,
  with_dated,  // a job that brings the contacts' times to UTC: an export or the summary
  with_score,  // a job that claims a score: Cabrillo or the summary
  with_cabrillo,
  with_adif,
  is_action
};

// Stores an option's value; an error text, empty when the value is taken.
using Apply = std::string (*)(ReporterGiven& given, const std::string& value);

// An option that sets a text of the export settings: as given, or upper-cased like the log's
// own texts; `choices` (blank-separated) lists the only values it takes, when it has such a list.
struct TextSetting {
  // Stays null in rules that have an apply function. set_text dereferences it, so a rule without
  // apply must name a field.
  std::string ExportSettings::*field = nullptr;
  bool upper_cased = false;
  std::string_view choices;
};

// One of apply and setting is used for an option: take calls apply when there is one and looks at
// setting only when there is none.
struct ReporterRule {
  Goes goes = Goes::anywhere;
  Apply apply = nullptr;  // for a value with rules of its own; else
  TextSetting setting;    // the text it sets
};

// Stores the value of a text option, refusing a value outside its choices.
std::string set_text(ReporterGiven& given, const TextSetting& setting, std::string_view option,
                     const std::string& value) {
  // Upper-casing comes before the comparison, so "ssb" matches the choice SSB; the error below
  // still quotes the value as it was typed.
  const std::string text = setting.upper_cased ? keys::upper_case(value) : value;
  if (!setting.choices.empty()) {
    // Blanks go round the list and round the text, so that only a whole word matches: "S" is
    // looked up as " S ", which " SSB FM AM " does not contain.
    const std::string choices = " " + std::string(setting.choices) + " ";
    // The blank test is needed because "SSB FM" would otherwise be found as two neighbouring
    // choices. An empty text is refused too: it is looked up as two blanks in a row, and the lists
    // have single ones.
    if (text.find(' ') != std::string::npos ||
        choices.find(" " + text + " ") == std::string::npos) {
      return bad_value(value, option, "give one of " + std::string(setting.choices));
    }
  }
  given.options.exports.*setting.field = text;
  return {};
}

std::string drop_dupes(ReporterGiven& given, const std::string&) {
  given.options.drop_dupes = true;
  return {};
}

std::string include_set_aside(ReporterGiven& given, const std::string&) {
  given.options.include_set_aside = true;
  return {};
}

std::string set_power_multiplier(ReporterGiven& given, const std::string& value) {
  const auto multiplier = whole_number(value);
  if (!multiplier || !reporter::is_power_multiplier(*multiplier)) {
    return bad_value(value, "--power-multiplier", "give 5 (QRP), 2 (100 W or less) or 1 (more)");
  }
  given.options.power_multiplier = static_cast<int>(*multiplier);
  return {};
}

std::string set_report(ReporterGiven& given, const std::string& value) {
  given.options.action = ReporterAction::report;
  given.options.report_letter = value;
  return {};
}

// An action that writes the file `value` ("-" standard output): an export, or the summary (a
// PDF for a name ending in .pdf, else text).
template <ReporterAction file_action>
std::string set_output(ReporterGiven& given, const std::string& value) {
  // The action comes in as a template argument because Apply is a plain function pointer and could
  // not carry it as captured state.
  given.options.action = file_action;
  given.options.output = value;
  return {};
}

std::string set_copies(ReporterGiven& given, const std::string& value) {
  const auto copies = whole_number(value);
  // The range is tested on the number as read, before the cast, so the cast to int cannot cut
  // anything off.
  if (!copies || *copies < 1 || *copies > 999) {
    return bad_value(value, "--copies", "give a number from 1 to 999");
  }
  given.options.copies = static_cast<int>(*copies);
  return {};
}

// "+HH:MM", "-HHMM", "+H" and the like, at most 14 hours either way, as minutes east of UTC.
// The sign is required: "4" could be either side of UTC.
std::optional<int> utc_offset_minutes(std::string_view text) {
  if (text.empty() || (text[0] != '+' && text[0] != '-')) return std::nullopt;
  const int sign = text[0] == '-' ? -1 : 1;
  text.remove_prefix(1);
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

std::string set_utc_offset(ReporterGiven& given, const std::string& value) {
  const auto minutes = utc_offset_minutes(value);
  if (!minutes) {
    return bad_value(value, "--utc-offset",
                     "give +HH:MM east of UTC or -HH:MM west of it, up to 14 hours");
  }
  given.options.exports.utc_offset_minutes = *minutes;
  return {};
}

// Lower-case letters are not accepted, so the text has to be upper-cased first, as set_contest
// does.
bool is_letter_digit_or_hyphen(char ch) {
  return (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') || ch == '-';
}

std::string set_class(ReporterGiven& given, const std::string& value) {
  const std::string text = keys::upper_case(value);
  // Everything before the last character is the number and the last character is the letter: "2a"
  // becomes "2A" and splits into 2 and A.
  const auto digits = text.empty() ? std::nullopt : whole_number(text.substr(0, text.size() - 1));
  const char letter = text.empty() ? ' ' : text.back();
  // The text is stored as it stands, not rebuilt from the number, so a leading zero or plus sign
  // must be refused here or "02A" would be kept in that form. An empty text leaves digits unset,
  // and that test comes first, so *digits is not read without a value.
  if (!digits || text[0] == '0' || text[0] == '+' || *digits < 1 || *digits > 99 || letter < 'A' ||
      letter > 'F') {
    return bad_value(value, "--class",
                     "give the number of transmitters, 1 to 99, and a letter A to F, such as 2A");
  }
  given.options.exports.my_class = text;
  return {};
}

std::string set_section(ReporterGiven& given, const std::string& value) {
  const std::string text = keys::upper_case(value);
  // The same whole-word search as in set_text: a part of a section's name, or two sections with a
  // blank between them, does not match.
  const std::string sections = " " + std::string(kSections) + " ";
  if (text.empty() || text.find(' ') != std::string::npos ||
      sections.find(" " + text + " ") == std::string::npos) {
    return bad_value(value, "--section", "give an ARRL or RAC section: " + std::string(kSections));
  }
  given.options.exports.my_section = text;
  return {};
}

std::string set_contest(ReporterGiven& given, const std::string& value) {
  const std::string text = keys::upper_case(value);
  // A blank is refused as well, so a contest name of several words has to be given with hyphens.
  if (!std::all_of(text.begin(), text.end(), is_letter_digit_or_hyphen)) {
    return bad_value(value, "--contest",
                     "give a Cabrillo contest name of letters, digits and hyphens, such as "
                     "ARRL-FD or CQ-WW-CW");
  }
  given.options.exports.contest = text;
  return {};
}

// The exchange sent: one or more items, each one word, written with one blank between them.
std::string set_sent(ReporterGiven& given, const std::string& value) {
  std::string items;
  std::string_view rest(value);
  // Cuts one item off the front in each round. Leading, trailing and repeated blanks give empty
  // items, which are dropped, so "  599   ma " ends as "599 MA".
  while (!rest.empty()) {
    const std::size_t blank = rest.find(' ');
    const std::string_view item = rest.substr(0, blank);
    if (!item.empty()) items.append(items.empty() ? "" : " ").append(item);
    // The last item has no blank after it and must end the loop explicitly: npos + 1 wraps to 0,
    // and substr(0) would give the same rest again without end.
    rest = blank == std::string_view::npos ? std::string_view() : rest.substr(blank + 1);
  }
  if (items.empty()) {
    return bad_value(value, "--sent", "give the items sent, one word each, such as \"599 MA\"");
  }
  given.options.exports.sent = keys::upper_case(items);
  return {};
}

std::string set_claimed_score(ReporterGiven& given, const std::string& value) {
  const auto score = whole_number(value);
  if (!score || *score < 0)
    return bad_value(value, "--claimed-score", "give a whole number, 0 or more");
  given.options.exports.claimed_score = *score;
  return {};
}

std::string add_soapbox(ReporterGiven& given, const std::string& value) {
  // Adds to a list, so repeated options keep their order, where the other export setters overwrite
  // the earlier value.
  given.options.exports.soapbox.push_back(value);
  return {};
}

bool has_control_character(std::string_view text) {
  return std::any_of(text.begin(), text.end(), [](char ch) {
    // char may be signed. Without the cast the bytes of a UTF-8 letter would be negative, count as
    // below 32 and be refused.
    const auto code = static_cast<unsigned char>(ch);
    return code < 32 || code == 127;
  });
}

// Checks where the option goes among the actions, then stores its value.
std::string take(ReporterGiven& given, const ReporterRule& rule, const OptionEntry& entry,
                 const std::string& value) {
  const std::string name(entry.name);
  // A line break in a value would start a line of its own in an exported file.
  const bool exported = rule.goes == Goes::with_export || rule.goes == Goes::with_dated ||
                        rule.goes == Goes::with_cabrillo || rule.goes == Goes::with_adif;
  if (exported && has_control_character(value)) {
    return "option " + name + " takes no control characters";
  }
  switch (rule.goes) {
    case Goes::anywhere:
      break;
    case Goes::is_action:
      if (!given.action_option.empty() && given.action_option != name) {
        return "give only one of --report, --cabrillo, --adif, --summary and --call-history";
      }
      given.action_option = name;
      break;
    case Goes::with_report:
      given.report_option = name;
      break;
    case Goes::with_export:
      given.export_option = name;
      break;
    case Goes::with_dated:
      given.dated_option = name;
      break;
    case Goes::with_score:
      given.score_option = name;
      break;
    case Goes::with_cabrillo:
      given.cabrillo_option = name;
      break;
    case Goes::with_adif:
      given.adif_option = name;
      break;
  }
  return rule.apply ? rule.apply(given, value) : set_text(given, rule.setting, entry.name, value);
}

using X = ExportSettings;

ReporterRule action(Apply apply) {
  return {Goes::is_action, apply, {}};
}
ReporterRule export_rule(Apply apply, Goes goes = Goes::with_cabrillo) {
  return {goes, apply, {}};
}
ReporterRule export_text(std::string X::*field, bool upper, std::string_view choices = {},
                         Goes goes = Goes::with_cabrillo) {
  return {goes, nullptr, {field, upper, choices}};
}

constexpr std::string_view kJobsHeading =
    "\n"
    "With --peer, the reports and the exports are of the club's log: drive A: and\n"
    "every peer's contacts together.\n"
    "\n"
    "Without a screen (from a script or cron):\n";

constexpr std::string_view kExportHeading =
    "\n"
    "For --cabrillo and --adif:\n";

// The column the four category options' help is lined up at.
constexpr std::size_t kCategoryColumn = 28;
// "--utc-offset +HH:MM" runs one past the help column; its help follows two blanks after it.
constexpr std::size_t kUtcOffsetColumn = 23;

const OptionTable<ReporterRule>& reporter_table() {
  static const OptionTable<ReporterRule> table = [] {
    OptionTable<ReporterRule> t;
    t.add(place_options()).add(printer_options()).add(club_options()).add(info_options());
    t.add({"--drop-dupes", "",
           "leave out every repeat of a duplicate key after its\n"
           "earliest contact, in the reports and the exports"},
          {Goes::anywhere, drop_dupes, {}});
    t.add({"--include-set-aside", "",
           "with --peer: take in the logs of the contest that a new log\n"
           "set aside (OLD- folders) at drive A: and the peers"},
          {Goes::anywhere, include_set_aside, {}});
    t.add({"--report", "LETTER", "print report LETTER (A to J, or N) and exit", kHelpColumn,
           kJobsHeading},
          action(set_report));
    t.add({"--copies", "N", "with --report: print N copies (default 1)"},
          {Goes::with_report, set_copies, {}});
    t.add({"--cabrillo", "FILE", "write the log as a Cabrillo 3.0 file (- for standard output)"},
          action(set_output<ReporterAction::cabrillo>));
    t.add({"--adif", "FILE", "write the log as an ADIF 3.1 file (- for standard output)"},
          action(set_output<ReporterAction::adif>));
    t.add({"--summary", "FILE",
           "write the contest summary (the Field Day entry's numbers):\n"
           "a PDF for a name ending in .pdf, else text (- for\n"
           "standard output)"},
          action(set_output<ReporterAction::summary>));
    t.add({"--call-history", "FILE",
           "write the log as a call history (CSV: Call and the\n"
           "exchange of each call's latest contact) for log\n"
           "--call-history (- for standard output)"},
          action(set_output<ReporterAction::call_history>));
    t.add({"--power-multiplier", "N",
           "with --cabrillo or --summary of a Field Day log: the power\n"
           "multiplier of the score claimed, in place of the log's: 5\n"
           "(QRP), 2 (100 W or less) or 1 (more)"},
          {Goes::with_score, set_power_multiplier, {}});
    t.add({"--utc-offset", "+HH:MM",
           "the UTC offset of the contacts logged in local time, also\n"
           "for --summary (default: this machine's time zone on each\n"
           "contact's date)",
           kUtcOffsetColumn, kExportHeading},
          export_rule(set_utc_offset, Goes::with_dated));
    t.add({"--voice-mode", "MODE",
           "ADIF: the MODE of VOICE contacts whose radio gave none:\n"
           "SSB (default), FM or AM"},
          export_text(&X::voice_mode, true, "SSB FM AM", Goes::with_adif));
    t.add({"--class", "CLASS", "Field Day: the class sent (Cabrillo needs it), such as 2A"},
          export_rule(set_class));
    t.add({"--section", "SECT", "Field Day: the ARRL or RAC section sent (Cabrillo needs it)"},
          export_rule(set_section));
    t.add({"--contest", "NAME",
           "CONTEST: (default ARRL-FD for Field Day, else the contest\n"
           "name of the log with hyphens for blanks)"},
          export_rule(set_contest));
    t.add({"--sent", "EXCHANGE", "the exchange sent, for contests other than Field Day"},
          export_rule(set_sent));
    t.add({"--location", "TEXT", "LOCATION: (default for Field Day: the section sent)"},
          export_text(&X::location, true));
    t.add({"--category-operator", "X", "SINGLE-OP, MULTI-OP or CHECKLOG", kCategoryColumn},
          export_text(&X::category_operator, true, "SINGLE-OP MULTI-OP CHECKLOG"));
    t.add({"--category-station", "X", "CATEGORY-STATION:", kCategoryColumn},
          export_text(&X::category_station, true,
                      "DISTRIBUTED FIXED MOBILE PORTABLE ROVER ROVER-LIMITED ROVER-UNLIMITED "
                      "EXPEDITION HQ SCHOOL EXPLORER"));
    t.add({"--category-transmitter", "X", "ONE, TWO, LIMITED, UNLIMITED or SWL", kCategoryColumn},
          export_text(&X::category_transmitter, true, "ONE TWO LIMITED UNLIMITED SWL"));
    t.add({"--category-power", "X", "HIGH, LOW or QRP", kCategoryColumn},
          export_text(&X::category_power, true, "HIGH LOW QRP"));
    t.add({"--claimed-score", "N", "CLAIMED-SCORE: (default: computed from the contacts written)"},
          export_rule(set_claimed_score));
    // Four options of one help line.
    t.add({"--club", "TEXT", ""}, export_text(&X::club, false));
    t.add({"--name", "TEXT", ""}, export_text(&X::name, false));
    t.add({"--email", "TEXT", ""}, export_text(&X::email, false));
    t.add({"--operators", "\"CALL CALL ...\"", "CLUB:, NAME:, EMAIL:, OPERATORS:"},
          export_text(&X::operators, true));
    t.add({"--soapbox", "TEXT", "a SOAPBOX: line (repeatable)", kHelpColumn, {}, true},
          export_rule(add_soapbox));
    return t;
  }();
  return table;
}

}  // namespace

OptionsResult<ReporterOptions> parse_reporter_options(const std::vector<std::string>& args,
                                                      const GetEnv& getenv) {
  ReporterOptions options;
  ReporterGiven own{options, {}, {}, {}, {}, {}, {}, {}};
  // An option that goes with an action the command line did not choose.
  const auto check_given = [&own] {
    const ReporterAction action = own.options.action;
    if (!own.report_option.empty() && action != ReporterAction::report) {
      return "option " + own.report_option + " needs --report";
    }
    if (!own.export_option.empty() && action != ReporterAction::cabrillo &&
        action != ReporterAction::adif) {
      return "option " + own.export_option + " needs --cabrillo or --adif";
    }
    if (!own.dated_option.empty() && action != ReporterAction::cabrillo &&
        action != ReporterAction::adif && action != ReporterAction::summary) {
      return "option " + own.dated_option + " needs --cabrillo, --adif or --summary";
    }
    if (!own.score_option.empty() && action != ReporterAction::cabrillo &&
        action != ReporterAction::summary) {
      return "option " + own.score_option + " needs --cabrillo or --summary";
    }
    // An option the file chosen has no place for would be dropped without a word.
    if (!own.cabrillo_option.empty() && action != ReporterAction::cabrillo) {
      return "option " + own.cabrillo_option + " needs --cabrillo";
    }
    if (!own.adif_option.empty() && action != ReporterAction::adif) {
      return "option " + own.adif_option + " needs --adif";
    }
    return std::string();
  };
  return read_options(
      args, reporter_table(), options, getenv,
      [&own](const ReporterRule& rule, const OptionEntry& entry, const std::string& value) {
        return take(own, rule, entry, value);
      },
      check_given);
}

const OptionList& reporter_option_list() {
  return reporter_table().list();
}

std::string reporter_usage(std::string_view invoked_as) {
  return usage_text(reporter_option_list(), Program::reporter, invoked_as);
}

}  // namespace qvlox
