#pragma once
// Where a viewer can open the board: the address it listens on, or, when that is every address
// of the machine (0.0.0.0, ::), each interface's own.

#include <string>
#include <vector>

namespace qvlox::board {

// One address of an interface of the machine.
struct InterfaceAddress {
  std::string interface;  // "eth0"
  std::string address;    // "192.168.1.20", "fd00::20"
  bool v6 = false;
};

// The addresses of the machine's interfaces that are up, loopback too, in the order the system
// gives them; an IPv6 address only valid on its link (fe80::) is left out, since a browser
// cannot be given the interface it is on.
std::vector<InterfaceAddress> interface_addresses();

// The page at `host` and `port`: "http://host:port/", an IPv6 host in brackets.
std::string board_url(const std::string& host, int port);

// The lines to print below "serving URL" for a board listening on `host`: for 0.0.0.0 those of
// the IPv4 addresses of `interfaces`, for :: those of all of them ("  URL (eth0)"); for any
// other host none, the URL being the one to open.
std::vector<std::string> viewer_lines(const std::string& host, int port,
                                      const std::vector<InterfaceAddress>& interfaces);

}  // namespace qvlox::board
