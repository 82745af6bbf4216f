#pragma once
// The WSJT-X side of its UDP protocol, for the tests: the datagrams an instance of WSJT-X
// sends (Heartbeat, Status, Decode, QSO Logged, Logged ADIF, Close) and a reading of the
// Highlight Callsign message it is sent. Written from WSJT-X's own description of the
// protocol (QDataStream in Qt 5's form, big endian), apart from the program's reader, so that
// each checks the other; the test of this kit sends its datagrams to WSJT-X's own server,
// udp_daemon.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qvlox::testing {

// A QDataStream being written.
class QtStream {
 public:
  QtStream& quint8(std::uint8_t v) { return put(v, 1); }
  QtStream& boolean(bool v) { return put(v ? 1 : 0, 1); }
  QtStream& quint32(std::uint32_t v) { return put(v, 4); }
  QtStream& qint32(std::int32_t v) { return put(static_cast<std::uint32_t>(v), 4); }
  QtStream& quint64(std::uint64_t v) { return put(v, 8); }
  QtStream& qint64(std::int64_t v) { return put(static_cast<std::uint64_t>(v), 8); }
  QtStream& real(double v) {
    std::uint64_t bits = 0;
    static_assert(sizeof bits == sizeof v);
    __builtin_memcpy(&bits, &v, sizeof v);
    return put(bits, 8);
  }
  // A QByteArray of UTF-8.
  QtStream& utf8(std::string_view text) {
    quint32(static_cast<std::uint32_t>(text.size()));
    bytes_ += text;
    return *this;
  }
  // The null QByteArray, which WSJT-X sends for a field it has no value for.
  QtStream& null_utf8() { return quint32(0xffffffff); }
  // A QDateTime in UTC: its Julian day, milliseconds since midnight, and the spec 1 (UTC).
  QtStream& utc(std::int64_t julian_day, std::uint32_t milliseconds) {
    return qint64(julian_day).quint32(milliseconds).quint8(1);
  }
  const std::string& bytes() const { return bytes_; }

 private:
  QtStream& put(std::uint64_t v, int size) {
    for (int shift = (size - 1) * 8; shift >= 0; shift -= 8) {
      bytes_ += static_cast<char>((v >> shift) & 0xff);
    }
    return *this;
  }
  std::string bytes_;
};

// The Julian day of a date of the Gregorian calendar.
inline std::int64_t julian_day(int year, int month, int day) {
  const int a = (14 - month) / 12;
  const int y = year + 4800 - a;
  const int m = month + 12 * a - 3;
  return day + (153 * m + 2) / 5 + 365 * y + y / 4 - y / 100 + y / 400 - 32045;
}

struct LoggedQso {
  std::int64_t day_off = julian_day(2026, 6, 27);
  std::uint32_t time_off = (18 * 3600 + 5 * 60) * 1000;  // 18:05:00
  std::string dx_call = "K1ABC";
  std::string dx_grid = "FN42";
  std::uint64_t tx_frequency = 14075500;
  std::string mode = "FT8";
  std::string report_sent = "-10";
  std::string report_received = "-12";
  std::string tx_power = "100";
  std::string comments;
  std::string name;
  std::uint32_t time_on = (18 * 3600 + 4 * 60) * 1000;
  std::string operator_call;
  std::string my_call = "W1XYZ";
  std::string my_grid = "FN31";
  std::string exchange_sent = "2A CT";
  std::string exchange_received = "3A EMA";
};

// An instance of WSJT-X by its id, writing its messages at a schema (3, or 2 as older ones).
class WsjtxInstance {
 public:
  explicit WsjtxInstance(std::string id = "WSJT-X", std::uint32_t schema = 3)
      : id_(std::move(id)), schema_(schema) {}

