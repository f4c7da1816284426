// The chained hash table shared by the symbol, operation, substitution-symbol
// and debug-tag tables. The 211 bucket chains decide the order of several
// outputs (undefined-symbol list, object symbols, cross-reference), so they
// are kept exactly; an open-addressed name index beside them makes lookups
// constant-time however long the chains grow. Names are hashed and compared
// in the word layout of symbols/name_words.h.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "symbols/name_words.h"

constexpr int HASH_BUCKETS = 211;

/// Bucket of a name: h = c0, h = 2h + c for each further character (signed
/// 8-bit characters, wrapping 32-bit arithmetic), then |h rem 211|.
int hash_name(std::string_view text);

/// Memory for SlotAllocator: `bytes` bytes aligned for any slot, on huge
/// pages when it is large and the system has them; never null (throws
/// std::bad_alloc).
void* allocate_slot_bytes(size_t bytes);
void free_slot_bytes(void* p, size_t bytes);

/// The hash of a name of at most SHORT_NAME bytes, from its words.
constexpr uint64_t short_name_hash(NameWords w, size_t n) { return mix_word(mix_word(n, w.first), w.rest); }

/// The index hash of a name longer than SHORT_NAME bytes, upper-cased on
/// the way when `fold`; sets `lower` when a letter was folded.
uint64_t long_name_hash(std::string_view text, bool fold, bool& lower);

/// A name as the index looks it up: its text, that text's hash, and for a
/// short name its words, which the index compares with a record's.
struct NameKey {
  std::string_view text;
  uint64_t hash = 0;
  NameWords words;
};

/// The key of `name`, as it stands.
inline NameKey exact_key(NameRef name) {
  std::string_view text = name.text();
  NameWords words = name_words(name);
  bool unused = false;
  uint64_t hash = text.size() > SHORT_NAME ? long_name_hash(text, false, unused) : short_name_hash(words, text.size());
  return {text, hash, words};
}

/// The key of `name` with its lower-case letters in upper case, folded and
/// hashed in one pass over the name. The text is the name itself when it
/// has no lower-case letter (the usual case, no copy), else a folded copy
/// put in `buffer`.
inline NameKey upper_key(NameRef name, std::string& buffer) {
  std::string_view text = name.text();
  NameWords words = name_words(name);
  bool lower = false;
  NameKey key{text, 0, {fold_word(words.first, lower), fold_word(words.rest, lower)}};
  key.hash = text.size() > SHORT_NAME ? long_name_hash(text, true, lower) : short_name_hash(key.words, text.size());
  if (lower) {
    buffer.assign(text);
    fold_upper(buffer);
    key.text = buffer;
  }
  return key;
}

/// Whether `record_name` is the name of `key`.
inline bool is_key_name(const std::string& record_name, const NameKey& key) {
  if (record_name.size() != key.text.size()) return false;
  if (record_name.size() > SHORT_NAME) return record_name == key.text;
  return padded_name_words(record_name.data(), record_name.size()) == key.words;
}

/// Allocator of the index's slot array. Lookups land anywhere in it, so a
/// large array costs an address-translation miss on most lookups; one of
/// 2 MiB or more is given huge pages where the system offers them, which
/// takes those misses away.
template <typename T>
struct SlotAllocator {
  using value_type = T;
  SlotAllocator() = default;
  template <typename U>
  SlotAllocator(const SlotAllocator<U>&) {}
  T* allocate(size_t n) { return static_cast<T*>(allocate_slot_bytes(n * sizeof(T))); }
  void deallocate(T* p, size_t n) { free_slot_bytes(p, n * sizeof(T)); }
  template <typename U>
  bool operator==(const SlotAllocator<U>&) const { return true; }
};

/// An open-addressed index from names to records, beside the bucket chains:
/// a slot holds the record and its name's hash, so a probe compares names
/// only when the hashes agree, and neither lookups nor insertions allocate
/// (the slot array doubles when more than 1/LoadDivisor of it is in use).
/// Linear probing; no deletions, the owner rebuilds it instead. A sparser
/// index finds more names at the first slot: a lookup that has to probe on
/// costs a mispredicted branch besides the probe.
template <typename Record, size_t LoadDivisor = 2>
class NameIndex {
 public:
  Record* find(NameKey key) const {
    if (slots_.empty()) return nullptr;
    for (size_t i = key.hash & mask_;; i = (i + 1) & mask_) {
      const Slot& slot = slots_[i];
      if (!slot.record) return nullptr;
      if (slot.hash == key.hash && is_key_name(slot.record->name, key)) return slot.record;
    }
  }
  /// Starts loading the slot where a lookup of `hash` begins, so that a
  /// lookup a while later finds it in the cache.
  void prefetch(uint64_t hash) const {
    if (!slots_.empty()) __builtin_prefetch(&slots_[hash & mask_]);
  }
  /// Makes `record` the one its name finds.
  void put(Record* record) { put(record, exact_key(record->name), false); }
  /// The same, with the key of the record's name worked out already.
  void put(Record* record, const NameKey& key) { put(record, key, false); }
  /// Adds `record` unless its name is present already.
  void put_if_absent(Record* record) { put(record, exact_key(record->name), true); }
  void clear() {
    slots_.clear();
    mask_ = 0;
    count_ = 0;
  }

 private:
  struct Slot {
    uint64_t hash = 0;
    Record* record = nullptr;
  };

