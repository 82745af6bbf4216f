#pragma once
// Whether this station's own Syncthing runs, the one that carries the other stations' files
// here: without it every other station only seems to have gone quiet. A thread of its own
// asks Syncthing's GUI, at the address its config.xml gives on this machine (127.0.0.1),
// every few seconds, each time with a deadline of a second; a key never waits on it. Any
// answer that names a Syncthing (its X-Syncthing-Id header) counts: no API key is sent.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace qvlox {

class SyncthingWatch {
 public:
  // Watches the Syncthing whose home is `home`, looking every `interval`.
  explicit SyncthingWatch(std::filesystem::path home,
                          std::chrono::milliseconds interval = std::chrono::seconds(5));
  ~SyncthingWatch();
  SyncthingWatch(const SyncthingWatch&) = delete;
  SyncthingWatch& operator=(const SyncthingWatch&) = delete;

  // Whether it answered at the last look; none before the first look ended, and none when its
  // configuration cannot be read or gives no GUI address on this machine.
  std::optional<bool> running() const;

 private:
  void watch();

  std::filesystem::path home_;
  std::chrono::milliseconds interval_;
  std::atomic<int> state_{-1};  // -1 not known, 0 not running, 1 running
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
  std::thread thread_;
};

// The GUI port of a Syncthing configuration (config.xml's text) when its GUI listens on this
// machine (127.0.0.1 or localhost); none otherwise.
std::optional<int> local_gui_port(const std::string& config);

// Whether a Syncthing configuration (config.xml's text) sends one of `folders` (as a "Send
// Only" folder of that path).
bool sends_folder(const std::string& config, const std::vector<std::filesystem::path>& folders);

// The home qvlox-club keeps a station's Syncthing in by default:
// ${XDG_STATE_HOME:-~/.local/state}/qvlox/syncthing; none without either variable.
std::optional<std::filesystem::path> default_club_home(const char* xdg_state_home,
                                                       const char* home);

// The text of a Syncthing home's config.xml, at most a few MB, read without blocking; none
// when it is not a regular file or cannot be read.
std::optional<std::string> read_syncthing_config(const std::filesystem::path& home);

}  // namespace qvlox
