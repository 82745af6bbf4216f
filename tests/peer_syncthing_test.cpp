// Three stations on this machine, each with a Syncthing of its own (homes apart, listening on
// 127.0.0.1 only, no discovery, relays or NAT), set up by tools/syncthing-club: a contact that
// station 1's log stores reaches the others, where station 2's log calls it worked before, and a
// station that was stopped while both sides logged catches up once it starts again.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/drives.hpp"
#include "platform/peer_reader.hpp"
#include "platform/syncthing_watch.hpp"
#include "platform/test_platform.hpp"
#include "shared/number_form.hpp"
#include "shared/records.hpp"
#include "shared/station_status.hpp"
#include "tests/log_in_tmux.hpp"
#include "tests/tmux_terminal.hpp"

namespace qvlox {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using SteadyClock = std::chrono::steady_clock;
using testing::file_bytes;

const fs::path kClubScript = fs::path(QVLOX_SOURCE_DIR) / "tools" / "syncthing-club";

struct CommandResult {
  int status = -1;  // the exit status, or -1 when it did not exit
  std::string output;
};

// Runs a program with its standard output caught; standard error goes to the test's own.
CommandResult run_command(const std::vector<std::string>& args) {
  int pipe_ends[2];
  if (::pipe2(pipe_ends, O_CLOEXEC) != 0) return {};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipe_ends[1], 1);
  std::vector<char*> argv;
  argv.reserve(args.size());
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  pid_t pid = -1;
  const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipe_ends[1]);
  CommandResult result;
  char buffer[4096];
  for (ssize_t n; (n = ::read(pipe_ends[0], buffer, sizeof buffer)) > 0;) {
    result.output.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(pipe_ends[0]);
  if (spawned != 0) return result;
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (WIFEXITED(status)) result.status = WEXITSTATUS(status);
  return result;
}

std::string trimmed(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  return text;
}

// A port on 127.0.0.1 that nothing listens on at the moment.
int free_port() {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  int port = -1;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
    port = ntohs(address.sin_port);
  }
  ::close(fd);
  return port;
}

// Polls `done` every 50 ms until it holds or `limit` has passed; the time it took, or nothing.
std::optional<SteadyClock::duration> wait_until(const std::function<bool()>& done,
                                                SteadyClock::duration limit) {
  const auto start = SteadyClock::now();
  for (;;) {
    if (done()) return SteadyClock::now() - start;
    if (SteadyClock::now() - start > limit) return std::nullopt;
    std::this_thread::sleep_for(50ms);
  }
}

// One station: its drive folder, its peers folder and its own Syncthing.
class Station {
 public:
  Station(std::string name, const fs::path& root)
      : name_(std::move(name)),
        root_(root / name_),
        listen_port_(free_port()),
        gui_port_(free_port()),
        drives_(root_) {
    fs::create_directories(drive());
    drives_.map('A', drive());
  }
  ~Station() { stop(); }
  Station(const Station&) = delete;
  Station& operator=(const Station&) = delete;

  const std::string& name() const { return name_; }
  fs::path drive() const { return root_ / "drive"; }
  fs::path peers() const { return root_ / "peers"; }
  fs::path home() const { return root_ / "syncthing"; }
  std::string address() const { return "tcp://127.0.0.1:" + std::to_string(listen_port_); }
  std::string gui() const { return "127.0.0.1:" + std::to_string(gui_port_); }

