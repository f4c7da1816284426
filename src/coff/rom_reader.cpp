// Line by line: "@" and up to eight hexadecimal digits start a block; a
// line of byte pairs adds to the current block; "q" ends the image and
// nothing may follow it. A carriage return before a newline is allowed.
#include "coff/rom_reader.h"

#include "base/format.h"

namespace {

constexpr size_t ADDRESS_DIGITS = 8;

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

bool parse_address(std::string_view digits, uint32_t& address) {
  if (digits.empty() || digits.size() > ADDRESS_DIGITS) return false;
  address = 0;
  for (char c : digits) {
    int d = hex_digit(c);
    if (d < 0) return false;
    address = address << 4 | static_cast<uint32_t>(d);
  }
  return true;
}

// "XX XX ... XX": pairs of digits separated by single blanks.
bool parse_bytes(std::string_view line, std::string& out) {
  if (line.empty()) return false;
  for (size_t i = 0;; i += 3) {
    if (i + 2 > line.size()) return false;
    int hi = hex_digit(line[i]), lo = hex_digit(line[i + 1]);
    if (hi < 0 || lo < 0) return false;
    out += static_cast<char>(hi << 4 | lo);
    if (i + 2 == line.size()) return true;
    if (line[i + 2] != ' ') return false;
  }
}

}  // namespace

bool read_rom_image(std::string_view text, std::vector<RomBlock>& blocks, std::string& error) {
  blocks.clear();
  size_t number = 0;
  for (size_t at = 0; at < text.size();) {
    ++number;
    size_t end = text.find('\n', at);
    bool last = end == std::string_view::npos;
    std::string_view line = text.substr(at, last ? std::string_view::npos : end - at);
    at = last ? text.size() : end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line == "q") {
      if (at < text.size()) {
        error = strprintf("line %zu: text after the end mark \"q\"", number + 1);
        return false;
      }
      return true;
    }
    if (!line.empty() && line[0] == '@') {
      uint32_t address = 0;
      if (!parse_address(line.substr(1), address)) {
        error = strprintf("line %zu: bad address line \"%.40s\"", number, std::string(line).c_str());
        return false;
      }
      blocks.push_back({address, ""});
      continue;
    }
    if (blocks.empty()) {
      error = strprintf("line %zu: data before the first address line", number);
      return false;
    }
    if (!parse_bytes(line, blocks.back().bytes)) {
      error = strprintf("line %zu: bad data line \"%.40s\"", number, std::string(line).c_str());
      return false;
    }
  }
  error = strprintf("line %zu: the image ends without the end mark \"q\"", number + (text.empty() || text.back() == '\n'));
  return false;
}
