// Record layouts of the three data files: byte positions, encodings and the end-of-log test.

#include "shared/records.hpp"

#include <gtest/gtest.h>

#include <cstring>

#include "shared/number_form.hpp"
#include "tests/record_builder.hpp"

namespace qvlox {
namespace {

// The texts cover a field that is cut, one filled exactly, one padded and one all blank; only the
// number varies between tests.
ContactRecord sample_contact(int number) {
  ContactRecord contact;
  contact.dupe_key = "W1AW/KH6XYZ160 MtrVOICE";  // longer than 18: cut
  contact.call_sign = "W1AW/KH6XY";              // 10 characters: no blank left
  contact.date = "15 Jun 24";
  contact.time = "14:03:00L";
  contact.band = "1.2 Mtr";
  contact.mode = "VOICE";
  contact.exchange_2 = "3A";
  contact.exchange_3 = "";
  contact.number = text_form(static_cast<float>(number));
  return contact;
}

TEST(Records, ContactBytesSitWhereTheLayoutSays) {
  // Each offset below is the sum of the widths before it: 18 + 10 + 9 + 9 + 7 + 5 puts the first
  // exchange at 58.
  const std::string bytes = encode(sample_contact(5));
  ASSERT_EQ(bytes.size(), 87u);
  EXPECT_EQ(bytes.substr(0, 18), "W1AW/KH6XYZ160 Mtr");
  EXPECT_EQ(bytes.substr(18, 10), "W1AW/KH6XY");
  EXPECT_EQ(bytes.substr(28, 9), "15 Jun 24");
  EXPECT_EQ(bytes.substr(37, 9), "14:03:00L");
  EXPECT_EQ(bytes.substr(46, 7), "1.2 Mtr");
  EXPECT_EQ(bytes.substr(53, 5), "VOICE");
  EXPECT_EQ(bytes.substr(58, 12), "3A          ");
  EXPECT_EQ(bytes.substr(70, 12), std::string(12, ' '));
  EXPECT_EQ(bytes.substr(82, 5), " 5   ");
  // Four digits and the blank in the sign's place use up all five bytes, leaving no padding.
  EXPECT_EQ(encode(sample_contact(1000)).substr(82, 5), " 1000");
  EXPECT_TRUE(holds_contact(bytes));
}

TEST(Records, ContactRoundTripKeepsTrailingBlanks) {
  const ContactRecord back = decode_contact(encode(sample_contact(12)));
  EXPECT_EQ(back.dupe_key, "W1AW/KH6XYZ160 Mtr");
  EXPECT_EQ(back.exchange_2, "3A          ");
  EXPECT_EQ(back.number, " 12  ");
  EXPECT_EQ(drop_trailing_blanks(back.number), " 12");
  // Fields read back already have their stored widths, so encoding them again cuts and pads
  // nothing.
  EXPECT_EQ(encode(back), encode(sample_contact(12)));
}

TEST(Records, SetupNumbersAreCutTextWithoutLeadingBlank) {
  SetupRecord setup = testing::test_setup();  // a Field Day of 2024, printing off
  setup.operator_call = "WB8XYZ";
  setup.bonus_points = 12.5f;
  // Five digits are one too many for a four-byte number field: "1000" is stored, and 1000 is what
  // comes back below.
  setup.points_voice = 10000;
  setup.points_code = -3;
  setup.points_extra = 2;
  setup.multiplier = 1;
  const std::string bytes = encode(setup);
  ASSERT_EQ(bytes.size(), 106u);
  EXPECT_EQ(bytes.substr(0, 10), "WB8XYZ    ");
  EXPECT_EQ(bytes.substr(10, 26), "FIELD DAY" + std::string(17, ' '));
  EXPECT_EQ(bytes.substr(36, 12), "CLASS       ");
  EXPECT_EQ(bytes.substr(48, 12), "SECTION     ");
  // Year, printing flag and same-station rule share this slice; the numbers start at 66, four
  // bytes each.
  EXPECT_EQ(bytes.substr(60, 6), "2024N ");
  EXPECT_EQ(bytes.substr(66, 4), "12.5");
  EXPECT_EQ(bytes.substr(70, 4), "1000");
  EXPECT_EQ(bytes.substr(74, 4), "-3  ");
  EXPECT_EQ(bytes.substr(78, 4), "0   ");
  EXPECT_EQ(bytes.substr(98, 4), "2   ");
  EXPECT_EQ(bytes.substr(102, 4), "1   ");

  const SetupRecord back = decode_setup(bytes);
  EXPECT_EQ(back.bonus_points, 12.5f);
  EXPECT_EQ(back.points_voice, 1000);
  EXPECT_EQ(back.points_code, -3);
  EXPECT_EQ(back.multiplier, 1);
  EXPECT_EQ(back.contest_name, "FIELD DAY" + std::string(17, ' '));

  // A record that stops after its head still gives the year, and the numbers it lacks read as 0.
  const SetupRecord head = decode_setup(bytes.substr(0, kSetupHeadLength));
  EXPECT_EQ(head.year, "2024");
  EXPECT_EQ(head.multiplier, 0);
}

TEST(Records, FieldDayRoundTrip) {
  FieldDayRecord items;
  items.emergency_power = 2000;
  items.message_relay = 7;
  items.mars_contact = 100;
  const std::string bytes = encode(items);
  // Nine items of four bytes, left-aligned: 2000 fills the second with no blank after it, 7 is the
  // fifth and 100 the ninth. An unset item is stored as 0, not as blanks.
  EXPECT_EQ(bytes,
            "0   2000"
            "0   0   7   0   0   0   100 ");
  const FieldDayRecord back = decode_field_day(bytes);
  EXPECT_EQ(back.emergency_power, 2000);
  EXPECT_EQ(back.message_relay, 7);
  EXPECT_EQ(back.mars_contact, 100);
}

// The 83 counts bytes from 1, so the float covers indexes 82 to 85, the first four of the number
// field's five bytes.
std::string record_with_float_at_83(float value) {
  std::string bytes = encode(sample_contact(1));
  unsigned char raw[4];
  std::memcpy(raw, &value, 4);  // x86 is little-endian, as the file is
  for (int i = 0; i < 4; ++i) bytes[82 + i] = static_cast<char>(raw[i]);
  return bytes;
}

TEST(Records, EndOfLogTestOnBytes83To86) {
  // The results below fit a float that must be above 0: zero bytes give 0, and NaN fails every
  // comparison. Number text passes because it is ASCII: in " 12 " the last byte is 0x20, so the
  // sign bit is clear and the value is tiny but positive.
  EXPECT_FALSE(holds_contact(std::string(87, '\0')));
  EXPECT_FALSE(holds_contact(""));
  EXPECT_FALSE(holds_contact(std::string(40, 'x')));  // shorter than a record
  EXPECT_FALSE(holds_contact(record_with_float_at_83(-1)));
  EXPECT_FALSE(holds_contact(record_with_float_at_83(std::numeric_limits<float>::quiet_NaN())));
  EXPECT_TRUE(holds_contact(record_with_float_at_83(std::numeric_limits<float>::infinity())));
  EXPECT_FALSE(holds_contact(record_with_float_at_83(-std::numeric_limits<float>::infinity())));
  // A byte of 128 or more in byte 86 carries the sign.
  std::string marked = encode(sample_contact(12));
  marked[85] = static_cast<char>(251);
  EXPECT_FALSE(holds_contact(marked));
}

TEST(Records, GarbageBytesDecodeWithoutHarm) {
  std::string garbage(87, '\xff');
  const ContactRecord contact = decode_contact(garbage);
  EXPECT_EQ(contact.call_sign.size(), 10u);
  // Thirty bytes end before the numbers begin at 66, so the bonus has nothing to be read from and
  // must come back 0.
  const SetupRecord setup = decode_setup(std::string(30, '\x01'));
  EXPECT_EQ(setup.bonus_points, 0);
  EXPECT_EQ(decode_field_day("").packet_radio, 0);
}

}  // namespace
}  // namespace qvlox
