#include "platform/rig_control.hpp"

#include <dlfcn.h>
#include <hamlib/rig.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

namespace qvlox {
namespace {

using Steady = std::chrono::steady_clock;

// How often the radio is asked, and how long after a failed connection it is tried again.
// Four times a second a change at the radio is on the screen before the operator's next key,
// and a question to rigctld costs next to nothing.
constexpr auto kPollInterval = std::chrono::milliseconds(250);
constexpr auto kReconnectInterval = std::chrono::seconds(3);
// How long the end of the program waits for the radio's thread before leaving it behind: a
// Hamlib call that waits on a silent radio never holds up the exit.
constexpr auto kStopPatience = std::chrono::milliseconds(200);
// How long Hamlib waits for each answer. Set on every link: Hamlib's own figure for a
// network radio drops from 10 s to 500 ms after the first link of the process.
constexpr const char* kAnswerTimeoutMs = "10000";
// The highest frequency a radio can be on, in Hz; past it (or at 0 and below) a reading is
// nonsense.
constexpr double kHighestFrequency = 1e12;

std::optional<int> whole_number(std::string_view text) {
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return value;
}

// Hamlib, loaded when the radio is first asked for rather than with the program: the library
// and the tables of its hundreds of models cost a log that follows no radio some 4 MB. Its
// header gives the types; the calls are looked up in the library.
struct Hamlib {
  decltype(&::rig_set_debug) set_debug = nullptr;
  decltype(&::rig_load_all_backends) load_all_backends = nullptr;
  decltype(&::rig_list_foreach) list_foreach = nullptr;
  decltype(&::rig_get_caps) get_caps = nullptr;
  decltype(&::rig_token_lookup) token_lookup = nullptr;
  decltype(&::rig_set_conf) set_conf = nullptr;
  decltype(&::rig_init) init = nullptr;
  decltype(&::rig_open) open = nullptr;
  decltype(&::rig_close) close = nullptr;
  decltype(&::rig_cleanup) cleanup = nullptr;
  decltype(&::rig_set_cache_timeout_ms) set_cache_timeout_ms = nullptr;
  decltype(&::rig_get_freq) get_freq = nullptr;
  decltype(&::rig_get_mode) get_mode = nullptr;
  decltype(&::rig_strrmode) strrmode = nullptr;
  std::string missing;  // why it could not be loaded; empty when it was
};

// The library's name as Debian's libhamlib4 installs it, and the package that does.
constexpr const char* kHamlibLibrary = "libhamlib.so.4";
constexpr const char* kHamlibPackage = "libhamlib4";

Hamlib load_hamlib() {
  Hamlib h;
  // $QVLOX_HAMLIB names another build of the library (a file, or a name the loader finds).
  const char* given = std::getenv("QVLOX_HAMLIB");
  const std::string file = given != nullptr && *given != '\0' ? given : kHamlibLibrary;
  void* library = ::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    const char* why = ::dlerror();
    h.missing = why != nullptr ? why : file;
    return h;
  }
  const auto look = [&](const char* name, auto& call) {
    // The conversion of a data pointer to a function pointer is how dlsym is meant to be used.
    call = reinterpret_cast<std::remove_reference_t<decltype(call)>>(::dlsym(library, name));
    if (call == nullptr && h.missing.empty()) h.missing = file + " has no " + name;
  };
  // Kept loaded for the life of the program: the radio's thread may outlive every caller.
  look("rig_set_debug", h.set_debug);
  look("rig_load_all_backends", h.load_all_backends);
  look("rig_list_foreach", h.list_foreach);
  look("rig_get_caps", h.get_caps);
  look("rig_token_lookup", h.token_lookup);
  look("rig_set_conf", h.set_conf);
  look("rig_init", h.init);
  look("rig_open", h.open);
  look("rig_close", h.close);
  look("rig_cleanup", h.cleanup);
  look("rig_set_cache_timeout_ms", h.set_cache_timeout_ms);
  look("rig_get_freq", h.get_freq);
  look("rig_get_mode", h.get_mode);
  look("rig_strrmode", h.strrmode);
  if (!h.missing.empty()) return h;
  // Hamlib writes its messages to standard error, which is the screen: never let it.
  h.set_debug(RIG_DEBUG_NONE);
  h.load_all_backends();
  return h;
}

// Hamlib, loaded once; check `missing` before any call.
const Hamlib& hamlib() {
  static const Hamlib loaded = load_hamlib();
  return loaded;
}

int collect_model(const struct rig_caps* caps, rig_ptr_t data) {
  auto* lines = static_cast<std::vector<std::pair<int, std::string>>*>(data);
  char line[160];
  std::snprintf(line, sizeof line, "%6u  %-24s %s\n", static_cast<unsigned>(caps->rig_model),
                caps->mfg_name ? caps->mfg_name : "", caps->model_name ? caps->model_name : "");
  lines->emplace_back(static_cast<int>(caps->rig_model), line);
  return 1;  // go on
}

// What the radio's thread and the program share; it outlives whichever of them ends last.
struct Shared {
  std::mutex mutex;
  std::condition_variable wake;
  bool stopping = false;
  bool finished = false;
  bool asked_now = false;  // a question is wanted at once, its answer kept apart
  int socket = -1;         // the connection's descriptor while it is open, to cut a wait short
  RadioReading last;
  std::optional<RadioReading> answer_to_ask;
  Steady::time_point last_answer = Steady::now();  // or when the link began
};

RadioFault fault_of(int hamlib_error) {
  switch (hamlib_error) {
    case -RIG_ETIMEOUT:
      return RadioFault::no_answer;
    case -RIG_EPROTO:
      return RadioFault::garbled;
    default:
      return RadioFault::link_cut;
  }
}

// Sets one of the model's configuration values; false when the model has no such value.
bool set_conf(RIG* rig, const char* name, const std::string& value) {
  const token_t token = hamlib().token_lookup(rig, name);
  return token != RIG_CONF_END && hamlib().set_conf(rig, token, value.c_str()) == RIG_OK;
}

// The radio connected, or nothing with why not in `fault`.
RIG* connect(const RigAddress& address, Shared& shared, RadioFault& fault) {
  fault = RadioFault::no_connection;
  const Hamlib& h = hamlib();
  if (!h.missing.empty()) return nullptr;
  RIG* rig = h.init(static_cast<rig_model_t>(address.model));
  if (rig == nullptr) return nullptr;
  set_conf(rig, "timeout", kAnswerTimeoutMs);
  if (!address.port.empty()) set_conf(rig, "rig_pathname", address.port);
  if (address.baud != 0) set_conf(rig, "serial_speed", std::to_string(address.baud));
  if (const int result = h.open(rig); result != RIG_OK) {
    if (result == -RIG_ETIMEOUT || result == -RIG_EPROTO) fault = fault_of(result);
    h.cleanup(rig);
    return nullptr;
  }
  // Each reading is a fresh question to the radio.
  h.set_cache_timeout_ms(rig, HAMLIB_CACHE_ALL, 0);
  std::lock_guard lock(shared.mutex);
  shared.socket = rig->state.rigport.fd;
  return rig;
}

void disconnect(RIG* rig, Shared& shared) {
  {
    std::lock_guard lock(shared.mutex);
    shared.socket = -1;
  }
  hamlib().close(rig);
  hamlib().cleanup(rig);
}

// One question to the radio: its frequency and mode, or why it gave none. A frequency that
// cannot be is a bad reading, not an answer; the link stays.
RadioFault ask(RIG* rig, RadioReading& reading) {
  freq_t frequency = 0;
  rmode_t mode = RIG_MODE_NONE;
  pbwidth_t width = 0;
  const Hamlib& h = hamlib();
  if (const int result = h.get_freq(rig, RIG_VFO_CURR, &frequency); result != RIG_OK) {
    return fault_of(result);
  }
  if (const int result = h.get_mode(rig, RIG_VFO_CURR, &mode, &width); result != RIG_OK) {
    return fault_of(result);
  }
  if (!std::isfinite(frequency) || frequency < 0.5 || frequency > kHighestFrequency) {
    return RadioFault::bad_reading;
  }
  reading.hertz = std::llround(frequency);
  const char* name = h.strrmode(mode);
  reading.mode = name != nullptr ? name : "";
  return RadioFault::none;
}

// Waits until `until` or the end; false at the end.
bool pause_until(Shared& shared, Steady::time_point until) {
  std::unique_lock lock(shared.mutex);
  return !shared.wake.wait_until(lock, until, [&] { return shared.stopping; });
}

// Waits until the next question is due, `until` or at once when asked for one; false at the
// end. Takes the wish for a question at once: true in `asked_now` when there was one.
bool pause_until_question(Shared& shared, Steady::time_point until, bool& asked_now) {
  std::unique_lock lock(shared.mutex);
  shared.wake.wait_until(lock, until, [&] { return shared.stopping || shared.asked_now; });
  asked_now = std::exchange(shared.asked_now, false);
  return !shared.stopping;
}

bool stopping(Shared& shared) {
  std::lock_guard lock(shared.mutex);
  return shared.stopping;
}

// No frequency from the radio, for `fault`. A question asked at once is given up: the log
// goes on with what it knew before.
void mark_silent(Shared& shared, RadioFault fault, bool for_ask) {
  std::lock_guard lock(shared.mutex);
  shared.last.answering = false;
  // A link that cannot be made again keeps the fault that ended it as the reason.
  if (fault != RadioFault::no_connection || shared.last.fault == RadioFault::none) {
    shared.last.fault = fault;
  }
  if (for_ask) shared.answer_to_ask.reset();
}

void follow(const RigAddress& address, Shared& shared) {
  while (!stopping(shared)) {
    RadioFault fault = RadioFault::none;
    RIG* rig = connect(address, shared, fault);
    if (rig == nullptr) {
      mark_silent(shared, fault, false);
      if (!pause_until(shared, Steady::now() + kReconnectInterval)) break;
      continue;
    }
    // Each question goes at its time of the schedule, or as soon as the one before is
    // answered when that took longer: a slow radio is never asked in a burst to catch up.
    auto due = Steady::now();
    bool asked_now = false;
    for (;;) {
      const auto asked_at = Steady::now();
      RadioReading answer;
      fault = ask(rig, answer);
      if (fault == RadioFault::bad_reading) {
        mark_silent(shared, fault, asked_now);
      } else if (fault == RadioFault::none) {
        std::lock_guard lock(shared.mutex);
        answer.answering = true;
        shared.last = answer;
        shared.last_answer = Steady::now();
        if (asked_now) shared.answer_to_ask = answer;
      } else {
        break;
      }
      due = std::max(asked_at, due) + kPollInterval;
      if (!pause_until_question(shared, due, asked_now)) break;
    }
    mark_silent(shared, fault, true);
    disconnect(rig, shared);
    if (!pause_until(shared, Steady::now() + kReconnectInterval)) break;
  }
  std::lock_guard lock(shared.mutex);
  shared.finished = true;
  shared.wake.notify_all();
}

class HamlibRadio : public Radio {
 public:
  explicit HamlibRadio(const RigAddress& address) : shared_(std::make_shared<Shared>()) {
    (void)hamlib();  // loaded here, on the program's thread, with the signals it takes
    // The thread takes none of the program's signals: they stay with the key wait.
    sigset_t all;
    sigset_t before;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &before);
    thread_ = std::thread([address, shared = shared_] { follow(address, *shared); });
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
  }

