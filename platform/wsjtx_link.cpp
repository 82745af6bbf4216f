/*
 * Hears WSJT-X over UDP, writes its contacts to an append-only journal and queues messages for the
 * program. The listening thread hands each datagram to hear, which decodes it, settles whether its
 * instance is taken, journals a contact and queues the arrival; once the socket is drained, the
 * thread syncs the journal and signals ready_fd_. The program's side empties the queue with take
 * and the counts with tally, and answers through reply. One mutex guards the queue, the counts and
 * the reply address between the two sides. read_journal turns the lines of journal_line back into
 * arrivals.
 */
#include "platform/wsjtx_link.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <utility>

namespace qvlox {
namespace {

// The most messages that wait for the program beside the contacts, which always wait: a flood
// of decodes while a screen is up holds no more than this.
constexpr std::size_t kMostWaiting = 1000;
// The largest datagram WSJT-X sends is a few kilobytes; a larger one is no message of it.
constexpr std::size_t kLargestDatagram = 65536;

bool carries_a_contact(const wsjtx::Message& message) {
  return std::holds_alternative<wsjtx::QsoLogged>(message.body) ||
         std::holds_alternative<wsjtx::LoggedAdif>(message.body);
}

std::string hex(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (const char byte : bytes) {
    // Where char is signed, a byte such as 0xE9 is negative and would index before the table. As
    // unsigned it gives 14 and 9, so "e9".
    const auto value = static_cast<unsigned char>(byte);
    out += kDigits[value >> 4];
    out += kDigits[value & 15];
  }
  return out;
}

std::optional<std::string> unhex(std::string_view text) {
  if (text.size() % 2 != 0) return std::nullopt;
  std::string out;
  out.reserve(text.size() / 2);
  for (std::size_t i = 0; i < text.size(); i += 2) {
    unsigned value = 0;
    const auto [end, error] = std::from_chars(text.data() + i, text.data() + i + 2, value, 16);
    // from_chars stops at the first character that is no digit: "4g" yields 4 with the end one
    // short, and is refused here.
    if (error != std::errc() || end != text.data() + i + 2) return std::nullopt;
    out += static_cast<char>(value);
  }
  return out;
}

std::string utc_stamp(std::chrono::sys_time<std::chrono::milliseconds> at) {
  using namespace std::chrono;
  // floor rounds down even before 1970, so the time of day left over is not negative.
  const sys_days day = floor<days>(at);
  const year_month_day date{day};
  const hh_mm_ss<milliseconds> time{at - day};
  char stamp[32];
  std::snprintf(stamp, sizeof stamp, "%04d-%02u-%02uT%02d:%02d:%02d.%03dZ", int(date.year()),
                unsigned(date.month()), unsigned(date.day()), int(time.hours().count()),
                int(time.minutes().count()), int(time.seconds().count()),
                int(time.subseconds().count()));
  return stamp;
}

std::optional<std::chrono::sys_time<std::chrono::milliseconds>> read_stamp(std::string_view text) {
  // YYYY-MM-DDTHH:MM:SS.mmmZ
  if (text.size() != 24 || text[4] != '-' || text[7] != '-' || text[10] != 'T' || text[13] != ':' ||
      text[16] != ':' || text[19] != '.' || text[23] != 'Z') {
    return std::nullopt;
  }
  const auto number = [&](std::size_t at, std::size_t size) {
    int value = -1;
    const auto [end, error] = std::from_chars(text.data() + at, text.data() + at + size, value);
    // Gives the number when from_chars used the whole span, and -1 when something is left over, as
    // in "1 ".
    return error == std::errc() && end == text.data() + at + size ? value : -1;
  };
  const int year = number(0, 4);
  const int month = number(5, 2);
  const int day = number(8, 2);
  const int hour = number(11, 2);
  const int minute = number(14, 2);
  const int second = number(17, 2);
  const int millisecond = number(20, 3);
  using namespace std::chrono;
  const year_month_day date{std::chrono::year(year),
                            std::chrono::month(static_cast<unsigned>(month)),
                            std::chrono::day(static_cast<unsigned>(day))};
  // ok() refuses a day that the month lacks, such as 30 February. The lower bounds on the time
  // parts also catch the -1 from `number`.
  if (!date.ok() || hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 ||
      second > 59 || millisecond < 0) {
    return std::nullopt;
  }
  return sys_days(date) + hours(hour) + minutes(minute) + seconds(second) +
         milliseconds(millisecond);
}

}  // namespace

std::optional<WsjtxAddress> parse_wsjtx_address(std::string_view text, std::string& error) {
  WsjtxAddress address;
  // Without a colon the whole text is the port and the default host stands. ":2237" leaves an
  // empty host, which inet_pton refuses below.
  const std::size_t colon = text.rfind(':');
  const std::string_view port = colon == std::string_view::npos ? text : text.substr(colon + 1);
  if (colon != std::string_view::npos) address.host = std::string(text.substr(0, colon));
  // Wider than the port itself, so that 70000 is seen and refused; narrowed to 16 bits first, it
  // would pass as 4464.
  unsigned number = 0;
  const auto [end, failure] = std::from_chars(port.data(), port.data() + port.size(), number);
  if (port.empty() || failure != std::errc() || end != port.data() + port.size() || number == 0 ||
      number > 65535) {
    error = "\"" + std::string(text) + "\" is not PORT or ADDRESS:PORT (a port of 1 to 65535)";
    return std::nullopt;
  }
  address.port = static_cast<std::uint16_t>(number);
  in_addr ip{};
  if (::inet_pton(AF_INET, address.host.c_str(), &ip) != 1) {
    error = "\"" + address.host + "\" is not an address such as 127.0.0.1 or 239.255.0.1";
    return std::nullopt;
  }
  // inet_pton stores the address in network byte order and IN_MULTICAST tests host order, hence
  // the ntohl.
  address.multicast = IN_MULTICAST(ntohl(ip.s_addr));
  return address;
}

std::string journal_line(const WsjtxArrival& arrival, std::string_view datagram) {
  return utc_stamp(arrival.at) + " " + hex(datagram) + "\n";
}

std::vector<WsjtxArrival> read_journal(std::string_view text, std::size_t& unreadable) {
  std::vector<WsjtxArrival> arrivals;
  unreadable = 0;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    if (end == std::string_view::npos) {
      ++unreadable;  // the last line, cut short
      break;
    }
    const std::string_view line = text.substr(0, end);
    text.remove_prefix(end + 1);
    const std::size_t blank = line.find(' ');
    const auto at = read_stamp(line.substr(0, blank));
    // The test for npos is needed: npos + 1 wraps to 0, and the whole line would be taken for the
    // datagram.
    const auto datagram =
        blank == std::string_view::npos ? std::nullopt : unhex(line.substr(blank + 1));
    std::string why;
    std::optional<wsjtx::Message> message;
    if (at && datagram) message = wsjtx::read_message(*datagram, why);
    if (!message) {
      ++unreadable;
      continue;
    }
    arrivals.push_back(WsjtxArrival{*at, std::move(*message)});
  }
  return arrivals;
}

