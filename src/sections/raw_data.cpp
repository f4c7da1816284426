// The section byte store: a block in memory, earlier blocks in a nameless
// scratch file through the host, read back for the listing and the writer.
#include "sections/raw_data.h"

#include <algorithm>
#include <cstring>

#include "base/fatal.h"
#include "base/format.h"

// The whole block goes to the file's end, so file offsets equal section offsets. The counters
// change only after the write succeeds; bytes_ and room_ stay for the next block.
void RawData::spill(Host& host, std::string_view section_name) {
  if (!spill_file_) spill_file_ = host.create_scratch_file();
  std::string_view bytes(reinterpret_cast<const char*>(bytes_.get()), held_);
  if (!spill_file_ || !spill_file_->seek_end() || !spill_file_->write(bytes)) {
    throw FatalError{strprintf("Section %8s too large, aborting\n", std::string(section_name).c_str())};
  }
  spilled_ += held_;
  held_ = 0;
}

void RawData::grow(size_t need) {
  // Room goes 64, 128 and so on to 32768, then 64000 instead of 65536. The cap still covers
  // `need`, as callers never ask for more than BLOCK.
  size_t room = std::min(BLOCK, std::max({need, 2 * room_, size_t{64}}));
  std::unique_ptr<uint8_t[]> bytes(new uint8_t[room]);
  if (held_ > 0) std::memcpy(bytes.get(), bytes_.get(), held_);
  bytes_ = std::move(bytes);
  room_ = room;
}

void RawData::append(Host& host, std::string_view section_name, const uint8_t* bytes, size_t count) {
  while (count > 0) {
    // A full block is spilled only when another byte arrives, so a section of exactly 64000 bytes
    // needs no scratch file.
    if (held_ >= BLOCK) spill(host, section_name);
    size_t take = std::min(count, BLOCK - held_);
    if (held_ + take > room_) grow(held_ + take);
    std::memcpy(bytes_.get() + held_, bytes, take);
    held_ += take;
    bytes += take;
    count -= take;
  }
}

uint8_t RawData::byte_at(uint64_t offset) const {
  if (offset >= size()) return 0;
  // With 64000 bytes spilled, offset 64005 is byte 5 of the block.
  if (offset >= spilled_) return bytes_[static_cast<size_t>(offset - spilled_)];
  // Rare: a listing line whose bytes straddle a spill.
  char c = 0;
  if (!spill_file_->seek(offset) || spill_file_->read(&c, 1) != 1) c = 0;
  spill_file_->seek_end();
  return static_cast<uint8_t>(c);
}

void RawData::set_byte(uint64_t offset, uint8_t value) {
  if (offset >= size()) return;
  if (offset >= spilled_) {
    bytes_[static_cast<size_t>(offset - spilled_)] = value;
    return;
  }
  char c = static_cast<char>(value);
  spill_file_->seek(offset);
  spill_file_->write(std::string_view(&c, 1));
  spill_file_->seek_end();
}

bool RawData::write_to(HostFile& out) const {
  if (spilled_ > 0) {
    if (!spill_file_->seek(0)) return false;
    std::vector<char> chunk(BLOCK);
    uint64_t left = spilled_;
    while (left > 0) {
      // A read may return fewer bytes than asked, so `left` drops by what came; 0 with bytes still
      // due counts as failure, or the loop would not end.
      size_t n = spill_file_->read(chunk.data(), static_cast<size_t>(std::min<uint64_t>(left, chunk.size())));
      if (n == 0 || !out.write(std::string_view(chunk.data(), n))) return false;
      left -= n;
    }
    spill_file_->seek_end();
  }
  // The block in memory holds the newest bytes and so comes last.
  return out.write(std::string_view(reinterpret_cast<const char*>(bytes_.get()), held_));
}

void RawData::clear() {
  bytes_.reset();
  held_ = 0;
  room_ = 0;
  if (spill_file_) spill_file_->close();
  spill_file_.reset();
  spilled_ = 0;
}
