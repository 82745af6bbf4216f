/*
 * Reads the board's command line into BoardOptions by way of one table, whose rows pair an
 * option's name and help with the function that applies its value. parse_board_options hands the
 * table to read_options, which calls back with the matching function; that function either stores
 * the value and returns an empty string or leaves the options as they were and returns a message.
 * The help text comes from the same table, so an option added there is both read and described.
 */
#include "board/board_options.hpp"

#include <algorithm>
#include <cctype>

#include "club/claimed_score.hpp"

namespace qvlox {

namespace {

using BoardRule = std::string (*)(BoardOptions& options, const std::string& value);

// ADDR:PORT, the address an IPv4 one or [IPv6] one, the port 1 to 65535 (0: one the system
// picks, which the program names when it starts).
std::string set_listen(BoardOptions& options, const std::string& value) {
  // The last colon parts host from port, as an IPv6 address has colons of its own: "[::1]:8073"
  // splits into "[::1]" and "8073". With no colon the host stays empty and the value is refused
  // below.
  const std::size_t colon = value.rfind(':');
  std::string host = colon == std::string::npos ? std::string() : value.substr(0, colon);
  const auto port =
      colon == std::string::npos ? std::nullopt : whole_number(value.substr(colon + 1));
  // The brackets serve to set an IPv6 address apart from the port; the host is stored without
  // them, "[::1]" as "::1".
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']')
    host = host.substr(1, host.size() - 2);
  // This looks at the characters alone, not at whether they form an address. The cast to unsigned
  // char is needed because isalnum is undefined for negative values.
  const bool host_ok = !host.empty() && std::all_of(host.begin(), host.end(), [](char ch) {
    return std::isalnum(static_cast<unsigned char>(ch)) || ch == '.' || ch == ':' || ch == '-';
  });
  if (!host_ok || !port || *port < 0 || *port > 65535) {
    return bad_value(value, "--listen",
                     "give ADDRESS:PORT, such as 127.0.0.1:8073 or 0.0.0.0:8073");
  }
  // Stored after both parts have passed, so a refused value leaves the default host and port
  // together.
  options.listen_host = host;
  options.listen_port = static_cast<int>(*port);
  return {};
}

// The reporter's own test decides which multipliers exist, so the board accepts the same ones as
// the score's rules. The option stays unset until a value passes, and unset means the log's
// multiplier.
std::string set_power_multiplier(BoardOptions& options, const std::string& value) {
  const auto multiplier = whole_number(value);
  if (!multiplier || !reporter::is_power_multiplier(*multiplier)) {
    return bad_value(value, "--power-multiplier", "give 5 (QRP), 2 (100 W or less) or 1 (more)");
  }
  options.power_multiplier = static_cast<int>(*multiplier);
  return {};
}

// A switch: the value is ignored, and the parameter is there to fit the signature of BoardRule.
std::string include_set_aside(BoardOptions& options, const std::string&) {
  options.include_set_aside = true;
  return {};
}

std::string set_tv(BoardOptions& options, const std::string&) {
  options.tv = true;
  return {};
}

// Built on the first call and kept for the life of the program, so the references that this
// function and board_option_list give out stay valid.
const OptionTable<BoardRule>& board_table() {
  static const OptionTable<BoardRule> table = [] {
    OptionTable<BoardRule> t(
        "\n"
        "It serves, read-only, the club's log of drive A: and the peers as one page\n"
        "(/), its numbers as JSON (/summary.json) and its updates as events (/events).\n");
    // The order of these calls is the order of the help: the shared place and club options, the
    // board's own, then the information options.
    t.add(place_options()).add(club_options());
    t.add({"--listen", "ADDR:PORT",
           "serve the board on this address and port (default\n"
           "127.0.0.1:8073; 0.0.0.0:8073 for the site's network)"},
          set_listen);
    t.add({"--power-multiplier", "N",
           "Field Day: the power multiplier of the score claimed, in\n"
           "place of the log's: 5 (QRP), 2 (100 W or less) or 1 (more)"},
          set_power_multiplier);
    t.add({"--include-set-aside", "",
           "take in the logs of the contest that a new log set aside\n"
           "(OLD- folders) at drive A: and the peers"},
          include_set_aside);
    t.add({"--tv", "",
           "show one panel at a time, full screen, the next every 15\n"
           "seconds (as /?tv does for one screen)"},
          set_tv);
    t.add(info_options());
    return t;
  }();
  return table;
}

}  // namespace

OptionsResult<BoardOptions> parse_board_options(const std::vector<std::string>& args,
                                                const GetEnv& getenv) {
  BoardOptions options;
  // The lambda ties a row's function to this call's options, the same object that read_options is
  // given.
  return read_options(args, board_table(), options, getenv,
                      [&options](BoardRule rule, const OptionEntry&, const std::string& value) {
                        return rule(options, value);
                      });
}

const OptionList& board_option_list() {
  return board_table().list();
}

std::string board_usage(std::string_view invoked_as) {
  return usage_text(board_option_list(), Program::board, invoked_as);
}

}  // namespace qvlox
