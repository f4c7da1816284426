// The chained hash table shared by the symbol, operation, substitution-symbol
// and debug-tag tables. The 211 bucket chains decide the order of several
// outputs (undefined-symbol list, object symbols, cross-reference), so they
// are kept exactly; an open-addressed name index beside them makes lookups
// constant-time however long the chains grow.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

constexpr int HASH_BUCKETS = 211;

/// Bucket of a name: h = c0, h = 2h + c for each further character (signed
/// 8-bit characters, wrapping 32-bit arithmetic), then |h rem 211|.
int hash_name(std::string_view text);

/// Changes the lower-case letters of `text` to upper case in place.
void fold_upper(std::string& text);

constexpr uint64_t INDEX_HASH_START = 0xcbf29ce484222325ull;
constexpr uint64_t INDEX_HASH_PRIME = 0x100000001b3ull;

/// Memory for SlotAllocator: `bytes` bytes aligned for any slot, on huge
/// pages when it is large and the system has them; never null (throws
/// std::bad_alloc).
void* allocate_slot_bytes(size_t bytes);
void free_slot_bytes(void* p, size_t bytes);

/// A 64-bit hash of a name for the name index (FNV-1a over the bytes):
/// cheap for the short names of a source, and spread well over all bits.
inline uint64_t index_hash(std::string_view text) {
  uint64_t h = INDEX_HASH_START;
  for (char c : text) h = (h ^ static_cast<uint8_t>(c)) * INDEX_HASH_PRIME;
  return h;
}

/// A name as the index looks it up: its text and that text's index_hash.
struct NameKey {
  std::string_view text;
  uint64_t hash = 0;
};

/// The key of `text`, as it stands.
inline NameKey exact_key(std::string_view text) { return {text, index_hash(text)}; }

/// The key of `text` with its lower-case letters in upper case, folded and
/// hashed in one pass over the name. The text is `text` itself when it has
/// no lower-case letter (the usual case, no copy), else a folded copy put
/// in `buffer`.
inline NameKey upper_key(std::string_view text, std::string& buffer) {
  uint64_t h = INDEX_HASH_START;
  bool lower = false;
  for (char c : text) {
    auto u = static_cast<uint8_t>(c);
    if (static_cast<uint8_t>(u - 'a') < 26) {
      u = static_cast<uint8_t>(u - 'a' + 'A');
      lower = true;
    }
    h = (h ^ u) * INDEX_HASH_PRIME;
  }
  if (!lower) return {text, h};
  buffer.assign(text);
  fold_upper(buffer);
  return {buffer, h};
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
/// (the slot array doubles at half load). Linear probing; no deletions, the
/// owner rebuilds it instead.
template <typename Record>
class NameIndex {
 public:
  Record* find(NameKey key) const {
    if (slots_.empty()) return nullptr;
    for (size_t i = key.hash & mask_;; i = (i + 1) & mask_) {
      const Slot& slot = slots_[i];
      if (!slot.record) return nullptr;
      if (slot.hash == key.hash && slot.record->name == key.text) return slot.record;
    }
  }
  /// Starts loading the slot where a lookup of `hash` begins, so that a
  /// lookup a while later finds it in the cache.
  void prefetch(uint64_t hash) const {
    if (!slots_.empty()) __builtin_prefetch(&slots_[hash & mask_]);
  }
  /// Makes `record` the one its name finds.
  void put(Record* record) { put(record, index_hash(record->name), false); }
  /// The same, with the hash of the record's name known already.
  void put(Record* record, uint64_t hash) { put(record, hash, false); }
  /// Adds `record` unless its name is present already.
  void put_if_absent(Record* record) { put(record, index_hash(record->name), true); }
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

  void put(Record* record, uint64_t hash, bool keep_existing) {
    if (2 * (count_ + 1) > slots_.size()) grow();
    for (size_t i = hash & mask_;; i = (i + 1) & mask_) {
      Slot& slot = slots_[i];
      if (!slot.record) {
        slot = Slot{hash, record};
        ++count_;
        return;
      }
      if (slot.hash == hash && slot.record->name == record->name) {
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

/// A chained hash table of records that carry `std::string name` and
/// `Record* next`. The table does not own the records.
template <typename Record>
class ChainedTable {
 public:
  /// Newest record of the name, or null.
  Record* find(std::string_view name) const { return index_.find(exact_key(name)); }
  Record* find(NameKey key) const { return index_.find(key); }
  void prefetch(NameKey key) const { index_.prefetch(key.hash); }
  /// Links the record at the head of its chain; it becomes the newest of its name.
  void link(Record* record) { link(record, index_hash(record->name)); }
  /// The same for a record found missing under `key` a moment ago: its name
  /// is key.text, and the hash is not worked out again.
  void link(Record* record, NameKey key) { link(record, key.hash); }
  /// Unlinks every record for which `drop(record)` holds.
  template <typename Pred>
  void remove_if(Pred drop) {
    for (Record*& head : heads_) {
      Record** link = &head;
      while (*link) {
        if (drop(*link)) {
          *link = (*link)->next;
        } else {
          link = &(*link)->next;
        }
      }
    }
    rebuild_index();
  }
  Record* head(int bucket) const { return heads_[bucket]; }
  void clear() {
    heads_.fill(nullptr);
    index_.clear();
  }

 private:
  void rebuild_index() {
    index_.clear();
    // Chains run newest first, so the first record met of a name is its newest.
    for (Record* head : heads_) {
      for (Record* r = head; r; r = r->next) index_.put_if_absent(r);
    }
  }

  void link(Record* record, uint64_t hash) {
    int bucket = hash_name(record->name);
    record->next = heads_[bucket];
    heads_[bucket] = record;
    index_.put(record, hash);
  }

  std::array<Record*, HASH_BUCKETS> heads_{};
  NameIndex<Record> index_;
};
