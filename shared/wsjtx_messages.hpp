#pragma once
// The messages WSJT-X and JTDX send over UDP to a program that logs their contacts, and the
// one this program sends back. Each datagram is one message in Qt's QDataStream form, big
// endian: the magic number 0xadbccbda, the schema (2 or 3), the message's type, the id of the
// sending instance, then the fields of the type. A text is a byte count (0xffffffff for none)
// and that many bytes of UTF-8; a flag is one byte; a time of day is milliseconds since
// midnight; a date and time is a Julian day number, the time of day and a time spec (1 for
// UTC, 2 with an offset in seconds after it).
//
// Every datagram comes from outside: a field past the datagram's end, a text longer than its
// bound or a count that makes no sense makes it no message, and the reason is said. Fields that
// a later version adds at the end of a message are left unread.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace qvlox::wsjtx {

inline constexpr std::uint32_t kMagic = 0xadbccbda;
// The highest schema this program speaks: that of Qt 5.4's stream form, WSJT-X's own.
inline constexpr std::uint32_t kSchema = 3;
// The longest text of any field but the ADIF of a logged contact, and that of the ADIF.
inline constexpr std::size_t kLongestField = 256;
inline constexpr std::size_t kLongestAdif = 16384;

enum class Type : std::uint32_t {
  heartbeat = 0,
  status = 1,
  decode = 2,
  clear = 3,
  qso_logged = 5,
  close = 6,
  logged_adif = 12,
  highlight_callsign = 13,
};

using UtcTime = std::chrono::sys_time<std::chrono::milliseconds>;

struct Heartbeat {
  std::uint32_t maximum_schema = 2;  // schema 2 senders do not say
  std::string version;
  std::string revision;
};

struct Status {
  std::uint64_t dial_frequency = 0;  // Hz
  std::string mode;
  std::string dx_call;
  std::string report;
  std::string tx_mode;
  bool tx_enabled = false;
  bool transmitting = false;
  bool decoding = false;
  std::string de_call;
  std::string de_grid;
  std::string dx_grid;
  std::uint8_t special_operation = 0;  // 3: Field Day
};

struct Decode {
  bool is_new = false;
  std::uint32_t time_of_day = 0;  // milliseconds since midnight UTC
  std::int32_t snr = 0;
  std::uint32_t delta_frequency = 0;  // Hz
  std::string mode;
  std::string message;
  bool low_confidence = false;
  bool off_air = false;
};

struct QsoLogged {
  std::optional<UtcTime> time_off;
  std::string dx_call;
  std::string dx_grid;
  std::uint64_t tx_frequency = 0;  // Hz
  std::string mode;
  std::string report_sent;
  std::string report_received;
  std::string tx_power;
  std::string comments;
  std::string name;
  std::optional<UtcTime> time_on;
  std::string operator_call;
  std::string my_call;
  std::string my_grid;
  std::string exchange_sent;
  std::string exchange_received;
};

struct LoggedAdif {
  std::string adif;
};

struct Clear {};
struct Close {};
// A type this program has no use for, read no further than its id.
struct Other {};

struct Message {
  std::uint32_t schema = 0;
  std::uint32_t type = 0;
  std::string id;
  std::variant<Other, Heartbeat, Status, Decode, Clear, QsoLogged, Close, LoggedAdif> body;
};

// The message of `datagram`; none when it is not one, and `why` says what is wrong.
std::optional<Message> read_message(std::string_view datagram, std::string& why);

struct Colour {
  std::uint8_t red = 0;
  std::uint8_t green = 0;
  std::uint8_t blue = 0;
};

// A Highlight Callsign message for the instance `id`: `call` shown in `foreground` on
// `background` in its Band Activity, or, with no colours, its highlight cleared. `last_only`
// asks for the call's last decode alone.
std::string highlight_callsign(std::uint32_t schema, std::string_view id, std::string_view call,
                               std::optional<Colour> background, std::optional<Colour> foreground,
                               bool last_only = false);

}  // namespace qvlox::wsjtx
