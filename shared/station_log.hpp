#pragma once
// The contacts of another station of the club, as far as the duplicate check and the stations
// screen need them. A station's log is held compactly: for each record, a hash of its key and
// when it was logged, with a hash index over the keys. The records' fields stay in the file
// they were read from and are read again when a screen shows them.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shared/dupe_key.hpp"
#include "shared/records.hpp"

namespace qvlox {

// One contact of another station; every field without its trailing blanks.
struct StationContact {
  std::string call_sign;
  std::string band;
  std::string mode;
  std::string date;
  std::string time;  // "18:04:33Z"

  static StationContact from_record(const ContactRecord& record);
};

// The key another station's contact is found under: made again from its call sign, band and
// mode by this log's rule. A deleted entry (no call sign) is given none: it is never found.
std::string station_contact_key(const DupeRule& rule, const ContactRecord& record);

class StationLog {
 public:
  // A record that may hold a key looked for.
  struct Candidate {
    std::size_t number;   // from 1
    std::int64_t moment;  // contact_moment of its date and time
  };

  void clear();
  // Sets record `number` (from 1; at most one past the last): a contact under `key` logged at
  // `moment`, or, without a key, a record that holds no contact (a damaged one, or the entry a
  // correction deleted, marked `deleted`).
  void put(std::size_t number, std::optional<std::string_view> key, std::int64_t moment,
           bool deleted = false);
  // Keeps records 1 to `count` only.
  void keep(std::size_t count);
  // Room for `count` records, so that a log read whole takes no more than it needs.
  void reserve(std::size_t count);

  // The records counted, damaged ones and deleted entries included.
  std::size_t size() const { return records_.size(); }
  // The deleted entries among them.
  std::size_t deleted() const { return deleted_; }
  // The records whose key hashes as `key` does, the earliest first (by moment, then number).
  // A record whose key only shares the hash is among them: the caller compares the key.
  std::vector<Candidate> candidates(std::string_view key) const;

 private:
  struct Record {
    std::uint64_t key_hash = 0;
    std::int64_t moment = 0;
    std::uint32_t next = 0;  // the next record (index + 1) of the same hash; 0 ends the chain
    bool has_key = false;
    bool deleted = false;
  };
  static std::uint64_t hash_of(std::string_view key);
  // The slot of the index that holds the chain of `hash`, or the empty slot it would take.
  std::size_t slot_of(std::uint64_t hash) const;
  void link(std::size_t index);
  void unlink(std::size_t index);
  void erase_slot(std::size_t slot);
  void grow_index(std::size_t keys);

  std::vector<Record> records_;
  // Linear probing over the key hashes: each slot holds a chain's first record (index + 1).
  std::vector<std::uint32_t> slots_;
  std::size_t keys_ = 0;     // the chains in slots_
  std::size_t deleted_ = 0;  // the records marked deleted
};

// "18:04Z" of a stored time "18:04:33Z".
std::string hours_minutes_zone(std::string_view time);

// What the log says of a call another station already worked:
// "Worked by STATION2 at 18:04Z on 20 Mtr CW".
std::string worked_by_text(std::string_view station, const StationContact& contact);

}  // namespace qvlox