  QtStream header(std::uint32_t type) const {
    QtStream s;
    s.quint32(0xadbccbda).quint32(schema_).quint32(type).utf8(id_);
    return s;
  }
  std::string heartbeat() const {
    return header(0).quint32(3).utf8("2.6.1").utf8("d5bd3f").bytes();
  }
  std::string status(std::uint64_t dial, std::string_view mode, std::uint8_t special = 3) const {
    return header(1)
        .quint64(dial)
        .utf8(mode)
        .utf8("K1ABC")  // DX call
        .utf8("-10")    // report
        .utf8(mode)     // Tx mode
        .boolean(false)
        .boolean(false)
        .boolean(true)  // decoding
        .quint32(1500)
        .quint32(1200)
        .utf8("W1XYZ")
        .utf8("FN31")
        .utf8("FN42")
        .boolean(false)
        .null_utf8()  // sub-mode
        .boolean(false)
        .quint8(special)
        .quint32(0xffffffff)  // frequency tolerance: not applicable
        .quint32(15)
        .utf8("Default")
        .bytes();
  }
  std::string decode(std::string_view message, std::uint32_t time_of_day = 65100000,
                     bool is_new = true) const {
    return header(2)
        .boolean(is_new)
        .quint32(time_of_day)
        .qint32(-12)
        .real(0.2)
        .quint32(1234)
        .utf8("~")  // FT8's mode letter in the Band Activity
        .utf8(message)
        .boolean(false)
        .boolean(false)
        .bytes();
  }
  std::string qso_logged(const LoggedQso& q) const {
    return header(5)
        .utc(q.day_off, q.time_off)
        .utf8(q.dx_call)
        .utf8(q.dx_grid)
        .quint64(q.tx_frequency)
        .utf8(q.mode)
        .utf8(q.report_sent)
        .utf8(q.report_received)
        .utf8(q.tx_power)
        .utf8(q.comments)
        .utf8(q.name)
        .utc(q.day_off, q.time_on)
        .utf8(q.operator_call)
        .utf8(q.my_call)
        .utf8(q.my_grid)
        .utf8(q.exchange_sent)
        .utf8(q.exchange_received)
        .utf8("")  // the ADIF propagation mode of 2.6
        .bytes();
  }
  std::string logged_adif(std::string_view adif) const { return header(12).utf8(adif).bytes(); }
  std::string close() const { return header(6).bytes(); }

 private:
  std::string id_;
  std::uint32_t schema_;
};

// A Highlight Callsign message as WSJT-X reads it.
struct Highlight {
  std::string id;
  std::string call;
  bool background_valid = false;
  std::uint16_t background[3] = {0, 0, 0};
  bool foreground_valid = false;
  std::uint16_t foreground[3] = {0, 0, 0};
  bool last_only = false;
};

inline std::optional<Highlight> read_highlight(std::string_view bytes) {
  std::size_t at = 0;
  bool ok = true;
  const auto take = [&](int size) {
    std::uint64_t v = 0;
    if (at + static_cast<std::size_t>(size) > bytes.size()) {
      ok = false;
      return v;
    }
    for (int i = 0; i < size; ++i) v = v << 8 | static_cast<std::uint8_t>(bytes[at++]);
    return v;
  };
  const auto text = [&] {
    const auto size = static_cast<std::size_t>(take(4));
    if (!ok || at + size > bytes.size()) {
      ok = false;
      return std::string();
    }
    std::string t(bytes.substr(at, size));
    at += size;
    return t;
  };
  if (take(4) != 0xadbccbda) return std::nullopt;
  take(4);  // schema
  if (take(4) != 13) return std::nullopt;
  Highlight h;
  h.id = text();
  h.call = text();
  const auto colour = [&](bool& valid, std::uint16_t(&rgb)[3]) {
    valid = take(1) == 1;
    take(2);  // alpha
    for (std::uint16_t& c : rgb) c = static_cast<std::uint16_t>(take(2));
    take(2);  // pad
  };
  colour(h.background_valid, h.background);
  colour(h.foreground_valid, h.foreground);
  h.last_only = take(1) != 0;
  if (!ok || at != bytes.size()) return std::nullopt;
  return h;
}

// A UDP socket on 127.0.0.1 at a port the system picks, as WSJT-X's own is.
class UdpSocket {
 public:
  UdpSocket() {
    fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (fd_ >= 0 && ::bind(fd_, reinterpret_cast<sockaddr*>(&address), size) == 0 &&
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &size) == 0) {
      port_ = ntohs(address.sin_port);
    }
  }
  ~UdpSocket() {
    if (fd_ >= 0) ::close(fd_);
  }
  UdpSocket(const UdpSocket&) = delete;
  UdpSocket& operator=(const UdpSocket&) = delete;

  int port() const { return port_; }
  int fd() const { return fd_; }
  bool send_to(int port, std::string_view datagram) const {
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    to.sin_port = htons(static_cast<std::uint16_t>(port));
    return ::sendto(fd_, datagram.data(), datagram.size(), 0, reinterpret_cast<sockaddr*>(&to),
                    sizeof to) == static_cast<ssize_t>(datagram.size());
  }

 private:
  int fd_ = -1;
  int port_ = 0;
};

}  // namespace qvlox::testing
