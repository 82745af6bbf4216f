#include "platform/cw_keyer.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace qvlox {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr char kEsc = 27;
// The gap after a character and a word, in dot lengths.
constexpr int kCharacterGapDots = 3;
constexpr int kWordGapDots = 7;
// A character the table does not hold counts as the longest one ("0": five dashes).
constexpr int kLongestCharacterDots = 19;

// The Morse of what the log sends.
std::string_view morse_of(char ch) {
  static constexpr std::array<std::string_view, 26> kLetters = {
      ".-",   "-...", "-.-.", "-..",  ".",   "..-.", "--.",  "....", "..",
      ".---", "-.-",  ".-..", "--",   "-.",  "---",  ".--.", "--.-", ".-.",
      "...",  "-",    "..-",  "...-", ".--", "-..-", "-.--", "--.."};
  static constexpr std::array<std::string_view, 10> kDigits = {
      "-----", ".----", "..---", "...--", "....-", ".....", "-....", "--...", "---..", "----."};
  if (ch >= 'A' && ch <= 'Z') return kLetters[static_cast<std::size_t>(ch - 'A')];
  if (ch >= '0' && ch <= '9') return kDigits[static_cast<std::size_t>(ch - '0')];
  switch (ch) {
    case '.':
      return ".-.-.-";
    case ',':
      return "--..--";
    case '/':
      return "-..-.";
    case '?':
      return "..--..";
    case '=':
      return "-...-";
    default:
      return {};
  }
}

// A character's length in dot lengths, its own gaps inside.
int character_dots(char ch) {
  const std::string_view code = morse_of(ch);
  if (code.empty()) return kLongestCharacterDots;
  int dots = static_cast<int>(code.size()) - 1;
  for (const char element : code) dots += element == '-' ? 3 : 1;
  return dots;
}
// How often a keyer that does not answer is asked again.
constexpr milliseconds kRetryInterval{1000};

int clamp_wpm(int wpm) {
  return std::clamp(wpm, kSlowestWpm, kFastestWpm);
}

// A socket address of an IPv4 or IPv6 address (or localhost) and a port.
struct Endpoint {
  sockaddr_storage address{};
  socklen_t length = 0;
};

std::optional<Endpoint> endpoint_of(const KeyerAddress& where) {
  Endpoint e;
  const std::string host = where.host == "localhost" ? "127.0.0.1" : where.host;
  auto* v4 = reinterpret_cast<sockaddr_in*>(&e.address);
  auto* v6 = reinterpret_cast<sockaddr_in6*>(&e.address);
  if (inet_pton(AF_INET, host.c_str(), &v4->sin_addr) == 1) {
    v4->sin_family = AF_INET;
    v4->sin_port = htons(static_cast<std::uint16_t>(where.port));
    e.length = sizeof(sockaddr_in);
    return e;
  }
  if (inet_pton(AF_INET6, host.c_str(), &v6->sin6_addr) == 1) {
    v6->sin6_family = AF_INET6;
    v6->sin6_port = htons(static_cast<std::uint16_t>(where.port));
    e.length = sizeof(sockaddr_in6);
    return e;
  }
  return std::nullopt;
}

// What the program asked of the keyer, in order.
struct Request {
  enum class Kind { send, abort, wpm } kind;
  std::string text;
  int wpm = 0;
};

