#pragma once
// The hot keys (F1, F2 and F3): each one's state, its remembered press and its handler. The
// console's key reads hand every key to them and run their handlers at the step boundaries.

#include <array>
#include <cstddef>
#include <functional>
#include <string_view>

namespace qvlox {

enum class HotKey { F1 = 0, F2 = 1, F3 = 2 };

class HotKeys {
 public:
  // The key becomes not enabled (an ordinary key) with `handler` to run once it is on.
  void install_hot_key(HotKey key, std::function<void()> handler);
  // From now on a press runs the handler at the next step boundary; a press remembered while
  // it was stopped is due then too.
  void hot_key_on(HotKey key);
  // A press is still taken from the keys, but only remembered.
  void hot_key_stop(HotKey key);

  // Takes `key` when it is the press of a hot key that is on or stopped, and remembers it;
  // false for any other key, which the read returns.
  bool take(std::string_view key);
  // A step boundary: runs the handler of each key that is on and has a press waiting, until
  // none is due. While a handler runs its own key counts as stopped. Once the end of the
  // program is asked for, no handler runs.
  void run_pending();
  // Whether a handler is running: its screen is shown.
  bool any_running() const;

  // The end of the program, asked for by a handler (quit from the help menu): the key reads
  // report it and read no further key.
  void request_quit() { quit_requested_ = true; }
  bool quit_requested() const { return quit_requested_; }

 private:
  enum class State { not_enabled, on, stopped };
  struct Entry {
    State state = State::not_enabled;
    bool pending = false;
    bool running = false;
    std::function<void()> handler;
  };

  void run(Entry& entry);
  Entry& entry(HotKey key) { return keys_[static_cast<std::size_t>(key)]; }

  std::array<Entry, 3> keys_{};
  bool quit_requested_ = false;
};

}  // namespace qvlox
