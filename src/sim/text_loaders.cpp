// Both formats are lines of hexadecimal records with a count, an address,
// data and a checksum; the line cutting, digit reading and block building
// are shared, the record kinds are each format's own table.
#include "sim/text_loaders.h"

#include <vector>

#include "base/format.h"

namespace {

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

/// The text's lines one by one, with their numbers; blank lines skipped.
struct LineReader {
  std::string_view text;
  size_t at = 0, number = 0;

  bool next(std::string_view& line) {
    while (at < text.size()) {
      ++number;
      size_t end = text.find('\n', at);
      if (end == std::string_view::npos) end = text.size();
      line = text.substr(at, end - at);
      at = end + 1;
      while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) line.remove_suffix(1);
      if (!line.empty()) return true;
    }
    return false;
  }
};

/// The bytes of a record after its mark, two digits each; false on a bad digit.
bool record_bytes(std::string_view digits, std::vector<uint8_t>& out) {
  out.clear();
  if (digits.size() % 2) return false;
  for (size_t i = 0; i < digits.size(); i += 2) {
    int hi = hex_digit(digits[i]), lo = hex_digit(digits[i + 1]);
    if (hi < 0 || lo < 0) return false;
    out.push_back(static_cast<uint8_t>(hi << 4 | lo));
  }
  return true;
}

/// Collects data records into blocks, a new block where one does not
/// continue the last.
struct BlockBuilder {
  const std::string& name;
  Image& image;
  std::string& error;

  bool fail(size_t line, const char* what) {
    error = strprintf("%s:%zu: %s", name.c_str(), line, what);
    return false;
  }
  bool add(size_t line, uint32_t address, const uint8_t* data, size_t size) {
    if (address + size > 0x10000) return fail(line, "address above 0xFFFF");
    if (size == 0) return true;
    std::vector<ImageBlock>& blocks = image.blocks;
    if (blocks.empty() || blocks.back().address + blocks.back().bytes.size() != address) {
      blocks.push_back({address, {}});
    }
    blocks.back().bytes.append(reinterpret_cast<const char*>(data), size);
    return true;
  }
};

enum HexRecord : uint8_t { HEX_DATA = 0, HEX_END = 1, HEX_SEGMENT = 2, HEX_START_SEGMENT = 3, HEX_LINEAR = 4,
                           HEX_START_LINEAR = 5 };

}  // namespace

// :LLAAAATT<data>CC, the checksum making the bytes add up to 0 mod 256.
bool load_intel_hex(const std::string& name, std::string_view text, Image& image, std::string& error) {
  image.format = IMAGE_HEX;
  BlockBuilder out{name, image, error};
  LineReader lines{text};
  std::string_view line;
  std::vector<uint8_t> b;
  while (lines.next(line)) {
    size_t n = lines.number;
    if (line[0] != ':') return out.fail(n, "record does not start with ':'");
    if (!record_bytes(line.substr(1), b)) return out.fail(n, "bad digit");
    if (b.size() < 5 || b.size() != 5u + b[0]) return out.fail(n, "record length does not match its count");
    uint8_t sum = 0;
    for (uint8_t v : b) sum = static_cast<uint8_t>(sum + v);
    if (sum != 0) return out.fail(n, "checksum");
    uint32_t address = static_cast<uint32_t>(b[1] << 8 | b[2]);
    const uint8_t* data = b.data() + 4;
    switch (b[3]) {
      case HEX_DATA:
        if (!out.add(n, address, data, b[0])) return false;
        break;
      case HEX_END: return true;
      case HEX_SEGMENT:
      case HEX_LINEAR:
        if (b[0] != 2) return out.fail(n, "record length does not match its type");
        if (data[0] || data[1]) return out.fail(n, "address above 0xFFFF");
        break;
      case HEX_START_SEGMENT:
      case HEX_START_LINEAR: break;
      default: return out.fail(n, "unknown record type");
    }
  }
  return out.fail(lines.number, "no end record");
}

// S<type><count><address><data><checksum>, the count covering address,
// data and checksum, the checksum the ones' complement of their sum.
bool load_srecords(const std::string& name, std::string_view text, Image& image, std::string& error) {
  image.format = IMAGE_SREC;
  BlockBuilder out{name, image, error};
  LineReader lines{text};
  std::string_view line;
  std::vector<uint8_t> b;
  while (lines.next(line)) {
    size_t n = lines.number;
    if (line.size() < 2 || line[0] != 'S') return out.fail(n, "record does not start with 'S'");
    if (!record_bytes(line.substr(2), b)) return out.fail(n, "bad digit");
    if (b.size() < 4 || b.size() != 1u + b[0]) return out.fail(n, "record length does not match its count");
    uint8_t sum = 0;
    for (size_t k = 0; k + 1 < b.size(); ++k) sum = static_cast<uint8_t>(sum + b[k]);
    if (static_cast<uint8_t>(~sum) != b.back()) return out.fail(n, "checksum");
    uint32_t address = static_cast<uint32_t>(b[1] << 8 | b[2]);
    switch (line[1]) {
      case '0':
      case '5': break;
      case '1':
        if (!out.add(n, address, b.data() + 3, b.size() - 4)) return false;
        break;
      case '9': image.entry = static_cast<uint16_t>(address); return true;
      case '2':
      case '3':
      case '7':
      case '8': return out.fail(n, "address above 0xFFFF");
      default: return out.fail(n, "unknown record type");
    }
  }
  return true;
}
