// The pieces of the fixed layouts give the bytes of the printf formats they
// stand for, at the edges: empty text, text as wide as the field or wider,
// zero, the largest values.
#include "base/format.h"

#include <gtest/gtest.h>

#include <cinttypes>
#include <string>

namespace {

// Widths 4 and 6 cover "abcd" filling its field exactly and falling two short; "abcdefgh"
// overflows every width and must come through uncut.
TEST(Format, AlignedTextAsPrintfPadsIt) {
  for (const char* text : {"", "a", "abcd", "abcdefgh"}) {
    for (size_t width : {0u, 1u, 4u, 6u}) {
      SCOPED_TRACE(std::string(text) + " in " + std::to_string(width));
      // The "<" already in the string shows that the helper appends and pads by the new text
      // alone, not by the whole string's length.
      std::string left = "<";
      append_left_aligned(left, text, width);
      // The * in a printf format takes an int, hence the cast from size_t.
      EXPECT_EQ(strprintf("<%-*s", static_cast<int>(width), text), left);
      std::string right = "<";
      append_right_aligned(right, text, width);
      EXPECT_EQ(strprintf("<%*s", static_cast<int>(width), text), right);
    }
  }
}

// UINT64_MAX has 20 decimal and 16 hexadecimal digits, so it fills both digit buffers completely;
// zero must still print as "0" at width 0.
TEST(Format, NumbersAsPrintfWritesThem) {
  for (uint64_t value : {uint64_t{0}, uint64_t{7}, uint64_t{10}, uint64_t{0xFFFF}, uint64_t{0x10000},
                         uint64_t{999999}, uint64_t{1000000}, uint64_t{UINT32_MAX}, UINT64_MAX}) {
    for (size_t width : {0u, 1u, 4u, 6u}) {
      SCOPED_TRACE(std::to_string(value) + " in " + std::to_string(width));
      std::string decimal = "<";
      append_decimal(decimal, value, width);
      EXPECT_EQ(strprintf("<%*" PRIu64, static_cast<int>(width), value), decimal);
      std::string hex = "<";
      append_hex(hex, value, width);
      EXPECT_EQ(strprintf("<%0*" PRIx64, static_cast<int>(width), value), hex);
    }
  }
}

// The two values ending in 615 and 616 sit on either side of the 64-bit limit.
TEST(Format, ParseDecimalTakesDigitsAlone) {
  struct Case {
    const char* text;
    std::optional<uint64_t> value;
  } cases[] = {
      {"0", 0},
      {"007", 7},
      {"1700000000", 1700000000},
      {"18446744073709551615", UINT64_MAX},
      {"18446744073709551616", std::nullopt},
      {"99999999999999999999", std::nullopt},
      {"", std::nullopt},
      {"-1", std::nullopt},
      {"+1", std::nullopt},
      {" 1", std::nullopt},
      {"1 ", std::nullopt},
      {"1e3", std::nullopt},
      {"0x10", std::nullopt},
  };
  for (const Case& c : cases) {
    // Names the failing text, since EXPECT_EQ lets the loop carry on.
    SCOPED_TRACE(c.text);
    EXPECT_EQ(c.value, parse_decimal(c.text));
  }
}

}  // namespace
