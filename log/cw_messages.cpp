#include "log/cw_messages.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstddef>

#include "log/contest_places.hpp"
#include "log/dialogue.hpp"
#include "shared/keys.hpp"
#include "shared/screen_colours.hpp"

namespace qvlox {
namespace {

constexpr int kFirstMessageKey = 4;  // F4
constexpr int kLastMessageKey = 12;  // F12
constexpr int kSpeedStep = 2;        // WPM a Page Up or Page Down changes the speed by
// Row 25 of the keyer: the whole line, or after the radio's line when there is a radio.
constexpr int kLineWidth = 79;
constexpr int kBesideRadioColumn = 41;
// The longest message sent, its fields filled; cwdaemon takes one datagram of text.
constexpr std::size_t kLongestMessage = 200;

constexpr std::array<std::string_view, 4> kFieldNames = {"{MYCALL}", "{CALL}", "{EXCH}", "{NR}"};

// What cwdaemon sends as it is: letters, digits, blanks and a few signs. It reads "+", "-" and
// "~" as changes of speed and spacing, so those are not sent.
bool sendable(char ch) {
  return (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') || ch == ' ' || ch == '.' ||
         ch == ',' || ch == '/' || ch == '?' || ch == '=';
}

// The F key (4 to 12) of `key`; 0 for any other key.
int message_key(std::string_view key) {
  if (!keys::is_extended(key)) return 0;
  const int scan = static_cast<unsigned char>(key[1]);
  if (scan >= keys::kScanF1 + 3 && scan <= keys::kScanF10) return scan - keys::kScanF1 + 1;
  if (scan == keys::kScanF11) return 11;
  if (scan == keys::kScanF12) return 12;
  return 0;
}

bool is_scan(std::string_view key, int scan) {
  return keys::is_extended(key) && static_cast<unsigned char>(key[1]) == scan;
}

std::string trimmed(std::string_view text) {
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  const std::size_t last = text.find_last_not_of(' ');
  return std::string(text.substr(first, last - first + 1));
}

// The station's exchange: as given, else "5NN" where the exchange is a report.
std::string own_exchange(const LogProgram& p) {
  if (!p.cw.settings.sent.empty()) return p.cw.settings.sent;
  return p.setup.exch2_name == "RST" ? "5NN" : "";
}

// The fields as the entry screen shows them now: the call field as typed so far.
CwFields fields_now(const LogProgram& p) {
  using namespace contest_place;
  return {p.setup.operator_call,
          trimmed(p.console.text_at(kFieldRow, kCallSignField.column, kCallSignField.width)),
          own_exchange(p), p.contact_count + 1};
}

// What a keyer key does; false for a key that is none of them.
bool take_cw_key(LogProgram& p, std::string_view key) {
  Keyer& keyer = *p.cw.settings.keyer;
  if (key.size() == 1 && key[0] == keys::kEscape) {
    keyer.abort();
  } else if (is_scan(key, keys::kScanPgUp)) {
    keyer.set_wpm(keyer.status().wpm + kSpeedStep);
  } else if (is_scan(key, keys::kScanPgDn)) {
    keyer.set_wpm(keyer.status().wpm - kSpeedStep);
  } else if (const int f = message_key(key); f != 0) {
    const std::string& message =
        p.cw.settings.messages[static_cast<std::size_t>(f - kFirstMessageKey)];
    const std::string text = fill_cw_message(message, fields_now(p));
    if (text.empty()) {
      p.console.beep();
      return true;
    }
    keyer.send(text);
  } else {
    return false;
  }
  show_keyer_line(p);
  return true;
}

}  // namespace

const CwMessageTexts& default_cw_messages() {
  static const CwMessageTexts messages = {
      "CQ {MYCALL} {MYCALL} TEST",  // F4
      "{EXCH}",                     // F5
      "TU {MYCALL}",                // F6
      "?",                          // F7
      "AGN",                        // F8
      "{CALL}",                     // F9
      "{MYCALL}",                   // F10
      "",                           // F11
      "",                           // F12
  };
  return messages;
}

std::optional<CwMessageTexts> parse_cw_messages(std::string_view text, std::string& error) {
  CwMessageTexts messages;
  int line_number = 0;
  while (!text.empty()) {
    ++line_number;
    const std::size_t end = std::min(text.find('\n'), text.size());
    std::string line = trimmed(text.substr(0, end));
    text.remove_prefix(std::min(end + 1, text.size()));
    if (!line.empty() && line.back() == '\r') line = trimmed(line.substr(0, line.size() - 1));
    if (line.empty() || line[0] == '#') continue;
    const std::string where = "line " + std::to_string(line_number) + ": ";
    std::string_view rest = line;
    if (rest[0] == 'F' || rest[0] == 'f') rest.remove_prefix(1);
    int key = 0;
    const auto [after, fault] = std::from_chars(rest.data(), rest.data() + rest.size(), key);
    if (fault != std::errc{} || key < kFirstMessageKey || key > kLastMessageKey ||
        (after != rest.data() + rest.size() && *after != ' ')) {
      error = where + "begin with the key's number, 4 to 12";
      return std::nullopt;
    }
    const std::string message =
        keys::upper_case(trimmed(std::string_view(after, rest.data() + rest.size() - after)));
    for (std::size_t i = 0; i < message.size(); ++i) {
      if (message[i] == '{') {
        const std::size_t close = message.find('}', i);
        const std::string_view field =
            std::string_view(message).substr(i, close == std::string::npos ? 1 : close - i + 1);
        if (std::find(kFieldNames.begin(), kFieldNames.end(), field) == kFieldNames.end()) {
          error = where + "no field " + std::string(field) + " (MYCALL, CALL, EXCH, NR)";
          return std::nullopt;
        }
        i = close;
      } else if (!sendable(message[i])) {
        error = where + "\"" + std::string(1, message[i]) +
                "\" is not sent (letters, digits, blanks and . , / ? =)";
        return std::nullopt;
      }
    }
    messages[static_cast<std::size_t>(key - kFirstMessageKey)] = message;
  }
  return messages;
}

std::string fill_cw_message(std::string_view message, const CwFields& fields) {
  std::string filled;
  while (!message.empty()) {
    const auto* const field =
        std::find_if(kFieldNames.begin(), kFieldNames.end(),
                     [message](std::string_view name) { return message.starts_with(name); });
    if (field == kFieldNames.end()) {
      filled += message[0];
      message.remove_prefix(1);
      continue;
    }
    message.remove_prefix(field->size());
    switch (field - kFieldNames.begin()) {
      case 0:
        filled += fields.my_call;
        break;
      case 1:
        filled += fields.call;
        break;
      case 2:
        filled += fields.exchange;
        break;
      default:
        filled += std::to_string(fields.next_number);
        break;
    }
  }
  // What was typed into a field may hold what the keyer does not send; blanks run together.
  std::string sent;
  for (const char ch : keys::upper_case(filled)) {
    if (!sendable(ch) || (ch == ' ' && (sent.empty() || sent.back() == ' '))) continue;
    sent += ch;
  }
  while (!sent.empty() && sent.back() == ' ') sent.pop_back();
  return sent.substr(0, kLongestMessage);
}

bool send_esm(LogProgram& p, EsmStep step) {
  if (!p.cw.with_keyer() || !p.cw.settings.esm) return false;
  const CwMessageTexts& messages = p.cw.settings.messages;
  std::string message;
  switch (step) {
    case EsmStep::empty_call:
      message = messages[4 - kFirstMessageKey];
      break;
    case EsmStep::call:
      message = messages[9 - kFirstMessageKey] + " " + messages[5 - kFirstMessageKey];
      break;
    case EsmStep::stored:
      message = messages[6 - kFirstMessageKey];
      break;
  }
  const std::string text = fill_cw_message(message, fields_now(p));
  if (!text.empty()) p.cw.settings.keyer->send(text);
  show_keyer_line(p);
  return true;
}

void install_cw_keys(LogProgram& p) {
  if (!p.cw.with_keyer()) return;
  p.console.tap_keys([&p](std::string_view key) { return take_cw_key(p, key); });
}

void show_keyer_line(LogProgram& p) {
  if (!p.cw.with_keyer()) return;
  const KeyerStatus status = p.cw.settings.keyer->status();
  std::string text = status.answering ? "CW " + std::to_string(status.wpm) + " WPM"
                                      : std::string("CW: keyer not answering");
  if (status.answering && !status.sending.empty()) text += "  " + status.sending;
  const bool beside_radio = p.radio.with_radio();
  const int column = beside_radio ? kBesideRadioColumn : 1;
  const std::size_t width = kLineWidth - column + 1;
  text = text.substr(0, width);
  text.resize(width, ' ');
  put_in(p.console, contest_place::kRadioRow, column, colour::kNormal, text);
}

}  // namespace qvlox
