#pragma once
// A Field Day club's folders as the board's tests use them, and the real qvlox-board started
// over them on a free port of 127.0.0.1.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <thread>

#include "platform/drives.hpp"
#include "shared/records.hpp"
#include "tests/log_test_kit.hpp"
#include "tests/pdf_test_kit.hpp"
#include "tests/record_builder.hpp"

namespace qvlox::testing {

inline const std::filesystem::path kBoard = std::filesystem::path(QVLOX_BINARY_DIR) / "qvlox-board";
inline const std::filesystem::path kReporter = std::filesystem::path(QVLOX_BINARY_DIR) / "reporter";

// A peer's folder name and a call that a hostile machine could write: markup, quotes, a
// control byte in the name.
inline const std::string kHostileStation = "<img src=x onerror=\"alert('x')\">\x01TENT";
inline const std::string kHostileCall = "<B>\"&'";

// A station's drive folder of a Field Day log, written as the log writes it.
class FieldDayStation {
 public:
  FieldDayStation(const std::filesystem::path& folder, std::string_view call)
      : drives_(folder.parent_path()) {
    std::filesystem::create_directories(folder);
    drives_.map('A', folder);
    SetupRecord setup = club_setup();
    setup.operator_call = std::string(call);
    drives_.write_record('A', kSetupFile, kSetupRecordLength, 1, encode(setup));
  }
  void contact(std::string_view call, std::string_view band, std::string_view mode,
               std::string_view time, std::string_view section, std::string_view klass = "2A",
               std::string_view date = "22 Jun 24") {
    ++count_;
    drives_.write_record('A', kContactFile, kContactRecordLength, count_,
                         contact_bytes(std::string(call) + std::string(band), call, date, time,
                                       band, mode, klass, section, number_text(count_)));
  }
  void bonuses(const FieldDayRecord& record) {
    drives_.write_record('A', kFieldDayFile, kFieldDayRecordLength, 1, encode(record));
  }

 private:
  FolderDrives drives_;
  int count_ = 0;
};

// Drive A: (TENT1), and in the peers folder TENT2 and a station of a hostile name.
class Club {
 public:
  Club()
      : own(folder_ / "TENT1", "W1AW"),
        tent2(folder_ / "peers" / "TENT2", "W1AW"),
        hostile(folder_ / "peers" / kHostileStation, "W1AW") {
    own.contact("K1ABC", "20 Mtr", "CW", "18:04:33Z", "EMA");
    own.contact("K2DEF", "40 Mtr", "VOICE", "18:20:00Z", "NNY");
    own.contact("K3GHI", "20 Mtr", "VOICE", "19:01:00Z", "EPA");
    tent2.contact("N1XYZ", "15 Mtr", "CW", "18:30:00Z", "CT");
    tent2.contact("N2XYZ", "15 Mtr", "RTTY", "20:10:00Z", "ENY", "1D");
    hostile.contact(kHostileCall, "10 Mtr", "CW", "20:15:00Z", "<I>");
    FieldDayRecord bonuses;
    bonuses.emergency_power = 200;
    bonuses.public_relations = 100;
    own.bonuses(bonuses);
  }
  std::string options() const {
    return "--home " + quoted(folder_.path()) + " --drive A=" + quoted(folder_ / "TENT1") +
           " --peers " + quoted(folder_ / "peers");
  }
  std::filesystem::path path(const std::string& name) const { return folder_ / name; }

 private:
  TemporaryFolder folder_;

