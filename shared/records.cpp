/*
 * Turns the log's records into fixed-length bytes and back, and finds where the log in a contact
 * file ends. Encoding and decoding both walk a layout table that pairs each member with its offset
 * and width, so the two directions cannot disagree about where a field lies. The scanning
 * functions work on raw bytes and decode nothing: they test the contact number field of each
 * record, and the count they find tells decode_contacts how far to go.
 */
#include "shared/records.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>

#include "shared/number_form.hpp"

namespace qvlox {
namespace {

// Fills with zero bytes, not blanks, so what a short read lacks looks like a record that was never
// written.
std::string padded(std::string_view bytes, int length) {
  std::string record(bytes.substr(0, static_cast<std::size_t>(length)));
  record.resize(static_cast<std::size_t>(length), '\0');
  return record;
}

// A record type's length and its fields of both kinds.
template <class Record>
struct RecordLayout {
  int length;
  // The spans only point at the layout arrays, which are constants of static storage and so
  // outlive every use.
  std::span<const TextField<Record>> text_fields;
  std::span<const NumberField<Record>> number_fields;
};

constexpr RecordLayout<ContactRecord> kContactRecord{kContactRecordLength, kContactLayout, {}};
constexpr RecordLayout<SetupRecord> kSetupRecord{kSetupRecordLength, kSetupTextLayout,
                                                 kSetupNumberLayout};
constexpr RecordLayout<FieldDayRecord> kFieldDayRecord{kFieldDayRecordLength, {}, kFieldDayLayout};

// The bytes of a field, or nothing when the record is too short to hold it.
template <class Field>
std::optional<std::string_view> field_bytes(const std::string& record, const Field& field) {
  // With a setup head of 64 bytes, the year (60 + 4) still fits, while the field at 64 needs a
  // 65th byte and is left out.
  if (field.offset + field.width > static_cast<int>(record.size())) return std::nullopt;
  return std::string_view(record).substr(static_cast<std::size_t>(field.offset),
                                         static_cast<std::size_t>(field.width));
}

template <class Field>
void put_field(std::string& record, const Field& field, std::string_view value) {
  // The value is fitted to exactly the width it replaces, so the record keeps its length and the
  // later offsets stay true.
  record.replace(static_cast<std::size_t>(field.offset), static_cast<std::size_t>(field.width),
                 fit_field(value, field.width));
}

template <class Record>
std::string encode_with(const RecordLayout<Record>& layout, const Record& record) {
  std::string bytes(static_cast<std::size_t>(layout.length), ' ');
  for (const auto& field : layout.text_fields) put_field(bytes, field, record.*field.member);
  for (const auto& field : layout.number_fields) {
    put_field(bytes, field, field_form(record.*field.member));
  }
  return bytes;
}

// The fields `bytes` holds whole; the others keep their defaults.
template <class Record>
Record decode_with(const RecordLayout<Record>& layout, const std::string& bytes) {
  Record record;
  for (const auto& field : layout.text_fields) {
    if (const auto text = field_bytes(bytes, field)) record.*field.member = std::string(*text);
  }
  for (const auto& field : layout.number_fields) {
    if (const auto text = field_bytes(bytes, field)) record.*field.member = text_to_number(*text);
  }
  return record;
}

}  // namespace

std::string fit_field(std::string_view value, int width) {
  std::string field(value.substr(0, static_cast<std::size_t>(width)));
  field.resize(static_cast<std::size_t>(width), ' ');
  return field;
}

bool number_field_holds(float value) {
  // 10000 is cut to "1000", which reads back as 1000 and so differs.
  return text_to_number(fit_field(field_form(value), kNumberFieldWidth)) == value;
}

std::string encode(const ContactRecord& record) {
  return encode_with(kContactRecord, record);
}

std::string encode(const SetupRecord& record) {
  return encode_with(kSetupRecord, record);
}

std::string encode(const FieldDayRecord& record) {
  return encode_with(kFieldDayRecord, record);
}

ContactRecord decode_contact(std::string_view bytes) {
  return decode_with(kContactRecord, padded(bytes, kContactRecordLength));
}

// Up to 64 bytes are filled to 64, so later fields keep their defaults; from 65 bytes on the
// record is filled to 106, and missing fields are decoded from zero bytes.
SetupRecord decode_setup(std::string_view bytes) {
  // A short read is the head of the record: its number fields stay 0.
  return decode_with(
      kSetupRecord,
      padded(bytes, bytes.size() <= kSetupHeadLength ? kSetupHeadLength : kSetupRecordLength));
}

FieldDayRecord decode_field_day(std::string_view bytes) {
  return decode_with(kFieldDayRecord, padded(bytes, kFieldDayRecordLength));
}

bool never_written(std::string_view record_bytes) {
  return record_bytes.find_first_not_of('\0') == std::string_view::npos;
}

bool holds_contact(std::string_view contact_record_bytes) {
  // The number field's bytes; those past the end of a short record read as zero.
  unsigned char raw[4] = {0, 0, 0, 0};
  const auto offset = static_cast<std::size_t>(kContactNumber.offset);
  if (contact_record_bytes.size() > offset) {
    std::memcpy(raw, contact_record_bytes.data() + offset,
                std::min(sizeof raw, contact_record_bytes.size() - offset));
  }
  // Built by shifts, the value is the same on a machine of either byte order. Number text passes
  // the test too: " 12" and a blank give 0x20323120, a small positive float.
  const std::uint32_t bits =
      static_cast<std::uint32_t>(raw[0]) | static_cast<std::uint32_t>(raw[1]) << 8 |
      static_cast<std::uint32_t>(raw[2]) << 16 | static_cast<std::uint32_t>(raw[3]) << 24;
  float value;
  std::memcpy(&value, &bits, sizeof value);
  return value > 0;  // NaN compares false
}

int contact_log_count(std::string_view bytes, int limit) {
  const auto length = static_cast<std::size_t>(kContactRecordLength);
  const auto whole = static_cast<std::ptrdiff_t>(bytes.size() / length);
  // The division drops a torn tail: 200 bytes hold 2 whole records and 26 bytes over. A negative
  // limit counts as 0.
  int count = static_cast<int>(std::clamp<std::ptrdiff_t>(whole, 0, std::max(limit, 0)));
  // Stops at the last record that holds a contact, so gaps before it stay counted.
  while (count > 0 &&
         !holds_contact(bytes.substr(static_cast<std::size_t>(count - 1) * length, length))) {
    --count;
  }
  return count;
}

ContactFileScan scan_contact_records(std::string_view bytes, int limit) {
  ContactFileScan scan;
  scan.count = contact_log_count(bytes, limit);
  const auto length = static_cast<std::size_t>(kContactRecordLength);
  // Record `count` itself needs no test, as the count ended on it because it holds a contact.
  for (int number = 1; number < scan.count; ++number) {
    if (!holds_contact(bytes.substr(static_cast<std::size_t>(number - 1) * length, length))) {
      scan.damaged.push_back(number);
    }
  }
  return scan;
}

std::vector<ContactRecord> decode_contacts(std::string_view bytes, int count) {
  std::vector<ContactRecord> contacts;
  contacts.reserve(static_cast<std::size_t>(std::max(count, 0)));
  const auto length = static_cast<std::size_t>(kContactRecordLength);
  for (std::size_t at = 0; std::ssize(contacts) < count; at += length) {
    // Without the min, substr would throw once `at` passes the end; records beyond it decode from
    // zero bytes instead.
    contacts.push_back(decode_contact(bytes.substr(std::min(at, bytes.size()), length)));
  }
  return contacts;
}

std::string drop_trailing_blanks(std::string_view text) {
  std::size_t end = text.size();
  while (end > 0 && text[end - 1] == ' ') --end;
  return std::string(text.substr(0, end));
}

std::string stored_dupe_key(std::string_view contact_record_bytes) {
  return drop_trailing_blanks(
      contact_record_bytes.substr(0, static_cast<std::size_t>(kContactDupeKey.width)));
}

bool deleted_entry(const ContactRecord& record) {
  // A record of zero bytes does not count as deleted, because only blanks are dropped and its call
  // sign keeps ten zero characters.
  return drop_trailing_blanks(record.call_sign).empty();
}

}  // namespace qvlox
