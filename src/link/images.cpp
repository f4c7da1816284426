/*
 * Turns the executable's section data into three image formats. Each writer starts from
 * loaded_blocks(), which picks the sections with bytes and sorts them by load address. The two
 * text formats then cut each block into records with a checksum, while the binary format lays the
 * blocks into one filled string.
 */
#include "link/images.h"

#include <algorithm>
#include <vector>

#include "base/format.h"
#include "coff/format.h"

namespace {

constexpr size_t RECORD_BYTES = 16;

/// A run of loaded bytes at its load address.
struct Block {
  uint32_t address;
  // Points into the ObjectFile, which must outlive the block and stay unchanged meanwhile.
  const std::string* bytes;
};

std::vector<Block> loaded_blocks(const ObjectFile& f) {
  std::vector<Block> blocks;
  for (const ObjectSection& s : f.sections) {
    if (!(s.flags & SECTION_FLAG_BSS) && !s.data.empty()) blocks.push_back({s.paddr, &s.data});
  }
  // The stable sort keeps blocks with equal addresses in section order.
  std::stable_sort(blocks.begin(), blocks.end(), [](const Block& a, const Block& b) { return a.address < b.address; });
  return blocks;
}

std::string hex_bytes(const std::string& bytes, size_t from, size_t count) {
  std::string out;
  // The cast keeps a byte of 0x80 or more from being sign-extended where char is signed.
  for (size_t i = from; i < from + count; ++i) out += strprintf("%02X", static_cast<uint8_t>(bytes[i]));
  return out;
}

uint8_t byte_sum(const std::string& bytes, size_t from, size_t count) {
  unsigned sum = 0;
  for (size_t i = from; i < from + count; ++i) sum += static_cast<uint8_t>(bytes[i]);
  return static_cast<uint8_t>(sum);
}

// ":LLAAAATT data CC", CC making the sum of all the record's bytes 0.
std::string hex_record(uint8_t type, uint32_t address, const std::string& bytes, size_t from, size_t count) {
  // For 16 bytes 00 to 0F at 0xC000 the sum is 0x10 + 0xC0 + 0x78 = 0x148, so the checksum is
  // 0x100 - 0x48 = 0xB8. The last mask turns 0x100 into 00 when the low byte is 0.
  unsigned sum =
      static_cast<unsigned>(count) + (address >> 8 & 0xFF) + (address & 0xFF) + type + byte_sum(bytes, from, count);
  return strprintf(":%02zX%04X%02X%s%02X\n", count, address & 0xFFFF, type, hex_bytes(bytes, from, count).c_str(),
                   (0x100 - (sum & 0xFF)) & 0xFF);
}

// "Sn CC AAAA data KK": CC counts the address, data and checksum bytes, KK
// is the ones' complement of their sum with CC.
std::string s_record(char type, uint32_t address, const std::string& bytes, size_t from, size_t count) {
  // Two address bytes and the checksum are the extra 3: four data bytes give a count of 07.
  unsigned length = static_cast<unsigned>(count) + 3;
  unsigned sum = length + (address >> 8 & 0xFF) + (address & 0xFF) + byte_sum(bytes, from, count);
  return strprintf("S%c%02X%04X%s%02X\n", type, length, address & 0xFFFF, hex_bytes(bytes, from, count).c_str(),
                   ~sum & 0xFF);
}

}  // namespace

std::string intel_hex_image(const ObjectFile& f) {
  std::string out;
  for (const Block& b : loaded_blocks(f)) {
    for (size_t i = 0; i < b.bytes->size(); i += RECORD_BYTES) {
      out += hex_record(0x00, static_cast<uint32_t>(b.address + i), *b.bytes, i,
                        std::min(RECORD_BYTES, b.bytes->size() - i));
    }
  }
  return out + hex_record(0x01, 0, "", 0, 0);
}

std::string srecord_image(const ObjectFile& f, const std::string& name, uint32_t entry) {
  // The count field has two hex digits, so a name is cut to 252 bytes: 252 + 3 = 255.
  std::string out = s_record('0', 0, name, 0, std::min<size_t>(name.size(), 252));
  for (const Block& b : loaded_blocks(f)) {
    for (size_t i = 0; i < b.bytes->size(); i += RECORD_BYTES) {
      out +=
          s_record('1', static_cast<uint32_t>(b.address + i), *b.bytes, i, std::min(RECORD_BYTES, b.bytes->size() - i));
    }
  }
  return out + s_record('9', entry, "", 0, 0);
}

std::string binary_image(const ObjectFile& f, uint8_t gap_fill) {
  std::vector<Block> blocks = loaded_blocks(f);
  // Without blocks there is no lowest address, and front() must not be called.
  if (blocks.empty()) return "";
  uint32_t low = blocks.front().address;
  uint32_t high = low;
  // high is one past the last byte. Every block is compared, because one that starts earlier may
  // reach further.
  for (const Block& b : blocks) high = std::max<uint32_t>(high, b.address + static_cast<uint32_t>(b.bytes->size()));
  std::string out(high - low, static_cast<char>(gap_fill));
  // Where blocks overlap, the one with the higher load address is written last and wins.
  for (const Block& b : blocks) out.replace(b.address - low, b.bytes->size(), *b.bytes);
  return out;
}