  // Starts Syncthing in a process group of its own, its output in the station's folder.
  void start() {
    const std::string log = (root_ / "syncthing.log").string();
    const std::string home_option = "--home=" + home().string();
    const std::vector<std::string> args{"syncthing",    "serve",        home_option,
                                        "--no-browser", "--no-restart", "--no-upgrade"};
    std::vector<char*> argv;
    argv.reserve(args.size());
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);
    pid_t pid = -1;
    if (posix_spawnp(&pid, "syncthing", &actions, &attributes, argv.data(), environ) == 0) {
      pid_ = pid;
    }
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    ASSERT_GT(pid_, 0) << "syncthing did not start";
  }

  // Ends Syncthing and whatever it started, and waits for it.
  void stop() {
    if (pid_ <= 0) return;
    ::kill(-pid_, SIGTERM);
    const auto ended = wait_until(
        [&] {
          int status = 0;
          return ::waitpid(pid_, &status, WNOHANG) == pid_;
        },
        20s);
    if (!ended) {
      ::kill(-pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    // Its children go with the group; none is left behind to hold the ports.
    ::kill(-pid_, SIGKILL);
    pid_ = -1;
  }

 private:
  std::string name_;
  fs::path root_;
  int listen_port_;
  int gui_port_;
  FolderDrives drives_;
  pid_t pid_ = -1;
};

// A station's own log, the real program in a terminal of its own, logging on the station's
// drive folder (as drive C) with the other stations' replicas as its peers: the subfolders of
// its peers folder.
class LogAtStation {
 public:
  explicit LogAtStation(const Station& self) : self_(self) {
    const std::string options = "--drive 'C=" + self.drive().string() + "' --station " +
                                self.name() + " --peers '" + self.peers().string() + "'";
    terminal_.start("log", "xterm-256color", "C.UTF-8", options);
  }

  testing::TmuxTerminal& terminal() { return terminal_; }

  // A new Field Day log on drive C, 20 m CW, waiting for a call sign.
  void set_up() {
    ASSERT_TRUE(testing::set_up_field_day_on_c(terminal_, "w1" + self_.name(), "Fn3, Stations"));
  }

  // The contacts stored on the station's drive.
  std::size_t contacts() const {
    std::error_code error;
    const auto size = fs::file_size(self_.drive() / kContactFile, error);
    return error ? 0 : static_cast<std::size_t>(size) / kContactRecordLength;
  }

  // Logs `call` with class 3A from CT, and waits for its record on the drive.
  void log(const std::string& call) {
    const std::size_t before = contacts();
    terminal_.send_keys(call + " Enter 3a Enter ct Enter");
    ASSERT_TRUE(wait_until([&] { return contacts() > before; }, testing::TmuxTerminal::kDeadline))
        << terminal_.screen();
  }

 private:
  const Station& self_;
  testing::TmuxTerminal terminal_;
};

// The peers of `self` among `all`, as the log of that station would be given them.
PeerSet peers_of(const Station& self, const std::vector<Station*>& all) {
  std::vector<fs::path> folders;
  for (const Station* other : all) {
    if (other != &self) folders.push_back(self.peers() / other->name());
  }
  PeerSet peers(folders);
  peers.set_contest("FIELD DAY", dupe_rule(true, ""));
  return peers;
}

bool sees(PeerSet& peers, const std::string& call) {
  peers.refresh();
  return peers.find(call + "20 MtrCW").has_value();
}

double seconds(SteadyClock::duration duration) {
  return std::chrono::duration<double>(duration).count();
}

// The lines of the club's stations file for `stations`, added to `lines`: each station's name,
// its Syncthing device id and its address.
void add_station_lines(const std::vector<Station*>& stations, std::string& lines) {
  for (const Station* station : stations) {
    const CommandResult id =
        run_command({kClubScript.string(), "--device-id", "--home", station->home().string()});
    ASSERT_EQ(id.status, 0) << station->name();
    lines += station->name() + " " + trimmed(id.output) + " " + station->address() + "\n";
  }
}

TEST(PeerSyncthing, ContactsReachEveryStationAndAStoppedOneCatchesUp) {
  ASSERT_EQ(run_command({"syncthing", "--version"}).status, 0)
      << "syncthing is not installed: tools/deps installs it";
  ASSERT_TRUE(testing::have_tmux()) << "tmux is not installed: tools/deps installs it";
  TestPlatform tp;  // a temporary folder, removed at the end
  Station s1("S1", tp.home);
  Station s2("S2", tp.home);
  Station s3("S3", tp.home);
  const std::vector<Station*> all{&s1, &s2, &s3};

  std::string stations_file;
  ASSERT_NO_FATAL_FAILURE(add_station_lines(all, stations_file));
  const fs::path stations = tp.home / "stations";
  std::ofstream(stations) << "# the club\n" << stations_file;
  for (Station* station : all) {
    const CommandResult written = run_command(
        {kClubScript.string(), "--stations", stations.string(), "--self", station->name(),
         "--drive", station->drive().string(), "--peers", station->peers().string(), "--home",
         station->home().string(), "--gui", station->gui()});
    ASSERT_EQ(written.status, 0) << written.output;
  }
  for (Station* station : all) station->start();

  // The folders as Syncthing took them: the own drive sent, the others received, 1 s watcher.
  const auto folder_setting = [&](const Station& at, const std::string& folder) {
    return run_command({"syncthing", "cli", "--home", at.home().string(), "config", "folders",
                        "qvlox-" + folder, "dump-json"});
  };
  CommandResult s1_folder;
  CommandResult s2_copy;
  ASSERT_TRUE(wait_until([&] { return (s1_folder = folder_setting(s1, "S1")).status == 0; }, 60s));
  ASSERT_TRUE(wait_until([&] { return (s2_copy = folder_setting(s2, "S1")).status == 0; }, 60s));
  EXPECT_NE(s1_folder.output.find("\"type\": \"sendonly\""), std::string::npos) << s1_folder.output;
  EXPECT_NE(s2_copy.output.find("\"type\": \"receiveonly\""), std::string::npos) << s2_copy.output;
  EXPECT_NE(s2_copy.output.find("\"path\": \"" + s2.peers().string() + "/S1\""), std::string::npos);
  EXPECT_NE(s2_copy.output.find("\"fsWatcherDelayS\": 1,"), std::string::npos);

  PeerSet at_s1 = peers_of(s1, all);
  PeerSet at_s2 = peers_of(s2, all);
  PeerSet at_s3 = peers_of(s3, all);

  // Stations 1 and 2 start their logs; station 1 logs K1AB on 20 m CW, and once it has reached
  // station 2 that station's log calls it worked before, naming station 1.
  LogAtStation log_1(s1);
  LogAtStation log_2(s2);
  log_1.set_up();
  log_2.set_up();

  // Station 1's status file reaches station 2, whose stations screen shows it on 20 m CW and
  // heard from just now.
  const fs::path s1_status = s2.peers() / "S1" / kStatusFile;
  ASSERT_TRUE(wait_until(
      [&] { return file_bytes(s1_status).starts_with("S1                  20 Mtr CW   "); }, 60s))
      << "station 1's status file did not reach station 2";
  log_2.terminal().send_keys("F3");
  ASSERT_TRUE(log_2.terminal().wait_for("STATIONS"));
  EXPECT_TRUE(log_2.terminal().wait_for("S1" + std::string(18, ' ') + "0 20 Mtr  CW"))
      << log_2.terminal().screen();
  EXPECT_NE(log_2.terminal().screen().find(" s ago"), std::string::npos)
      << log_2.terminal().screen();
  log_2.terminal().send_keys("Space");
  ASSERT_TRUE(log_2.terminal().wait_for("Fn3, Stations"));
  log_1.log("k1ab");
  const auto written = SteadyClock::now();
  ASSERT_TRUE(wait_until([&] { return sees(at_s2, "K1AB"); }, 60s))
      << "station 1's contact did not reach station 2";
  log_2.terminal().send_keys("k1ab Enter");
  ASSERT_TRUE(log_2.terminal().wait_for("WORKED BEFORE"));
  const auto worked_before = SteadyClock::now() - written;
  EXPECT_TRUE(log_2.terminal().wait_for("Worked by S1 at "));
  EXPECT_NE(log_2.terminal().screen().find(" on 20 Mtr CW"), std::string::npos);
  EXPECT_EQ(log_2.contacts(), 0u);
  ASSERT_TRUE(wait_until([&] { return sees(at_s3, "K1AB"); }, 60s))
      << "station 1's contact did not reach station 3";
  const auto reached = SteadyClock::now() - written;
  std::printf("[ syncthing ] K1AB stored at S1 was WORKED BEFORE at S2's log after %.2f s\n",
              seconds(worked_before));
  std::printf("[ syncthing ] a contact written at S1 was found at S2 and S3 after %.2f s\n",
              seconds(reached));

  // Station 2's Syncthing stops; both stations log; it starts again and both sides catch up.
  s2.stop();
  log_1.log("w2xy");
  log_2.log("n3zz");
  s2.start();
  const auto caught_up = wait_until(
      [&] {
        return sees(at_s2, "W2XY") && sees(at_s1, "N3ZZ") && sees(at_s3, "N3ZZ") &&
               sees(at_s3, "W2XY");
      },
      60s);
  ASSERT_TRUE(caught_up) << "the stations did not catch up after station 2 came back";
  std::printf("[ syncthing ] caught up %.2f s after station 2's Syncthing started again\n",
              seconds(*caught_up));

  // Every replica holds its station's files byte for byte.
  const auto converged = [&] {
    for (const Station* owner : all) {
      for (const Station* other : all) {
        if (other == owner) continue;
        for (const std::string_view file : {kContactFile, kSetupFile}) {
          if (file_bytes(other->peers() / owner->name() / file) !=
              file_bytes(owner->drive() / file)) {
            return false;
          }
        }
      }
    }
    return true;
  };
  EXPECT_TRUE(wait_until(converged, 30s));
  EXPECT_EQ(at_s3.peers()[0].log().size(), 2u);  // S1's two contacts, each once
  EXPECT_EQ(at_s3.peers()[1].log().size(), 1u);

  // The club's report A on either station: its own drive and the replicas of the others
  // print every contact once.
  for (const Station* at : {&s1, &s2}) {
    SCOPED_TRACE("report at " + at->name());
    const fs::path printout = tp.home / ("report-" + at->name() + ".prn");
    std::vector<std::string> args{std::string(QVLOX_BINARY_DIR) + "/reporter",
                                  "--home",
                                  (tp.home / "reporter-home").string(),
                                  "--drive",
                                  "A=" + at->drive().string(),
                                  "--report",
                                  "A",
                                  "--printer",
                                  printout.string()};
    for (const Station* other : all) {
      if (other != at) args.insert(args.end(), {"--peer", (at->peers() / other->name()).string()});
    }
    ASSERT_EQ(run_command(args).status, 0);
    const std::string printed = file_bytes(printout);
    for (const std::string call : {"K1AB", "W2XY", "N3ZZ"}) {
      const std::size_t first = printed.find(call);
      EXPECT_NE(first, std::string::npos) << call;
      EXPECT_EQ(printed.find(call, first + 1), std::string::npos) << call << " printed twice";
    }
  }
}

struct ClubCase {
  const char* name;
  std::string stations;  // the file's lines; OWN stands for this station's device ID
  const char* self;
  const char* message;    // what the refusal says; "" for a configuration written
  std::string options{};  // more options of the set-up, none by default
};

// The stations file is checked before anything is written: a name becomes a folder under the
// peers folder, and every text goes into Syncthing's XML.
TEST(SyncthingClub, WritesOnlyFromAStationsFileThatHoldsTogether) {
  ASSERT_EQ(run_command({"syncthing", "--version"}).status, 0)
      << "syncthing is not installed: tools/deps installs it";
  TestPlatform tp;
  const fs::path home = tp.home / "syncthing";
  // The drive folder does not exist yet: the set-up makes it, and only once it writes.
  const fs::path drive = tp.home / "drive & more";
  const CommandResult id =
      run_command({kClubScript.string(), "--device-id", "--home", home.string()});
  ASSERT_EQ(id.status, 0);
  const std::string own = trimmed(id.output);
  const std::string other = "AAAAAAA-BBBBBBB-CCCCCCC-DDDDDDD-EEEEEEE-FFFFFFF-GGGGGGG-2222222";
  const std::vector<ClubCase> cases{
      {"two stations, one at a fixed address",
       "S1 OWN\n\n# tent 2\nS2 " + other + " tcp://10.0.0.2:22000\n", "S1", ""},
      {"this station is not in the file", "S1 OWN\nS2 " + other + "\n", "S3", "is not in"},
      {"a name that would leave the peers folder", "S1 OWN\n.. " + other + "\n", "S1",
       "is not a station name"},
      {"a name with a slash", "S1 OWN\na/b " + other + "\n", "S1", "is not a station name"},
      {"a name given twice", "S1 OWN\nS1 " + other + "\n", "S1", "is named twice"},
      {"a device ID cut short", "S1 OWN\nS2 AAAAAAA-BBBBBBB\n", "S1", "is not a device ID"},
      {"an address of another kind", "S1 OWN\nS2 " + other + " http://x\n", "S1",
       "is not an address"},
      {"another station's device ID under this name", "S1 " + other + "\nS2 OWN\n", "S1",
       "is not this Syncthing's"},
      {"a club of one", "S1 OWN\n", "S1", "a club has two or more"},
      {"a GUI open to the network, with no password", "S1 OWN\nS2 " + other + "\n", "S1",
       "is not an address of this machine alone", " --gui 0.0.0.0:8384"},
  };
  // The GUI port is looked for from a free port of the test's own, never from 8384.
  const std::string gui_base = "QVLOX_CLUB_GUI_PORT=" + std::to_string(free_port()) + " ";
  for (const ClubCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::string text = c.stations;
    for (std::size_t at; (at = text.find("OWN")) != std::string::npos;) text.replace(at, 3, own);
    const fs::path stations = tp.home / "stations";
    std::ofstream(stations, std::ios::trunc) << text;
    fs::remove(home / "config.xml");
    const std::string command = gui_base + kClubScript.string() + " --stations '" +
                                stations.string() + "' --self " + c.self + " --drive '" +
                                drive.string() + "' --peers '" + (tp.home / "peers").string() +
                                "' --home '" + home.string() + "'" + c.options + " 2>&1";
    std::FILE* pipe = ::popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string said;
    char buffer[512];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
      said.append(buffer, n);
    const int status = ::pclose(pipe);
    if (*c.message == '\0') {
      EXPECT_EQ(status, 0) << said;
      EXPECT_NE(said.find("Made the folder " + drive.string() + "\n"), std::string::npos) << said;
      // The peers folder, so that a station added later is seen without a restart.
      EXPECT_NE(said.find("Start the log with:  qvlox-log --drive A=\"" + drive.string() +
                          "\" --station S1 --peers \"" + (tp.home / "peers").string() +
                          "\" --syncthing \"" + home.string() + "\"\n"),
                std::string::npos)
          << said;
      const std::string config = file_bytes(home / "config.xml");
      EXPECT_NE(
          config.find("path=\"" + (tp.home / "drive &amp; more").string() + "\" type=\"sendonly\""),
          std::string::npos)
          << config;
      EXPECT_NE(
          config.find("path=\"" + (tp.home / "peers" / "S2").string() + "\" type=\"receiveonly\""),
          std::string::npos);
      EXPECT_NE(config.find("<versioning type=\"staggered\">\n"
                            "            <param key=\"maxAge\" val=\"0\"></param>"),
                std::string::npos)
          << config;
      EXPECT_NE(config.find("<localAnnounceEnabled>true</localAnnounceEnabled>"),
                std::string::npos);
      EXPECT_NE(config.find("<listenAddress>default</listenAddress>"), std::string::npos);
      EXPECT_TRUE(fs::is_directory(tp.home / "peers" / "S2" / ".stfolder"));
    } else {
      EXPECT_NE(status, 0);
      EXPECT_NE(said.find(c.message), std::string::npos) << said;
      EXPECT_FALSE(fs::exists(home / "config.xml"));
      EXPECT_FALSE(fs::exists(drive)) << "a refused set-up made the drive folder";
    }
    fs::remove_all(drive);
  }
}

// A listening socket on 127.0.0.1, as another program holding a port; -1 when none could be had.
class TakenPort {
 public:
  TakenPort() {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::listen(fd_, 4) == 0 &&
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
      port_ = ntohs(address.sin_port);
    }
  }
  ~TakenPort() { ::close(fd_); }
  TakenPort(const TakenPort&) = delete;
  TakenPort& operator=(const TakenPort&) = delete;
  int port() const { return port_; }

 private:
  int fd_ = -1;
  int port_ = -1;
};

