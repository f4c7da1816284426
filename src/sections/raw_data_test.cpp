#include "sections/raw_data.h"

#include <gtest/gtest.h>

#include "driver/fatal.h"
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
    uint8_t b = static_cast<uint8_t>((i * 7 + i / 256) & 0xFF);
    raw.append(host, ".text", &b, 1);
    expected.push_back(static_cast<char>(b));
  }
  EXPECT_EQ(150001u, raw.size());
  EXPECT_EQ(2 * RawData::BLOCK, raw.spilled());
  EXPECT_EQ(1, host.scratch_files_open);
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

TEST(RawData, SpillFailureIsFatal) {
  FakeHost host;
  host.scratch_fails = true;
  RawData raw;
  std::vector<uint8_t> block(RawData::BLOCK, 0xAA);
  raw.append(host, "big", block.data(), block.size());  // fits in memory
  uint8_t one = 1;
  try {
    raw.append(host, "big", &one, 1);
    FAIL() << "expected a fatal error";
  } catch (const FatalError& e) {
    EXPECT_EQ("Section      big too large, aborting\n", e.text);
  }
}

}  // namespace
