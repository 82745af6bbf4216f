#include "log/setup_questions.hpp"

#include <string>
#include <string_view>

#include "log/dialogue.hpp"
#include "log/error_recovery.hpp"
#include "shared/console.hpp"
#include "shared/keys.hpp"
#include "shared/records.hpp"
#include "shared/screen_colours.hpp"
#include "shared/screen_kit.hpp"
#include "shared/screen_spans.hpp"

namespace qvlox {
namespace {

// A bracketed question is answered on one row, and its refusal flashed on the next.
constexpr int kAnswerRow = 11;
constexpr int kMessageRow = 12;

// What an empty answer to a bracketed question does.
enum class EmptyAnswer { accepted, beeps, asks_from_top };

// A question answered inside a bracketed field, as wide as its field of the setup
// record.
struct BracketedQuestion {
  std::array<Span, 2> prompt;  // the second line may be empty
  bool clears_screen;          // before the prompt is drawn
  int bracket_column;
  int width;
  int trailing;         // blanks after the closing bracket
  bool clears_message;  // the message row is cleared after every answer
  EmptyAnswer empty;
  bool call_sign;  // the answer must have the form of a call sign
};

constexpr BracketedQuestion kOperatorCall{{{{9, 27, 7, 0, "Enter your call sign here: "}, {}}},
                                          true,
                                          34,
                                          kSetupOperatorCall.width,
                                          25,
                                          true,
                                          EmptyAnswer::accepted,
                                          true};
constexpr BracketedQuestion kContestName{
    {{{9, 13, 7, 0, "Enter the name of the contest you are going to operate."}, {}}},
    true,
    26,
    kSetupContestName.width,
    27,
    false,
    EmptyAnswer::asks_from_top,
    false};
constexpr BracketedQuestion kExch2Name{
    {{{8, 5, 7, 0, "Enter the name of the 2nd piece of information you are going to ask for."},
      {9, 23, 7, 0, "(RST, GRID SQUARE, SECTION, etc.)"}}},
    false,
    33,
    kSetupExch2Name.width,
    28,
    false,
    EmptyAnswer::beeps,
    false};
constexpr BracketedQuestion kExch3Name{
    {{{8, 5, 7, 0, "Enter the name of the 3rd piece of information you are going to ask for."},
      {9, 26, 7, 0, "(Press enter if not needed)"}}},
    true,
    33,
    kSetupExch3Name.width,
    26,
    false,
    EmptyAnswer::accepted,
    false};

void draw_prompt(Console& c, const BracketedQuestion& q) {
  if (q.clears_screen) c.clear_screen();
  for (const Span& line : q.prompt) {
    if (!line.text.empty()) c.put_at(line.row, line.column, {line.text});
  }
}

// A bracketed field of `width` with `trailing` blanks after it, and the line read inside it,
// upper-cased.
std::string read_bracketed(Console& c, int bracket_column, int width, int trailing) {
  c.put_at(kAnswerRow, bracket_column, {"[", spaces(width), "]", spaces(trailing)});
  return keys::upper_case(c.input_field(kAnswerRow, bracket_column + 1, width));
}

// The error tone, then the text on the message row from `column`.
void setup_message(Console& c, std::string_view text, int column) {
  c.sound(150, 10);
  put_in(c, kMessageRow, column, colour::kFlash, text);
}

// Asks until the answer fits its field (and, for a call sign, has the form of one).
std::string ask_bracketed(Console& c, const BracketedQuestion& q) {
  draw_prompt(c, q);
  for (;;) {
    std::string answer = read_bracketed(c, q.bracket_column, q.width, q.trailing);
    if (q.clears_message) c.put_at(kMessageRow, 30, {spaces(30)});
    if (static_cast<int>(answer.size()) > q.width) {
      setup_message(c, " TOO LONG ", 35);
    } else if (q.call_sign && (answer.size() < 4 || !has_call_digit(answer))) {
      setup_message(c, " BAD CALL SIGN ", 33);
    } else if (answer.empty() && q.empty != EmptyAnswer::accepted) {
      c.beep();
      if (q.empty == EmptyAnswer::asks_from_top) draw_prompt(c, q);
    } else {
      return answer;
    }
  }
}

// The printout question once; Y resets the printer.
void ask_printout_once(LogProgram& p) {
  Console& c = p.console;
  for (;;) {
    c.clear_screen();
    c.put_at(10, 13, {"Do you wish a printout while making contacts (Y or N) ?"});
    const std::string key = wait_key(p);
    if (key == "N") {
      p.setup.print_while_logging = "N";
      return;
    }
    if (key == "Y") {
      p.setup.print_while_logging = "Y";
      c.put_at(13, 12, {"         Turn on the printer and align the paper.       "});
      c.put_at(14, 29, {"Press ANY KEY when done."});
      wait_key(p);
      p.printout.printer_put({"\x1b@"}, false);  // ESC @: the printer's reset
      p.printout.printer_check();
      return;
    }
    c.beep();
  }
}

void explain_exchanges(LogProgram& p) {
  static constexpr auto kRule = rule<79>(glyph::kDoubleHorizontal);
  Console& c = p.console;
  c.clear_screen();
  c.put_at(4, 6, {"The first piece of information you will obtain will be the Call Sign."});
  c.put_at(6, 1, {kRule.view()});
}

}  // namespace

void ask_setup_questions(LogProgram& p) {
  ask_printout(p);
  ask_operator_call(p);
  ask_contest_name(p);
  if (p.setup.is_field_day()) {
    p.setup.same_station_rule.clear();
    return;
  }
  explain_exchanges(p);
  ask_exch2_name(p);
  ask_exch3_name(p);
  ask_same_station_rule(p);
}

void ask_printout(LogProgram& p) {
  // A printer that refused the reset: the box with its advice, and the question again.
  until_no_error([&] { ask_printout_once(p); }, [&](int number) { acknowledge_error(p, number); });
}

void ask_operator_call(LogProgram& p) {
  p.setup.operator_call = ask_bracketed(p.console, kOperatorCall);
}

void ask_contest_name(LogProgram& p) {
  p.setup.contest_name = ask_bracketed(p.console, kContestName);
  if (p.setup.is_field_day()) {
    p.setup.exch2_name = "CLASS";
    p.setup.exch3_name = "SECTION";
  }
}

void ask_exch2_name(LogProgram& p) {
  p.setup.exch2_name = ask_bracketed(p.console, kExch2Name);
}

void ask_exch3_name(LogProgram& p) {
  p.setup.exch3_name = ask_bracketed(p.console, kExch3Name);
}

void ask_same_station_rule(LogProgram& p) {
  Console& c = p.console;
  c.clear_screen();
  for (;;) {
    c.put_at(8, 25, {"Is it OK to contact the same station"});
    c.put_at(9, 25, {"    on different bands (Y or N)?    "});
    c.put_at(16, 6, {"NOTE: Once entered, this cannot be changed!"});
    p.setup.same_station_rule = wait_key(p);
    if (p.setup.same_station_rule == "Y" || p.setup.same_station_rule == "N") return;
    c.beep();
  }
}

}  // namespace qvlox
