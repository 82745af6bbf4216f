#pragma once
// The radio through Hamlib: a rig given as a Hamlib model with its port, or a rigctld already
// running. Every Hamlib call runs in a thread of its own that reads the frequency and mode
// four times a second and reconnects by itself; the program only ever reads the last answer.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shared/radio.hpp"

namespace qvlox {

// What --rig names: a Hamlib model number and its port (a serial device, or HOST:PORT for
// the network models), with the serial speed when one is given.
struct RigAddress {
  int model = 0;
  std::string port;  // empty: the model's own default
  int baud = 0;      // 0: the model's own default
};

// Why Hamlib cannot be loaded, with the Debian package that gives it; nothing when it can. It is
// loaded when first needed, from $QVLOX_HAMLIB when that names a library file, else as
// libhamlib.so.4.
std::optional<std::string> hamlib_missing();

// "MODEL", "MODEL:PORT", "MODEL:DEVICE:BAUD" or "rigctld:HOST:PORT"; nothing, with a
// one-line reason in `error`, for anything else, a model Hamlib does not know, or no Hamlib.
std::optional<RigAddress> parse_rig_address(std::string_view text, std::string& error);

// The models Hamlib knows, one a line: number, maker, model. Only once hamlib_missing() said
// nothing.
std::string rig_models_text();

// Every mode name of this Hamlib (its rig_strrmode list). Only once hamlib_missing() said
// nothing.
std::vector<std::string> hamlib_mode_names();

// Starts following the radio; the connection is made (and made again) in the background.
std::unique_ptr<Radio> open_hamlib_radio(const RigAddress& address);

}  // namespace qvlox
