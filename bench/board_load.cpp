// qvlox-board under a Field Day site's load, on loopback: a club of 20 stations and 80,000
// contacts (drive A: and 19 peer folders), 200 clients holding event streams open, and 50 page
// requests a second for 30 seconds while each of the 20 stations writes a contact a second.
// Reports the page times (median, p99, worst), the memory of qvlox-board (largest RSS seen),
// and for the event streams how many updates each got and the longest wait between two.
// Then, under the same load of pages and writes, 200 clients open event streams and never
// read (each with the smallest receive window): how long until a new viewer's stream opens,
// the page times and the memory meanwhile.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "bench/figures.hpp"
#include "platform/test_platform.hpp"
#include "shared/number_form.hpp"
#include "shared/records.hpp"
#include "tests/loopback.hpp"
#include "tests/record_builder.hpp"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kStations = 20;
constexpr int kContactsAtStart = 3970;  // each; 79,400 in the club, 80,000 after the run
constexpr int kStreams = 200;
constexpr int kPagesASecond = 50;
constexpr int kPageThreads = 5;
constexpr std::chrono::seconds kRun{30};
constexpr int kStalled = 200;  // streams that never read, in the second part
constexpr std::chrono::seconds kStalledRun{20};
constexpr std::chrono::seconds kViewerGoal{10};  // a stalled stream is dropped after 5 s

double ms_between(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double, std::milli>(to - from).count();
}

// Contact k (from 1) of a station, encoded as it lies in the contact file. The bytes depend on
// nothing but the two arguments, so each run puts the same log before the board.
std::string contact(int station, int k) {
  static constexpr const char* kBands[] = {"80 Mtr", "40 Mtr", "20 Mtr", "15 Mtr", "10 Mtr"};
  static constexpr const char* kSections[] = {"EMA", "CT", "NNY", "EPA", "WI", "ORG", "SV"};
  // k stays below 7919, so no two stations share a sum, and the unsigned product may wrap without
  // harm. Band, mode and section are then picked from different bits of state.
  unsigned state = static_cast<unsigned>(station * 7919 + k) * 2654435761u;
  // Spreads a full log evenly over 24 hours from 18:00. With kMaxContacts at 4000, k = 1000 gives
  // minute 360, which is 18 + 6 = 24 hours: time 00 and the date of the second day.
  const int minute_of_contest = k * 1440 / qvlox::kMaxContacts;
  qvlox::ContactRecord record;
  record.call_sign = qvlox::testing::made_up_call(state, 3);
  record.band = kBands[(state >> 8) % 5];
  record.mode = (state >> 12) % 3 == 0 ? "VOICE" : "CW";
  record.dupe_key = record.call_sign + record.band + record.mode;
  record.date = 18 + minute_of_contest / 60 < 24 ? "22 Jun 24" : "23 Jun 24";
  record.time = qvlox::testing::clock_time((18 + minute_of_contest / 60) % 24,
                                           minute_of_contest % 60, k % 60);
  record.exchange_2 = "3A";
  record.exchange_3 = kSections[(state >> 16) % 7];
  record.number = qvlox::text_form(static_cast<float>(k));
  return qvlox::encode(record);
}

// Station 1 is the board's own drive A: and lies outside the peers folder, so the board is handed
// each of the 20 logs once.
fs::path station_folder(const fs::path& home, int station) {
  return station == 1 ? home / "TENT1" : home / "peers" / ("TENT" + std::to_string(station));
}

// Must finish before the board is started: its first reading is expected to find every contact.
// main carries on the numbering from kContactsAtStart + 1 when it appends.
void write_club(const fs::path& home) {
  const qvlox::SetupRecord setup = qvlox::testing::club_setup();
  for (int s = 1; s <= kStations; ++s) {
    const fs::path folder = station_folder(home, s);
    fs::create_directories(folder);
    std::string bytes;
    for (int k = 1; k <= kContactsAtStart; ++k) bytes += contact(s, k);
    // The stream is a temporary, so the file is flushed and closed at the end of this statement.
    std::ofstream(folder / qvlox::kContactFile, std::ios::binary) << bytes;
    std::ofstream(folder / qvlox::kSetupFile, std::ios::binary) << qvlox::encode(setup);
  }
}