// The GUI address of the configuration in `home`.
std::string gui_in_config(const fs::path& home) {
  const std::string config = file_bytes(home / "config.xml");
  const std::size_t gui = config.find("<gui ");
  const std::size_t start = config.find("<address>", gui);
  const std::size_t end = config.find("</address>", start);
  if (gui == std::string::npos || start == std::string::npos || end == std::string::npos) return {};
  return config.substr(start + 9, end - start - 9);
}

// A personal Syncthing holding the GUI port the set-up would take: it takes the next free one
// and says so; with the port free again it takes that one, and says nothing of it.
TEST(SyncthingClub, TakesTheNextFreeGuiPortWhenTheFirstIsTaken) {
  ASSERT_EQ(run_command({"syncthing", "--version"}).status, 0)
      << "syncthing is not installed: tools/deps installs it";
  TestPlatform tp;
  const fs::path home = tp.home / "syncthing";
  const CommandResult id =
      run_command({kClubScript.string(), "--device-id", "--home", home.string()});
  ASSERT_EQ(id.status, 0);
  const fs::path stations = tp.home / "stations";
  std::ofstream(stations)
      << "S1 " << trimmed(id.output)
      << "\nS2 AAAAAAA-BBBBBBB-CCCCCCC-DDDDDDD-EEEEEEE-FFFFFFF-GGGGGGG-2222222\n";
  int first = -1;
  const auto set_up = [&] {
    return run_command({"env", "QVLOX_CLUB_GUI_PORT=" + std::to_string(first), kClubScript.string(),
                        "--stations", stations.string(), "--self", "S1", "--drive",
                        (tp.home / "drive").string(), "--peers", (tp.home / "peers").string(),
                        "--home", home.string()});
  };
  {
    TakenPort taken;
    ASSERT_GT(taken.port(), 0);
    first = taken.port();
    const CommandResult written = set_up();
    ASSERT_EQ(written.status, 0) << written.output;
    const std::string gui = gui_in_config(home);
    ASSERT_TRUE(gui.starts_with("127.0.0.1:")) << gui;
    EXPECT_GT(std::stoi(gui.substr(10)), first);
    EXPECT_NE(written.output.find("Its GUI will listen on http://" + gui + "/ (port " +
                                  std::to_string(first) + " is taken)\n"),
              std::string::npos)
        << written.output;
  }
  const CommandResult again = set_up();
  ASSERT_EQ(again.status, 0) << again.output;
  EXPECT_EQ(gui_in_config(home), "127.0.0.1:" + std::to_string(first));
  EXPECT_EQ(again.output.find("is taken"), std::string::npos) << again.output;
}

