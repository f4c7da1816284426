/*
 * Drives the byte store through its appends, reads, replacement and copy-out, and compares the
 * results with a string built alongside. FakeHost supplies the scratch files and counts the open
 * ones, while StringFile gathers the output in memory. The data runs past two blocks, or fills
 * exactly one when the scratch file is to fail.
 */
#include "sections/raw_data.h"

#include <gtest/gtest.h>

#include "base/fatal.h"
#include "fake_host.h"

namespace {

// Collects what write_to writes.
class StringFile : public HostFile {
 public:
  std::string data;
  bool write(std::string_view d) override {
    data.append(d);
    return true;
  }
  size_t read(char*, size_t) override { return 0; }
  bool seek(uint64_t) override { return true; }
  bool seek_end() override { return true; }
  std::optional<uint64_t> tell() override { return data.size(); }
  bool truncate() override { return true; }
  bool close() override { return true; }
};

TEST(RawData, SpillsBeyondOneBlockAndKeepsOrder) {
  FakeHost host;
  RawData raw;
  std::string expected;
  for (int i = 0; i < 150001; ++i) {
    // 64000 is 250 * 256, so i * 7 alone would give each block the same bytes; adding i / 256
    // makes byte 64000 differ from byte 0 (250 against 0).
    uint8_t b = static_cast<uint8_t>((i * 7 + i / 256) & 0xFF);
    raw.append(host, ".text", &b, 1);
    expected.push_back(static_cast<char>(b));
  }
  EXPECT_EQ(150001u, raw.size());
  EXPECT_EQ(2 * RawData::BLOCK, raw.spilled());
  EXPECT_EQ(1, host.scratch_files_open);
  // The offsets lie on both sides of each block edge and at the two ends.
  for (uint64_t at : {0ul, 63999ul, 64000ul, 127999ul, 128000ul, 150000ul}) {
    EXPECT_EQ(static_cast<uint8_t>(expected[at]), raw.byte_at(at)) << at;
  }
  EXPECT_EQ(0, raw.byte_at(150001));
  StringFile out;
  ASSERT_TRUE(raw.write_to(out));
  EXPECT_EQ(expected, out.data);
  // Appending still works after the copy, and lands at the end.
  uint8_t more[3] = {1, 2, 3};
  raw.append(host, ".text", more, 3);
  EXPECT_EQ(3, raw.byte_at(150003));
  raw.clear();
  EXPECT_EQ(0, host.scratch_files_open);
  EXPECT_TRUE(host.files.empty());  // nothing ever had a name
}

// Bytes, runs and words appended in turn, so that each kind of append
// meets a block's end at every offset: all land in order, words low byte
// first, and a held byte can still be replaced.
TEST(RawData, EveryKindOfAppendKeepsOrderAcrossBlocks) {
  FakeHost host;
  RawData raw;
  auto name = [] { return std::string_view(".text"); };
  std::string expected;
  uint8_t next = 0;
  // Three turns add 1 + 2 + 6 = 9 bytes, and the loop stops shortly past 128100, inside the third
  // block.
  for (int i = 0; expected.size() < 2 * RawData::BLOCK + 100; ++i) {
    size_t count = 1 + static_cast<size_t>(i) % 3;
    if (i % 3 == 0) {
      raw.append_byte(host, name, next);
      expected.push_back(static_cast<char>(next++));
    } else if (i % 3 == 1) {
      uint8_t run[3] = {next, static_cast<uint8_t>(next + 1), static_cast<uint8_t>(next + 2)};
      raw.append(host, ".text", run, count);
      for (size_t k = 0; k < count; ++k) expected.push_back(static_cast<char>(next++));
    } else {
      uint16_t words[3];
      for (size_t k = 0; k < count; ++k) {
        // With next at 255 the cast drops bit 16 and leaves 0x00FF, matching next++, which wraps
        // to 0.
        words[k] = static_cast<uint16_t>(next | (next + 1) << 8);
        expected.push_back(static_cast<char>(next++));
        expected.push_back(static_cast<char>(next++));
      }
      raw.append_words(host, name, words, count);
    }
  }
  EXPECT_EQ(expected.size(), raw.size());
  EXPECT_EQ(2 * RawData::BLOCK, raw.spilled());
  uint64_t last = expected.size() - 1;
  raw.set_byte(last, 0x5A);
  expected[last] = 0x5A;
  StringFile out;
  ASSERT_TRUE(raw.write_to(out));
  EXPECT_EQ(expected, out.data);
  EXPECT_EQ(0x5A, raw.byte_at(last));
}

TEST(RawData, SpillFailureIsFatal) {
  FakeHost host;
  host.scratch_fails = true;
  RawData raw;
  // Exactly one full block stays in memory, so the scratch file is first needed by the byte after
  // it.
  std::vector<uint8_t> block(RawData::BLOCK, 0xAA);
  raw.append(host, "big", block.data(), block.size());  // fits in memory
  uint8_t one = 1;
  try {
    raw.append(host, "big", &one, 1);
    FAIL() << "expected a fatal error";
  } catch (const FatalError& e) {
    // %8s pads the three letters with five spaces, after the one in the format.
    EXPECT_EQ("Section      big too large, aborting\n", e.text);
  }
}

}  // namespace
