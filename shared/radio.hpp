#pragma once
// The seam between the logging program and the radio it follows: what the radio last said,
// read without ever waiting on the radio. The real one talks to Hamlib in a thread of its own
// (platform/rig_control.hpp); tests give their own.

#include <chrono>
#include <cstdint>
#include <string>

namespace qvlox {

// The radio as it was last heard.
struct RadioReading {
  bool answering = false;  // the last question was answered
  std::int64_t hertz = 0;  // the last frequency it gave; 0 until it first answered
  std::string mode;        // the last mode it gave, in Hamlib's names ("CW", "PKTUSB")
  // While it does not answer: how long since it last did (or since the link began, when it
  // never has).
  std::chrono::milliseconds silent_for{0};
};

class Radio {
 public:
  virtual ~Radio() = default;
  // What the radio last said; returns at once whatever the radio does.
  virtual RadioReading reading() const = 0;
};

}  // namespace qvlox
