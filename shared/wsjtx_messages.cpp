/*
 * Turns a datagram into a Message and builds the one message sent back. read_message checks the
 * magic number, the schema and the id itself, then hands the same Reader to the function for the
 * type, which takes the fields in wire order. The Reader remembers its first failure and yields
 * zeros and empty texts from then on, so those functions read straight through without checks.
 * Their result counts only once read_message has asked failed() at the end.
 */
#include "shared/wsjtx_messages.hpp"

#include <cstring>

namespace qvlox::wsjtx {
namespace {

constexpr std::uint32_t kNoText = 0xffffffff;
// The Julian day number of 1970-01-01.
constexpr std::int64_t kUnixEpochJulianDay = 2440588;
constexpr std::uint32_t kMillisecondsADay = 86400000;
// Keeps the milliseconds worked out in date_time well inside 64 bits: 3000000 x 86400000 is about
// 2.6e14.
constexpr std::int64_t kMostDaysFromEpoch = 3000000;  // some 8000 years either way

// The fields of a datagram read in order; the first that cannot be read stops the reading.
class Reader {
 public:
  // Holds a view, not a copy: the datagram's bytes must outlive the Reader. Texts are copied out,
  // so a finished Message does not depend on them.
  explicit Reader(std::string_view bytes) : bytes_(bytes) {}

  bool failed() const { return !failure_.empty(); }
  const std::string& failure() const { return failure_; }
  // Also true after a failure, since fail() drops the remaining bytes. It therefore does not by
  // itself mean that a message ended well.
  bool at_end() const { return bytes_.empty(); }

  // Takes `size` bytes, at most 8, off the front, or none at all if fewer are left. The 0 returned
  // on failure looks like a real 0; only failed() tells them apart.
  std::uint64_t number(std::size_t size, const char* what) {
    if (failed()) return 0;
    if (bytes_.size() < size) {
      fail(std::string(what) + " is cut short");
      return 0;
    }
    std::uint64_t value = 0;
    // Most significant byte first: 00 00 01 02 gives 258. The cast keeps a byte of 0x80 or above
    // from being sign-extended over the higher bits where char is signed.
    for (std::size_t i = 0; i < size; ++i)
      value = value << 8 | static_cast<std::uint8_t>(bytes_[i]);
    bytes_.remove_prefix(size);
    return value;
  }
  std::uint8_t u8(const char* what) { return static_cast<std::uint8_t>(number(1, what)); }
  std::uint32_t u32(const char* what) { return static_cast<std::uint32_t>(number(4, what)); }
  // Two's complement: 0xfffffff6 on the wire is -10.
  std::int32_t i32(const char* what) { return static_cast<std::int32_t>(u32(what)); }
  std::uint64_t u64(const char* what) { return number(8, what); }
  bool flag(const char* what) { return u8(what) != 0; }

  std::string text(const char* what, std::size_t longest = kLongestField) {
    const std::uint32_t size = u32(what);
    // The no-text mark has to be caught before the length check, which would refuse it as too
    // long. A missing text and an empty one both come back empty.
    if (failed() || size == kNoText) return {};
    if (size > longest) {
      fail(std::string(what) + " is longer than " + std::to_string(longest) + " bytes");
      return {};
    }
    if (bytes_.size() < size) {
      fail(std::string(what) + " is cut short");
      return {};
    }
    std::string value(bytes_.substr(0, size));
    bytes_.remove_prefix(size);
    return value;
  }

  // A date and time, in UTC; none for a null date. Local time and time zones are refused:
  // WSJT-X sends UTC.
  std::optional<UtcTime> date_time(const char* what) {
    const auto day = static_cast<std::int64_t>(u64(what));
    const std::uint32_t time = u32(what);
    const std::uint8_t spec = u8(what);
    std::int32_t offset = 0;
    // The offset is on the wire only for spec 2; reading it for spec 1 would eat the first four
    // bytes of the next field.
    if (spec == 2) offset = i32(what);
    // Comes before the check of the spec: a failed read leaves spec 0, and "is not in UTC" would
    // replace the true reason.
    if (failed()) return std::nullopt;
    if (spec != 1 && spec != 2) {
      fail(std::string(what) + " is not in UTC");
      return std::nullopt;
    }
    if (day == 0 && time == kNoText) return std::nullopt;  // Qt's null date and time
    const std::int64_t days = day - kUnixEpochJulianDay;
    if (days < -kMostDaysFromEpoch || days > kMostDaysFromEpoch || time >= kMillisecondsADay) {
      fail(std::string(what) + " is no date and time");
      return std::nullopt;
    }
    // The offset is taken off to reach UTC: day 2440588 at 3600000 ms with an offset of 3600 s
    // gives exactly 1970-01-01 00:00.
    return UtcTime(
        std::chrono::milliseconds(days * kMillisecondsADay + time - std::int64_t{offset} * 1000));
  }

  // Skips a double.
  void real(const char* what) { number(8, what); }

 private:
  // `why` must not be empty, as a non-empty failure_ is what marks the failure.
  void fail(std::string why) {
    failure_ = std::move(why);
    bytes_ = {};
  }

