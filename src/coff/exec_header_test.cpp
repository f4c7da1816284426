/*
 * Checks the encoded header against literal bytes, the round trip back to fields, and the inputs
 * that decoding must refuse.
 */
#include "coff/exec_header.h"

#include <gtest/gtest.h>

#include "coff/format.h"

namespace {

TEST(ExecHeader, FieldsAtTheirOffsets) {
  ExecHeader h;
  h.tsize = 0x11223344;
  h.dsize = 0x0102;
  h.bsize = 0x0304;
  h.entry = 0xC000;
  h.text_start = 0xC002;
  h.data_start = 0x0200;
  std::string bytes = encode_exec_header(h);
  ASSERT_EQ(EXEC_HEADER_SIZE, bytes.size());
  // The explicit length 28 keeps the literal's zero bytes, the first of which would otherwise end
  // the string.
  EXPECT_EQ(std::string("\x08\x01\x00\x00\x44\x33\x22\x11\x02\x01\x00\x00\x04\x03\x00\x00"
                        "\x00\xC0\x00\x00\x02\xC0\x00\x00\x00\x02\x00\x00",
                        28),
            bytes);
  ExecHeader back;
  ASSERT_TRUE(decode_exec_header(bytes, back));
  EXPECT_EQ(h, back);
}

TEST(ExecHeader, OnlyAnExecutablesHeaderDecodes) {
  std::string bytes = encode_exec_header(ExecHeader{});
  ExecHeader h;
  EXPECT_FALSE(decode_exec_header(bytes.substr(0, 27), h));
  EXPECT_FALSE(decode_exec_header(bytes + '\0', h));
  // Changes the magic's low byte, so 0x0108 reads as 0x0107 while the size stays right.
  bytes[0] = 0x07;
  EXPECT_FALSE(decode_exec_header(bytes, h));
  EXPECT_FALSE(decode_exec_header("", h));
}

}  // namespace