 public:
  FieldDayStation own;
  FieldDayStation tent2;
  FieldDayStation hostile;
};

// The score the Cabrillo export claims for the club's log.
inline std::string exported_score(const Club& club) {
  const auto cabrillo = run_command(quoted(kReporter) + " " + club.options() +
                                    " --cabrillo - --class 2A --section EMA 2>/dev/null");
  EXPECT_EQ(cabrillo.status, 0);
  const std::size_t at = cabrillo.out.find("CLAIMED-SCORE: ");
  if (at == std::string::npos) return "none";
  return cabrillo.out.substr(at + 15, cabrillo.out.find('\r', at) - at - 15);
}

// The board started on a free port of 127.0.0.1 (unless `more` gives --listen), with `more`
// options and, when given, its clock set; ended with SIGKILL if a test leaves it.
class RunningBoard {
 public:
  explicit RunningBoard(const Club& club, const std::string& more = {},
                        const std::string& clock = {})
      : out_(club.path("board.out")) {
    std::filesystem::remove(out_);  // a board started before wrote its own address there
    const std::string command =
        "exec " + clock_from(clock) + quoted(kBoard) + " " + club.options() + " " + more +
        (more.find("--listen") == std::string::npos ? " --listen 127.0.0.1:0" : "") + " >" +
        quoted(out_) + " 2>&1";
    pid_ = fork();
    if (pid_ == 0) {
      execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (url_.empty() && std::chrono::steady_clock::now() < deadline) {
      std::ifstream in(out_);
      std::string line;
      if (std::getline(in, line) && line.rfind("serving ", 0) == 0 && line.back() == '/') {
        url_ = line.substr(8, line.size() - 9);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_FALSE(url_.empty()) << "the board did not start";
  }
  ~RunningBoard() {
    if (pid_ > 0 && !ended_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  // The board's clock starting at `clock` (UTC, "2024-06-22 21:00:00"), by libfaketime; its
  // deadlines keep the machine's monotonic clock.
  static std::string clock_from(const std::string& clock) {
    if (clock.empty()) return {};
    return "env TZ=UTC FAKETIME='" + clock + "'" +
           " FAKETIME_DONT_FAKE_MONOTONIC=1"
           " LD_PRELOAD=/usr/lib/x86_64-linux-gnu/faketime/libfaketimeMT.so.1"
           " ASAN_OPTIONS=\"$ASAN_OPTIONS:verify_asan_link_order=0\" ";
  }
  const std::string& url() const { return url_; }
  int port() const { return std::stoi("0" + url_.substr(url_.rfind(':') + 1)); }
  pid_t pid() const { return pid_; }
  // Waits up to `patience` for the board to end; its wait status, or -1 when it still runs.
  int ended_within(std::chrono::milliseconds patience) {
    const auto deadline = std::chrono::steady_clock::now() + patience;
    int status = 0;
    while (std::chrono::steady_clock::now() < deadline) {
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        ended_ = true;
        return status;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return -1;
  }

 private:
  std::filesystem::path out_;
  pid_t pid_ = -1;
  std::string url_;
  bool ended_ = false;
};

// curl holding the board's event stream (/events) open, what comes written to `into`; ended
// when this ends.
class EventStream {
 public:
  EventStream(const RunningBoard& board, std::filesystem::path into) : into_(std::move(into)) {
    pid_ = std::stoi("0" + run_command("curl -s -N --max-time 20 " + board.url() + "/events >" +
                                       quoted(into_) + " 2>&1 & echo $!")
                               .out);
    EXPECT_GT(pid_, 0) << "curl did not start";
  }
  ~EventStream() { stop(); }
  EventStream(const EventStream&) = delete;
  EventStream& operator=(const EventStream&) = delete;

  void stop() {
    if (pid_ > 0) kill(pid_, SIGTERM);
    pid_ = 0;
  }

  // Everything the stream has brought so far.
  std::string text() const {
    std::ifstream in(into_);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  // How many times `what` came, so far.
  int count(std::string_view what) const {
    const std::string all = text();
    int count = 0;
    for (std::size_t at = all.find(what); at != std::string::npos; at = all.find(what, at + 1)) {
      ++count;
    }
    return count;
  }

  // Waits up to `patience` for `what` to come; whether it did.
  bool wait_for(std::string_view what, std::chrono::milliseconds patience) const {
    const auto deadline = std::chrono::steady_clock::now() + patience;
    while (text().find(what) == std::string::npos) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
  }

 private:
  std::filesystem::path into_;
  pid_t pid_ = 0;
};

// A connection to the board of bytes sent as they are; `receive_buffer` bytes, when given,
// bound what the system takes in for it while it does not read.
class RawClient {
 public:
  explicit RawClient(int port, int receive_buffer = 0)
      : fd_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    if (receive_buffer > 0) {
      (void)::setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &receive_buffer, sizeof receive_buffer);
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    EXPECT_TRUE(connected_) << "no connection to port " << port;
  }
  ~RawClient() { ::close(fd_); }
  RawClient(const RawClient&) = delete;
  RawClient& operator=(const RawClient&) = delete;

  void send(std::string_view bytes) const {
    EXPECT_EQ(::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL),
              static_cast<ssize_t>(bytes.size()));
  }
  // Whether the board has sent something that waits to be read.
  bool answered() const {
    pollfd poll_fd{fd_, POLLIN, 0};
    return ::poll(&poll_fd, 1, 0) > 0;
  }

  struct Reply {
    std::string bytes;
    bool closed = false;  // the board closed the connection
  };
  // What comes until the board closes the connection, or until nothing came for `quiet`.
  Reply read(std::chrono::milliseconds quiet) {
    Reply reply;
    char buffer[65536];
    pollfd poll_fd{fd_, POLLIN, 0};
    while (::poll(&poll_fd, 1, static_cast<int>(quiet.count())) > 0) {
      const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
      if (n <= 0) {
        reply.closed = true;
        break;
      }
      reply.bytes.append(buffer, static_cast<std::size_t>(n));
    }
    return reply;
  }

 private:
  int fd_;
  bool connected_ = false;
};

inline std::string curl(const std::string& arguments) {
  return run_command("curl -s --max-time 10 " + arguments).out;
}

// The status of a request made with the curl `arguments`.
inline int http_status(const std::string& arguments) {
  return std::stoi("0" + curl("-o /dev/null -w '%{http_code}' " + arguments));
}

}  // namespace qvlox::testing