class CwdaemonKeyer final : public Keyer {
 public:
  CwdaemonKeyer(const Endpoint& endpoint, int wpm) {
    status_.wpm = clamp_wpm(wpm);
    wake_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    socket_ = ::socket(endpoint.address.ss_family, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (socket_ >= 0 && ::connect(socket_, reinterpret_cast<const sockaddr*>(&endpoint.address),
                                  endpoint.length) != 0) {
      ::close(socket_);
      socket_ = -1;
    }
    thread_ = std::thread([this] { run(); });
  }

  ~CwdaemonKeyer() override {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    wake();
    thread_.join();
    if (socket_ >= 0) ::close(socket_);
    if (wake_ >= 0) ::close(wake_);
  }

  CwdaemonKeyer(const CwdaemonKeyer&) = delete;
  CwdaemonKeyer& operator=(const CwdaemonKeyer&) = delete;

  void send(std::string_view text) override { ask({Request::Kind::send, std::string(text)}); }
  void abort() override { ask({Request::Kind::abort, {}}); }
  void set_wpm(int wpm) override {
    std::lock_guard lock(mutex_);
    status_.wpm = clamp_wpm(wpm);
    requests_.push_back({Request::Kind::wpm, {}, status_.wpm});
    wake();
  }
  KeyerStatus status() const override {
    std::lock_guard lock(mutex_);
    return status_;
  }

 private:
  // A message sent whose echo is awaited.
  struct Owed {
    std::string tag;
    std::string text;
    Clock::time_point due;
  };

  void ask(Request request) {
    std::lock_guard lock(mutex_);
    if (request.kind == Request::Kind::send) {
      if (request.text.empty()) return;
      if (status_.sending.empty()) status_.sending = request.text;
    } else if (request.kind == Request::Kind::abort) {
      status_.sending.clear();
    }
    requests_.push_back(std::move(request));
    wake();
  }

  void wake() const {
    if (wake_ < 0) return;
    const std::uint64_t one = 1;
    [[maybe_unused]] const auto written = ::write(wake_, &one, sizeof one);
  }

  // The keyer's thread: the requests sent in order, the echoes read, the deadlines kept.
  void run() {
    datagram(std::string{kEsc, '2'} + std::to_string(wpm()));
    probe();
    for (;;) {
      std::vector<Request> requests;
      {
        std::lock_guard lock(mutex_);
        if (stopping_) break;
        requests.swap(requests_);
      }
      for (Request& request : requests) carry_out(request);
      read_echoes();
      keep_deadlines();
      publish();
      wait_for_work();
    }
    if (!owed_.empty()) datagram(std::string{kEsc, '4'});
  }

  int wpm() const {
    std::lock_guard lock(mutex_);
    return status_.wpm;
  }

  void carry_out(const Request& request) {
    switch (request.kind) {
      case Request::Kind::send: {
        const std::string tag = "m" + std::to_string(++serial_);
        datagram(std::string{kEsc, 'h'} + tag);
        datagram(request.text);
        // Queued behind what is owed already: due once all of it has been sent.
        const Clock::time_point start = owed_.empty() ? Clock::now() : owed_.back().due;
        owed_.push_back({tag, request.text, start + longest_sending_time(request.text, wpm())});
        return;
      }
      case Request::Kind::abort:
        datagram(std::string{kEsc, '4'});
        owed_.clear();
        return;
      case Request::Kind::wpm:
        datagram(std::string{kEsc, '2'} + std::to_string(request.wpm));
        // Slower from now on: what is owed may take as long again at the new speed.
        for (Owed& owed : owed_)
          owed.due = Clock::now() + longest_sending_time(owed.text, request.wpm);
        return;
    }
  }

  // One datagram to cwdaemon; a refusal of an earlier one (no daemon at the port) is met here.
  void datagram(const std::string& bytes) {
    if (socket_ < 0) {
      not_answering();
      return;
    }
    if (::send(socket_, bytes.data(), bytes.size(), MSG_NOSIGNAL) < 0 && errno == ECONNREFUSED) {
      not_answering();
    }
  }

  // The echo of a probe: a blank sent, which keys nothing.
  void probe() {
    probe_tag_ = "p" + std::to_string(++serial_);
    probe_due_ = Clock::now() + kKeyerAnswerTime;
    datagram(std::string{kEsc, 'h'} + probe_tag_);
    datagram(" ");
  }

  void read_echoes() {
    if (socket_ < 0) return;
    std::array<char, 512> buffer{};
    for (;;) {
      const ssize_t got = ::recv(socket_, buffer.data(), buffer.size(), 0);
      if (got < 0) {
        if (errno == ECONNREFUSED) {
          not_answering();
          continue;
        }
        return;
      }
      std::string_view echo(buffer.data(), static_cast<std::size_t>(got));
      while (!echo.empty() && (echo.back() == '\n' || echo.back() == '\r')) echo.remove_suffix(1);
      if (echo.size() < 2 || echo[0] != 'h') continue;  // "break", after a stop
      heard(echo.substr(1));
    }
  }

  void heard(std::string_view tag) {
    if (!probe_tag_.empty() && tag == probe_tag_) {
      probe_tag_.clear();
      if (!answering_) {
        // Back: it may have started afresh, at its own speed.
        answering_ = true;
        datagram(std::string{kEsc, '2'} + std::to_string(wpm()));
      }
      return;
    }
    const auto it = std::find_if(owed_.begin(), owed_.end(),
                                 [tag](const Owed& owed) { return owed.tag == tag; });
    if (it == owed_.end()) return;
    owed_.erase(owed_.begin(), std::next(it));
    answering_ = true;
  }

  void not_answering() {
    answering_ = false;
    owed_.clear();
    if (probe_tag_.empty()) {
      next_probe_ = Clock::now() + kRetryInterval;
    }
  }

  // cwdaemon keeps one echo: the last asked for, which it sends once all it was given has been
  // sent. A message whose time is up is taken as sent while a later one is owed.
  void keep_deadlines() {
    const Clock::time_point now = Clock::now();
    while (owed_.size() > 1 && now >= owed_.front().due) owed_.pop_front();
    if (!owed_.empty() && now >= owed_.back().due + kKeyerAnswerTime) not_answering();
    if (!probe_tag_.empty() && now >= probe_due_) {
      probe_tag_.clear();
      not_answering();
    }
    if (!answering_ && probe_tag_.empty() && owed_.empty() && now >= next_probe_) probe();
  }

  // The status as the program reads it.
  void publish() {
    std::lock_guard lock(mutex_);
    status_.answering = answering_;
    if (!requests_.empty()) return;  // a request not carried out yet has set it already
    status_.sending = owed_.empty() ? std::string{} : owed_.front().text;
  }

  // Until a request, an echo or the next deadline, at most the retry interval.
  void wait_for_work() {
    const Clock::time_point now = Clock::now();
    Clock::time_point until = now + kRetryInterval;
    if (owed_.size() > 1) until = std::min(until, owed_.front().due);
    if (!owed_.empty()) until = std::min(until, owed_.back().due + kKeyerAnswerTime);
    if (!probe_tag_.empty()) until = std::min(until, probe_due_);
    if (!answering_ && probe_tag_.empty()) until = std::min(until, next_probe_);
    const auto wait = std::chrono::duration_cast<milliseconds>(until - now).count() + 1;
    std::array<pollfd, 2> fds{{{wake_, POLLIN, 0}, {socket_, POLLIN, 0}}};
    ::poll(fds.data(), socket_ >= 0 ? 2 : 1, static_cast<int>(std::max<long long>(wait, 0)));
    std::uint64_t count = 0;
    [[maybe_unused]] const auto read = ::read(wake_, &count, sizeof count);
  }

  int socket_ = -1;
  int wake_ = -1;
  std::thread thread_;
  mutable std::mutex mutex_;
  bool stopping_ = false;
  std::vector<Request> requests_;
  KeyerStatus status_;
  // The thread's own.
  std::deque<Owed> owed_;
  std::string probe_tag_;  // the probe whose echo is awaited; empty: none
  Clock::time_point probe_due_{};
  Clock::time_point next_probe_{};
  bool answering_ = true;
  unsigned serial_ = 0;
};

}  // namespace

