// WSJT-X's UDP messages: the test kit's WSJT-X side heard by WSJT-X's own server, udp_daemon,
// and by the program's reader, which refuses every datagram that is not a whole message; the
// Highlight Callsign message the program sends, read as WSJT-X reads it.

#include "shared/wsjtx_messages.hpp"

#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/export_test_kit.hpp"
#include "tests/pdf_test_kit.hpp"
#include "tests/processes.hpp"
#include "tests/wsjtx_kit.hpp"

namespace qvlox::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Polls `path` until it holds `text`, up to `patience`; whether it came.
bool comes_to_hold(
    const fs::path& path, std::string_view text, std::chrono::milliseconds patience,
    const std::function<void()>& meanwhile = [] {}) {
  const auto deadline = std::chrono::steady_clock::now() + patience;
  while (file_text(path).find(text) == std::string::npos) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    meanwhile();
    std::this_thread::sleep_for(100ms);
  }
  return true;
}

// The kit's datagrams as WSJT-X's reference server, udp_daemon, reads and prints them: the
// instance, its dial frequency and mode, a decode, a Field Day QSO with its exchanges, the
// ADIF of the same QSO, and its close.
TEST(WsjtxKit, WsjtxsOwnServerReadsEveryMessageOfTheKit) {
  TemporaryFolder folder;
  const fs::path out = folder / "udp_daemon.out";
  int port = 0;
  {
    const UdpSocket probe;  // a port free a moment ago, for the server
    port = probe.port();
  }
  ASSERT_GT(port, 0);
  const fs::path pid_file = folder / "pid";
  // The server's process writes its own id, then becomes the server (under a deadline).
  const std::string server = "echo $$ >\"" + pid_file.string() +
                             "\"; exec timeout 30 udp_daemon -p " + std::to_string(port) + " >\"" +
                             out.string() + "\" 2>&1";
  ASSERT_EQ(run_command("sh -c '" + server + "' </dev/null >/dev/null 2>&1 &").status, 0);
  const pid_t daemon = pid_written_to(pid_file.string());
  ASSERT_GT(daemon, 0);
  const UdpSocket wsjtx;
  const WsjtxInstance instance("WSJT-X");
  // Heartbeats until the server has started and heard one, as WSJT-X sends them.
  ASSERT_TRUE(comes_to_hold(out, "Discovered WSJT-X instance", 10s, [&] {
    wsjtx.send_to(port, instance.heartbeat());
  })) << file_text(out);
  const std::string adif =
      "<adif_ver:5>3.1.0\n<programid:6>WSJT-X\n<EOH>\n<call:5>K1ABC <mode:3>FT8 <EOR>";
  for (const std::string& datagram :
       {instance.status(14074000, "FT8"), instance.decode("CQ FD K1ABC FN42"),
        instance.qso_logged(LoggedQso{}), instance.logged_adif(adif), instance.close()}) {
    ASSERT_TRUE(wsjtx.send_to(port, datagram));
  }
  ASSERT_TRUE(comes_to_hold(out, "Removed WSJT-X instance", 10s)) << file_text(out);
  ::kill(daemon, SIGTERM);
  const std::string heard = file_text(out);
  for (const std::string& expected : std::vector<std::string>{
           "Discovered WSJT-X instance: WSJT-X(::ffff:127.0.0.1) v2.6.1 (d5bd3f)",
           "WSJT-X(::ffff:127.0.0.1): Dial frequency changed to 14074000",
           "WSJT-X(::ffff:127.0.0.1): Mode changed to FT8",
           "WSJT-X(::ffff:127.0.0.1): Decoded CQ FD K1ABC FN42",
           std::string("WSJT-X(::ffff:127.0.0.1): Logged K1ABC grid: FN42 power: 100 sent: -10 ") +
               "recd: -12 freq: 14075500 time_off: 2026-06-27 18:05:00.0 op:  my_call: W1XYZ " +
               "my_grid: FN31 exchange_sent: 2A CT exchange_rcvd: 3A EMA",
           "time_on: QDateTime(2026-06-27 18:04:00.000 UTC Qt::UTC)",
           "snr: -12 Dt: 0.2 Df: 1234",
           adif,
       }) {
    EXPECT_NE(heard.find(expected), std::string::npos) << expected << "\nin\n" << heard;
  }
}