// The files of a folder's .stversions, each with its bytes.
std::vector<std::pair<std::string, std::string>> kept_versions(const fs::path& folder) {
  std::vector<std::pair<std::string, std::string>> versions;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(folder / ".stversions", error)) {
    versions.emplace_back(entry.path().filename().string(), file_bytes(entry.path()));
  }
  return versions;
}

bool keeps_version(const fs::path& folder, const std::string& bytes) {
  return std::ranges::any_of(kept_versions(folder), [&](const auto& version) {
    const auto& [name, kept] = version;
    return name.starts_with("QVLOX~") && name.ends_with(".DTA") && kept == bytes;
  });
}

// Two stations whose Syncthing the set-up tool starts, reports on and stops. A replica keeps
// in its .stversions what its station replaced and what it deleted, staggered: of the versions
// of one 30 seconds, the oldest (a count of versions would keep each and reach back only as
// many contacts).
TEST(SyncthingClub, RunsInTheBackgroundAndReplicasKeepWhatTheirStationDeleted) {
  ASSERT_EQ(run_command({"syncthing", "--version"}).status, 0)
      << "syncthing is not installed: tools/deps installs it";
  TestPlatform tp;
  Station s1("S1", tp.home);
  Station s2("S2", tp.home);
  const std::vector<Station*> all{&s1, &s2};
  const auto club = [&](const std::string& command, const Station& at) {
    return run_command({kClubScript.string(), command, "--home", at.home().string()});
  };
  // The background Syncthings end with the test, whatever it found.
  struct StopAtEnd {
    std::function<void()> stop;
    ~StopAtEnd() { stop(); }
  } stop_at_end{[&] {
    for (const Station* station : all) club("stop", *station);
  }};

  std::string stations_file;
  ASSERT_NO_FATAL_FAILURE(add_station_lines(all, stations_file));
  const fs::path stations = tp.home / "stations";
  std::ofstream(stations) << stations_file;
  for (Station* station : all) {
    const CommandResult written = run_command(
        {kClubScript.string(), "--stations", stations.string(), "--self", station->name(),
         "--drive", station->drive().string(), "--peers", station->peers().string(), "--home",
         station->home().string(), "--gui", station->gui()});
    ASSERT_EQ(written.status, 0) << written.output;
    EXPECT_NE(written.output.find("Start it in the background with:  " + kClubScript.string() +
                                  " start --home \"" + station->home().string() + "\""),
              std::string::npos)
        << written.output;
  }

  const CommandResult before = club("status", s1);
  EXPECT_EQ(before.status, 3);
  EXPECT_NE(before.output.find("is not running"), std::string::npos) << before.output;
  for (const Station* station : all) {
    const CommandResult started = club("start", *station);
    ASSERT_EQ(started.status, 0) << started.output;
    EXPECT_NE(started.output.find("runs in the background"), std::string::npos);
  }
  // Started twice, it says so and starts no second one.
  const CommandResult twice = club("start", s1);
  EXPECT_EQ(twice.status, 0);
  EXPECT_NE(twice.output.find("runs already"), std::string::npos) << twice.output;
  // While it runs, the set-up refuses to write its configuration under it.
  EXPECT_NE(run_command({kClubScript.string(), "--stations", stations.string(), "--self", "S1",
                         "--drive", s1.drive().string(), "--peers", s1.peers().string(), "--home",
                         s1.home().string(), "--gui", s1.gui()})
                .status,
            0);

  CommandResult status;
  EXPECT_TRUE(wait_until(
      [&] {
        status = club("status", s1);
        return status.output.find("Connected now: S2\n") != std::string::npos;
      },
      60s))
      << status.output;
  EXPECT_EQ(status.status, 0);
  EXPECT_NE(status.output.find("its GUI: http://" + s1.gui() + "/"), std::string::npos);

  // S1 writes its contact file, then replaces it whole (a new log in its place), then deletes it.
  const fs::path own = s1.drive() / kContactFile;
  const fs::path replica = s2.peers() / "S1";
  const std::string first(kContactRecordLength, 'A');
  const std::string second(static_cast<std::size_t>(2) * kContactRecordLength, 'B');
  std::ofstream(own, std::ios::binary) << first;
  ASSERT_TRUE(wait_until([&] { return file_bytes(replica / kContactFile) == first; }, 60s));
  const fs::path fresh = s1.drive() / "fresh";
  std::ofstream(fresh, std::ios::binary) << second;
  fs::rename(fresh, own);
  ASSERT_TRUE(wait_until([&] { return file_bytes(replica / kContactFile) == second; }, 60s));
  EXPECT_TRUE(keeps_version(replica, first)) << "the replaced file is not kept";
  fs::remove(own);
  ASSERT_TRUE(wait_until([&] { return !fs::exists(replica / kContactFile); }, 60s));
  EXPECT_TRUE(keeps_version(replica, first));
  EXPECT_EQ(kept_versions(replica).size(), 1u) << "versions of one 30 s are not thinned out";
  EXPECT_EQ(kept_versions(s1.drive()).size(), 0u) << "the sending folder keeps no versions";

  // Stopped, S2's Syncthing is gone: its status says so, and S1's no longer lists it.
  const CommandResult stopped = club("stop", s2);
  EXPECT_EQ(stopped.status, 0);
  EXPECT_NE(stopped.output.find("is stopped"), std::string::npos) << stopped.output;
  const CommandResult after = club("status", s2);
  EXPECT_EQ(after.status, 3);
  EXPECT_TRUE(wait_until(
      [&] {
        status = club("status", s1);
        return status.output.find("Not connected: S2\n") != std::string::npos;
      },
      60s))
      << status.output;
}