  HamlibRadio(const HamlibRadio&) = delete;
  HamlibRadio& operator=(const HamlibRadio&) = delete;

  // Ends the thread: a wait on the connection is cut short, and a thread still inside Hamlib
  // after a moment (opening a radio that does not answer) is left to end by itself.
  ~HamlibRadio() override {
    std::unique_lock lock(shared_->mutex);
    shared_->stopping = true;
    if (shared_->socket >= 0) ::shutdown(shared_->socket, SHUT_RDWR);
    shared_->wake.notify_all();
    const bool finished =
        shared_->wake.wait_for(lock, kStopPatience, [this] { return shared_->finished; });
    lock.unlock();
    if (finished) {
      thread_.join();
    } else {
      thread_.detach();
    }
  }

  RadioReading reading() const override {
    std::lock_guard lock(shared_->mutex);
    RadioReading reading = shared_->last;
    if (!reading.answering) {
      reading.silent_for = std::chrono::duration_cast<std::chrono::milliseconds>(
          Steady::now() - shared_->last_answer);
    }
    return reading;
  }

  void ask_now() override {
    std::lock_guard lock(shared_->mutex);
    shared_->asked_now = true;
    shared_->answer_to_ask.reset();
    shared_->wake.notify_all();
  }

  std::optional<RadioReading> answer_to_ask() const override {
    std::lock_guard lock(shared_->mutex);
    return shared_->answer_to_ask;
  }

