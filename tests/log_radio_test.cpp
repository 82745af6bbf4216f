// The logging program following a radio, in whole runs against a radio of the test's own: the
// band and mode it takes and when, row 25, and the frequency file. The band plan and the
// frequency record on their own.

#include <gtest/gtest.h>

#include <string>

#include "club/club_log.hpp"
#include "platform/folder_peer_logs.hpp"
#include "platform/rig_control.hpp"
#include "shared/radio.hpp"
#include "shared/radio_plan.hpp"
#include "tests/log_test_kit.hpp"

namespace qvlox::testing {
namespace {

// A radio that says what the test sets.
struct ScriptedRadio : Radio {
  RadioReading now;
  RadioReading reading() const override { return now; }
  void tune(std::int64_t hertz, std::string mode) { now = {true, hertz, std::move(mode), {}, {}}; }
};

TEST(RadioPlan, BandsOfFrequencies) {
  struct Case {
    std::int64_t hertz;
    const char* label;  // empty: no band
  };
  const Case cases[] = {
      {135700, "136 kHz"},       {137800, "136 kHz"},     {137801, ""},
      {475000, "630 Mtr"},       {1800000, "160 Mtr"},    {7000000, "40 Mtr"},
      {7300000, "40 Mtr"},       {7300001, ""},           {6999999, ""},
      {14025000, "20 Mtr"},      {5357000, "60 Mtr"},     {18100000, "17 Mtr"},
      {70200000, "4 Mtr"},       {222100000, "1.25 Mtr"}, {1296100000, "23 Cm"},
      {2304100000, "13 Cm"},     {10368100000, "3 Cm"},   {47088000000, "47 GHz"},
      {241000000000, "241 GHz"}, {9500000, ""},           {0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hertz);
    const auto band = band_of_frequency(c.hertz);
    EXPECT_EQ(band ? std::string(band->label) : "", c.label);
  }
  EXPECT_EQ(band_of_frequency(18100000)->letter, kExtraBandLetter);
  EXPECT_EQ(band_of_frequency(14025000)->letter, 'J');
}

// Every mode this Hamlib names is a mode of the log, in its group.
TEST(RadioPlan, EveryModeHamlibNamesIsAModeOfTheLog) {
  ASSERT_FALSE(hamlib_missing());
  const std::vector<std::string> names = hamlib_mode_names();
  ASSERT_GE(names.size(), 30u);
  for (const std::string& name : names) EXPECT_TRUE(mode_key_of_radio(name)) << name;
  const std::pair<const char*, char> cases[] = {
      {"CW", '2'},   {"CWR", '2'},   {"CWN", '2'},     {"USB", '1'},    {"LSB", '1'},
      {"AM", '1'},   {"AMN", '1'},   {"FM", '1'},      {"FMN", '1'},    {"WFM", '1'},
      {"SAM", '1'},  {"DSB", '1'},   {"ECSSUSB", '1'}, {"C4FM", '1'},   {"D-STAR", '1'},
      {"RTTY", '3'}, {"RTTYR", '3'}, {"PKTUSB", '8'},  {"PKTLSB", '8'}, {"PKTFM", '8'},
      {"FM-D", '8'}, {"AM-D", '8'},  {"PKTFMN", '8'},  {"PSK", '8'},    {"PSKR", '8'},
      {"FAX", '8'},
  };
  for (const auto& [mode, key] : cases) EXPECT_EQ(mode_key_of_radio(mode), key) << mode;
  EXPECT_FALSE(mode_key_of_radio(""));
  EXPECT_FALSE(mode_key_of_radio("cw"));
}

TEST(RadioPlan, FrequencyRecordsRoundTripAndRefuseDamage) {
  const std::string record = encode_frequency({7030000, "PKTUSB"});
  EXPECT_EQ(record, "000007030000PKTUSB  \r\n");
  ASSERT_EQ(static_cast<int>(record.size()), kFrequencyRecordLength);
  const auto back = decode_frequency(record);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->hertz, 7030000);
  EXPECT_EQ(back->mode, "PKTUSB");
  EXPECT_FALSE(decode_frequency(std::string(kFrequencyRecordLength, '\0')));
  EXPECT_FALSE(decode_frequency("00000703x000CW      \r\n"));
  EXPECT_FALSE(decode_frequency("000007030000CW\x1b     \r\n"));
  EXPECT_FALSE(decode_frequency(record.substr(1)));
}

// The operator's own choice in the band menu stands while the radio stays on its band; the
// next change at the radio wins. A contact whose band is not the radio's has no frequency;
// the file of a log whose first contact had none starts with an empty record.
TEST(LogRadio, TheMenusChoiceStandsUntilTheRadioChanges) {
  LogRun run;
  ScriptedRadio radio;
  radio.tune(14025000, "CW");
  run.radio.radio = &radio;
  run.new_log("SPRINT", "RST", "", "Y", Printout::off, "i", "1");  // 15 m voice at the menus
  run.term.wait(1500ms).then([&] {
    EXPECT_EQ(run.screen(25, 1, 20), "RIG 14.025.00 CW    ");
    EXPECT_EQ(run.term.cell(13, 18).bg, 7) << "20 m CW is current";
  });
  run.term.press("F1").type("b").type("l").press("Space");  // 40 m by hand
  run.term.wait(1500ms).then([&] { radio.tune(14030000, "CW"); });
  run.term.wait(1500ms);
  run.contact("w1aw", "");
  run.term.wait(1500ms).then([&] { radio.tune(21025000, "CW"); });
  run.term.wait(1500ms);
  run.contact("k2abc", "");
  run.term.wait(10ms);
  run.run();
  EXPECT_EQ(decode_contact(run.record('C', 1)).band, "40 Mtr ");
  EXPECT_EQ(decode_contact(run.record('C', 2)).band, "15 Mtr ");
  EXPECT_EQ(run.file(kFrequencyFile),
            std::string(kFrequencyRecordLength, '\0') + encode_frequency({21025000, "CW"}));
}

// A frequency outside every amateur band changes nothing and is said so on row 25; a mode
// the contact is not stamped with is not kept with its frequency.
TEST(LogRadio, AFrequencyOutsideTheBandsChangesNothing) {
  LogRun run;
  ScriptedRadio radio;
  radio.tune(26965000, "AM");
  run.radio.radio = &radio;
  run.new_log("SPRINT");  // 20 m CW at the menus
  run.term.wait(1500ms).then([&] {
    EXPECT_EQ(run.screen(25, 1, 46), "RIG 26.965.00 AM  outside the amateur bands   ");
    EXPECT_EQ(run.term.cell(13, 12).bg, 7) << "20 m stays current, in the radio's voice";
  });
  run.term.wait(10ms).then([&] { radio.tune(14070000, "AM"); });
  run.term.wait(1500ms);
  run.contact("w1aw", "");
  run.term.wait(10ms);
  run.run();
  EXPECT_EQ(decode_contact(run.record('C', 1)).band, "20 Mtr ");
  EXPECT_EQ(decode_contact(run.record('C', 1)).mode, "VOICE");
  EXPECT_EQ(run.file(kFrequencyFile), encode_frequency({14070000, "AM"}));
}

// A mode chosen in the menu stands while the radio stays as it is; once the radio moves to
// another mode of the same group, or another band, the log takes the radio's mode again.
TEST(LogRadio, AModeChosenByHandLastsOnlyUntilTheRadioMoves) {
  LogRun run;
  ScriptedRadio radio;
  radio.tune(21300000, "USB");
  run.radio.radio = &radio;
  run.new_log("SPRINT");
  run.term.wait(1500ms);
  run.term.press("F1").type("m").type("2").press("Space");  // CW by hand
  run.term.wait(1500ms);
  run.contact("w1aw", "");
  run.term.wait(10ms).then([&] { radio.tune(21300000, "FM"); });
  run.term.wait(1500ms);
  run.contact("k2abc", "");
  run.term.wait(10ms).then([&] { radio.tune(14200000, "USB"); });
  run.term.wait(1500ms);
  run.term.press("F1").type("m").type("2").press("Space");  // CW by hand again
  run.term.wait(1500ms).then([&] { radio.tune(21300000, "USB"); });
  run.term.wait(1500ms);
  run.contact("k3abc", "");
  run.term.wait(10ms);
  run.run();
  EXPECT_EQ(decode_contact(run.record('C', 1)).mode, "CW   ");
  EXPECT_EQ(decode_contact(run.record('C', 2)).mode, "VOICE");
  EXPECT_EQ(decode_contact(run.record('C', 3)).mode, "VOICE");
  EXPECT_EQ(decode_contact(run.record('C', 3)).band, "15 Mtr ");
}

// Row 25 stays live while a call sign is typed, a change marked as one for the next contact;
// the contact keeps what the radio said at its first key. It is live on the other screens
// too, and says what went wrong with the radio.
TEST(LogRadio, RowTwentyFiveIsLiveWhileTypingAndOnEveryScreen) {
  LogRun run;
  ScriptedRadio radio;
  radio.tune(14025000, "CW");
  run.radio.radio = &radio;
  run.new_log("SPRINT");
  run.term.wait(1500ms).type("w1a").then([&] { radio.tune(7030000, "LSB"); });
  run.term.wait(600ms).then(
      [&] { EXPECT_EQ(run.screen(25, 1, 45), "RIG 7.030.00 LSB  (for the next contact)     "); });
  run.term.type("w").press("Enter").press("Enter");
  run.term.wait(600ms).then([&] {
    EXPECT_EQ(run.screen(25, 1, 20), "RIG 7.030.00 LSB    ");
    EXPECT_EQ(run.term.cell(15, 12).bg, 7) << "40 m voice is current";
  });
  run.term.press("F1").wait(100ms).then([&] { radio.tune(3550000, "CW"); });
  run.term.wait(600ms).then([&] { EXPECT_EQ(run.screen(25, 1, 20), "RIG 3.550.00 CW     "); });
  run.term.wait(10ms).then([&] { radio.now = {false, 0, "", 5000ms, RadioFault::garbled}; });
  run.term.wait(600ms).then(
      [&] { EXPECT_EQ(run.screen(25, 1, 31), "RIG: garbled answers since 14:0"); });
  run.term.wait(10ms).then([&] { radio.now = {false, 0, "", 0ms, RadioFault::bad_reading}; });
  run.term.wait(600ms).then([&] { EXPECT_EQ(run.screen(25, 1, 20), "RIG: bad reading    "); });
  run.run();
  EXPECT_EQ(decode_contact(run.record('C', 1)).band, "20 Mtr ");
  EXPECT_EQ(decode_contact(run.record('C', 1)).mode, "CW   ");
  EXPECT_EQ(run.file(kFrequencyFile), encode_frequency({14025000, "CW"}));
}

// The grid has one extra band row: a second extra band the radio moves to while the row
// counts contacts of the first is said on row 24, again after the screen is drawn again, and
// the row keeps its label and counts.
TEST(LogRadio, ASecondExtraBandDoesNotTakeTheExtraRowOfTheFirst) {
  LogRun run;
  ScriptedRadio radio;
  radio.tune(5357000, "CW");
  run.radio.radio = &radio;
  run.new_log("SPRINT");
  run.contact_after_idle("w1aw", "");
  run.term.wait(10ms).then([&] { radio.tune(18100000, "CW"); });
  run.term.wait(1500ms).then([&] {
    EXPECT_EQ(run.screen(24, 1, 75),
              "RIG on 17 Mtr: the grid has no row for it, its extra band row holds 60 Mtr ");
    EXPECT_EQ(run.screen(18, 1, 9), "\xBA 60 Mtr ");
  });
  // A change of mode there draws the screen again, and row 24 says it again.
  run.term.wait(10ms).then([&] { radio.tune(18130000, "USB"); });
  run.term.wait(1500ms).then([&] {
    EXPECT_EQ(run.screen(24, 1, 75),
              "RIG on 17 Mtr: the grid has no row for it, its extra band row holds 60 Mtr ");
  });
  run.term.wait(10ms).then([&] { radio.tune(14025000, "CW"); });
  run.term.wait(1500ms).then([&] { EXPECT_EQ(run.screen(24, 1, 10), std::string(10, ' ')); });
  run.run();
  EXPECT_EQ(decode_contact(run.record('C', 1)).band, "60 Mtr ");
}

// A radio that does not answer is shown with the time of the programs' clock it last did,
// which stays as the silence goes on; the last band and mode stay.
TEST(LogRadio, ASilentRadioIsShownWithTheTimeItLastAnswered) {
  LogRun run;
  // Silent since 65 s before the run's clock started at 14:03:00.
  struct SilentRadio : Radio {
    const TestPlatform& tp;
    std::int64_t last_answer_ms;
    SilentRadio(const TestPlatform& platform, std::int64_t at) : tp(platform), last_answer_ms(at) {}
    RadioReading reading() const override {
      return {false, 0, "", std::chrono::milliseconds(tp.now_ms_ - last_answer_ms)};
    }
  } radio(run.tp, run.tp.now_ms_ - 65000);
  run.radio.radio = &radio;
  run.new_log("SPRINT");
  run.term.wait(1500ms).then([&] {
    EXPECT_EQ(run.screen(25, 1, 30), "RIG: no answer since 14:01:55 ");
    EXPECT_EQ(run.term.cell(13, 18).bg, 7);
  });
  run.contact("w1aw", "");
  run.term.wait(3000ms).then(
      [&] { EXPECT_EQ(run.screen(25, 1, 30), "RIG: no answer since 14:01:55 "); });
  run.run();
  EXPECT_EQ(decode_contact(run.record('C', 1)).band, "20 Mtr ");
  EXPECT_EQ(run.file(kFrequencyFile), "");
}

// A new log on a drive that holds an old one moves the old frequencies aside with its
// contacts: none of them is taken for a contact of the new log.
TEST(LogRadio, ANewLogMovesTheOldFrequenciesAside) {
  LogRun run;
  ScriptedRadio radio;
  radio.tune(14025000, "CW");
  run.radio.radio = &radio;
  std::string old_contacts;
  for (int i = 1; i <= 3; ++i) {
    old_contacts +=
        contact_bytes({call_of(i), "20 Mtr", "CW", "15 Jun 24", "14:03:00L", "599", ""}, i);
  }
  const std::string old_frequencies = encode_frequency({14001000, "CW"}) +
                                      encode_frequency({14002000, "CW"}) +
                                      encode_frequency({14003000, "CW"});
  run.tp.write_file('C', kContactFile, old_contacts);
  run.tp.write_file('C', kFrequencyFile, old_frequencies);
  run.new_log("SPRINT");
  run.contact_after_idle("w1aw", "");
  run.term.wait(10ms);
  run.run();
  EXPECT_EQ(run.file(kFrequencyFile), encode_frequency({14025000, "CW"}));
  EXPECT_EQ(run.file("OLD-20240615-140300/" + std::string(kFrequencyFile)), old_frequencies);
}

// The restore reads the frequency file: the restored contacts keep their frequencies, and a
// contact stored without one in the place of a damaged last record (whose frequency the file
// still holds) is left none.
TEST(LogRadio, AContactInThePlaceOfADamagedOneTakesNoFrequencyOfIt) {
  LogRun run;
  ScriptedRadio radio;  // not answering yet
  run.radio.radio = &radio;
  std::string contacts;
  for (int i = 1; i <= 2; ++i) {
    contacts += contact_bytes({call_of(i), "20 Mtr", "CW", "15 Jun 24", "14:03:00L", "599", ""}, i);
  }
  // A damaged last record: bytes, and no contact number.
  std::string damaged(kContactRecordLength, 'x');
  damaged.replace(static_cast<std::size_t>(kContactNumber.offset), 4, 4, '\0');
  contacts += damaged;
  const std::string restored =
      encode_frequency({14001000, "CW"}) + encode_frequency({14002000, "CW"});
  run.tp.write_file('A', kContactFile, contacts);
  run.tp.write_file('A', kSetupFile, setup_bytes("SPRINT", "RST", "", "Y"));
  run.tp.write_file('A', kFrequencyFile, restored + encode_frequency({14003000, "CW"}));
  run.restore_saved();
  run.contact_after_idle("w1aw", "");
  run.term.wait(10ms).then([&] { radio.tune(14025000, "CW"); });
  run.term.wait(1500ms);
  run.contact("k2abc", "");
  run.term.wait(10ms);
  run.run();
  EXPECT_EQ(decode_contact(run.record('A', 3)).call_sign, "W1AW      ");
  EXPECT_EQ(run.file(kFrequencyFile, 'A'), restored + std::string(kFrequencyRecordLength, '\0') +
                                               encode_frequency({14025000, "CW"}));
}

// A frequency the drive refuses shows the error box; the contact, on disk already, counts.
TEST(LogRadio, AFrequencyTheDriveRefusesLeavesTheContactCounted) {
  LogRun run;
  ScriptedRadio radio;
  radio.tune(14025000, "CW");
  run.radio.radio = &radio;
  run.new_log("SPRINT");
  run.term.wait(10ms).then(
      [&] { std::filesystem::create_directory(run.tp.drive_folder('C') / kFrequencyFile); });
  run.contact("w1aw", "");
  run.term.then(
      [&] { EXPECT_EQ(run.screen(10, 19, 42), " THERE HAS BEEN AN ERROR IN YOUR RESPONSE "); });
  run.term.press("Space").wait(10ms).then([&] { EXPECT_EQ(run.screen(7, 70, 2), " 1"); });
  run.run();
  EXPECT_EQ(run.records('C'), 1);
}

// reporter takes each station's frequencies from its frequency file, drive A:'s and the peers',
// and makes no file where there is none.
TEST(FrequencyFiles, ReporterReadsThemForDriveAAndThePeers) {
  TestPlatform tp;
  EXPECT_EQ(reporter::read_own_frequencies(tp.drives), "");
  EXPECT_FALSE(std::filesystem::exists(tp.drive_folder('A') / kFrequencyFile));

  const std::string records =
      std::string(kFrequencyRecordLength, '\0') + encode_frequency({7030000, "CW"});
  tp.write_file('A', kFrequencyFile, records);
  const reporter::StationContacts own{"A", {}, "", reporter::read_own_frequencies(tp.drives)};
  EXPECT_FALSE(own.frequency_of(1));
  ASSERT_TRUE(own.frequency_of(2));
  EXPECT_EQ(own.frequency_of(2)->hertz, 7030000);
  EXPECT_EQ(own.frequency_of(2)->mode, "CW");
  EXPECT_FALSE(own.frequency_of(3));

  EXPECT_EQ(read_peer_log(tp.drive_folder('A'), "TENT2").frequencies, records);
  std::filesystem::remove(tp.drive_folder('A') / kFrequencyFile);
  std::filesystem::create_directory(tp.drive_folder('A') / kFrequencyFile);
  const PeerLog unreadable = read_peer_log(tp.drive_folder('A'), "TENT2");
  EXPECT_EQ(unreadable.frequencies, "");
  EXPECT_EQ(unreadable.problem, "");
}

}  // namespace
}  // namespace qvlox::testing