// The API key of the Syncthing configuration in `home`.
std::string api_key_in_config(const fs::path& home) {
  const std::string config = file_bytes(home / "config.xml");
  const std::size_t start = config.find("<apikey>");
  const std::size_t end = config.find("</apikey>", start);
  if (start == std::string::npos || end == std::string::npos) return {};
  return config.substr(start + 8, end - start - 8);
}

// A club of S1 and S2 runs, S1's log among them; S3 is set up with all three. add-station
// at S1 and S2 takes S3 into their running Syncthings, nothing stopped or set up again: S3's
// contact reaches both, where S1's log, started before, calls it worked before by S3; S1's
// reaches S3. The API key is never said. Refused: a station known already, and any station
// while Syncthing does not run.
TEST(SyncthingClub, AddsAStationToARunningClub) {
  ASSERT_EQ(run_command({"syncthing", "--version"}).status, 0)
      << "syncthing is not installed: tools/deps installs it";
  ASSERT_TRUE(testing::have_tmux()) << "tmux is not installed: tools/deps installs it";
  TestPlatform tp;
  Station s1("S1", tp.home);
  Station s2("S2", tp.home);
  Station s3("S3", tp.home);
  const auto club = [&](const std::vector<std::string>& args, const Station& at) {
    std::vector<std::string> command{kClubScript.string()};
    command.insert(command.end(), args.begin(), args.end());
    command.insert(command.end(), {"--home", at.home().string()});
    return run_command(command);
  };
  struct StopAtEnd {
    std::function<void()> stop;
    ~StopAtEnd() { stop(); }
  } stop_at_end{[&] {
    for (const Station* station : {&s1, &s2, &s3}) club({"stop"}, *station);
  }};
  std::string first_two;
  ASSERT_NO_FATAL_FAILURE(add_station_lines({&s1, &s2}, first_two));
  std::string third;
  ASSERT_NO_FATAL_FAILURE(add_station_lines({&s3}, third));
  const fs::path stations = tp.home / "stations";
  for (Station* station : {&s1, &s2, &s3}) {
    std::ofstream(stations, std::ios::trunc) << first_two << (station == &s3 ? third : "");
    const CommandResult written = run_command(
        {kClubScript.string(), "--stations", stations.string(), "--self", station->name(),
         "--drive", station->drive().string(), "--peers", station->peers().string(), "--home",
         station->home().string(), "--gui", station->gui()});
    ASSERT_EQ(written.status, 0) << written.output;
  }
  std::istringstream third_line(third);
  std::string name;
  std::string id;
  std::string address;
  third_line >> name >> id >> address;

  const CommandResult stopped = club({"add-station", "S3", id, address}, s1);
  EXPECT_EQ(stopped.status, 1);
  for (Station* station : {&s1, &s2, &s3}) ASSERT_EQ(club({"start"}, *station).status, 0);
  LogAtStation log_1(s1);
  log_1.set_up();

  for (Station* station : {&s1, &s2}) {
    const CommandResult added = club({"add-station", "S3", id, address}, *station);
    ASSERT_EQ(added.status, 0) << added.output;
    EXPECT_NE(added.output.find("Station S3 is added to the club"), std::string::npos)
        << added.output;
    const std::string key = api_key_in_config(station->home());
    ASSERT_GE(key.size(), 16u);
    EXPECT_EQ(added.output.find(key), std::string::npos) << "the API key was said";
    const CommandResult again = club({"add-station", "S3", id}, *station);
    EXPECT_EQ(again.status, 1) << again.output;
  }
  EXPECT_TRUE(fs::is_directory(s1.peers() / "S3" / ".stfolder"));

  LogAtStation log_3(s3);
  log_3.set_up();
  log_3.log("k3aa");
  PeerSet at_s2 = peers_of(s2, {&s1, &s2, &s3});
  ASSERT_TRUE(wait_until([&] { return sees(at_s2, "K3AA"); }, 60s))
      << "station 3's contact did not reach station 2";
  ASSERT_TRUE(wait_until(
      [&] {
        return file_bytes(s1.peers() / "S3" / kContactFile) ==
               file_bytes(s3.drive() / kContactFile);
      },
      60s))
      << "station 3's contact did not reach station 1";
  log_1.terminal().send_keys("k3aa Enter");
  EXPECT_TRUE(log_1.terminal().wait_for("Worked by S3 at ")) << log_1.terminal().screen();
  log_1.terminal().send_keys("Escape");

  std::ofstream(s1.drive() / "NOTE.TXT") << "from S1";
  EXPECT_TRUE(
      wait_until([&] { return file_bytes(s3.peers() / "S1" / "NOTE.TXT") == "from S1"; }, 60s))
      << "station 1's folder did not reach station 3";
}

