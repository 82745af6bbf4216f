// Other stations' logs read from their folders: the keys the own log looks up against what
// another station's log wrote, and the following of a peer's files as they grow, are replaced,
// shrink, vanish and come back.

#include "platform/peer_reader.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/log_test_kit.hpp"
#include "tests/station_folder.hpp"

namespace qvlox::testing {
namespace {

namespace fs = std::filesystem;

std::string key_of(std::string_view call, std::string_view band = "20 Mtr") {
  return std::string(call) + std::string(band);
}

// The bytes this process has read from files so far.
long long bytes_read_so_far() {
  std::ifstream io("/proc/self/io");
  std::string name;
  long long value = 0;
  while (io >> name >> value) {
    if (name == "rchar:") return value;
  }
  ADD_FAILURE() << "no rchar in /proc/self/io";
  return 0;
}

struct KeyCase {
  const char* name;
  const char* contest;
  const char* first_rule;  // station 1's same-station answer
  const char* band;        // menu letters: both stations' band and mode for the contact
  const char* mode;
  const char* call;
  const char* second_rule;  // station 2's
  const char* second_band;
  const char* second_mode;
  const char* worked_by;  // row 24 text, or "" when station 2 may log the call
};

// Station 1's log writes a contact; station 2's log writes the same call on its own band and
// mode, and the key its record holds is looked up among station 1's contacts.
TEST(PeerKeys, TheOwnLogsKeyFindsAnotherStationsContactAsItsRulesSay) {
  const KeyCase cases[] = {
      {"field day, same band and mode", "field day", "", "j", "2", "w1aw", "", "j", "2",
       "Worked by STATION1 at 14:03L on 20 Mtr CW"},
      {"field day, other mode", "field day", "", "j", "2", "w1aw", "", "j", "1", ""},
      {"field day, other band", "field day", "", "j", "2", "w1aw", "", "l", "2", ""},
      {"field day on 1.25 m, stored as 1.2 Mtr", "field day", "", "d", "2", "w1aw", "", "d", "2",
       "Worked by STATION1 at 14:03L on 1.2 Mtr CW"},
      {"field day on 2 m, the band's leading blank", "field day", "", "e", "1", "w1aw", "", "e",
       "1", "Worked by STATION1 at 14:03L on 2 Mtr VOICE"},
      {"field day key cut at 18 characters", "field day", "", "n", "1", "kh6abcdefg", "", "n", "1",
       "Worked by STATION1 at 14:03L on 160 Mtr VOICE"},
      {"rule Y, other band", "sprint", "y", "j", "2", "w1aw", "y", "l", "2", ""},
      {"rule Y, same band, other mode", "sprint", "y", "j", "2", "w1aw", "y", "j", "1",
       "Worked by STATION1 at 14:03L on 20 Mtr CW"},
      {"rule N, other band and mode", "sprint", "n", "j", "2", "w1aw", "n", "l", "1",
       "Worked by STATION1 at 14:03L on 20 Mtr CW"},
      {"the own rule counts, not the peer's: Y here, N there, other band", "sprint", "n", "j", "2",
       "w1aw", "y", "l", "2", ""},
      {"the own rule counts, not the peer's: N here, Y there, other band", "sprint", "y", "j", "2",
       "w1aw", "n", "l", "2", "Worked by STATION1 at 14:03L on 20 Mtr CW"},
  };
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(c.name);
    const bool field_day = std::string(c.contest) == "field day";
    LogRun first;
    const fs::path station1 = first.tp.home / "peers" / "STATION1";
    fs::create_directories(station1);
    first.tp.folder_drives.map('C', station1);
    first.start().term.type("c");
    first.setup("k1abc", c.contest, field_day ? "" : "class", "", c.first_rule);
    first.term.type(c.band).type(c.mode);
    first.contact(c.call, "1a", field_day ? "ct" : "");
    first.run();
    ASSERT_EQ(first.records('C'), 1);

    LogRun second;
    second.start().term.type("c");
    second.setup("k1abc", c.contest, field_day ? "" : "class", "", c.second_rule);
    second.term.type(c.second_band).type(c.second_mode);
    second.contact(c.call, "1a", field_day ? "ct" : "");
    second.run();
    ASSERT_EQ(second.records('C'), 1);
    const std::string own_key =
        drop_trailing_blanks(field_bytes(second.record('C', 1), kContactDupeKey));

    PeerSet peers({station1});
    const SetupRecord own_setup = decode_setup(second.file(kSetupFile));
    peers.set_contest(own_setup.contest_name, dupe_rule(field_day, own_setup.same_station_rule));
    EXPECT_TRUE(peers.refresh());
    ASSERT_EQ(peers.peers()[0].state(), PeerState::following);
    const std::optional<PeerMatch> match = peers.find(own_key);
    const std::string worked_by =
        match ? worked_by_text(match->peer->name(), *match->contact) : std::string();
    EXPECT_EQ(worked_by, c.worked_by) << own_key;
  }
}

class PeerFollowing : public ::testing::Test {
 protected:
  TestPlatform tp;
  const fs::path peers_folder = tp.home / "peers";
  StationFolder station{peers_folder / "STATION1"};
  PeerSet peers{{peers_folder / "STATION1"}};
  const PeerReader& peer() const { return peers.peers()[0]; }

