// The link to WSJT-X over real UDP on 127.0.0.1, the tests' WSJT-X side sending: what is taken,
// from whom, what the journal holds before the program hears of it, what goes back.

#include "platform/wsjtx_link.hpp"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/export_test_kit.hpp"
#include "tests/pdf_test_kit.hpp"
#include "tests/wsjtx_kit.hpp"

namespace qvlox::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class WsjtxLinkTest : public ::testing::Test {
 protected:
  // A link at a port free a moment ago.
  std::unique_ptr<WsjtxLink> open_link(bool any_instance = false) {
    {
      const UdpSocket probe;
      port_ = probe.port();
    }
    std::string error;
    auto link = WsjtxLink::open(WsjtxAddress{"127.0.0.1", static_cast<std::uint16_t>(port_)},
                                journal_, any_instance, error);
    EXPECT_TRUE(link) << error;
    return link;
  }

  // What the link takes until `count` messages came, waiting on its descriptor up to 5 s.
  static std::vector<WsjtxArrival> take_until(WsjtxLink& link, std::size_t count) {
    std::vector<WsjtxArrival> taken;
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (taken.size() < count && std::chrono::steady_clock::now() < deadline) {
      pollfd ready{link.ready_fd(), POLLIN, 0};
      ::poll(&ready, 1, 100);
      for (WsjtxArrival& a : link.take()) taken.push_back(std::move(a));
    }
    return taken;
  }

  TemporaryFolder folder_;
  fs::path journal_ = folder_ / "QVLOX.WSJ";
  int port_ = 0;
  UdpSocket wsjtx_;
  WsjtxInstance instance_{"WSJT-X"};
};

// Messages are taken in the order they came; the contact among them is in the journal, synced,
// by the time the program takes it; a datagram that is no message is counted and left.
TEST_F(WsjtxLinkTest, TakesMessagesInOrderWithTheContactJournaledFirst) {
  auto link = open_link();
  ASSERT_TRUE(link);
  const std::string logged = instance_.qso_logged(LoggedQso{});
  for (const std::string& datagram : {instance_.heartbeat(), instance_.decode("CQ FD K1ABC FN42"),
                                      std::string("junk"), logged, instance_.close()}) {
    ASSERT_TRUE(wsjtx_.send_to(port_, datagram));
  }
  const std::vector<WsjtxArrival> taken = take_until(*link, 4);
  ASSERT_EQ(taken.size(), 4u);
  EXPECT_TRUE(std::holds_alternative<wsjtx::Heartbeat>(taken[0].message.body));
  EXPECT_TRUE(std::holds_alternative<wsjtx::Decode>(taken[1].message.body));
  EXPECT_TRUE(std::holds_alternative<wsjtx::QsoLogged>(taken[2].message.body));
  EXPECT_TRUE(std::holds_alternative<wsjtx::Close>(taken[3].message.body));
  EXPECT_EQ(link->tally().unreadable, 1u);

  const std::string journal = file_text(journal_);
  EXPECT_EQ(journal, journal_line(taken[2], logged));
  std::size_t unreadable = 0;
  const std::vector<WsjtxArrival> again = read_journal(journal, unreadable);
  EXPECT_EQ(unreadable, 0u);
  ASSERT_EQ(again.size(), 1u);
  EXPECT_EQ(again[0].at, taken[2].at);
  EXPECT_EQ(std::get<wsjtx::QsoLogged>(again[0].message.body).exchange_received, "3A EMA");
}

// The instance heard first is the one taken; another is named once and left, unless any is
// taken. Replies go to the instance taken.
TEST_F(WsjtxLinkTest, TakesTheFirstInstanceAloneAndRepliesToIt) {
  auto link = open_link();
  ASSERT_TRUE(link);
  const UdpSocket jtdx_socket;
  const WsjtxInstance jtdx("JTDX");
  ASSERT_TRUE(wsjtx_.send_to(port_, instance_.heartbeat()));
  ASSERT_EQ(take_until(*link, 1).size(), 1u);
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(jtdx_socket.send_to(port_, jtdx.qso_logged({})));
  ASSERT_TRUE(wsjtx_.send_to(port_, instance_.decode("CQ K1ABC FN42")));
  const std::vector<WsjtxArrival> taken = take_until(*link, 1);
  ASSERT_EQ(taken.size(), 1u);
  EXPECT_EQ(taken[0].message.id, "WSJT-X");
  EXPECT_EQ(link->tally().other_instances, std::vector<std::string>{"JTDX"});
  EXPECT_EQ(file_text(journal_), "");

  link->reply(wsjtx::highlight_callsign(3, "WSJT-X", "K1ABC", wsjtx::Colour{255, 215, 0},
                                        wsjtx::Colour{0, 0, 0}));
  pollfd readable{wsjtx_.fd(), POLLIN, 0};
  ASSERT_EQ(::poll(&readable, 1, 5000), 1);
  char buffer[512];
  const ssize_t n = ::recv(wsjtx_.fd(), buffer, sizeof buffer, 0);
  ASSERT_GT(n, 0);
  const auto highlight = read_highlight(std::string_view(buffer, static_cast<std::size_t>(n)));
  ASSERT_TRUE(highlight);
  EXPECT_EQ(highlight->call, "K1ABC");

  link.reset();
  link = open_link(true);
  ASSERT_TRUE(link);
  ASSERT_TRUE(wsjtx_.send_to(port_, instance_.heartbeat()));
  ASSERT_TRUE(jtdx_socket.send_to(port_, jtdx.heartbeat()));
  EXPECT_EQ(take_until(*link, 2).size(), 2u);
}