// A station's log started with its Syncthing's home: while that Syncthing is not running,
// row 24 says so and F3 notes it on this station's line; once qvlox-club has started it, F3
// no longer does; stopped again, row 24 says so again.
TEST(SyncthingClub, TheLogSaysWhenItsOwnSyncthingIsNotRunning) {
  ASSERT_EQ(run_command({"syncthing", "--version"}).status, 0)
      << "syncthing is not installed: tools/deps installs it";
  ASSERT_TRUE(testing::have_tmux()) << "tmux is not installed: tools/deps installs it";
  TestPlatform tp;
  Station s1("S1", tp.home);
  Station s2("S2", tp.home);
  const auto club = [&](const std::string& command) {
    return run_command({kClubScript.string(), command, "--home", s1.home().string()});
  };
  struct StopAtEnd {
    std::function<void()> stop;
    ~StopAtEnd() { stop(); }
  } stop_at_end{[&] { club("stop"); }};
  std::string stations_file;
  ASSERT_NO_FATAL_FAILURE(add_station_lines({&s1, &s2}, stations_file));
  const fs::path stations = tp.home / "stations";
  std::ofstream(stations) << stations_file;
  const CommandResult written =
      run_command({kClubScript.string(), "--stations", stations.string(), "--self", "S1", "--drive",
                   s1.drive().string(), "--peers", s1.peers().string(), "--home",
                   s1.home().string(), "--gui", s1.gui()});
  ASSERT_EQ(written.status, 0) << written.output;
  // The printed command names this home, which is not qvlox-club's default.
  EXPECT_NE(written.output.find(" --syncthing \"" + s1.home().string() + "\""), std::string::npos)
      << written.output;

  testing::TmuxTerminal log;
  log.start("log", "xterm-256color", "C.UTF-8",
            "--drive 'C=" + s1.drive().string() + "' --station S1 --peers '" + s1.peers().string() +
                "' --syncthing '" + s1.home().string() + "'");
  ASSERT_TRUE(testing::set_up_field_day_on_c(log, "w1s1"));
  const std::string down = "This station's Syncthing is not running";
  EXPECT_TRUE(log.wait_for(down)) << log.screen();
  const auto own_line = [&] {
    log.send_keys("F3");
    EXPECT_TRUE(log.wait_for("Press any key to return"));
    const std::string screen = log.screen();
    log.send_keys("Space");
    EXPECT_TRUE(log.wait_for("CALL SIGN"));
    const std::size_t start = screen.find("\nS1 ");
    return start == std::string::npos ? std::string() : screen.substr(start + 1, 80);
  };
  EXPECT_NE(own_line().find("Syncthing not running"), std::string::npos);

  ASSERT_EQ(club("start").status, 0);
  EXPECT_TRUE(wait_until([&] { return own_line().find("not running") == std::string::npos; }, 30s))
      << log.screen();
  ASSERT_EQ(club("stop").status, 0);
  EXPECT_TRUE(log.wait_for(down)) << log.screen();
}

