// qvlox-board under a Field Day site's load, on loopback: a club of 20 stations and 80,000
// contacts (drive A: and 19 peer folders), 200 clients holding event streams open, and 50 page
// requests a second for 30 seconds while each of the 20 stations writes a contact a second.
// Reports the page times (median, p99, worst), the memory of qvlox-board (largest RSS seen),
// and for the event streams how many updates each got and the longest wait between two.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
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

#include "platform/test_platform.hpp"
#include "shared/number_form.hpp"
#include "shared/records.hpp"
#include "tests/loopback.hpp"
#include "tests/record_builder.hpp"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kStations = 20;
// With one contact a second for 30 s a station ends at 3970 + 30 = 4000 records, so a longer kRun
// needs a lower figure here to keep k within kMaxContacts.
constexpr int kContactsAtStart = 3970;  // each; 79,400 in the club, 80,000 after the run
constexpr int kStreams = 200;
constexpr int kPagesASecond = 50;
constexpr int kPageThreads = 5;
constexpr std::chrono::seconds kRun{30};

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

// One GET over a connection of its own, read to its end within 5 s; the whole reply.
std::string get(int port, const std::string& path) {
  const int fd = qvlox::testing::connect_to_loopback(port);
  if (fd < 0) return {};
  std::string reply;
  if (send_all(fd, "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n")) {
    const auto deadline = Clock::now() + std::chrono::seconds(5);
    char buffer[65536];
    for (;;) {
      pollfd poll_fd{fd, POLLIN, 0};
      // The time left is worked out anew for each poll, so the 5 s cover the whole reply and not
      // each piece of it.
      const int left = static_cast<int>(ms_between(Clock::now(), deadline));
      if (left <= 0 || ::poll(&poll_fd, 1, left) <= 0) break;
      const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
      // Zero is the server closing the connection, the normal end after Connection: close. A
      // timeout or an error also ends the loop, and the part read so far is returned for
      // whole_page to judge.
      if (n <= 0) break;
      reply.append(buffer, static_cast<std::size_t>(n));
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

// Writes the club, starts the board as a child and waits until it shows all contacts, then opens
// the streams. During the run four kinds of work go on at once: a sampler reads the memory, one
// thread reads all the streams, five ask for pages, and this thread writes the contacts. The
// figures are worked out after the threads are joined, so they need no locks there.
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
    // The board is asked for port 0, so the system picks the port; its output goes to a file where
    // the parent can read which one it got.
    if (std::freopen(out.c_str(), "w", stdout) == nullptr) _exit(127);
    execl(program.c_str(), program.c_str(), "--home", home.c_str(), "--drive", drive.c_str(),
          "--peers", peers.c_str(), "--listen", "127.0.0.1:0", static_cast<char*>(nullptr));
    _exit(127);
  }
  int port = 0;
  // Up to 500 looks 20 ms apart, about 10 s, for the line naming the port.
  for (int tries = 0; tries < 500 && port == 0; ++tries) {
    std::ifstream in(out);
    std::string line;
    if (std::getline(in, line) && line.rfind("serving http://127.0.0.1:", 0) == 0) {
      // The prefix matched above is 25 characters long, so the port's digits begin there.
      port = std::stoi(line.substr(25));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // Used on each way out once the board is forked, so that no child is left behind. The early
  // returns all come before the first thread starts; leaving main with a thread still joinable
  // would terminate the program.
  const auto end_board = [&] {
    kill(board, SIGTERM);
    waitpid(board, nullptr, 0);
  };
  if (port == 0) {
    std::printf("board_load: qvlox-board did not start\n");
    end_board();
    return 1;
  }
  // The first reading of the club done.
  const auto ready_by = Clock::now() + std::chrono::seconds(30);
  // A failed request gives an empty string, which counts as not ready and is tried again. The
  // total awaited is 20 * 3970 = 79400.
  while (get(port, "/summary.json")
             .find("\"contacts\":" + std::to_string(kStations * kContactsAtStart)) ==
         std::string::npos) {
    if (Clock::now() > ready_by) {
      std::printf("board_load: the board never showed the club's contacts\n");
      end_board();
      return 1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  // Taken after the first reading and before any stream is open, so the difference to the later
  // figures is what the load costs.
  const long rss_before = rss_kib(board, "VmRSS:");

  std::vector<Stream> streams(kStreams);
  // One starting time for all 200, so the wait reported for a stream's first board includes the
  // opening of the streams before it.
  const auto streams_asked = Clock::now();
  for (Stream& stream : streams) {
    stream.fd = qvlox::testing::connect_to_loopback(port);
    if (stream.fd < 0 || !send_all(stream.fd, "GET /events HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n")) {
      std::printf("board_load: an event stream could not be opened\n");
      end_board();
      return 1;
    }
  }

  std::atomic<bool> running{true};
  std::atomic<long> rss_most{0};
  std::thread sampler([&] {
    while (running) {
      // The load and the store are two steps, which is sound because no other thread writes
      // rss_most.
      rss_most = std::max(rss_most.load(), rss_kib(board, "VmRSS:"));
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  });

  const auto start = Clock::now();
  const auto stop_at = start + kRun;
  // From here until it is joined, this thread alone touches the streams, so their buffers and ids
  // have no lock.
  std::thread stream_reader([&] {
    std::vector<pollfd> fds;
    fds.reserve(streams.size());
    for (const Stream& stream : streams) fds.push_back({stream.fd, POLLIN, 0});
    char buffer[65536];
    // The streams are read on a little past the run, for the last update to arrive.
    while (Clock::now() < stop_at + std::chrono::seconds(3)) {
      // fds[i] belongs to streams[i]. The 100 ms limit lets the loop look at the clock even when
      // no stream has news.
      if (::poll(fds.data(), fds.size(), 100) <= 0) continue;
      const auto now = Clock::now();
      for (std::size_t i = 0; i < fds.size(); ++i) {
        if ((fds[i].revents & (POLLIN | POLLHUP | POLLERR)) == 0) continue;
        // One read a stream in each pass, without blocking, so a single stream cannot hold up the
        // others. What is left over makes the next poll return at once.
        const ssize_t n = ::recv(fds[i].fd, buffer, sizeof buffer, MSG_DONTWAIT);
        if (n <= 0) {
          // poll skips negative descriptors. The Stream keeps its own fd, which is closed after
          // the run.
          fds[i].fd = -1;  // ended by the server: counted below by its last update
          continue;
        }
        streams[i].raw.append(buffer, static_cast<std::size_t>(n));
        streams[i].take(now);
      }
    }
  });

  std::mutex times_mutex;
  std::vector<double> page_ms;
  std::atomic<int> page_failures{0};
  std::vector<std::thread> pagers;
  pagers.reserve(kPageThreads);
  for (int t = 0; t < kPageThreads; ++t) {
    pagers.emplace_back([&, t] {
      // Five threads sharing 50 pages a second leave each one page every 100,000 microseconds.
      // Their starts are 20 ms apart: thread 3 begins at 60 ms.
      const auto every = std::chrono::microseconds(1'000'000 * kPageThreads / kPagesASecond);
      auto next = start + every * t / kPageThreads;
      while (next < stop_at) {
        std::this_thread::sleep_until(next);
        // The page time runs from the actual request, connecting included, and not from the moment
        // it was due.
        const auto asked = Clock::now();
        const std::string reply = get(port, "/");
        const double ms = ms_between(asked, Clock::now());
        if (!whole_page(reply)) ++page_failures;
        {
          std::lock_guard lock(times_mutex);
          page_ms.push_back(ms);
        }
        // Steps from the due time, not from the reply, so a slow page does not lower the rate for
        // good: requests that are late go out at once until the schedule is caught up.
        next += every;
      }
    });
  }

  // Each station a contact a second, the stations spread over the second.
  int written = 0;
  for (int second = 0; Clock::now() < stop_at; ++second) {
    for (int s = 1; s <= kStations; ++s) {
      // Station 1 writes on the second and station 20 at 950 ms, so the writes come 50 ms apart.
      std::this_thread::sleep_until(start + std::chrono::seconds(second) +
                                    std::chrono::milliseconds(50 * (s - 1)));
      if (Clock::now() >= stop_at) break;
      // Opened for appending and closed again for each contact, so every record reaches the file
      // before the next station's turn.
      std::ofstream file(station_folder(home, s) / qvlox::kContactFile,
                         std::ios::binary | std::ios::app);
      // Carries on the station's numbering: 3971 in second 0, 4000 in second 29.
      file << contact(s, kContactsAtStart + second + 1);
      ++written;
    }
  }
  const auto writes_done = Clock::now();
  for (std::thread& pager : pagers) pager.join();
  stream_reader.join();
  // The pagers and the stream reader end by the clock, but the sampler ends only on this flag.
  // Clearing it after the other joins keeps it sampling through the whole load.
  running = false;
  sampler.join();
  // The kernel's own peak also catches what falls between two samples, and it covers the time
  // before the load too. It has to be read while the board still runs.
  const long rss_peak = rss_kib(board, "VmHWM:");

  // The board's latest reading, which every stream should have got by now.
  std::uint64_t final_id = 0;
  for (const Stream& stream : streams) {
    if (!stream.ids.empty()) final_id = std::max(final_id, stream.ids.back().first);
  }
  // Asked after the stream reader's extra 3 s, which gives the board time to read the last
  // contacts. written holds the contacts really appended, so a run that fell behind is still
  // compared with the right total.
  const std::string json = get(port, "/summary.json");
  const bool all_counted =
      json.find("\"contacts\":" + std::to_string(kStations * kContactsAtStart + written)) !=
      std::string::npos;
  end_board();

  int at_final = 0;
  std::size_t fewest = SIZE_MAX;
  std::size_t most = 0;
  double longest_gap = 0;
  double latest_final = 0;
  std::uint64_t missed_most = 0;  // boards a stream did not get between its first and its last
  std::uint64_t first_id = UINT64_MAX;
  double slowest_first = 0;  // from asking for the stream to its first board
  for (const Stream& stream : streams) {
    ::close(stream.fd);
    if (!stream.ids.empty()) {
      slowest_first = std::max(slowest_first, ms_between(streams_asked, stream.ids.front().second));
      first_id = std::min(first_id, stream.ids.front().first);
      // Ids 5 to 14 are 10 boards; a stream that received 8 of them missed 14 - 5 + 1 - 8 = 2.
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
      // After the last write there is nothing new to publish, so a wait that ends later says
      // nothing about the board's speed.
      if (stream.ids[i].second > writes_done) break;
      longest_gap =
          std::max(longest_gap, ms_between(stream.ids[i - 1].second, stream.ids[i].second));
    }
  }

  std::printf(
      "board_load: %d stations, %d contacts at the end (%d written in %lld s), all counted: %s\n",
      kStations, kStations * kContactsAtStart + written, written,
      static_cast<long long>(kRun.count()), all_counted ? "yes" : "NO");
  std::printf(
      "board_load: %zu page requests (%d a second over fresh connections), %d failed; page time "
      "median %.2f ms, p99 %.2f ms (goal under 50 ms), worst %.2f ms\n",
      page_ms.size(), kPagesASecond, page_failures.load(), percentile(page_ms, 0.5),
      percentile(page_ms, 0.99), percentile(page_ms, 1.0));
  std::printf(
      "board_load: qvlox-board RSS %ld KiB before the load, at most %ld KiB during it, peak %ld "
      "KiB (goal under 65,536 KiB)\n",
      rss_before, rss_most.load(), rss_peak);
  std::printf(
      "board_load: %d event streams opened at once, the first board on each within %.0f ms; "
      "boards %llu to %llu published; each stream got %zu to %zu "
      "of them, at most %llu missed between its first and its last; %d of %d got the last (the "
      "last %.0f ms after the last write); longest wait between two updates of one stream while "
      "stations wrote: %.0f ms\n",
      kStreams, slowest_first, static_cast<unsigned long long>(first_id),
      static_cast<unsigned long long>(final_id), fewest, most,
      static_cast<unsigned long long>(missed_most), at_final, kStreams, latest_final, longest_gap);
  // The goals and the "NO" are only printed; the exit status is 1 just when the board or a stream
  // could not be brought up.
  return 0;
}
