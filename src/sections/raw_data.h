// The raw data of one section: bytes in memory up to a block of 64000, the
// rest moved to a nameless scratch file, so that sections of any size are
// assembled in little memory.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/host.h"

class RawData {
 public:
  static constexpr size_t BLOCK = 64000;

  /// Appends bytes; a full block is first moved to the scratch file.
  /// Throws FatalError ("Section %8s too large, aborting") when that fails.
  void append(Host& host, std::string_view section_name, const uint8_t* bytes, size_t count);
  /// Appends one byte, the usual case of append. The name is only needed
  /// for the message of a failed spill, so it comes from `name_of()`,
  /// called only then.
  template <class NameOf>
  void append_byte(Host& host, const NameOf& name_of, uint8_t byte) {
    if (held_ >= BLOCK) spill(host, name_of());
    if (held_ == room_) grow(held_ + 1);
    bytes_[held_++] = byte;
  }
  /// Appends the `count` words at `words`, each low byte first: an
  /// instruction's words, settled at once where the block has room.
  template <class NameOf>
  void append_words(Host& host, const NameOf& name_of, const uint16_t* words, size_t count) {
    size_t n = 2 * count;
    if (held_ + n > BLOCK) {
      for (size_t k = 0; k < count; ++k) {
        append_byte(host, name_of, static_cast<uint8_t>(words[k] & 0xFF));
        append_byte(host, name_of, static_cast<uint8_t>(words[k] >> 8));
      }
      return;
    }
    if (held_ + n > room_) grow(held_ + n);
    uint8_t* out = bytes_.get() + held_;
    for (size_t k = 0; k < count; ++k) {
      out[2 * k] = static_cast<uint8_t>(words[k] & 0xFF);
      out[2 * k + 1] = static_cast<uint8_t>(words[k] >> 8);
    }
    held_ += n;
  }
  /// Replaces a byte already held.
  void set_byte(uint64_t offset, uint8_t value);
  /// Bytes held in all, spilled ones included.
  uint64_t size() const { return spilled_ + held_; }
  uint64_t spilled() const { return spilled_; }
  /// The byte at `offset` from the start of the section's data; 0 past the end.
  uint8_t byte_at(uint64_t offset) const;
  /// Writes every byte in order; false when a write failed.
  bool write_to(HostFile& out) const;
  /// Drops the data and closes the scratch file.
  void clear();

 private:
  void spill(Host& host, std::string_view section_name);
  /// Makes room for at least `need` bytes (at most BLOCK) in memory,
  /// keeping those held.
  void grow(size_t need);

  // The block in memory: held_ bytes in use of room_. It grows by doubling
  // up to BLOCK, like a vector, but is written in place.
  std::unique_ptr<uint8_t[]> bytes_;
  size_t held_ = 0;
  size_t room_ = 0;
  std::unique_ptr<HostFile> spill_file_;
  uint64_t spilled_ = 0;
};
