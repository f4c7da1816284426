// The instructions pass 1 encoded for pass 2 to take as they are: records
// of a few 16-bit words each, written in order by pass 1 and read in the
// same order by pass 2. They are kept in chunks that never move, so that
// the store grows without copying and takes only the memory it fills.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class ReplayStore {
 public:
  static constexpr size_t CHUNK = 32768;  ///< words a chunk

  /// Room for a record of `n` words (at most CHUNK) at the end, for the
  /// caller to fill. A record never straddles two chunks.
  uint16_t* append(size_t n) {
    if (fill_ + n > CHUNK) add_chunk();
    uint16_t* record = last_ + fill_;
    fill_ += n;
    return record;
  }
  /// The record of `n` words at the reading place, or null when the store
  /// holds none there; `skip(n)` then moves past it.
  const uint16_t* peek(size_t n) const {
    Place p = place_of(n);
    if (p.chunk >= chunks_.size() || (p.chunk + 1 == chunks_.size() && p.word + n > fill_)) return nullptr;
    return chunks_[p.chunk].get() + p.word;
  }
  void skip(size_t n) {
    Place p = place_of(n);
    read_ = {p.chunk, p.word + n};
  }
  /// Back to the first record, to read the store again.
  void rewind() { read_ = {}; }
  /// Drops every record.
  void clear() {
    chunks_.clear();
    last_ = nullptr;
    fill_ = CHUNK;
    read_ = {};
  }

 private:
  struct Place {
    size_t chunk = 0;
    size_t word = 0;
  };
  // Kept out of append, which is then a few instructions where it is used.
  [[gnu::noinline]] void add_chunk() {
    chunks_.push_back(std::make_unique<uint16_t[]>(CHUNK));
    last_ = chunks_.back().get();
    fill_ = 0;
  }
  // Where a record of `n` words read next stands: as append placed it.
  Place place_of(size_t n) const { return read_.word + n > CHUNK ? Place{read_.chunk + 1, 0} : read_; }

  std::vector<std::unique_ptr<uint16_t[]>> chunks_;
  uint16_t* last_ = nullptr;  ///< the last chunk, where append writes
  size_t fill_ = CHUNK;  ///< words used of the last chunk; a full one before the first
  Place read_;
};
