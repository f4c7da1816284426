/*
 * Builds one sample executable, writes it in each format and compares the result with the memory
 * it should fill. The two text formats are read back by small parsers that check lengths and
 * checksums on their own, so that an error in the writer is not repeated in the check. A few
 * literal records pin the exact spelling as well.
 */
#include "link/images.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>

#include "coff/format.h"

namespace {

// Makes an initialized section; the size follows the data, and the load and run addresses are
// given apart.
ObjectSection loaded(const char* name, uint32_t load, uint32_t run, std::string data) {
  ObjectSection s;
  s.name = name;
  s.paddr = load;
  s.vaddr = run;
  s.size = static_cast<uint32_t>(data.size());
  s.data = std::move(data);
  s.flags = SECTION_FLAG_DATA;
  return s;
}

// .text of 20 bytes at 0xC000, .data running at 0x0200 but loaded at
// 0xC014, .bss (no bytes), and a vector at 0xFFFE.
ObjectFile sample() {
  ObjectFile f;
  std::string text;
  for (int i = 0; i < 20; ++i) text += static_cast<char>(i);
  // The vector's string is given its length, as its first byte is 0 and would otherwise end it.
  f.sections = {loaded(".text", 0xC000, 0xC000, text), loaded(".data", 0xC014, 0x0200, "\xAA\xBB"),
                loaded(".bss", 0x0202, 0x0202, ""), loaded("vectors", 0xFFFE, 0xFFFE, std::string("\x00\xC0", 2))};
  // loaded() marks every section as data, so .bss gets its flag and its size of 8 afterwards; it
  // still has no bytes.
  f.sections[2].flags = SECTION_FLAG_BSS;
  f.sections[2].size = 8;
  return f;
}

int hex_value(const std::string& s, size_t at, size_t digits) { return std::stoi(s.substr(at, digits), nullptr, 16); }

// The memory a file of records fills, read back as a programmer would:
// each record's checksum is checked, so is the end record.
std::map<uint32_t, uint8_t> read_intel_hex(const std::string& text) {
  std::map<uint32_t, uint8_t> memory;
  std::istringstream in(text);
  std::string line;
  bool ended = false;
  while (std::getline(in, line)) {
    EXPECT_FALSE(ended) << "a record after the end record";
    EXPECT_EQ(':', line[0]);
    int count = hex_value(line, 1, 2);
    // The 11 fixed characters are the colon, 2 for the count, 4 for the address, 2 for the type
    // and 2 for the checksum.
    EXPECT_EQ(static_cast<size_t>(11 + 2 * count), line.size()) << line;
    int sum = 0;
    // The checksum pair is included, so a good record sums to 0 in its low byte.
    for (size_t i = 1; i + 1 < line.size(); i += 2) sum += hex_value(line, i, 2);
    EXPECT_EQ(0, sum & 0xFF) << "checksum of " << line;
    uint32_t address = static_cast<uint32_t>(hex_value(line, 3, 4));
    int type = hex_value(line, 7, 2);
    if (type == 1) {
      ended = true;
      // Reading goes on after the end record, so that any further line fails the check at the top
      // of the loop.
      continue;
    }
    EXPECT_EQ(0, type);
    EXPECT_LE(count, 16);
    for (int k = 0; k < count; ++k) memory[address + k] = static_cast<uint8_t>(hex_value(line, 9 + 2 * k, 2));
  }
  EXPECT_TRUE(ended);
  return memory;
}

std::map<uint32_t, uint8_t> read_s_records(const std::string& text, std::string& header, uint32_t& entry) {
  std::map<uint32_t, uint8_t> memory;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    EXPECT_EQ('S', line[0]);
    int count = hex_value(line, 2, 2);
    // The count covers what follows it, so only the S, the type and the two count digits are
    // extra.
    EXPECT_EQ(static_cast<size_t>(4 + 2 * count), line.size()) << line;
    int sum = 0;
    // Stops short of the last pair, which is the checksum to compare with.
    for (size_t i = 2; i + 2 < line.size(); i += 2) sum += hex_value(line, i, 2);
    EXPECT_EQ(~sum & 0xFF, hex_value(line, line.size() - 2, 2)) << "checksum of " << line;
    uint32_t address = static_cast<uint32_t>(hex_value(line, 4, 4));
    std::string data;
    // The count less 3 is the number of data bytes, as it also covers two address bytes and the
    // checksum.
    for (int k = 0; k < count - 3; ++k) data += static_cast<char>(hex_value(line, 8 + 2 * k, 2));
    if (line[1] == '0') header = data;
    if (line[1] == '9') entry = address;
    if (line[1] == '1') {
      for (size_t k = 0; k < data.size(); ++k)
        memory[address + static_cast<uint32_t>(k)] = static_cast<uint8_t>(data[k]);
    }
  }
  return memory;
}

// Addresses are load addresses: .data is expected at 0xC014, not at 0x0200, and .bss not at all.
std::map<uint32_t, uint8_t> expected_memory() {
  std::map<uint32_t, uint8_t> m;
  for (uint32_t i = 0; i < 20; ++i) m[0xC000 + i] = static_cast<uint8_t>(i);
  m[0xC014] = 0xAA;
  m[0xC015] = 0xBB;
  m[0xFFFE] = 0x00;
  m[0xFFFF] = 0xC0;
  return m;
}

TEST(Images, IntelHexReadsBackByLoadAddress) {
  std::string text = intel_hex_image(sample());
  EXPECT_EQ(expected_memory(), read_intel_hex(text));
  // The 20 bytes of .text split into records of 16 and 4, the second at 0xC010.
  EXPECT_EQ(0u, text.find(":10C00000000102030405060708090A0B0C0D0E0FB8\n:04C0100010111213"));
  EXPECT_EQ(":00000001FF\n", text.substr(text.size() - 12));
}

TEST(Images, SRecordsReadBackWithHeaderAndEntry) {
  std::string header;
  uint32_t entry = 0;
  EXPECT_EQ(expected_memory(), read_s_records(srecord_image(sample(), "prog", 0xC004), header, entry));
  EXPECT_EQ("prog", header);
  EXPECT_EQ(0xC004u, entry);
  EXPECT_EQ(0u, srecord_image(sample(), "prog", 0xC004).find("S007000070726F67"));
}

TEST(Images, BinaryFromLowestToHighestLoadedByte) {
  std::string bin = binary_image(sample(), 0xFF);
  // From 0xC000 through 0xFFFF is 0x4000 bytes, the vector's last byte being the end.
  ASSERT_EQ(0x10000u - 0xC000, bin.size());
  std::map<uint32_t, uint8_t> memory = expected_memory();
  // The counter is wider than 16 bits, so it can pass 0xFFFF and end the loop.
  for (uint32_t a = 0xC000; a <= 0xFFFF; ++a) {
    uint8_t expected = memory.count(a) ? memory[a] : 0xFF;
    ASSERT_EQ(expected, static_cast<uint8_t>(bin[a - 0xC000])) << std::hex << a;
  }
  // Offset 0x100 is address 0xC100, in the gap between .data and the vector.
  EXPECT_EQ('\x00', binary_image(sample(), 0x00)[0x100]);
  EXPECT_EQ("", binary_image(ObjectFile{}, 0xFF));
}

}  // namespace
