#include "coff/relocation.h"

#include <gtest/gtest.h>

#include <set>

namespace {

TEST(Relocation, KindsOfTheFormat) {
  std::set<uint16_t> types;
  for (const RelocationKind& k : RELOCATION_KINDS) {
    EXPECT_TRUE(types.insert(k.type).second) << k.name;
    EXPECT_EQ(&k, relocation_kind(k.type));
    EXPECT_TRUE(k.width == 1 || k.width == 2) << k.name;
  }
  EXPECT_EQ(1, relocation_kind(R_RELBYTE)->width);
  EXPECT_FALSE(relocation_kind(R_RELWORD)->pc_relative);
  EXPECT_TRUE(relocation_kind(R_PCREL)->pc_relative);
  EXPECT_EQ(nullptr, relocation_kind(0x11));
  EXPECT_EQ(nullptr, relocation_kind(0));
}

TEST(Relocation, FieldValueAndTargetAreInverse) {
  struct Case {
    uint16_t type;
    uint32_t value, place, field;
  } cases[] = {
      {R_RELWORD, 0x1234, 0xF002, 0x1234},
      {R_RELBYTE, 0x7F, 0x10, 0x7F},
      {R_PCREL, 0xF010, 0xF002, 0x000E},      // forward
      {R_PCREL, 0xF000, 0xF00A, 0xFFFFFFF6},  // backward: a negative distance
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(relocation_kind(c.type)->name);
    const RelocationKind& k = *relocation_kind(c.type);
    EXPECT_EQ(c.field, field_value(k, c.value, c.place));
    EXPECT_EQ(c.value, field_target(k, field_value(k, c.value, c.place), c.place));
  }
}

TEST(Relocation, ApplyMovesTheField) {
  struct Case {
    const char* what;
    uint16_t type;
    uint8_t before[2];
    uint32_t delta, old_place, new_place;
    uint8_t after[2];
    bool fits;
  } cases[] = {
      {"word: the target moves", R_RELWORD, {0x04, 0x00}, 0xF000, 2, 0xF002, {0x04, 0xF0}, true},
      {"word: the field alone moves", R_RELWORD, {0x04, 0x00}, 0, 2, 0x8002, {0x04, 0x00}, true},
      {"byte", R_RELBYTE, {0x05, 0xEE}, 0x20, 0, 0x100, {0x25, 0xEE}, true},
      {"byte overflows", R_RELBYTE, {0x7F, 0xEE}, 0x100, 0, 0, {0x7F, 0xEE}, false},
      // A PC-relative field: target 0x0010 seen from 0x0002 holds 0x000E;
      // the target moves by 0x100 and the field by 0x40.
      {"pc-relative", R_PCREL, {0x0E, 0x00}, 0x100, 2, 0x42, {0xCE, 0x00}, true},
      // A backward distance stays negative.
      {"pc-relative backward", R_PCREL, {0xF6, 0xFF}, 0, 0xA, 0xA, {0xF6, 0xFF}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    uint8_t bytes[2] = {c.before[0], c.before[1]};
    EXPECT_EQ(c.fits, apply_relocation(*relocation_kind(c.type), bytes, c.delta, c.old_place, c.new_place));
    EXPECT_EQ(c.after[0], bytes[0]);
    EXPECT_EQ(c.after[1], bytes[1]);
  }
  uint8_t one[1] = {0};
  EXPECT_FALSE(apply_relocation(*relocation_kind(R_RELWORD), one, 0, 0, 0));  // the field is cut short
}

}  // namespace