// The program reads each message as the kit writes it, at schema 3 and at schema 2.
TEST(WsjtxMessages, ReadsEveryMessageOfWsjtx) {
  for (const std::uint32_t schema : {3u, 2u}) {
    SCOPED_TRACE(schema);
    const WsjtxInstance instance("JTDX", schema);
    std::string why;
    const auto heartbeat = wsjtx::read_message(instance.heartbeat(), why);
    ASSERT_TRUE(heartbeat) << why;
    EXPECT_EQ(heartbeat->schema, schema);
    EXPECT_EQ(heartbeat->id, "JTDX");
    EXPECT_EQ(std::get<wsjtx::Heartbeat>(heartbeat->body).version, "2.6.1");

    const auto status = wsjtx::read_message(instance.status(7074000, "FT4"), why);
    ASSERT_TRUE(status) << why;
    const auto& s = std::get<wsjtx::Status>(status->body);
    EXPECT_EQ(s.dial_frequency, 7074000u);
    EXPECT_EQ(s.mode, "FT4");
    EXPECT_EQ(s.de_call, "W1XYZ");
    EXPECT_EQ(s.special_operation, 3);

    const auto decode = wsjtx::read_message(instance.decode("W1XYZ K1ABC R 3A EMA"), why);
    ASSERT_TRUE(decode) << why;
    const auto& d = std::get<wsjtx::Decode>(decode->body);
    EXPECT_TRUE(d.is_new);
    EXPECT_EQ(d.message, "W1XYZ K1ABC R 3A EMA");
    EXPECT_EQ(d.snr, -12);
    EXPECT_EQ(d.time_of_day, 65100000u);

    const auto logged = wsjtx::read_message(instance.qso_logged(LoggedQso{}), why);
    ASSERT_TRUE(logged) << why;
    const auto& q = std::get<wsjtx::QsoLogged>(logged->body);
    EXPECT_EQ(q.dx_call, "K1ABC");
    EXPECT_EQ(q.tx_frequency, 14075500u);
    EXPECT_EQ(q.mode, "FT8");
    EXPECT_EQ(q.exchange_sent, "2A CT");
    EXPECT_EQ(q.exchange_received, "3A EMA");
    using namespace std::chrono;
    ASSERT_TRUE(q.time_off);
    EXPECT_EQ(*q.time_off, sys_days(2026y / June / 27) + 18h + 5min);
    ASSERT_TRUE(q.time_on);
    EXPECT_EQ(*q.time_on, sys_days(2026y / June / 27) + 18h + 4min);

    const auto adif = wsjtx::read_message(instance.logged_adif("<call:5>K1ABC <EOR>"), why);
    ASSERT_TRUE(adif) << why;
    EXPECT_EQ(std::get<wsjtx::LoggedAdif>(adif->body).adif, "<call:5>K1ABC <EOR>");
    const auto close = wsjtx::read_message(instance.close(), why);
    ASSERT_TRUE(close) << why;
    EXPECT_TRUE(std::holds_alternative<wsjtx::Close>(close->body));
  }
}

