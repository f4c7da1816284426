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

// What a field comes to, by type and target: a section target moves the
// assembled address by the section's move, a symbol target replaces the
// symbol's value in the object by its new one and keeps the signed addend,
// and a PC-relative field is a distance from its own new place.
TEST(Relocation, RelocatedValueByTypeAndTarget) {
  auto section = [](int64_t delta) { return RelocationTarget{false, delta, 0, 0}; };
  auto symbol = [](int64_t old_value, int64_t new_value) { return RelocationTarget{true, 0, old_value, new_value}; };
  struct Case {
    const char* what;
    uint16_t type;
    uint8_t before[2];
    RelocationTarget target;
    uint32_t old_place, new_place;
    int64_t value;
    uint8_t after[2];
    bool fits;
  } cases[] = {
      {"word, section moved", R_RELWORD, {0x04, 0x00}, section(0xF000), 2, 0xF002, 0xF004, {0x04, 0xF0}, true},
      {"word, the field alone moves", R_RELWORD, {0x04, 0x00}, section(0), 2, 0x8002, 4, {0x04, 0x00}, true},
      {"word, a section address is unsigned", R_RELWORD, {0xFE, 0xFF}, section(-0x10), 0, 0, 0xFFEE, {0xEE, 0xFF}, true},
      {"word, 65535 is the top", R_RELWORD, {0xFF, 0x0F}, section(0xF000), 0, 0, 65535, {0xFF, 0xFF}, true},
      {"word, 65536 is past it", R_RELWORD, {0x00, 0x10}, section(0xF000), 0, 0, 65536, {0x00, 0x00}, false},
      {"word, -32768 is the bottom", R_RELWORD, {0x00, 0x80}, symbol(0, 0), 0, 0, -32768, {0x00, 0x80}, true},
      {"word, -32769 is below it", R_RELWORD, {0x00, 0x80}, symbol(0, -1), 0, 0, -32769, {0xFF, 0x7F}, false},
      {"word, symbol plus addend", R_RELWORD, {0x03, 0x00}, symbol(0, 0xC100), 0, 0xC010, 0xC103, {0x03, 0xC1}, true},
      {"word, symbol less addend", R_RELWORD, {0xFE, 0xFF}, symbol(0, 0xC100), 0, 0, 0xC0FE, {0xFE, 0xC0}, true},
      {"word, a defined symbol's value is no addend", R_RELWORD, {0x06, 0x00}, symbol(2, 0xC100), 0, 0, 0xC104, {0x04, 0xC1}, true},
      {"word, offset below a defined symbol", R_RELWORD, {0xEE, 0xFF}, symbol(2, 0xC100), 0, 0, 0xC0EC, {0xEC, 0xC0}, true},
      {"byte, section moved", R_RELBYTE, {0x05, 0xEE}, section(0x20), 0, 0x100, 0x25, {0x25, 0xEE}, true},
      {"byte, 255 is the top", R_RELBYTE, {0x0F, 0xEE}, section(0xF0), 0, 0, 255, {0xFF, 0xEE}, true},
      {"byte, 256 is past it", R_RELBYTE, {0x10, 0xEE}, section(0xF0), 0, 0, 256, {0x00, 0xEE}, false},
      {"byte, -128 is the bottom", R_RELBYTE, {0x80, 0xEE}, symbol(0, 0), 0, 0, -128, {0x80, 0xEE}, true},
      {"byte, symbol less addend below -128", R_RELBYTE, {0x80, 0xEE}, symbol(0, -1), 0, 0, -129, {0x7F, 0xEE}, false},
      // A PC-relative field: the target 0x0010 seen from 0x0002 holds
      // 0x000E; the target moves by 0x100 and the field by 0x40.
      {"pc-relative, section", R_PCREL, {0x0E, 0x00}, section(0x100), 2, 0x42, 0xCE, {0xCE, 0x00}, true},
      {"pc-relative, own section", R_PCREL, {0xF6, 0xFF}, section(0x40), 0xA, 0x4A, -10, {0xF6, 0xFF}, true},
      {"pc-relative, symbol", R_PCREL, {0xFA, 0xFF}, symbol(0, 0x0200), 6, 0xC006, 0x41FA, {0xFA, 0x41}, true},
      // From 0xC000 to 0x0200 is 0x4200 in 16 bits: no range error.
      {"pc-relative wraps over 32K", R_PCREL, {0x00, 0x00}, symbol(0, 0x0200), 0, 0xC000, 0x4200, {0x00, 0x42}, true},
      {"pc-relative backward over 32K", R_PCREL, {0x00, 0x00}, symbol(0, 0xC000), 0, 0x0200, -0x4200, {0x00, 0xBE}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const RelocationKind& kind = *relocation_kind(c.type);
    uint8_t bytes[2] = {c.before[0], c.before[1]};
    int64_t value = apply_relocation(kind, std::span<uint8_t>(bytes, kind.width), c.target, c.old_place, c.new_place);
    EXPECT_EQ(c.value, value);
    EXPECT_EQ(c.fits, relocated_value_fits(kind, value));
    EXPECT_EQ(c.after[0], bytes[0]);
    EXPECT_EQ(c.after[1], bytes[1]);
  }
}

}  // namespace
