#pragma once
// WSJT-X (or JTDX) heard over UDP: a socket at the address it reports to, read by a thread of
// its own so that nothing it sends waits on a screen. Each contact it logs (a QSO Logged or a
// Logged ADIF message) is appended to the journal in the drive folder and synced before the
// program hears of it, so that a contact that came is never lost, whatever the program does
// next. Only the instance heard first is taken, unless any instance is; datagrams that are no
// message are counted and left.

#include <sys/socket.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "shared/wsjtx_messages.hpp"

namespace qvlox {

// The journal of what WSJT-X logged, in drive A:'s folder.
inline constexpr const char* kWsjtxJournalFile = "QVLOX.WSJ";

struct WsjtxAddress {
  std::string host = "127.0.0.1";
  std::uint16_t port = 2237;
  bool multicast = false;  // a group of 224.0.0.0 to 239.255.255.255, joined
};

// "PORT" (on 127.0.0.1) or "ADDRESS:PORT", the address in dotted form; nothing, with a
// one-line reason in `error`, for anything else.
std::optional<WsjtxAddress> parse_wsjtx_address(std::string_view text, std::string& error);

struct WsjtxArrival {
  std::chrono::sys_time<std::chrono::milliseconds> at;
  wsjtx::Message message;
};

// One line of the journal: the time it came (UTC, to the millisecond), a blank, the datagram
// in hexadecimal, a line feed.
std::string journal_line(const WsjtxArrival& arrival, std::string_view datagram);

// The messages of the journal `text`, in order; a line cut short (the last, by a stop in the
// middle of its write) or one that is no message is left out and counted in `unreadable`.
std::vector<WsjtxArrival> read_journal(std::string_view text, std::size_t& unreadable);

class WsjtxLink {
 public:
  // Listens at `address`, the journal at `journal`. Nothing, with the reason in `error`, when the
  // socket cannot be had (the port taken, the address not this machine's).
  static std::unique_ptr<WsjtxLink> open(const WsjtxAddress& address,
                                         const std::filesystem::path& journal, bool any_instance,
                                         std::string& error);
  ~WsjtxLink();
  WsjtxLink(const WsjtxLink&) = delete;
  WsjtxLink& operator=(const WsjtxLink&) = delete;

  // What came since the last call, in the order it came.
  std::vector<WsjtxArrival> take();
  // A descriptor that is readable while take has something, for a wait to watch.
  int ready_fd() const { return ready_fd_; }
  // Sends `datagram` to the instance taken, once one has been heard.
  void reply(std::string_view datagram);

  struct Tally {
    std::uint64_t unreadable = 0;              // datagrams that were no message
    std::vector<std::string> other_instances;  // ids heard and not taken, each once
    std::string journal_fault;                 // the journal's first write or sync failure
  };
  // What the thread has counted since the last call.
  Tally tally();

 private:
  WsjtxLink(int socket_fd, int journal_fd, bool any_instance);
  void listen();
  void hear(std::string_view datagram, const sockaddr_storage& from, socklen_t from_size,
            bool& journaled);
  void journal(std::string_view line);

  int socket_fd_ = -1;
  int journal_fd_ = -1;
  int ready_fd_ = -1;  // an eventfd: arrivals wait
  int stop_fd_ = -1;   // an eventfd: the thread ends
  bool any_instance_ = false;

  std::mutex mutex_;
  std::vector<WsjtxArrival> arrivals_;
  Tally tally_;
  std::string taken_id_;
  std::vector<std::string> others_heard_;
  sockaddr_storage reply_to_{};
  socklen_t reply_to_size_ = 0;
  std::thread thread_;
};

}  // namespace qvlox
