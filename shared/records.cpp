#include "shared/records.hpp"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "shared/number_form.hpp"

namespace qvlox {
namespace {

std::string padded(std::string_view bytes, int length) {
  std::string record(bytes.substr(0, static_cast<std::size_t>(length)));
  record.resize(static_cast<std::size_t>(length), '\0');
  return record;
}

std::string_view field_bytes(const std::string& record, int offset, int width) {
  return std::string_view(record).substr(static_cast<std::size_t>(offset),
                                         static_cast<std::size_t>(width));
}

template <class Record, std::size_t N>
void put_text_fields(const Record& record, const std::array<TextField<Record>, N>& layout,
                     std::string& bytes) {
  for (const auto& field : layout) {
    bytes.replace(static_cast<std::size_t>(field.offset), static_cast<std::size_t>(field.width),
                  fit_field(record.*field.member, field.width));
  }
}

template <class Record, std::size_t N>
void put_number_fields(const Record& record, const std::array<NumberField<Record>, N>& layout,
                       std::string& bytes) {
  for (const auto& field : layout) {
    bytes.replace(static_cast<std::size_t>(field.offset), static_cast<std::size_t>(field.width),
                  fit_field(field_form(record.*field.member), field.width));
  }
}

template <class Record, std::size_t N>
void get_text_fields(const std::string& bytes, const std::array<TextField<Record>, N>& layout,
                     Record& record) {
  for (const auto& field : layout) {
    if (field.offset + field.width > static_cast<int>(bytes.size())) continue;
    record.*field.member = std::string(field_bytes(bytes, field.offset, field.width));
  }
}

template <class Record, std::size_t N>
void get_number_fields(const std::string& bytes, const std::array<NumberField<Record>, N>& layout,
                       Record& record) {
  for (const auto& field : layout) {
    if (field.offset + field.width > static_cast<int>(bytes.size())) continue;
    record.*field.member = text_to_number(field_bytes(bytes, field.offset, field.width));
  }
}

}  // namespace

std::string fit_field(std::string_view value, int width) {
  std::string field(value.substr(0, static_cast<std::size_t>(width)));
  field.resize(static_cast<std::size_t>(width), ' ');
  return field;
}

std::string encode(const ContactRecord& record) {
  std::string bytes(kContactRecordLength, ' ');
  put_text_fields(record, kContactLayout, bytes);
  return bytes;
}

std::string encode(const SetupRecord& record) {
  std::string bytes(kSetupRecordLength, ' ');
  put_text_fields(record, kSetupTextLayout, bytes);
  put_number_fields(record, kSetupNumberLayout, bytes);
  return bytes;
}

std::string encode(const FieldDayRecord& record) {
  std::string bytes(kFieldDayRecordLength, ' ');
  put_number_fields(record, kFieldDayLayout, bytes);
  return bytes;
}

ContactRecord decode_contact(std::string_view bytes) {
  ContactRecord record;
  get_text_fields(padded(bytes, kContactRecordLength), kContactLayout, record);
  return record;
}

SetupRecord decode_setup(std::string_view bytes) {
  SetupRecord record;
  const std::string full =
      padded(bytes, bytes.size() <= kSetupHeadLength ? kSetupHeadLength : kSetupRecordLength);
  get_text_fields(full, kSetupTextLayout, record);
  get_number_fields(full, kSetupNumberLayout, record);
  return record;
}

FieldDayRecord decode_field_day(std::string_view bytes) {
  FieldDayRecord record;
  get_number_fields(padded(bytes, kFieldDayRecordLength), kFieldDayLayout, record);
  return record;
}

bool holds_contact(std::string_view contact_record_bytes) {
  const std::string record = padded(contact_record_bytes, kContactRecordLength);
  unsigned char raw[4];
  std::memcpy(raw, record.data() + kContactNumber.offset, sizeof raw);
  const std::uint32_t bits =
      static_cast<std::uint32_t>(raw[0]) | static_cast<std::uint32_t>(raw[1]) << 8 |
      static_cast<std::uint32_t>(raw[2]) << 16 | static_cast<std::uint32_t>(raw[3]) << 24;
  float value;
  std::memcpy(&value, &bits, sizeof value);
  return value > 0;  // NaN compares false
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

}  // namespace qvlox
