#pragma once
// The answer to a run-time error of the drives, the printer or the clock: the error box, a
// key press, and for a printer fault the printout question again.

#include <span>
#include <string_view>

#include "log/state.hpp"
#include "shared/run_error.hpp"
#include "shared/screen_spans.hpp"

namespace qvlox {

// What the error box tells.
struct ErrorBox {
  int error_number = 0;
  long lines_waiting = 0;   // printed lines that still wait for the printer
  std::string_view detail;  // the printer target's words for a printer fault
};

// The error box with the error number ("Turn the printer on ..." for a printer fault, and
// beneath it how many printed lines still wait for the printer, and the detail), with a beep.
void show_error_box(Console& console, const ErrorBox& box);
// The error box of the log's printer, then a key press.
void acknowledge_error(LogProgram& p, int error_number, std::string_view detail = {});
// The error box for a contact that a drive did not take, saying so under the box with the
// contact's call sign, then a key press: false for "/", the operator dropping the contact,
// true when it is to be stored again.
bool offer_unstored_contact(LogProgram& p, int error_number, std::string_view call_sign);
// The error box, and for a printer fault (25) the printout question again. The caller goes
// on from where the error leaves it (the clock screen starts again after 5; the entry loop
// draws the contest screen again). An empty blank disk (53) never comes here: the blank-disk
// dialogue goes on to the printout question.
void error_recovery(LogProgram& p, int error_number, std::string_view detail = {});

// Runs `attempt` again until it ends without a run-time error, after `answer` has been given
// each error's number; returns what the attempt returned.
template <class Attempt, class Answer>
auto until_no_error(Attempt attempt, Answer answer) {
  for (;;) {
    try {
      return attempt();
    } catch (const RunError& error) {
      answer(error.number());
    }
  }
}

// The error box, for the list of every static screen.
std::span<const NamedScreen> error_box_screens();

}  // namespace qvlox
