#include "shared/hot_keys.hpp"

#include <algorithm>
#include <optional>
#include <utility>

#include "shared/keys.hpp"

namespace qvlox {
namespace {

std::optional<HotKey> hot_key_of(std::string_view key) {
  if (!keys::is_extended(key)) return std::nullopt;
  if (key[1] == keys::kScanF1) return HotKey::F1;
  if (key[1] == keys::kScanF2) return HotKey::F2;
  if (key[1] == keys::kScanF3) return HotKey::F3;
  return std::nullopt;
}

}  // namespace

void HotKeys::install_hot_key(HotKey key, std::function<void()> handler) {
  Entry& e = entry(key);
  e.state = State::not_enabled;
  e.pending = false;
  e.handler = std::move(handler);
}

void HotKeys::hot_key_on(HotKey key) {
  entry(key).state = State::on;
}

void HotKeys::hot_key_stop(HotKey key) {
  Entry& e = entry(key);
  if (e.state != State::not_enabled) e.state = State::stopped;
}

bool HotKeys::take(std::string_view key) {
  const auto hot = hot_key_of(key);
  if (!hot) return false;
  Entry& e = entry(*hot);
  if (e.state == State::not_enabled) return false;
  e.pending = true;
  return true;
}

bool HotKeys::any_running() const {
  return std::any_of(keys_.begin(), keys_.end(), [](const Entry& e) { return e.running; });
}

void HotKeys::run_pending() {
  // A press made while a handler ran is due at the boundary its return makes.
  for (bool ran = true; ran;) {
    ran = false;
    for (Entry& e : keys_) {
      if (quit_requested_) return;
      if (e.state == State::on && e.pending && !e.running) {
        run(e);
        ran = true;
      }
    }
  }
}

void HotKeys::run(Entry& e) {
  e.pending = false;
  e.state = State::stopped;
  // While the handler runs its key counts as stopped, even when the handler switches it on
  // again (a redraw of the screen it returns to does): a press is only remembered. A handler
  // that leaves for good (the program's end unwinding through it) leaves its key as it
  // stands, stopped unless switched on.
  struct Running {
    Entry& e;
    explicit Running(Entry& entry) : e(entry) { e.running = true; }
    ~Running() { e.running = false; }
    Running(const Running&) = delete;
    Running& operator=(const Running&) = delete;
  };
  const Running running(e);
  e.handler();
  e.state = State::on;
}

}  // namespace qvlox