  void put(Record* record, const NameKey& key, bool keep_existing) {
    if (LoadDivisor * (count_ + 1) > slots_.size()) grow();
    for (size_t i = key.hash & mask_;; i = (i + 1) & mask_) {
      Slot& slot = slots_[i];
      if (!slot.record) {
        slot = Slot{key.hash, record};
        ++count_;
        return;
      }
      if (slot.hash == key.hash && is_key_name(slot.record->name, key)) {
        if (!keep_existing) slot.record = record;
        return;
      }
    }
  }
  void grow() {
    std::vector<Slot, SlotAllocator<Slot>> old = std::move(slots_);
    slots_.assign(old.empty() ? 64 : 2 * old.size(), Slot{});
    mask_ = slots_.size() - 1;
    for (const Slot& slot : old) {
      if (!slot.record) continue;
      size_t i = slot.hash & mask_;
      while (slots_[i].record) i = (i + 1) & mask_;
      slots_[i] = slot;
    }
  }

  std::vector<Slot, SlotAllocator<Slot>> slots_;
  size_t mask_ = 0;
  size_t count_ = 0;
};

/// The records last found under each spelling of a short name, in front
/// of a ChainedTable: a name looked up again as it was written a moment
/// ago is found without folding its case, hashing it or probing the index.
/// An entry holds while the table's generation is the one it was made in,
/// so any record linked or unlinked since retires every entry; a name
/// found missing is kept as well.
template <typename Record>
class RecentNames {
 public:
  struct Entry {
    NameWords words;
    uint64_t generation = 0;  ///< the table's generation when made; tables start at 1
    Record* record = nullptr;
    size_t size = 0;
    bool holds(NameWords w, size_t n, uint64_t table_generation) const {
      return generation == table_generation && size == n && words == w;
    }
  };
  /// The entry for the words of a name `size` bytes long (at most SHORT_NAME).
  Entry& entry(NameWords words, size_t size) {
    uint64_t mixed = (words.first ^ (words.rest << 1) ^ size) * INDEX_HASH_MULTIPLIER;
    return entries_[static_cast<size_t>(mixed >> (64 - ENTRY_BITS))];
  }

 private:
  // Sparse, so that few of the names in use share an entry: only the
  // entries in use take room in the cache.
  static constexpr int ENTRY_BITS = 10;
  std::array<Entry, size_t{1} << ENTRY_BITS> entries_{};
};

/// A chained hash table of records that carry `std::string name` and
/// `Record* next`. The table does not own the records. LoadDivisor is the
/// name index's (NameIndex).
template <typename Record, size_t LoadDivisor = 2>
class ChainedTable {
 public:
  /// Newest record of the name, or null.
  Record* find(NameRef name) const { return index_.find(exact_key(name)); }
  Record* find(NameKey key) const { return index_.find(key); }
  void prefetch(NameKey key) const { index_.prefetch(key.hash); }
  /// Links the record at the head of its chain; it becomes the newest of its name.
  void link(Record* record) { link(record, exact_key(record->name)); }
  /// The same for a record found missing under `key` a moment ago: its name
  /// is key.text, and the key is not worked out again.
  void link(Record* record, const NameKey& key) {
    int bucket = hash_name(record->name);
    record->next = heads_[bucket];
    heads_[bucket] = record;
    index_.put(record, key);
    linked_.push_back(record);
    ++generation_;
  }
  /// Unlinks every record for which `drop(record)` holds. The chains are
  /// made again from the records kept, in the order they were linked, which
  /// is the order they stood in.
  template <typename Pred>
  void remove_if(Pred drop) {
    std::erase_if(linked_, drop);
    heads_.fill(nullptr);
    for (Record* record : linked_) {
      int bucket = hash_name(record->name);
      record->next = heads_[bucket];
      heads_[bucket] = record;
    }
    rebuild_index();
    ++generation_;
  }
  Record* head(int bucket) const { return heads_[bucket]; }
  /// Calls `fn` for each record for which `keep` holds, in the order of
  /// the chains, bucket after bucket. A chain is a walk from record to
  /// record all over memory, each step waiting for the one before; so the
  /// records are taken newest first from the list of links instead, which
  /// is each chain's own order within its bucket, and those kept are then
  /// set out bucket by bucket (a stable counting sort). `fn` may change
  /// only the record it is given.
  template <typename Pred, typename Fn>
  void for_each_in_chain_order(Pred keep, Fn fn) const {
    std::vector<Record*> kept;
    for (auto it = linked_.rbegin(); it != linked_.rend(); ++it) {
      if (keep(**it)) kept.push_back(*it);
    }
    if (kept.empty()) return;
    static_assert(HASH_BUCKETS <= 256, "a bucket number fits a byte");
    std::vector<uint8_t> bucket_of(kept.size());
    std::array<size_t, HASH_BUCKETS + 1> start{};
    for (size_t i = 0; i < kept.size(); ++i) {
      bucket_of[i] = static_cast<uint8_t>(hash_name(kept[i]->name));
      ++start[bucket_of[i] + 1];
    }
    for (int b = 0; b < HASH_BUCKETS; ++b) start[b + 1] += start[b];
    std::vector<Record*> ordered(kept.size());
    for (size_t i = 0; i < kept.size(); ++i) ordered[start[bucket_of[i]]++] = kept[i];
    for (Record* r : ordered) fn(*r);
  }
  void clear() {
    heads_.fill(nullptr);
    index_.clear();
    linked_.clear();
    ++generation_;
  }
  /// Counts the changes of what names find: it differs from any earlier
  /// value once a record has been linked or unlinked since.
  uint64_t generation() const { return generation_; }

 private:
  void rebuild_index() {
    index_.clear();
    // Chains run newest first, so the first record met of a name is its newest.
    for (Record* head : heads_) {
      for (Record* r = head; r; r = r->next) index_.put_if_absent(r);
    }
  }

  std::array<Record*, HASH_BUCKETS> heads_{};
  NameIndex<Record, LoadDivisor> index_;
  std::vector<Record*> linked_;  ///< every record in the chains, in the order linked
  uint64_t generation_ = 1;
};