std::optional<KeyerAddress> parse_keyer_address(std::string_view text, std::string& error) {
  constexpr std::string_view kName = "cwdaemon";
  if (!text.starts_with(kName) || (text.size() > kName.size() && text[kName.size()] != ':')) {
    error = "give cwdaemon or cwdaemon:HOST:PORT";
    return std::nullopt;
  }
  KeyerAddress address;
  if (text.size() == kName.size()) return address;
  const std::string_view rest = text.substr(kName.size() + 1);
  const std::size_t colon = rest.rfind(':');
  if (colon == std::string_view::npos || colon == 0) {
    error = "give cwdaemon:HOST:PORT";
    return std::nullopt;
  }
  address.host = std::string(rest.substr(0, colon));
  const std::string_view port = rest.substr(colon + 1);
  const auto [end, fault] = std::from_chars(port.data(), port.data() + port.size(), address.port);
  if (fault != std::errc{} || end != port.data() + port.size() || address.port < 1 ||
      address.port > 65535) {
    error = "the port is a number from 1 to 65535";
    return std::nullopt;
  }
  if (!endpoint_of(address)) {
    error = "the host is an IPv4 or IPv6 address, or localhost";
    return std::nullopt;
  }
  return address;
}

std::chrono::milliseconds longest_sending_time(std::string_view text, int wpm) {
  long long dots = 0;
  for (const char ch : text) {
    dots += ch == ' ' ? kWordGapDots - kCharacterGapDots : character_dots(ch) + kCharacterGapDots;
  }
  // A dot lasts 1200 / wpm ms (PARIS); a quarter more for a keyer's own weighting and pace.
  return milliseconds(dots * 1200 * 5 / 4 / clamp_wpm(wpm));
}

std::unique_ptr<Keyer> open_cwdaemon_keyer(const KeyerAddress& address, int wpm) {
  const std::optional<Endpoint> endpoint = endpoint_of(address);
  return std::make_unique<CwdaemonKeyer>(endpoint.value_or(Endpoint{}), wpm);
}

}  // namespace qvlox
