/*
 * Keeps one small entry per log record and finds those that may hold a given key through a hash
 * index. Entries with the same hash form a chain through their next fields, and a slot of the
 * open-addressed table holds only the chain's head, as index + 1 so that 0 can mean empty. Writing
 * or dropping a record first takes it out of its chain, then puts the new state in. Equal hashes
 * do not prove equal keys, so a lookup yields candidates.
 */
#include "shared/station_log.hpp"

#include <algorithm>
#include <functional>
#include <tuple>

namespace qvlox {
namespace {

std::string trim_left(std::string_view text) {
  const std::size_t start = text.find_first_not_of(' ');
  return start == std::string_view::npos ? std::string() : std::string(text.substr(start));
}

}  // namespace

StationContact StationContact::from_record(const ContactRecord& record) {
  return StationContact{drop_trailing_blanks(record.call_sign), drop_trailing_blanks(record.band),
                        drop_trailing_blanks(record.mode), drop_trailing_blanks(record.date),
                        drop_trailing_blanks(record.time)};
}

std::string station_contact_key(const DupeRule& rule, const ContactRecord& record) {
  return make_dupe_key(rule, drop_trailing_blanks(record.call_sign),
                       drop_trailing_blanks(record.band), drop_trailing_blanks(record.mode));
}

std::uint64_t StationLog::hash_of(std::string_view key) {
  return std::hash<std::string_view>{}(key);
}

void StationLog::clear() {
  records_.clear();
  slots_.clear();
  keys_ = 0;
  deleted_ = 0;
}

void StationLog::reserve(std::size_t count) {
  // A log read whole takes what it needs; one that grows by a few records at a time doubles.
  if (count > records_.capacity()) records_.reserve(std::max(count, records_.capacity() * 2));
  grow_index(count);
}

void StationLog::put(std::size_t number, std::optional<std::string_view> key, std::int64_t moment,
                     bool deleted) {
  const std::size_t index = number - 1;
  // A number one past the last appends; a smaller one overwrites, and then the old entry must
  // leave its chain and the deleted count first, while its hash and next are still there to read.
  if (index == records_.size()) {
    records_.emplace_back();
  } else {
    if (records_[index].has_key) unlink(index);
    if (records_[index].deleted) --deleted_;
  }
  Record& record = records_[index];
  record = Record{key ? hash_of(*key) : 0, moment, 0, key.has_value(), deleted};
  // Linking follows the assignment because it finds the slot from the hash stored in the record.
  if (key) link(index);
  if (deleted) ++deleted_;
}

void StationLog::keep(std::size_t count) {
  while (records_.size() > count) {
    if (records_.back().has_key) unlink(records_.size() - 1);
    if (records_.back().deleted) --deleted_;
    records_.pop_back();
  }
}

std::vector<StationLog::Candidate> StationLog::candidates(std::string_view key) const {
  std::vector<Candidate> found;
  // The slot search needs a table: with no slots its mask would wrap round and the first read
  // would be out of bounds.
  if (slots_.empty()) return found;
  const std::uint64_t hash = hash_of(key);
  for (std::uint32_t at = slots_[slot_of(hash)]; at != 0; at = records_[at - 1].next) {
    found.push_back({at, records_[at - 1].moment});
  }
  // Linking puts the newest entry at the head, so chain order is the order of insertion reversed,
  // not the order of time.
  std::sort(found.begin(), found.end(), [](const Candidate& a, const Candidate& b) {
    return std::tie(a.moment, a.number) < std::tie(b.moment, b.number);
  });
  return found;
}

std::size_t StationLog::slot_of(std::uint64_t hash) const {
  // The table size is a power of two, so the mask replaces a modulo. Probing ends because at least
  // half the slots stay empty.
  const std::size_t mask = slots_.size() - 1;
  std::size_t slot = static_cast<std::size_t>(hash) & mask;
  while (slots_[slot] != 0 && records_[slots_[slot] - 1].key_hash != hash) {
    slot = (slot + 1) & mask;
  }
  return slot;
}

void StationLog::link(std::size_t index) {
  // Growing comes before the slot search, since it moves chains to other slots. It makes room for
  // one more chain even if the record then joins an existing one.
  grow_index(keys_ + 1);
  const std::size_t slot = slot_of(records_[index].key_hash);
  if (slots_[slot] == 0) ++keys_;
  records_[index].next = slots_[slot];
  slots_[slot] = static_cast<std::uint32_t>(index + 1);
}

void StationLog::unlink(std::size_t index) {
  const std::size_t slot = slot_of(records_[index].key_hash);
  const auto position = static_cast<std::uint32_t>(index + 1);
  if (slots_[slot] == position) {
    slots_[slot] = records_[index].next;
    // An emptied slot cannot simply stay 0: a search stops at the first empty slot and would miss
    // chains that had probed past this one.
    if (slots_[slot] == 0) erase_slot(slot);
  } else {
    std::uint32_t at = slots_[slot];
    while (records_[at - 1].next != position) at = records_[at - 1].next;
    records_[at - 1].next = records_[index].next;
  }
  records_[index].next = 0;
}

void StationLog::erase_slot(std::size_t slot) {
  // Moves back the slots after it that probed past it, so that no chain is cut off from its
  // hash's home slot.
  --keys_;
  const std::size_t mask = slots_.size() - 1;
  std::size_t hole = slot;
  for (std::size_t next = (hole + 1) & mask; slots_[next] != 0; next = (next + 1) & mask) {
    // With 16 slots, hole 14 and next 1, a chain with home 15 stays, as its probe never crosses
    // the hole; one with home 14 moves into it.
    const std::size_t home = static_cast<std::size_t>(records_[slots_[next] - 1].key_hash) & mask;
    // Whether `home` lies cyclically in (hole, next]: then the slot may stay where it is.
    const bool stays = hole <= next ? (hole < home && home <= next) : (hole < home || home <= next);
    if (stays) continue;
    slots_[hole] = slots_[next];
    hole = next;
  }
  slots_[hole] = 0;
}

void StationLog::grow_index(std::size_t keys) {
  // At most half the slots in use.
  if (keys * 2 <= slots_.size()) return;
  // Eight chains fit in 16 slots; a ninth needs 18, so the size doubles to 32.
  std::size_t size = std::max<std::size_t>(slots_.size(), 16);
  while (keys * 2 > size) size *= 2;
  std::vector<std::uint32_t> old = std::move(slots_);
  slots_.assign(size, 0);
  const std::size_t mask = size - 1;
  // Only the heads move, as the chains hang on the records. Each head has a different hash, so the
  // first empty slot will do.
  for (const std::uint32_t head : old) {
    if (head == 0) continue;
    std::size_t slot = static_cast<std::size_t>(records_[head - 1].key_hash) & mask;
    while (slots_[slot] != 0) slot = (slot + 1) & mask;
    slots_[slot] = head;
  }
}

std::string hours_minutes_zone(std::string_view time) {
  // The clock text is eight characters, the zone letter the ninth; a time typed in a
  // correction may be shorter.
  std::string text(time.substr(0, 5));
  if (time.size() > 8) text += time.substr(8, 1);
  return text;
}

std::string worked_by_text(std::string_view station, const StationContact& contact) {
  return "Worked by " + std::string(station) + " at " + hours_minutes_zone(contact.time) + " on " +
         trim_left(contact.band) + " " + contact.mode;
}

}  // namespace qvlox
