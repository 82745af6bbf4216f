#pragma once
// A CW keyer as the log sends through it: a message to send, the speed, a stop. Every call
// returns at once; the sending runs beside the program, which only reads how it stands.

#include <string>
#include <string_view>

namespace qvlox {

// The speeds a keyer takes, in words per minute.
inline constexpr int kSlowestWpm = 5;
inline constexpr int kFastestWpm = 60;
inline constexpr int kDefaultWpm = 28;

// How the keyer stood when last asked.
struct KeyerStatus {
  bool answering = true;  // it answered its last question in time (or none is owed yet)
  int wpm = kDefaultWpm;
  std::string sending;  // the message being sent; empty when none is
};

class Keyer {
 public:
  virtual ~Keyer() = default;
  // Sends `text` after what is being sent (cwdaemon queues it).
  virtual void send(std::string_view text) = 0;
  // Stops what is being sent, at once.
  virtual void abort() = 0;
  // The speed from now on, kept within kSlowestWpm to kFastestWpm.
  virtual void set_wpm(int wpm) = 0;
  virtual KeyerStatus status() const = 0;
};

}  // namespace qvlox
