// The raw data of one section: bytes in memory up to a block of 64000, the
// rest moved to a nameless scratch file, so that sections of any size are
// assembled in little memory.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "driver/host.h"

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
    if (buffer_.size() >= BLOCK) spill(host, name_of());
    buffer_.push_back(byte);
  }
  /// Replaces a byte already held.
  void set_byte(uint64_t offset, uint8_t value);
  /// Bytes held in all, spilled ones included.
  uint64_t size() const { return spilled_ + buffer_.size(); }
  uint64_t spilled() const { return spilled_; }
  /// The byte at `offset` from the start of the section's data; 0 past the end.
  uint8_t byte_at(uint64_t offset) const;
  /// Writes every byte in order; false when a write failed.
  bool write_to(HostFile& out) const;
  /// Drops the data and closes the scratch file.
  void clear();

 private:
  void spill(Host& host, std::string_view section_name);

  std::vector<uint8_t> buffer_;
  std::unique_ptr<HostFile> spill_file_;
  uint64_t spilled_ = 0;
};
