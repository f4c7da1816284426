// The word layout of a name: a name of up to 16 bytes read as two
// zero-padded 64-bit words, the loads that read them without a byte outside
// the name, case folding a word at a time, and the mixing step of a name
// hash. The tokenizer stores a short token in this layout, so that the name
// index (symbols/hash_table.h) reads it back in two loads; the index hashes
// and compares names through it.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <string_view>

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

/// Changes the lower-case letters of the `size` bytes at `text` to upper
/// case in place.
void fold_upper(char* text, size_t size);
inline void fold_upper(std::string& text) { fold_upper(text.data(), text.size()); }