// A flood while the program takes nothing: the contact in it is kept, the rest wait no further
// than the bound, and the link answers at once.
TEST_F(WsjtxLinkTest, AFloodKeepsItsContactsAndWaitsNoFurtherThanTheBound) {
  auto link = open_link();
  ASSERT_TRUE(link);
  // Decodes far past the bound, the contact, and as many again, each run given time to be read
  // (the socket's buffer is the system's, and the test is of the bound, not of the kernel).
  const auto decodes = [&](int from) {
    for (int i = from; i < from + 5000; ++i) {
      ASSERT_TRUE(wsjtx_.send_to(port_, instance_.decode("CQ K" + std::to_string(i))));
      if (i % 200 == 0) std::this_thread::sleep_for(2ms);
    }
    std::this_thread::sleep_for(100ms);
  };
  decodes(0);
  ASSERT_TRUE(wsjtx_.send_to(port_, instance_.qso_logged({})));
  const auto deadline = std::chrono::steady_clock::now() + 5s;
  while (file_text(journal_).empty() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(10ms);
  }
  decodes(5000);
  std::this_thread::sleep_for(200ms);
  const auto started = std::chrono::steady_clock::now();
  const std::vector<WsjtxArrival> taken = link->take();
  EXPECT_LT(std::chrono::steady_clock::now() - started, 100ms);
  EXPECT_LE(taken.size(), 1001u);
  EXPECT_TRUE(std::any_of(taken.begin(), taken.end(), [](const WsjtxArrival& a) {
    return std::holds_alternative<wsjtx::QsoLogged>(a.message.body);
  }));
  std::size_t unreadable = 0;
  EXPECT_EQ(read_journal(file_text(journal_), unreadable).size(), 1u);
}

TEST(WsjtxJournal, LeavesOutALineCutShortOrNoMessageOfWsjtx) {
  const WsjtxInstance instance;
  const WsjtxArrival arrival{std::chrono::sys_days(std::chrono::year(2026) / 6 / 27) + 18h, {}};
  const std::string line = journal_line(arrival, instance.qso_logged({}));
  EXPECT_EQ(line.substr(0, 25), "2026-06-27T18:00:00.000Z ");
  std::size_t unreadable = 0;
  const std::string text =
      line + "2026-06-27T18:00:01.000Z 6a756e6b\n" + "not a line\n" + line + line.substr(0, 40);
  const std::vector<WsjtxArrival> read = read_journal(text, unreadable);
  EXPECT_EQ(read.size(), 2u);
  EXPECT_EQ(unreadable, 3u);
}

TEST(WsjtxAddressTest, ReadsAPortOrAnAddressAndPort) {
  struct Case {
    std::string text;
    std::string host;  // empty: refused
    int port;
    bool multicast;
  };
  for (const Case& c : std::vector<Case>{{"2237", "127.0.0.1", 2237, false},
                                         {"127.0.0.1:2238", "127.0.0.1", 2238, false},
                                         {"239.255.0.1:2237", "239.255.0.1", 2237, true},
                                         {"0.0.0.0:2237", "0.0.0.0", 2237, false},
                                         {"localhost:2237", "", 0, false},
                                         {"127.0.0.1:0", "", 0, false},
                                         {"127.0.0.1:65536", "", 0, false},
                                         {"", "", 0, false}}) {
    SCOPED_TRACE(c.text);
    std::string error;
    const auto address = parse_wsjtx_address(c.text, error);
    ASSERT_EQ(address.has_value(), !c.host.empty()) << error;
    if (!address) {
      EXPECT_FALSE(error.empty());
      continue;
    }
    EXPECT_EQ(address->host, c.host);
    EXPECT_EQ(address->port, c.port);
    EXPECT_EQ(address->multicast, c.multicast);
  }
}

// A port another program holds is said, not taken from it.
TEST_F(WsjtxLinkTest, APortTakenIsSaid) {
  const UdpSocket holder;
  std::string error;
  EXPECT_FALSE(WsjtxLink::open(WsjtxAddress{"127.0.0.1", static_cast<std::uint16_t>(holder.port())},
                               journal_, false, error));
  EXPECT_EQ(error, "cannot listen at 127.0.0.1:" + std::to_string(holder.port()) +
                       ": Address already in use");
}

}  // namespace
}  // namespace qvlox::testing