std::unique_ptr<WsjtxLink> WsjtxLink::open(const WsjtxAddress& address,
                                           const std::filesystem::path& journal, bool any_instance,
                                           std::string& error) {
  // Non-blocking, because listen drains the socket until recvfrom fails. A blocking socket would
  // hold the thread there, with the sync not done and the stop not seen.
  const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) {
    error = std::string("cannot make a UDP socket: ") + std::strerror(errno);
    return nullptr;
  }
  sockaddr_in bound{};
  bound.sin_family = AF_INET;
  bound.sin_port = htons(address.port);
  ::inet_pton(AF_INET, address.host.c_str(), &bound.sin_addr);
  const int on = 1;
  ip_mreq group{};
  // A step that fails clears this and the later steps are skipped, so errno is still that step's
  // when the message is made.
  bool ready = true;
  if (address.multicast) {
    // Others (GridTracker, a second logger) listen to the group too.
    ready = ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) == 0;
    group.imr_multiaddr = bound.sin_addr;
    group.imr_interface.s_addr = htonl(INADDR_ANY);
  }
  ready = ready && ::bind(fd, reinterpret_cast<sockaddr*>(&bound), sizeof bound) == 0;
  if (ready && address.multicast) {
    // Binding to the group's address does not join it; the membership is what asks the kernel for
    // the group's datagrams.
    ready = ::setsockopt(fd, IPPROTO_IP, IP_ADD_MEMBERSHIP, &group, sizeof group) == 0;
  }
  if (!ready) {
    error = "cannot listen at " + address.host + ":" + std::to_string(address.port) + ": " +
            std::strerror(errno);
    ::close(fd);
    return nullptr;
  }
  // O_APPEND puts each write at the end of the file, so the journal of an earlier run is kept and
  // grows.
  const int journal_fd =
      ::open(journal.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY, 0644);
  if (journal_fd < 0) {
    error = "cannot open " + journal.string() + ": " + std::strerror(errno);
    ::close(fd);
    return nullptr;
  }
  // The constructor is private, out of make_unique's reach. From here the link owns both
  // descriptors and its destructor closes them.
  return std::unique_ptr<WsjtxLink>(new WsjtxLink(fd, journal_fd, any_instance));
}

