#pragma once
// The seam between the logging program and the radio it follows: what the radio last said,
// read without ever waiting on the radio. The real one talks to Hamlib in a thread of its own
// (platform/rig_control.hpp); tests give their own.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace qvlox {

// Why the radio gave no frequency the last time it was asked.
enum class RadioFault {
  none,           // it answered
  no_answer,      // it took longer than the time limit
  garbled,        // it answered with what is not an answer
  link_cut,       // the connection to it was cut
  no_connection,  // it could not be reached at all
  bad_reading,    // it answered with a frequency that cannot be (negative, not a number, ...)
};

// The radio as it was last heard.
struct RadioReading {
  bool answering = false;  // the last question was answered with a frequency that can be
  std::int64_t hertz = 0;  // the last frequency it gave; 0 until it first answered
  std::string mode;        // the last mode it gave, in Hamlib's names ("CW", "PKTUSB")
  // While it does not answer: how long since it last did (or since the link began, when it
  // never has).
  std::chrono::milliseconds silent_for{0};
  RadioFault fault = RadioFault::none;  // none while it answers
};

class Radio {
 public:
  virtual ~Radio() = default;
  // What the radio last said; returns at once whatever the radio does.
  virtual RadioReading reading() const = 0;
  // Asks the radio once more at once, beside its schedule, and keeps that answer apart for
  // answer_to_ask(); returns at once. A radio of its own schedule only may do nothing.
  virtual void ask_now() {}
  // The answer to the question of the last ask_now(), once it came; nothing before.
  virtual std::optional<RadioReading> answer_to_ask() const { return std::nullopt; }
};

}  // namespace qvlox