 private:
  std::shared_ptr<Shared> shared_;
  std::thread thread_;
};

}  // namespace

std::optional<std::string> hamlib_missing() {
  const std::string& missing = hamlib().missing;
  if (missing.empty()) return std::nullopt;
  return "the Hamlib library cannot be loaded (" + missing + "); the radio needs it: install " +
         "the Debian package " + kHamlibPackage;
}

std::optional<RigAddress> parse_rig_address(std::string_view text, std::string& error) {
  if (const auto missing = hamlib_missing()) {
    error = *missing;
    return std::nullopt;
  }
  RigAddress rig;
  constexpr std::string_view kRigctld = "rigctld:";
  if (text.starts_with(kRigctld)) {
    const std::string_view address = text.substr(kRigctld.size());
    const std::size_t colon = address.rfind(':');
    const auto port =
        colon == std::string_view::npos ? std::nullopt : whole_number(address.substr(colon + 1));
    if (colon == 0 || !port || *port < 1 || *port > 65535) {
      error = "give rigctld:HOST:PORT, for example rigctld:127.0.0.1:4532";
      return std::nullopt;
    }
    rig.model = RIG_MODEL_NETRIGCTL;
    rig.port = std::string(address);
    return rig;
  }
  const std::size_t colon = text.find(':');
  const auto model = whole_number(text.substr(0, colon));
  if (!model || *model <= 0) {
    error =
        "give a Hamlib model number with its port (1035:/dev/ttyUSB0:38400) or "
        "rigctld:HOST:PORT; --rig list names the models";
    return std::nullopt;
  }
  if (hamlib().get_caps(static_cast<rig_model_t>(*model)) == nullptr) {
    error = "Hamlib has no radio model " + std::to_string(*model) + "; --rig list names them";
    return std::nullopt;
  }
  rig.model = *model;
  if (colon == std::string_view::npos) return rig;
  std::string_view port = text.substr(colon + 1);
  // A serial device may be followed by its speed; a network port keeps its own colon.
  const std::size_t speed = port.rfind(':');
  if (port.starts_with('/') && speed != std::string_view::npos) {
    const auto baud = whole_number(port.substr(speed + 1));
    if (!baud || *baud <= 0) {
      error = "bad serial speed " + std::string(port.substr(speed + 1));
      return std::nullopt;
    }
    rig.baud = *baud;
    port = port.substr(0, speed);
  }
  if (port.empty()) {
    error = "give the radio's port after the model number";
    return std::nullopt;
  }
  rig.port = std::string(port);
  return rig;
}

std::string rig_models_text() {
  std::vector<std::pair<int, std::string>> lines;
  hamlib().list_foreach(collect_model, &lines);
  std::sort(lines.begin(), lines.end());
  std::string text = " Model  Maker                    Radio\n";
  for (const auto& line : lines) text += line.second;
  return text;
}

std::vector<std::string> hamlib_mode_names() {
  std::vector<std::string> names;
  for (int bit = 0; bit < 64; ++bit) {
    const char* name = hamlib().strrmode(rmode_t{1} << bit);
    if (name != nullptr && *name != '\0') names.emplace_back(name);
  }
  return names;
}

std::unique_ptr<Radio> open_hamlib_radio(const RigAddress& address) {
  return std::make_unique<HamlibRadio>(address);
}

}  // namespace qvlox