// The thread starts inside the initialiser list. thread_ is declared last in the class, so the
// descriptors, the mutex and the queue exist before listen touches them; a member declared after
// it would not.
WsjtxLink::WsjtxLink(int socket_fd, int journal_fd, bool any_instance)
    : socket_fd_(socket_fd),
      journal_fd_(journal_fd),
      ready_fd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)),
      stop_fd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)),
      any_instance_(any_instance),
      thread_([this] { listen(); }) {}

WsjtxLink::~WsjtxLink() {
  const std::uint64_t one = 1;
  if (::write(stop_fd_, &one, sizeof one) < 0) {
    // An eventfd write fails only at its counter's limit, which a single stop never reaches.
  }
  // Joined before the descriptors are closed: the thread could otherwise go on using a closed
  // number, or one the system has since given to another file.
  thread_.join();
  for (const int fd : {socket_fd_, journal_fd_, ready_fd_, stop_fd_}) {
    if (fd >= 0) ::close(fd);
  }
}

void WsjtxLink::listen() {
  // recvfrom cuts a datagram to the buffer without an error. The extra byte lets one over the
  // limit still measure as too large in hear.
  std::string buffer(kLargestDatagram + 1, '\0');
  for (;;) {
    pollfd polled[2] = {{socket_fd_, POLLIN, 0}, {stop_fd_, POLLIN, 0}};
    if (::poll(polled, 2, -1) < 0 && errno != EINTR) return;
    // Looked at before the socket is read, so datagrams still waiting when the stop comes are
    // left.
    if (polled[1].revents != 0) return;
    // Every datagram waiting, then one sync for the contacts among them.
    bool journaled = false;
    for (;;) {
      sockaddr_storage from{};
      socklen_t from_size = sizeof from;
      const ssize_t n = ::recvfrom(socket_fd_, buffer.data(), buffer.size(), 0,
                                   reinterpret_cast<sockaddr*>(&from), &from_size);
      // An empty socket ends the drain this way, with EAGAIN. Zero is no end: it is an empty
      // datagram, and goes to hear like the rest.
      if (n < 0) break;
      hear(std::string_view(buffer.data(), static_cast<std::size_t>(n)), from, from_size,
           journaled);
    }
    // Synced without the mutex, so a slow disk does not hold up take or reply here; the lock is
    // for noting the fault.
    if (journaled && ::fdatasync(journal_fd_) != 0) {
      const std::lock_guard lock(mutex_);
      if (tally_.journal_fault.empty()) {
        tally_.journal_fault = std::string("cannot sync the journal: ") + std::strerror(errno);
      }
    }
    // Signalled after every pass, even one that queued nothing, so a waiter that wakes must accept
    // an empty list from take.
    const std::uint64_t one = 1;
    if (::write(ready_fd_, &one, sizeof one) < 0) {
      // At the counter's limit the descriptor is readable anyway.
    }
  }
}