// Whatever comes to the port, the reader takes only whole messages: every datagram cut short,
// a text longer than its bound or than what is left, a time not in UTC, a schema it does not
// know. The fields a message gained in later versions may be missing.
TEST(WsjtxMessages, RefusesEveryDatagramThatIsNotAWholeMessage) {
  const WsjtxInstance instance;
  const std::string logged = instance.qso_logged(LoggedQso{});
  // The exchanges ("2A CT", "3A EMA") and the propagation mode came with later versions.
  const std::size_t before_exchanges = logged.size() - (4 + 5) - (4 + 6) - 4;
  for (std::size_t size = 0; size < logged.size(); ++size) {
    std::string why;
    const auto read = wsjtx::read_message(std::string_view(logged).substr(0, size), why);
    if (size == before_exchanges || size >= logged.size() - 4) {
      EXPECT_TRUE(read) << size << ": " << why;
    } else {
      EXPECT_FALSE(read) << size;
      EXPECT_NE(why.find("cut short"), std::string::npos) << size << ": " << why;
    }
  }

  struct Case {
    std::string what;
    std::string datagram;
    std::string why;
  };
  const auto header = [&](std::uint32_t type) { return instance.header(type); };
  const std::vector<Case> cases = {
      {"another magic number", "\xad\xbc\xcb\xdb" + instance.close().substr(4),
       "not a WSJT-X message"},
      {"schema 1", QtStream().quint32(0xadbccbda).quint32(1).quint32(6).utf8("X").bytes(),
       "schema 1 is not 2 or 3"},
      {"an id of 2 GB",
       QtStream().quint32(0xadbccbda).quint32(3).quint32(6).quint32(0x7fffffff).bytes(),
       "the id is longer than 256 bytes"},
      {"a call longer than the datagram", header(5).utc(2460000, 0).quint32(200).bytes() + "K1ABC",
       "the DX call is cut short"},
      {"a time off in local time", header(5).qint64(2460000).quint32(0).quint8(0).bytes(),
       "the time off is not in UTC"},
      {"a time off past midnight", header(5).utc(2460000, 86400000).bytes(),
       "the time off is no date and time"},
      {"an ADIF of 17 KB", header(12).utf8(std::string(17000, 'x')).bytes(),
       "the ADIF is longer than 16384 bytes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string why;
    EXPECT_FALSE(wsjtx::read_message(c.datagram, why));
    EXPECT_EQ(why, c.why);
  }
  // A null text is an empty one; a type the program has no use for is read to its id.
  std::string why;
  const auto null_call = wsjtx::read_message(header(2)
                                                 .boolean(true)
                                                 .quint32(0)
                                                 .qint32(0)
                                                 .real(0)
                                                 .quint32(0)
                                                 .null_utf8()
                                                 .utf8("CQ K1ABC")
                                                 .boolean(false)
                                                 .bytes(),
                                             why);
  ASSERT_TRUE(null_call) << why;
  EXPECT_EQ(std::get<wsjtx::Decode>(null_call->body).mode, "");
  const auto replay = wsjtx::read_message(header(7).bytes() + "anything", why);
  ASSERT_TRUE(replay) << why;
  EXPECT_EQ(replay->type, 7u);
}

// The Highlight Callsign message as WSJT-X reads it: 8-bit colours widened to Qt's 16 bits, and
// a clearing as invalid colours.
TEST(WsjtxMessages, HighlightCallsignIsReadAsWsjtxReadsIt) {
  const auto shown = read_highlight(wsjtx::highlight_callsign(
      3, "WSJT-X", "K1ABC", wsjtx::Colour{0xff, 0xd7, 0x00}, wsjtx::Colour{0, 0, 0}));
  ASSERT_TRUE(shown);
  EXPECT_EQ(shown->id, "WSJT-X");
  EXPECT_EQ(shown->call, "K1ABC");
  EXPECT_TRUE(shown->background_valid);
  EXPECT_EQ(shown->background[0], 0xffff);
  EXPECT_EQ(shown->background[1], 0xd7d7);
  EXPECT_EQ(shown->background[2], 0);
  EXPECT_TRUE(shown->foreground_valid);
  EXPECT_FALSE(shown->last_only);
  const auto cleared =
      read_highlight(wsjtx::highlight_callsign(2, "WSJT-X", "K1ABC", std::nullopt, std::nullopt));
  ASSERT_TRUE(cleared);
  EXPECT_FALSE(cleared->background_valid);
  EXPECT_FALSE(cleared->foreground_valid);
}

}  // namespace
}  // namespace qvlox::testing
