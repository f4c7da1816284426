// The chained hash table shared by the symbol, operation, substitution-symbol
// and debug-tag tables. The 211 bucket chains decide the order of several
// outputs (undefined-symbol list, object symbols, cross-reference), so they
// are kept exactly; an open-addressed name index beside them makes lookups
// constant-time however long the chains grow.
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

constexpr int HASH_BUCKETS = 211;

/// Bucket of a name: h = c0, h = 2h + c for each further character (signed
/// 8-bit characters, wrapping 32-bit arithmetic), then |h rem 211|.
int hash_name(std::string_view text);

/// Changes the lower-case letters of the `size` bytes at `text` to upper
/// case in place.
void fold_upper(char* text, size_t size);
inline void fold_upper(std::string& text) { fold_upper(text.data(), text.size()); }

/// Memory for SlotAllocator: `bytes` bytes aligned for any slot, on huge
/// pages when it is large and the system has them; never null (throws
/// std::bad_alloc).
void* allocate_slot_bytes(size_t bytes);
void free_slot_bytes(void* p, size_t bytes);

/// A name of up to 16 bytes as two little-endian words: its first eight
/// bytes and the rest, each padded with zero bytes. Two names of the same
/// length are equal exactly when their words are. Names are hashed and
/// compared through these words instead of a loop over their characters,
/// whose exit at a different length each time the processor cannot
/// predict.
struct NameWords {
  uint64_t first = 0;
  uint64_t rest = 0;
  bool operator==(const NameWords&) const = default;
};

constexpr size_t SHORT_NAME = 16;  ///< longest name NameWords covers

inline uint64_t load_word(const char* p) {
  uint64_t w;
  std::memcpy(&w, p, sizeof w);
  if constexpr (std::endian::native == std::endian::big) w = __builtin_bswap64(w);
  return w;
}

/// Stores `w` as load_word reads it back.
inline void store_word(char* p, uint64_t w) {
  if constexpr (std::endian::native == std::endian::big) w = __builtin_bswap64(w);
  std::memcpy(p, &w, sizeof w);
}

inline uint64_t load_half(const char* p) {
  uint32_t w;
  std::memcpy(&w, p, sizeof w);
  if constexpr (std::endian::native == std::endian::big) w = __builtin_bswap32(w);
  return w;
}

/// The words of a name of at most SHORT_NAME bytes at `p`, reading no byte
/// outside it: the loads overlap where the name is shorter than they are,
/// and are shifted into place.
inline NameWords short_name_words(const char* p, size_t n) {
  if (n >= 8) return {load_word(p), n > 8 ? load_word(p + n - 8) >> (8 * (16 - n)) : 0};
  if (n >= 4) return {load_half(p) | load_half(p + n - 4) << (8 * (n - 4)), 0};
  if (n == 0) return {};
  auto byte = [&](size_t i) { return uint64_t{static_cast<uint8_t>(p[i])} << (8 * i); };
  return {byte(0) | byte(n / 2) | byte(n - 1), 0};
}

/// The bytes of a word that belong to a name `n` bytes long, for n from 0 to 8.
constexpr uint64_t length_mask(size_t n) { return n >= 8 ? ~uint64_t{0} : (uint64_t{1} << (8 * n)) - 1; }

/// The words of a short name at `p` that has 16 bytes to read whatever its
/// length (a name held in a std::string: the string's own short buffer, or
/// a block longer than the name): both words are loaded whole and masked
/// to the length, with no branch on the length.
inline NameWords padded_name_words(const char* p, size_t n) {
  static constexpr auto masks = [] {
    std::array<NameWords, SHORT_NAME + 1> m{};
    for (size_t i = 0; i <= SHORT_NAME; ++i) m[i] = {length_mask(i), i > 8 ? length_mask(i - 8) : 0};
    return m;
  }();
  const NameWords& mask = masks[n];
  return {load_word(p) & mask.first, load_word(p + 8) & mask.rest};
}

/// Each lower-case letter of the eight bytes in `w` changed to upper case,
/// all bytes at once; `lower` is set when there was one.
inline uint64_t fold_word(uint64_t w, bool& lower) {
  constexpr uint64_t ones = 0x0101010101010101ull;
  constexpr uint64_t high = 0x80 * ones;
  // Seven-bit bytes plus a bias carry into the high bit exactly when they
  // are at least the bias's letter, and never into the next byte.
  uint64_t low7 = w & (0x7F * ones);
  uint64_t from_a = low7 + (0x80 - 'a') * ones;
  uint64_t past_z = low7 + (0x80 - 'z' - 1) * ones;
  uint64_t letters = from_a & ~past_z & ~w & high;
  lower |= letters != 0;
  return w ^ (letters >> 2);  // 0x80 >> 2 is the case bit 0x20
}

constexpr uint64_t INDEX_HASH_MULTIPLIER = 0x9E3779B97F4A7C15ull;

/// Mixes one more word into a name hash: a multiply spreads each bit of
/// the word over the upper half, the shift brings it down to the low bits
/// the index masks.
constexpr uint64_t mix_word(uint64_t h, uint64_t w) {
  h = (h ^ w) * INDEX_HASH_MULTIPLIER;
  return h ^ (h >> 29);
}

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

/// A name to look up, and whether 16 bytes can be read from its start
/// whatever its length (a name held in a std::string, or a token's text):
/// its words are then read without a branch on its length
/// (padded_name_words). Sixteen bytes, so that it is passed in two
/// registers: a larger one goes through memory, and the callee's first
/// read of it as a whole waits until the caller's stores of its parts
/// have settled.
class NameRef {
 public:
  NameRef(std::string_view name) : NameRef(name, false) {}
  NameRef(const char* name) : NameRef(std::string_view(name), false) {}
  NameRef(const std::string& name) : NameRef(std::string_view(name), true) {}
  /// A name with 16 bytes to read from its start.
  static NameRef padded(std::string_view name) { return NameRef(name, true); }
  std::string_view text() const { return {data_, size_}; }
  bool in_string() const { return in_string_; }

 private:
  NameRef(std::string_view name, bool in_string) : data_(name.data()), size_(size_of(name)), in_string_(in_string) {}
  static uint32_t size_of(std::string_view name) {
    if (name.size() > UINT32_MAX) throw std::length_error("name too long to look up");
    return static_cast<uint32_t>(name.size());
  }
  const char* data_;
  uint32_t size_;
  bool in_string_;
};
static_assert(sizeof(NameRef) <= 16);

/// The words of a name, or none for a name longer than SHORT_NAME.
inline NameWords name_words(NameRef name) {
  std::string_view text = name.text();
  if (text.size() > SHORT_NAME) return {};
  return name.in_string() ? padded_name_words(text.data(), text.size()) : short_name_words(text.data(), text.size());
}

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
