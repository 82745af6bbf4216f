/*
 * Turns the system's interface list into the lines printed at start-up: the addresses are gathered
 * first, then narrowed to those the listening host can take and formatted through the same URL
 * builder as the serving line.
 */
#include "board/viewer_addresses.hpp"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

namespace qvlox::board {

std::vector<InterfaceAddress> interface_addresses() {
  std::vector<InterfaceAddress> found;
  ifaddrs* list = nullptr;
  // A failure yields an empty list, so the board still starts and main prints no viewer lines.
  if (::getifaddrs(&list) != 0) return found;
  for (const ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next) {
    // An entry may carry no address at all, so the null test must come before the family is read
    // below.
    if (entry->ifa_addr == nullptr || (entry->ifa_flags & IFF_UP) == 0) continue;
    char text[INET6_ADDRSTRLEN] = {};
    const int family = entry->ifa_addr->sa_family;
    if (family == AF_INET) {
      // The system hands each address in a sockaddr of its family.
      const auto* v4 = reinterpret_cast<const sockaddr_in*>(entry->ifa_addr);
      if (::inet_ntop(AF_INET, &v4->sin_addr, text, sizeof text) == nullptr) continue;
    } else if (family == AF_INET6) {
      const auto* v6 = reinterpret_cast<const sockaddr_in6*>(entry->ifa_addr);
      if (IN6_IS_ADDR_LINKLOCAL(&v6->sin6_addr)) continue;
      if (::inet_ntop(AF_INET6, &v6->sin6_addr, text, sizeof text) == nullptr) continue;
    } else {
      continue;
    }
    // The name and text are copied into strings here, so the result outlives freeifaddrs.
    found.push_back({entry->ifa_name, text, family == AF_INET6});
  }
  ::freeifaddrs(list);
  return found;
}

std::string board_url(const std::string& host, int port) {
  const bool v6 = host.find(':') != std::string::npos;
  return "http://" + (v6 ? "[" + host + "]" : host) + ":" + std::to_string(port) + "/";
}

std::vector<std::string> viewer_lines(const std::string& host, int port,
                                      const std::vector<InterfaceAddress>& interfaces) {
  std::vector<std::string> lines;
  if (host != "0.0.0.0" && host != "::") return lines;
  for (const InterfaceAddress& each : interfaces) {
    if (each.v6 && host != "::") continue;
    lines.push_back("  " + board_url(each.address, port) + " (" + each.interface + ")");
  }
  return lines;
}

}  // namespace qvlox::board