  std::string_view bytes_;
  std::string failure_;
};

Heartbeat read_heartbeat(Reader& in) {
  Heartbeat h;
  if (in.at_end()) return h;  // schema 2 heartbeats end after the id
  h.maximum_schema = in.u32("the maximum schema");
  h.version = in.text("the version");
  h.revision = in.text("the revision");
  return h;
}

Status read_status(Reader& in) {
  Status s;
  s.dial_frequency = in.u64("the dial frequency");
  s.mode = in.text("the mode");
  s.dx_call = in.text("the DX call");
  s.report = in.text("the report");
  s.tx_mode = in.text("the Tx mode");
  s.tx_enabled = in.flag("Tx enabled");
  s.transmitting = in.flag("transmitting");
  s.decoding = in.flag("decoding");
  // Read only to step over them; the fields after them would be misread otherwise.
  in.u32("the Rx DF");
  in.u32("the Tx DF");
  s.de_call = in.text("the DE call");
  s.de_grid = in.text("the DE grid");
  s.dx_grid = in.text("the DX grid");
  if (in.at_end()) return s;  // the fields below came with later versions
  in.flag("the Tx watchdog");
  in.text("the sub-mode");
  in.flag("fast mode");
  s.special_operation = in.u8("the special operation");
  return s;
}

Decode read_decode(Reader& in) {
  Decode d;
  d.is_new = in.flag("new");
  d.time_of_day = in.u32("the time");
  d.snr = in.i32("the SNR");
  in.real("the delta time");
  d.delta_frequency = in.u32("the delta frequency");
  d.mode = in.text("the mode");
  d.message = in.text("the message");
  d.low_confidence = in.flag("low confidence");
  // Optional: a decode that ends before this flag keeps off_air false.
  if (!in.at_end()) d.off_air = in.flag("off air");
  return d;
}

QsoLogged read_qso_logged(Reader& in) {
  QsoLogged q;
  q.time_off = in.date_time("the time off");
  q.dx_call = in.text("the DX call");
  q.dx_grid = in.text("the DX grid");
  q.tx_frequency = in.u64("the Tx frequency");
  q.mode = in.text("the mode");
  q.report_sent = in.text("the report sent");
  q.report_received = in.text("the report received");
  q.tx_power = in.text("the Tx power");
  q.comments = in.text("the comments");
  q.name = in.text("the name");
  q.time_on = in.date_time("the time on");
  q.operator_call = in.text("the operator call");
  q.my_call = in.text("my call");
  q.my_grid = in.text("my grid");
  // Ending exactly here is fine, but a single byte more makes both exchanges required.
  if (in.at_end()) return q;  // the exchanges came with a later version
  q.exchange_sent = in.text("the exchange sent");
  q.exchange_received = in.text("the exchange received");
  return q;
}

void put_number(std::string& out, std::uint64_t value, std::size_t size) {
  // Writes the low `size` bytes, highest first: 3 in 4 bytes is 00 00 00 03. Anything above them
  // is dropped.
  for (std::size_t i = size; i-- > 0;) out += static_cast<char>(value >> (8 * i) & 0xff);
}

void put_text(std::string& out, std::string_view text) {
  put_number(out, text.size(), 4);
  out += text;
}

// QColor's stream form: its spec (1 RGB, 0 invalid), then alpha, red, green, blue and a pad,
// 16 bits each.
void put_colour(std::string& out, std::optional<Colour> colour) {
  // No colour still writes all 11 bytes, so the fields after it keep their place.
  put_number(out, colour ? 1 : 0, 1);
  // Spreads 8 bits over the full 16-bit range: 255 becomes 65535 and 128 becomes 32896 (0x8080).
  const auto sixteen = [](std::uint8_t value) { return std::uint64_t{value} * 257; };
  put_number(out, colour ? 0xffff : 0, 2);
  put_number(out, colour ? sixteen(colour->red) : 0, 2);
  put_number(out, colour ? sixteen(colour->green) : 0, 2);
  put_number(out, colour ? sixteen(colour->blue) : 0, 2);
  put_number(out, 0, 2);
}

}  // namespace

std::optional<Message> read_message(std::string_view datagram, std::string& why) {
  Reader in(datagram);
  Message m;
  const std::uint32_t magic = in.u32("the magic number");
  // A failed read gives 0, so failed() is asked first; otherwise a datagram of three bytes would
  // be reported as a wrong magic number, not as cut short.
  if (!in.failed() && magic != kMagic) {
    why = "not a WSJT-X message";
    return std::nullopt;
  }
  m.schema = in.u32("the schema");
  if (!in.failed() && (m.schema < 2 || m.schema > kSchema)) {
    why = "schema " + std::to_string(m.schema) + " is not 2 or 3";
    return std::nullopt;
  }
  m.type = in.u32("the type");
  m.id = in.text("the id");
  if (!in.failed()) {
    switch (static_cast<Type>(m.type)) {
      case Type::heartbeat:
        m.body = read_heartbeat(in);
        break;
      case Type::status:
        m.body = read_status(in);
        break;
      case Type::decode:
        m.body = read_decode(in);
        break;
      case Type::clear:
        m.body = Clear{};
        break;
      case Type::qso_logged:
        m.body = read_qso_logged(in);
        break;
      case Type::close:
        m.body = Close{};
        break;
      case Type::logged_adif:
        m.body = LoggedAdif{in.text("the ADIF", kLongestAdif)};
        break;
      // The body stays Other, the variant's first alternative, and the message is still returned
      // with its type and id.
      default:
        break;
    }
  }
  if (in.failed()) {
    why = in.failure();
    return std::nullopt;
  }
  return m;
}

std::string highlight_callsign(std::uint32_t schema, std::string_view id, std::string_view call,
                               std::optional<Colour> background, std::optional<Colour> foreground,
                               bool last_only) {
  // The length is 43 bytes plus the id and the call: 54 for a 6-byte id and a 5-byte call. The
  // schema is written as given, unchecked.
  std::string out;
  put_number(out, kMagic, 4);
  put_number(out, schema, 4);
  put_number(out, static_cast<std::uint32_t>(Type::highlight_callsign), 4);
  put_text(out, id);
  put_text(out, call);
  put_colour(out, background);
  put_colour(out, foreground);
  put_number(out, last_only ? 1 : 0, 1);
  return out;
}

}  // namespace qvlox::wsjtx