// Which Syncthing the log watches when none is named: qvlox-club's default home, when its
// configuration sends one of the log's drive folders; its GUI only on this machine.
TEST(SyncthingClub, TheLogFindsItsSyncthingByItsConfiguration) {
  TestPlatform tp;
  const fs::path drive = tp.home / "drive & more";
  fs::create_directories(drive);
  // A port nothing listens on: a Syncthing of that configuration does not run.
  const int port = free_port();
  const std::string gui = "127.0.0.1:" + std::to_string(port);
  const std::string config =
      "<configuration version=\"36\">\n"
      "    <folder id=\"qvlox-S1\" label=\"qvlox S1\" path=\"" +
      (tp.home / "drive &amp; more").string() +
      "\" type=\"sendonly\" rescanIntervalS=\"3600\">\n    </folder>\n"
      "    <folder id=\"qvlox-S2\" label=\"qvlox S2\" path=\"" +
      (tp.home / "peers" / "S2").string() +
      "\" type=\"receiveonly\">\n    </folder>\n"
      "    <device id=\"X\" name=\"S2\">\n        <address>tcp://127.0.0.1:22000</address>\n"
      "    </device>\n"
      "    <gui enabled=\"true\" tls=\"false\">\n        <address>" +
      gui +
      "</address>\n"
      "    </gui>\n</configuration>\n";
  EXPECT_TRUE(sends_folder(config, {tp.home / "A", drive}));
  EXPECT_TRUE(sends_folder(config, {drive / "."}));
  EXPECT_FALSE(sends_folder(config, {tp.home / "peers" / "S2"}));  // received, not sent
  EXPECT_FALSE(sends_folder(config, {tp.home / "A"}));
  EXPECT_EQ(local_gui_port(config), port);
  for (const std::string_view address :
       {"0.0.0.0:8384", "192.168.1.2:8384", "127.0.0.1:x", "127.0.0.1:70000", "[::1]:8384"}) {
    std::string other = config;
    other.replace(other.find(gui), gui.size(), address);
    EXPECT_EQ(local_gui_port(other), std::nullopt) << address;
  }
  EXPECT_EQ(local_gui_port("<gui></gui><address>127.0.0.1:1</address>"), std::nullopt);
  EXPECT_EQ(default_club_home("/state", "/home/op"), fs::path("/state/qvlox/syncthing"));
  EXPECT_EQ(default_club_home("", "/home/op"), fs::path("/home/op/.local/state/qvlox/syncthing"));
  EXPECT_EQ(default_club_home(nullptr, nullptr), std::nullopt);
  // A Syncthing that does not run is said so within its deadline; an unreadable home is unknown.
  fs::create_directories(tp.home / "st");
  std::ofstream(tp.home / "st" / "config.xml") << config;
  const SyncthingWatch stopped(tp.home / "st", std::chrono::milliseconds(50));
  const SyncthingWatch nowhere(tp.home / "none", std::chrono::milliseconds(50));
  EXPECT_TRUE(wait_until([&] { return stopped.running() == false; }, 5s));
  EXPECT_EQ(nowhere.running(), std::nullopt);
}

}  // namespace
}  // namespace qvlox