void WsjtxLink::hear(std::string_view datagram, const sockaddr_storage& from, socklen_t from_size,
                     bool& journaled) {
  std::string why;
  std::optional<wsjtx::Message> message;
  if (datagram.size() <= kLargestDatagram) message = wsjtx::read_message(datagram, why);
  // The decoding above needs no shared state; from here to the return the lock covers everything,
  // the journal write included.
  const std::lock_guard lock(mutex_);
  if (!message) {
    ++tally_.unreadable;
    return;
  }
  if (taken_id_.empty()) taken_id_ = message->id;
  if (message->id != taken_id_ && !any_instance_) {
    // others_heard_ outlives the calls to tally, so an id is reported once in the link's life.
    // Past 1000 ids, new ones are not noted.
    if (std::find(others_heard_.begin(), others_heard_.end(), message->id) == others_heard_.end() &&
        others_heard_.size() < kMostWaiting) {
      others_heard_.push_back(message->id);
      tally_.other_instances.push_back(message->id);
    }
    return;
  }
  // Refreshed by every message of the taken instance, so replies follow it to a new port. With
  // any_instance_ set, the others are queued but do not move the reply address.
  if (message->id == taken_id_) {
    reply_to_ = from;
    reply_to_size_ = from_size;
  }
  WsjtxArrival arrival{
      std::chrono::floor<std::chrono::milliseconds>(std::chrono::system_clock::now()),
      std::move(*message)};
  if (carries_a_contact(arrival.message)) {
    journal(journal_line(arrival, datagram));
    // Tells listen that this pass needs a sync; several contacts in one pass share it.
    journaled = true;
  } else if (arrivals_.size() >= kMostWaiting) {
    // The newcomer is dropped and those waiting stay. Contacts count towards the 1000 but are not
    // held back by it.
    return;  // a flood: what carries no contact waits no longer
  }
  arrivals_.push_back(std::move(arrival));
}

// Needs mutex_ held by the caller, since it writes tally_. A write may take part of the line, so
// the loop goes on with the rest.
void WsjtxLink::journal(std::string_view line) {
  while (!line.empty()) {
    const ssize_t n = ::write(journal_fd_, line.data(), line.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (tally_.journal_fault.empty()) {
        tally_.journal_fault = std::string("cannot write the journal: ") + std::strerror(errno);
      }
      return;
    }
    line.remove_prefix(static_cast<std::size_t>(n));
  }
}

std::vector<WsjtxArrival> WsjtxLink::take() {
  std::uint64_t count = 0;
  // The signal is cleared before the queue is emptied. The other way round, an arrival between the
  // two would lose its signal and sit in the queue unannounced; this way the worst is one wake for
  // nothing.
  if (::read(ready_fd_, &count, sizeof count) < 0) {
    // Nothing signalled: nothing may wait, or it came between the two.
  }
  const std::lock_guard lock(mutex_);
  return std::exchange(arrivals_, {});
}

void WsjtxLink::reply(std::string_view datagram) {
  sockaddr_storage to{};
  socklen_t size = 0;
  {
    // Copied under the lock and sent after it, so the send does not hold up the listening thread.
    const std::lock_guard lock(mutex_);
    to = reply_to_;
    size = reply_to_size_;
  }
  if (size == 0) return;
  // A reply that cannot go (the instance gone) is one WSJT-X does not miss: it is not sent again.
  ::sendto(socket_fd_, datagram.data(), datagram.size(), MSG_DONTWAIT,
           reinterpret_cast<const sockaddr*>(&to), size);
}

WsjtxLink::Tally WsjtxLink::tally() {
  const std::lock_guard lock(mutex_);
  // Hands over the counts and clears them together, which also lets the next journal fault be
  // recorded.
  return std::exchange(tally_, {});
}

}  // namespace qvlox