// False as soon as the connection fails; part of the bytes may have gone out by then.
bool send_all(int fd, const std::string& bytes) {
  std::size_t sent = 0;
  while (sent < bytes.size()) {
    // send may take fewer bytes than offered, hence the loop. MSG_NOSIGNAL turns a connection
    // closed by the board into an error return, where SIGPIPE would end the benchmark.
    const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) return false;
    sent += static_cast<std::size_t>(n);
  }
  return true;
}

// Waits until `deadline` for bytes on `fd` and appends what came to `reply`; false when none
// came in time or the connection ended.
bool read_more(int fd, Clock::time_point deadline, std::string& reply) {
  char buffer[65536];
  pollfd poll_fd{fd, POLLIN, 0};
  const int left = static_cast<int>(ms_between(Clock::now(), deadline));
  if (left <= 0 || ::poll(&poll_fd, 1, left) <= 0) return false;
  const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
  if (n <= 0) return false;
  reply.append(buffer, static_cast<std::size_t>(n));
  return true;
}

// One GET over a connection of its own, read to its end within 5 s; the whole reply.
std::string get(int port, const std::string& path) {
  const int fd = qvlox::testing::connect_to_loopback(port);
  if (fd < 0) return {};
  std::string reply;
  if (send_all(fd, "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n")) {
    const auto deadline = Clock::now() + std::chrono::seconds(5);
    while (read_more(fd, deadline, reply)) {
    }
  }
  ::close(fd);
  return reply;
}

// A complete 200 reply: its body is as long as its Content-Length says.
bool whole_page(const std::string& reply) {
  if (reply.rfind("HTTP/1.1 200", 0) != 0) return false;
  const std::size_t head_end = reply.find("\r\n\r\n");
  const std::size_t length_at = reply.find("Content-Length: ");
  if (head_end == std::string::npos || length_at == std::string::npos) return false;
  // head_end is where the blank line's four bytes begin: a reply of 604 bytes with head_end at 100
  // has a body of 500. stoul stops at the line end after the number.
  return reply.size() - head_end - 4 == std::stoul(reply.substr(length_at + 16));
}

// An event stream: its chunked body taken apart, the id of each board event kept with the
// time it arrived.
struct Stream {
  int fd = -1;
  std::string raw;   // bytes not yet taken apart
  std::string body;  // the stream's text, chunk framing removed
  bool head_done = false;
  std::vector<std::pair<std::uint64_t, Clock::time_point>> ids;

  // Called after each piece is appended to raw. It works in three stages, head, chunks, events,
  // and each leaves an unfinished tail in place for the next call, so pieces may be cut anywhere.
  void take(Clock::time_point now) {
    if (!head_done) {
      const std::size_t end = raw.find("\r\n\r\n");
      if (end == std::string::npos) return;
      raw.erase(0, end + 4);
      head_done = true;
    }
    for (;;) {
      const std::size_t line_end = raw.find("\r\n");
      if (line_end == std::string::npos) break;
      const std::size_t size = std::stoul(raw.substr(0, line_end), nullptr, 16);
      // A chunk is its size in hex, a line end, the data and a line end. For "1a" that is 2 + 2 +
      // 26 + 2 = 32 bytes, and nothing is removed until all of them are there.
      if (raw.size() < line_end + 2 + size + 2) break;
      body += raw.substr(line_end + 2, size);
      raw.erase(0, line_end + 2 + size + 2);
    }
    for (;;) {
      // A blank line ends an event. Events are looked for in body and not in the chunks, since one
      // event may span several chunks and one chunk may hold several events.
      const std::size_t event_end = body.find("\n\n");
      if (event_end == std::string::npos) break;
      const std::string event = body.substr(0, event_end);
      body.erase(0, event_end + 2);
      const std::size_t id = event.find("\nid: ");
      if (event.rfind("event: board", 0) == 0 && id != std::string::npos) {
        // The time is that of the read which completed the event, and ids stay in order of
        // arrival, which the gap and missed counts in main rely on.
        ids.emplace_back(std::stoull(event.substr(id + 5)), now);
      }
    }
  }
};

// A connection whose receive window is the smallest the system gives, asking for the event
// stream and never reading it; -1 when none was made.
int stalled_stream(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  const int smallest = 1;
  (void)::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &smallest, sizeof smallest);
  const timeval patience{2, 0};  // for the peek at its answer
  (void)::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof patience);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      !send_all(fd, "GET /events HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n")) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// Whether the answer that begins to come on `fd` within 2 s is a 200, left unread.
