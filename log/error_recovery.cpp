#include "log/error_recovery.hpp"

#include <string>

#include "log/dialogue.hpp"
#include "log/setup_questions.hpp"
#include "shared/number_form.hpp"
#include "shared/run_error.hpp"
#include "shared/screen_colours.hpp"
#include "shared/screen_kit.hpp"
#include "shared/screen_spans.hpp"
#include "shared/untrusted_text.hpp"

namespace qvlox {
namespace {

constexpr auto kTop = box_top<42>();
constexpr auto kFirst = box_side(" THERE HAS BEEN AN ERROR IN YOUR RESPONSE ");
constexpr auto kSecond = box_side("         Please fix and try again         ");
constexpr auto kBottom = box_bottom<42>();

constexpr Span kErrorBoxSpans[] = {
    {9, 18, 7, 0, kTop},
    {10, 18, 7, 0, kFirst},
    {11, 18, 7, 0, kSecond},
    {12, 18, 7, 0, kBottom},
};

constexpr NamedScreen kScreens[] = {{"error box", kErrorBoxSpans}};

// Below the box: the error's number, or the printer's advice written over it.
constexpr int kMessageRow = 20;
// The printer target's own words for a printer fault, two rows below, as wide as the screen.
constexpr int kDetailRow = kMessageRow + 2;
constexpr std::size_t kDetailWidth = 80;
// Between the box and the error's number: what became of a contact whose write failed.
constexpr int kUnstoredRow = 15;

// A line centred on its row.
void put_centred(Console& c, int row, const std::string& line) {
  c.put_at(row, 1 + (kColumns - static_cast<int>(line.size())) / 2, {line});
}

// The error box of an error of the log; the printer is asked what waits only at its own fault.
ErrorBox error_box(const LogProgram& p, int error_number, std::string_view detail) {
  const bool printer_fault = error_number == error_number::device_fault;
  return {error_number, printer_fault ? p.platform.printer.lines_waiting() : 0, detail};
}

}  // namespace

void show_error_box(Console& c, const ErrorBox& box) {
  const int error_number = box.error_number;
  set_colours(c, colour::kNormal);
  c.clear_screen();
  paint(c, kErrorBoxSpans);
  c.put_at(kMessageRow, 1, {"Error number", text_form(static_cast<float>(error_number)) + " "});
  c.beep();
  if (error_number == error_number::device_fault) {
    put_in(c, kMessageRow, 1, colour::kAttention, "Turn the printer on ...");
    // Beneath the message, on a row the box leaves blank: how much printout the printer has
    // yet to take.
    if (const long lines = box.lines_waiting; lines > 0) {
      c.put_at(kMessageRow + 1, 1,
               {std::to_string(lines) + (lines == 1 ? " line waits" : " lines wait") +
                " for the printer."});
    }
    // Below that, what the printer target said: its path and the cause, where no turning on
    // mends it (a folder, a folder that is not there).
    if (!box.detail.empty()) {
      c.put_at(kDetailRow, 1, {printable_field(box.detail).substr(0, kDetailWidth)});
    }
  }
}

void acknowledge_error(LogProgram& p, int error_number, std::string_view detail) {
  show_error_box(p.console, error_box(p, error_number, detail));
  press_any_key(p);
}

bool offer_unstored_contact(LogProgram& p, int error_number, std::string_view call_sign) {
  Console& c = p.console;
  show_error_box(c, error_box(p, error_number, {}));
  put_centred(c, kUnstoredRow,
              "The contact with " + printable_field(call_sign) + " was NOT stored.");
  put_centred(c, kUnstoredRow + 2, "Press any key to store it again, or / to drop it.");
  return press_any_key(p) != "/";
}

void error_recovery(LogProgram& p, int error_number, std::string_view detail) {
  acknowledge_error(p, error_number, detail);
  if (error_number == error_number::device_fault) ask_printout(p);
}

std::span<const NamedScreen> error_box_screens() {
  return kScreens;
}

}  // namespace qvlox