  void SetUp() override { peers.set_contest("FIELD DAY", dupe_rule(true, "")); }
  bool holds(std::string_view call, std::string_view band = "20 Mtr") const {
    return peers.find(key_of(call, band) + "CW").has_value();
  }
};

TEST_F(PeerFollowing, GrowsRecordByRecordAndTakesWholeRecordsOnly) {
  station.setup("FIELD DAY");
  station.contact(1, "W1AW");
  station.contact(2, "K2XY");
  EXPECT_TRUE(peers.refresh());
  EXPECT_EQ(peer().state(), PeerState::following);
  EXPECT_EQ(peer().log().size(), 2u);
  EXPECT_TRUE(holds("W1AW"));
  EXPECT_TRUE(holds("K2XY"));
  EXPECT_FALSE(holds("N3ZZ"));

  // Half of record 3 has arrived: not yet a contact.
  const std::string third = StationFolder::contact_record(3, "N3ZZ", "40 Mtr");
  station.write_contacts(station.contacts() + third.substr(0, 40));
  peers.refresh();
  EXPECT_EQ(peer().log().size(), 2u);
  station.write_contacts(station.contacts() + third.substr(40));
  EXPECT_TRUE(peers.refresh());
  EXPECT_EQ(peer().log().size(), 3u);
  EXPECT_TRUE(holds("N3ZZ", "40 Mtr"));
  EXPECT_EQ(peer().last_contact()->band, "40 Mtr");
  EXPECT_EQ(peer().last_contact()->time, "18:04:33Z");

  EXPECT_FALSE(peers.refresh());  // nothing new
}

TEST_F(PeerFollowing, ReplacedShortenedRewrittenOrEndedFilesAreReadAgain) {
  station.setup("FIELD DAY");
  for (int n = 1; n <= 3; ++n) station.contact(n, call_of(n));
  peers.refresh();
  ASSERT_EQ(peer().log().size(), 3u);

  // Replaced by a file of the same length that holds other contacts.
  station.replace_contacts(StationFolder::contact_record(1, "K9AA") +
                           StationFolder::contact_record(2, "K9AB") +
                           StationFolder::contact_record(3, "K9AC"));
  EXPECT_TRUE(peers.refresh());
  EXPECT_EQ(peer().log().size(), 3u);
  EXPECT_FALSE(holds(call_of(1)));
  EXPECT_TRUE(holds("K9AC"));

  // Shortened to one record.
  station.write_contacts(StationFolder::contact_record(1, "K9AA"));
  EXPECT_TRUE(peers.refresh());
  EXPECT_EQ(peer().log().size(), 1u);
  EXPECT_FALSE(holds("K9AB"));

  // Record 2 fails the end-of-log test: a damaged record, counted with no contact, as the
  // restore of the own log takes it; the log runs on to record 3. Once record 2 is written in
  // place, it holds its contact.
  station.write_contacts(StationFolder::contact_record(1, "K9AA") + std::string(87, '\0') +
                         StationFolder::contact_record(3, "K9AC"));
  peers.refresh();
  EXPECT_EQ(peer().log().size(), 3u);
  EXPECT_TRUE(holds("K9AC"));
  EXPECT_FALSE(holds("K9AB"));
  station.contact(2, "K9AB");
  EXPECT_TRUE(peers.refresh());
  EXPECT_EQ(peer().log().size(), 3u);
  EXPECT_TRUE(holds("K9AB"));
  EXPECT_TRUE(holds("K9AC"));

  // A correction rewrites record 1 in place: the file keeps its length and inode.
  station.contact(1, "K9ZZ");
  EXPECT_TRUE(peers.refresh());
  EXPECT_TRUE(holds("K9ZZ"));
  EXPECT_FALSE(holds("K9AA"));
}

// A deleted entry keeps its key in the file but is found under none, under any rule; an entry
// deleted after it was taken is passed over at once, before the file is read again.
TEST_F(PeerFollowing, ADeletedEntryIsFoundUnderNoKey) {
  station.setup("FIELD DAY");
  const std::string deleted =
      contact_bytes("K2BB20 MtrCW", "", "15 Jun 24", "", "", "", "", "", number_text(2));
  station.write_contacts(StationFolder::contact_record(1, "K1AA") + deleted);
  peers.refresh();
  ASSERT_EQ(peer().log().size(), 2u);
  EXPECT_EQ(peer().log().deleted(), 1u);
  EXPECT_TRUE(holds("K1AA"));
  EXPECT_FALSE(holds("K2BB"));
  peers.set_contest("FIELD DAY", dupe_rule(false, "N"));
  EXPECT_TRUE(peers.find("K1AA").has_value());
  EXPECT_FALSE(peers.find("K2BB20 MtrCW").has_value());
  peers.set_contest("FIELD DAY", dupe_rule(true, ""));
  station.write_contacts(
      contact_bytes("K1AA20 MtrCW", "", "15 Jun 24", "", "", "", "", "", number_text(1)) + deleted);
  EXPECT_FALSE(holds("K1AA"));
}

TEST_F(PeerFollowing, MissingOrUnreadablePeersAreUnreachableAndComeBack) {
  PeerSet absent{{peers_folder / "NOBODY"}};
  absent.refresh();
  EXPECT_EQ(absent.peers()[0].state(), PeerState::unreachable);
  EXPECT_FALSE(absent.peers()[0].last_change());

  PeerSet not_a_folder{{peers_folder / "STATION1" / std::string(kSetupFile)}};
  station.setup("FIELD DAY");
  not_a_folder.refresh();
  EXPECT_EQ(not_a_folder.peers()[0].state(), PeerState::unreachable);

  station.contact(1, "W1AW");
  peers.refresh();
  ASSERT_EQ(peer().state(), PeerState::following);
  ASSERT_TRUE(peer().last_change());

  // The folder goes away (a replica unmounted): the contacts last read still count.
  fs::rename(station.path(), peers_folder / "away");
  EXPECT_TRUE(peers.refresh());
  EXPECT_EQ(peer().state(), PeerState::unreachable);
  EXPECT_TRUE(holds("W1AW"));
  fs::rename(peers_folder / "away", station.path());
  EXPECT_TRUE(peers.refresh());
  EXPECT_EQ(peer().state(), PeerState::following);

  // A contact file that cannot be read (a folder in its place; no permission stops root).
  fs::rename(station.path() / kContactFile, peers_folder / "contacts");
  fs::create_directory(station.path() / kContactFile);
  peers.refresh();
  EXPECT_EQ(peer().state(), PeerState::unreachable);
  EXPECT_TRUE(holds("W1AW"));
  fs::remove(station.path() / kContactFile);
  fs::rename(peers_folder / "contacts", station.path() / kContactFile);
  station.contact(2, "K2XY");
  EXPECT_TRUE(peers.refresh());
  EXPECT_EQ(peer().state(), PeerState::following);
  EXPECT_EQ(peer().log().size(), 2u);

  // The contact file vanishes, as when a new log moves the old files aside: no contacts.
  fs::remove(station.path() / kContactFile);
  EXPECT_TRUE(peers.refresh());
  EXPECT_EQ(peer().state(), PeerState::following);
  EXPECT_EQ(peer().log().size(), 0u);
  EXPECT_FALSE(holds("W1AW"));
  station.contact(1, "N3ZZ");
  peers.refresh();
  EXPECT_TRUE(holds("N3ZZ"));
}

// A peers folder that goes away while the log runs (a replica unmounted) and comes back: the
// stations read stay, and one that came meanwhile is taken.
TEST_F(PeerFollowing, APeersFolderThatGoesAwayAndComesBackIsFollowedStill) {
  PeerSet club({}, peers_folder);
  club.set_contest("FIELD DAY", dupe_rule(true, ""));
  station.setup("FIELD DAY");
  station.contact(1, "W1AW");
  club.refresh();
  ASSERT_EQ(club.peers().size(), 1u);

  fs::rename(peers_folder, tp.home / "away");
  club.refresh();
  EXPECT_EQ(club.peers()[0].state(), PeerState::unreachable);
  EXPECT_TRUE(club.find(key_of("W1AW", "20 Mtr") + "CW"));

  fs::rename(tp.home / "away", peers_folder);
  StationFolder station2(peers_folder / "STATION2");
  station2.setup("FIELD DAY");
  station2.contact(1, "K2XY");
  EXPECT_TRUE(club.refresh());
  ASSERT_EQ(club.peers().size(), 2u);
  EXPECT_EQ(club.peers()[0].state(), PeerState::following);
  EXPECT_TRUE(club.find(key_of("K2XY", "20 Mtr") + "CW"));
}

// The status file is a help to the operator: one that cannot be read (a folder in its place)
// leaves the peer followed, its contacts counting.
TEST_F(PeerFollowing, AStatusFileThatCannotBeReadLeavesThePeerFollowed) {
  station.setup("FIELD DAY");
  station.contact(1, "W1AW");
  fs::create_directory(station.path() / kStatusFile);
  EXPECT_TRUE(peers.refresh());
  EXPECT_EQ(peer().state(), PeerState::following);
  EXPECT_FALSE(peer().status());
  EXPECT_TRUE(holds("W1AW"));
}

// Contacts without a setup still count (the setup may be what replication did not bring
// back); a setup of another contest leaves them out.
TEST_F(PeerFollowing, APeerOfAnotherContestIsLeftOutOneWithoutASetupCounts) {
  peers.refresh();
  EXPECT_EQ(peer().state(), PeerState::no_log);
  station.contact(1, "W1AW");
  peers.refresh();
  EXPECT_EQ(peer().state(), PeerState::setup_missing);
  EXPECT_TRUE(holds("W1AW"));

  station.setup("SPRING SPRINT");
  EXPECT_TRUE(peers.refresh());
  EXPECT_EQ(peer().state(), PeerState::other_contest);
  EXPECT_EQ(peers.other_contest_peers(), std::vector<std::string>{"STATION1"});
  EXPECT_FALSE(holds("W1AW"));

  station.setup("FIELD DAY");
  EXPECT_TRUE(peers.refresh());
  EXPECT_EQ(peer().state(), PeerState::following);
  EXPECT_TRUE(holds("W1AW"));
  EXPECT_TRUE(peers.other_contest_peers().empty());

  // This log's own setup changes: its contest and its rule decide again.
  peers.set_contest("SPRING SPRINT", dupe_rule(false, "Y"));
  peers.refresh();
  EXPECT_EQ(peer().state(), PeerState::other_contest);
  EXPECT_FALSE(peers.find(key_of("W1AW")));
  peers.set_contest("FIELD DAY", dupe_rule(false, "N"));
  peers.refresh();
  EXPECT_TRUE(peers.find("W1AW"));
}

// The contact logged first answers, whichever peer was given first; a peer's own repeats of
// the key later in its log do not.
TEST_F(PeerFollowing, TheEarliestContactAnswersAndEachLogStopsAt4000) {
  StationFolder second(peers_folder / "STATION2");
  PeerSet both({peers_folder / "STATION2", peers_folder / "STATION1"});
  both.set_contest("FIELD DAY", dupe_rule(true, ""));
  station.setup("FIELD DAY");
  second.setup("FIELD DAY");
  station.contact(1, "W1AW", "20 Mtr", "CW", "18:04:33Z");
  second.contact(1, "K2XY", "20 Mtr", "CW", "18:05:00Z");
  second.contact(2, "W1AW", "20 Mtr", "CW", "19:30:00Z");
  second.contact(3, "W1AW", "20 Mtr", "CW", "19:40:00Z");
  both.refresh();
  const auto match = both.find(key_of("W1AW") + "CW");
  ASSERT_TRUE(match);
  EXPECT_EQ(worked_by_text(match->peer->name(), *match->contact),
            "Worked by STATION1 at 18:04Z on 20 Mtr CW");
  const auto second_only = both.find(key_of("K2XY") + "CW");
  ASSERT_TRUE(second_only);
  EXPECT_EQ(second_only->peer->name(), "STATION2");

  std::string full;
  for (int n = 1; n <= kMaxContacts + 1; ++n)
    full += StationFolder::contact_record(n, "W" + std::to_string(n));
  station.replace_contacts(full);
  both.refresh();
  EXPECT_EQ(both.peers()[1].log().size(), static_cast<std::size_t>(kMaxContacts));
  EXPECT_TRUE(both.find(key_of("W4000") + "CW"));
  EXPECT_FALSE(both.find(key_of("W4001") + "CW"));
}

// Syncthing puts every update in place as a new file. The records that are as they were stay
// as taken; those that differ are taken again: a corrected call drops its old key for the new
// one, a repeat of a key keeps the other contact, a record damaged holds no contact, and those
// past the new end go. A file replaced by the same bytes changes nothing.
TEST_F(PeerFollowing, AReplacedFileIsTakenAgainWhereItDiffers) {
  station.setup("FIELD DAY");
  std::vector<std::string> records;
  for (int n = 1; n <= 120; ++n) records.push_back(StationFolder::contact_record(n, call_of(n)));
  records[9] = StationFolder::contact_record(10, "N0XX", "20 Mtr", "CW", "19:00:00Z");
  records[99] = StationFolder::contact_record(100, "N0XX", "20 Mtr", "CW", "18:00:00Z");
  const auto replace = [&] {
    std::string bytes;
    for (const std::string& record : records) bytes += record;
    station.replace_contacts(bytes);
  };
  replace();
  peers.refresh();
  ASSERT_EQ(peer().log().size(), 120u);
  // When the first N0XX of the log was logged.
  const auto first_n0xx = [&] {
    const auto match = peers.find(key_of("N0XX") + "CW");
    return match ? match->contact->time : "";
  };
  EXPECT_EQ(first_n0xx(), "18:00:00Z");

  replace();
  EXPECT_FALSE(peers.refresh());

  records[99] = StationFolder::contact_record(100, "K9ZZ");  // a correction
  records[49] = std::string(87, '\0');                       // damaged
  records.push_back(StationFolder::contact_record(121, "K9NEW"));
  replace();
  EXPECT_TRUE(peers.refresh());
  EXPECT_EQ(peer().log().size(), 121u);
  EXPECT_EQ(first_n0xx(), "19:00:00Z");
  EXPECT_TRUE(holds("K9ZZ"));
  EXPECT_TRUE(holds("K9NEW"));
  EXPECT_FALSE(holds(call_of(50)));
  for (const int n : {1, 49, 51, 99, 101, 120}) EXPECT_TRUE(holds(call_of(n))) << n;

  records.resize(60);
  replace();
  EXPECT_TRUE(peers.refresh());
  EXPECT_EQ(peer().log().size(), 60u);
  EXPECT_FALSE(holds("K9ZZ"));
  EXPECT_FALSE(holds(call_of(61)));
  EXPECT_EQ(first_n0xx(), "19:00:00Z");
  EXPECT_EQ(peer().last_contact()->call_sign, call_of(60));
}

// What a check reads: nothing when nothing changed, and as much as was added. Reading the
// counter costs a hundred bytes or so itself, which is taken off; its length varies by a few.
TEST_F(PeerFollowing, ACheckReadsOnlyWhatIsNew) {
  station.setup("FIELD DAY");
  std::string log;
  for (int n = 1; n <= 3000; ++n) log += StationFolder::contact_record(n, "W" + std::to_string(n));
  station.write_contacts(log);
  peers.refresh();
  ASSERT_EQ(peer().log().size(), 3000u);

  const auto bytes_read_by = [](const auto& step) {
    const long long start = bytes_read_so_far();
    const long long counter_alone = bytes_read_so_far() - start;
    const long long before = bytes_read_so_far();
    step();
    return bytes_read_so_far() - before - counter_alone;
  };
  EXPECT_LT(std::abs(bytes_read_by([&] {
              for (int i = 0; i < 100; ++i) EXPECT_FALSE(peers.refresh());
            })),
            8);

  for (const int added : {1, 10, 100}) {
    SCOPED_TRACE(added);
    std::string more;
    const int from = static_cast<int>(peer().log().size()) + 1;
    for (int n = from; n < from + added; ++n) {
      more += StationFolder::contact_record(n, "K" + std::to_string(n));
    }
    station.write_contacts(station.contacts() + more);
    const long long read = bytes_read_by([&] { EXPECT_TRUE(peers.refresh()); });
    EXPECT_LT(std::abs(read - static_cast<long long>(more.size())), 8) << read;
    EXPECT_EQ(peer().log().size(), static_cast<std::size_t>(from + added - 1));
  }
}

// A peer's file replaced over and over while it is read: every check sees one whole version.
TEST_F(PeerFollowing, AFileReplacedWhileItIsReadGivesOneWholeVersion) {
  station.setup("FIELD DAY");
  constexpr int kVersions = 150;
  std::atomic<bool> done = false;
  std::jthread writer([&] {
    std::string log;
    for (int version = 1; version <= kVersions; ++version) {
      // Version v holds contacts 1 to v, each call naming the version it first came in, and
      // its first record names the version itself.
      std::string head = StationFolder::contact_record(1, "V" + std::to_string(version));
      if (version > 1) log += StationFolder::contact_record(version, "C" + std::to_string(version));
      station.replace_contacts(head + log);
    }
    done = true;
  });
  int checks = 0;
  while (!done || checks == 0) {
    peers.refresh();
    ++checks;
    const std::size_t size = peer().log().size();
    if (size == 0) continue;
    // The first record names the version read; it holds exactly that many contacts.
    const std::string version = "V" + std::to_string(size);
    ASSERT_TRUE(holds(version)) << "a mixed read of " << size << " contacts";
    for (std::size_t n = 2; n <= size; ++n) {
      ASSERT_TRUE(holds("C" + std::to_string(n))) << n << " of " << size;
    }
  }
  writer.join();
  peers.refresh();
  EXPECT_EQ(peer().log().size(), static_cast<std::size_t>(kVersions));
}

}  // namespace
}  // namespace qvlox::testing
