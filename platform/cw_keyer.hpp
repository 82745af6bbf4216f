#pragma once
// CW through cwdaemon: text datagrams over UDP are sent as Morse, ESC-prefixed datagrams are its
// requests (ESC 2 the speed, ESC 4 the stop, ESC h the echo once what follows has been sent).
// A thread of its own does all the talking; the program's calls only queue and return at once.
// A keyer that does not echo in time, or whose port is refused, is not answering and is tried
// again each second until it echoes.

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "shared/keyer.hpp"

namespace qvlox {

inline constexpr std::string_view kCwdaemonDefaultHost = "127.0.0.1";
inline constexpr int kCwdaemonDefaultPort = 6789;

// What --keyer names: cwdaemon at a host (an IPv4 or IPv6 address, or "localhost") and port.
struct KeyerAddress {
  std::string host{kCwdaemonDefaultHost};
  int port = kCwdaemonDefaultPort;
};

// "cwdaemon" or "cwdaemon:HOST:PORT"; nothing, with a one-line reason in `error`, else.
std::optional<KeyerAddress> parse_keyer_address(std::string_view text, std::string& error);

// The longest a message may take to be sent at `wpm` before its echo is overdue, the answer's
// allowance (`kKeyerAnswerTime`) not counted: its Morse, a quarter longer.
std::chrono::milliseconds longest_sending_time(std::string_view text, int wpm);

// How long a keyer may take to answer beyond the time of what it sends.
inline constexpr std::chrono::milliseconds kKeyerAnswerTime{1500};

// The keyer at `address`, starting at `wpm`. Its thread ends with it, the message being sent
// stopped first.
std::unique_ptr<Keyer> open_cwdaemon_keyer(const KeyerAddress& address, int wpm);

}  // namespace qvlox