bool answered_200(int fd) {
  pollfd poll_fd{fd, POLLIN, 0};
  char head[12];
  return ::poll(&poll_fd, 1, 2000) > 0 &&
         ::recv(fd, head, sizeof head, MSG_PEEK | MSG_WAITALL) == sizeof head &&
         std::string(head, sizeof head) == "HTTP/1.1 200";
}

// A viewer asking for the event stream, for up to 2 s: 200 once a board came on it, else the
// status it was answered, or 0 when no answer came.
int stream_answer(int port) {
  const int fd = qvlox::testing::connect_to_loopback(port);
  if (fd < 0) return 0;
  std::string reply;
  if (send_all(fd, "GET /events HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n")) {
    const auto deadline = Clock::now() + std::chrono::seconds(2);
    while (reply.find("event: board") == std::string::npos) {
      if (!read_more(fd, deadline, reply)) break;
      if (reply.find("\r\n\r\n") != std::string::npos && reply.rfind("HTTP/1.1 200", 0) != 0) {
        break;  // refused
      }
    }
  }
  ::close(fd);
  if (reply.rfind("HTTP/1.1 ", 0) != 0 || reply.size() < 12) return 0;
  const int status = std::stoi(reply.substr(9, 3));
  return status == 200 && reply.find("event: board") == std::string::npos ? 0 : status;
}

// When the page's script, refused at `0`, asks again: after 1 s, and a wait that doubles up to
// 30 s (without its jitter); the first of its tries at or after `open`.
double page_gets_in_at(double open) {
  double at = 0;
  for (double wait = 1; at < open; wait = std::min(wait * 2, 30.0)) at += wait;
  return at;
}

// How many of `fds` the server has ended: each read to its end or its reset, for up to 3 s in
// all; each closed.
int count_ended(const std::vector<int>& fds) {
  std::vector<pollfd> open;
  open.reserve(fds.size());
  for (const int fd : fds) open.push_back({fd, POLLIN, 0});
  int ended = 0;
  const auto deadline = Clock::now() + std::chrono::seconds(3);
  char buffer[65536];
  while (ended < static_cast<int>(fds.size())) {
    const int left = static_cast<int>(ms_between(Clock::now(), deadline));
    if (left <= 0 || ::poll(open.data(), open.size(), left) <= 0) break;
    for (pollfd& poll_fd : open) {
      if (poll_fd.fd < 0 || poll_fd.revents == 0) continue;
      const ssize_t n = ::recv(poll_fd.fd, buffer, sizeof buffer, MSG_DONTWAIT);
      if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)) {
        ++ended;  // its end, or a reset
        poll_fd.fd = -1;
      }
    }
  }
  for (const int fd : fds) ::close(fd);
  return ended;
}

// A figure from the process's status file, with field given with its colon, as "VmRSS:". It gives
// -1 when the process is gone or has no such line, which cannot raise the maximum the sampler
// keeps.
long rss_kib(pid_t pid, const char* field) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind(field, 0) == 0) return std::stol(line.substr(std::string(field).size()));
  }
  return -1;
}

// Nearest rank on a sorted copy, the caller's order being left alone. Of 1500 values p 0.99 gives
// index lround(1484.01) = 1484, and p 1.0 the last, the worst. With no values it is -1.
double percentile(std::vector<double> values, double p) {
  if (values.empty()) return -1;
  std::sort(values.begin(), values.end());
  const auto at = static_cast<std::size_t>(std::lround(p * static_cast<double>(values.size() - 1)));
  return values[std::min(at, values.size() - 1)];
}

}  // namespace

int main() {
  qvlox::TestPlatform scratch;
  const fs::path home = scratch.home;
  write_club(home);

  const fs::path out = home / "board.out";
  const pid_t board = fork();
  if (board == 0) {
    const std::string drive = "A=" + station_folder(home, 1).string();
    const std::string peers = (home / "peers").string();
    const std::string program = std::string(QVLOX_BINARY_DIR) + "/qvlox-board";
    if (std::freopen(out.c_str(), "w", stdout) == nullptr) _exit(127);
    execl(program.c_str(), program.c_str(), "--home", home.c_str(), "--drive", drive.c_str(),
          "--peers", peers.c_str(), "--listen", "127.0.0.1:0", static_cast<char*>(nullptr));
    _exit(127);
  }
  int port = 0;
  for (int tries = 0; tries < 500 && port == 0; ++tries) {
    std::ifstream in(out);
    std::string line;
    if (std::getline(in, line) && line.rfind("serving http://127.0.0.1:", 0) == 0) {
      port = std::stoi(line.substr(25));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  const auto end_board = [&] {
    kill(board, SIGTERM);
    waitpid(board, nullptr, 0);
  };
  if (port == 0) {
    qvlox::bench::report_failed("board load", "qvlox-board did not start");
    end_board();
    return 1;
  }
  // The first reading of the club done.
  const auto ready_by = Clock::now() + std::chrono::seconds(30);
  while (get(port, "/summary.json")
             .find("\"contacts\":" + std::to_string(kStations * kContactsAtStart)) ==
         std::string::npos) {
    if (Clock::now() > ready_by) {
      qvlox::bench::report_failed("board load", "the board never showed the club's contacts");
      end_board();
      return 1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  const long rss_before = rss_kib(board, "VmRSS:");

  std::vector<Stream> streams(kStreams);
  const auto streams_asked = Clock::now();
  for (Stream& stream : streams) {
    stream.fd = qvlox::testing::connect_to_loopback(port);
    if (stream.fd < 0 || !send_all(stream.fd, "GET /events HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n")) {
      qvlox::bench::report_failed("board load", "an event stream could not be opened");
      end_board();
      return 1;
    }
  }

  // The largest RSS seen while `running`.
  const auto sample_rss = [&](std::atomic<bool>& running, std::atomic<long>& most) {
    return std::thread([&running, &most, board] {
      while (running) {
        most = std::max(most.load(), rss_kib(board, "VmRSS:"));
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
      }
    });
  };
  // kPagesASecond pages from `start` to `stop_at`, each over a connection of its own.
  std::mutex times_mutex;
  const auto ask_pages = [&](Clock::time_point start, Clock::time_point stop_at,
                             std::vector<double>& page_ms, std::atomic<int>& failures) {
    std::vector<std::thread> pagers;
    pagers.reserve(kPageThreads);
    for (int t = 0; t < kPageThreads; ++t) {
      pagers.emplace_back([&, start, stop_at, t] {
        const auto every = std::chrono::microseconds(1'000'000 * kPageThreads / kPagesASecond);
        auto next = start + every * t / kPageThreads;
        while (next < stop_at) {
          std::this_thread::sleep_until(next);
          const auto asked = Clock::now();
          const std::string reply = get(port, "/");
          const double ms = ms_between(asked, Clock::now());
          if (!whole_page(reply)) ++failures;
          {
            std::lock_guard lock(times_mutex);
            page_ms.push_back(ms);
          }
          next += every;
        }
      });
    }
    return pagers;
  };
  // Each station a contact a second from `start` to `stop_at`, the stations spread over the
  // second, their contacts numbered on from `after`; how many were written.
  const auto write_contacts = [&](Clock::time_point start, Clock::time_point stop_at, int after) {
    int written = 0;
    for (int second = 0; Clock::now() < stop_at; ++second) {
      for (int s = 1; s <= kStations; ++s) {
        std::this_thread::sleep_until(start + std::chrono::seconds(second) +
                                      std::chrono::milliseconds(50 * (s - 1)));
        if (Clock::now() >= stop_at) break;
        std::ofstream file(station_folder(home, s) / qvlox::kContactFile,
                           std::ios::binary | std::ios::app);
        file << contact(s, after + second + 1);
        ++written;
      }
    }
    return written;
  };

  std::atomic<bool> running{true};
  std::atomic<long> rss_most{0};
  std::thread sampler = sample_rss(running, rss_most);

  const auto start = Clock::now();
  const auto stop_at = start + kRun;
  std::thread stream_reader([&] {
    std::vector<pollfd> fds;
    fds.reserve(streams.size());
    for (const Stream& stream : streams) fds.push_back({stream.fd, POLLIN, 0});
    char buffer[65536];
    // The streams are read on a little past the run, for the last update to arrive.
    while (Clock::now() < stop_at + std::chrono::seconds(3)) {
      if (::poll(fds.data(), fds.size(), 100) <= 0) continue;
      const auto now = Clock::now();
      for (std::size_t i = 0; i < fds.size(); ++i) {
        if ((fds[i].revents & (POLLIN | POLLHUP | POLLERR)) == 0) continue;
        const ssize_t n = ::recv(fds[i].fd, buffer, sizeof buffer, MSG_DONTWAIT);
        if (n <= 0) {
          fds[i].fd = -1;  // ended by the server: counted below by its last update
          continue;
        }
        streams[i].raw.append(buffer, static_cast<std::size_t>(n));
        streams[i].take(now);
      }
    }
  });

  std::vector<double> page_ms;
  std::atomic<int> page_failures{0};
  std::vector<std::thread> pagers = ask_pages(start, stop_at, page_ms, page_failures);
  const int written = write_contacts(start, stop_at, kContactsAtStart);
  const auto writes_done = Clock::now();
  for (std::thread& pager : pagers) pager.join();
  stream_reader.join();
  running = false;
  sampler.join();
  const long rss_peak = rss_kib(board, "VmHWM:");

  // The board's latest reading, which every stream should have got by now.
  std::uint64_t final_id = 0;
  for (const Stream& stream : streams) {
    if (!stream.ids.empty()) final_id = std::max(final_id, stream.ids.back().first);
  }
  const std::string json = get(port, "/summary.json");
  const bool all_counted =
      json.find("\"contacts\":" + std::to_string(kStations * kContactsAtStart + written)) !=
      std::string::npos;

  int at_final = 0;
  std::size_t fewest = SIZE_MAX;
  std::size_t most = 0;
  double longest_gap = 0;
  double latest_final = 0;
  std::uint64_t missed_most = 0;  // boards a stream did not get between its first and its last
  std::uint64_t first_id = UINT64_MAX;
  double slowest_first = 0;  // from asking for the stream to its first board
  for (const Stream& stream : streams) {
    ::close(stream.fd);  // its place free for the second part
    if (!stream.ids.empty()) {
      slowest_first = std::max(slowest_first, ms_between(streams_asked, stream.ids.front().second));
      first_id = std::min(first_id, stream.ids.front().first);
      missed_most = std::max<std::uint64_t>(
          missed_most, stream.ids.back().first - stream.ids.front().first + 1 - stream.ids.size());
    }
    fewest = std::min(fewest, stream.ids.size());
    most = std::max(most, stream.ids.size());
    if (!stream.ids.empty() && stream.ids.back().first == final_id) {
      ++at_final;
      latest_final = std::max(latest_final, ms_between(writes_done, stream.ids.back().second));
    }
    for (std::size_t i = 1; i < stream.ids.size(); ++i) {
      if (stream.ids[i].second > writes_done) break;
      longest_gap =
          std::max(longest_gap, ms_between(stream.ids[i - 1].second, stream.ids[i].second));
    }
  }

  using qvlox::bench::Comparison;
  using qvlox::bench::Goal;
  using qvlox::bench::report_figure;
  static_assert(kStations == 20 && kStreams == 200, "the figures' names say 20 and 200");
  std::printf(
      "board_load: %d stations, %d contacts at the end (%d written in %lld s); %zu page requests "
      "(%d a second over fresh connections); %d event streams opened at once; boards %llu to "
      "%llu published, each stream got %zu to %zu of them\n",
      kStations, kStations * kContactsAtStart + written, written,
      static_cast<long long>(kRun.count()), page_ms.size(), kPagesASecond, kStreams,
      static_cast<unsigned long long>(first_id), static_cast<unsigned long long>(final_id), fewest,
      most);
  if (!all_counted) qvlox::bench::report_failed("board load", "not every contact was counted");
  if (page_ms.empty()) qvlox::bench::report_failed("board: page time", "no page was answered");
  report_figure("board: page requests failed", page_failures.load(), "", 0,
                Goal{Comparison::at_most, 0});
  report_figure("board: page time, median", percentile(page_ms, 0.5), "ms", 2);
  report_figure("board: page time, p99", percentile(page_ms, 0.99), "ms", 2,
                Goal{Comparison::under, 50});
  report_figure("board: page time, worst", percentile(page_ms, 1.0), "ms", 2);
  report_figure("board: RSS before the load", static_cast<double>(rss_before), "KiB", 0);
  report_figure("board: RSS under the load, the most seen", static_cast<double>(rss_most.load()),
                "KiB", 0);
  report_figure("board: peak memory under the load", static_cast<double>(rss_peak), "KiB", 0,
                Goal{Comparison::under, 65536});
  report_figure("board: the first board on each of 200 streams asked at once, the latest",
                slowest_first, "ms", 0);
  report_figure("board: event streams that got the last board", at_final, "", 0,
                Goal{Comparison::at_least, kStreams});
  report_figure("board: boards a stream missed between its first and its last, the most",
                static_cast<double>(missed_most), "", 0, Goal{Comparison::at_most, 0});
  report_figure("board: the last board after the last write", latest_final, "ms", 0);
  report_figure("board: longest wait between two updates of one stream", longest_gap, "ms", 0);

  // The second part: kStalled viewers that open the event stream and never read hold every
  // stream's place, while the pages and the stations go on as before. A new viewer asks every
  // 250 ms until it gets a stream.
  // Each of them holds its stream once answered 200; one refused while the first part's
  // streams are still being let go asks again.
  std::vector<int> stalled;
  const auto held_by = Clock::now() + std::chrono::seconds(15);
  while (static_cast<int>(stalled.size()) < kStalled && Clock::now() < held_by) {
    const int fd = stalled_stream(port);
    if (fd >= 0 && answered_200(fd)) {
      stalled.push_back(fd);
      continue;
    }
    if (fd >= 0) ::close(fd);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  const auto stalled_asked = Clock::now();
  const auto stalled_stop = stalled_asked + kStalledRun;
  std::atomic<bool> stalled_running{true};
  std::atomic<long> stalled_rss_most{0};
  std::thread stalled_sampler = sample_rss(stalled_running, stalled_rss_most);
  std::vector<double> stalled_ms;
  std::atomic<int> stalled_failures{0};
  std::vector<std::thread> stalled_pagers =
      ask_pages(stalled_asked, stalled_stop, stalled_ms, stalled_failures);
  int stalled_written = 0;
  std::thread writer([&] {
    stalled_written = write_contacts(stalled_asked, stalled_stop, kContactsAtStart + written);
  });
  int refused = 0;        // answered 503
  int unanswered = 0;     // no answer, or no board, within 2 s
  double viewer_in = -1;  // seconds from the stalled streams' holding theirs to the viewer's board
  while (Clock::now() < stalled_stop) {
    const auto tried = Clock::now();
    const int status = stream_answer(port);
    if (status == 200) {
      viewer_in = ms_between(stalled_asked, Clock::now()) / 1000;
      break;
    }
    ++(status == 0 ? unanswered : refused);
    std::this_thread::sleep_until(tried + std::chrono::milliseconds(250));
  }
  for (std::thread& pager : stalled_pagers) pager.join();
  writer.join();
  stalled_running = false;
  stalled_sampler.join();
  const int ended = count_ended(stalled);
  const long stalled_rss_peak = rss_kib(board, "VmHWM:");
  end_board();
  const double page_p99 = percentile(stalled_ms, 0.99);
  std::printf(
      "board_load: %zu event streams that never read; meanwhile %zu page requests, %d contacts "
      "written\n",
      stalled.size(), stalled_ms.size(), stalled_written);
  if (viewer_in < 0) {
    qvlox::bench::report_failed("board: a new viewer's stream beside 200 that never read",
                                "it never got one");
  } else {
    report_figure("board: a new viewer's stream beside 200 that never read", viewer_in, "s", 1,
                  Goal{Comparison::under, static_cast<double>(kViewerGoal.count())});
    report_figure("board: the same viewer by the page's own retries", page_gets_in_at(viewer_in),
                  "s", 0);
  }
  report_figure("board: the new viewer refused before", refused, "", 0);
  report_figure("board: the new viewer not answered within 2 s", unanswered, "", 0);
  report_figure("board: of the 200 that never read, ended by the board", ended, "", 0);
  if (stalled_ms.empty()) {
    qvlox::bench::report_failed("board: meanwhile, page time", "no page was answered");
  }
  report_figure("board: meanwhile, page requests failed", stalled_failures.load(), "", 0,
                Goal{Comparison::at_most, 0});
  report_figure("board: meanwhile, page time, median", percentile(stalled_ms, 0.5), "ms", 2);
  report_figure("board: meanwhile, page time, p99", page_p99, "ms", 2, Goal{Comparison::under, 50});
  report_figure("board: meanwhile, page time, worst", percentile(stalled_ms, 1.0), "ms", 2);
  report_figure("board: meanwhile, RSS, the most seen",
                static_cast<double>(stalled_rss_most.load()), "KiB", 0);
  report_figure("board: peak memory of the whole run", static_cast<double>(stalled_rss_peak), "KiB",
                0, Goal{Comparison::under, 65536});
  return qvlox::bench::figures_exit_status();
}
