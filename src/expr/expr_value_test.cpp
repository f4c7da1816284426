#include "expr/expr_value.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

// Every field of a value, named in declaration order. The binding must
// name each field exactly once, so a field added to ExprValue or taken
// from it fails the build here until this list, and take_value with it,
// is brought up to date; the size check alone would miss a field that
// fits in the padding before the pointers.
static_assert(sizeof(ExprValue) == 48, "ExprValue changed: update take_value and this test");

void expect_same_fields(const ExprValue& a, const ExprValue& b) {
  const auto& [value, aux, reloc_count, real, negative, width, kind, is_register, defined, constant_only, symbol,
               section] = a;
  EXPECT_EQ(value, b.value);
  EXPECT_EQ(aux, b.aux);
  EXPECT_EQ(reloc_count, b.reloc_count);
  EXPECT_EQ(real.mantissa, b.real.mantissa);
  EXPECT_EQ(real.exponent, b.real.exponent);
  EXPECT_EQ(real.sign, b.real.sign);
  EXPECT_EQ(negative, b.negative);
  EXPECT_EQ(width, b.width);
  EXPECT_EQ(kind, b.kind);
  EXPECT_EQ(is_register, b.is_register);
  EXPECT_EQ(defined, b.defined);
  EXPECT_EQ(constant_only, b.constant_only);
  EXPECT_EQ(symbol, b.symbol);
  EXPECT_EQ(section, b.section);
}

// A value whose every field differs from a fresh value's and, with
// `salt`, from another one made with a different salt.
ExprValue distinctive_value(uint8_t salt) {
  // Never followed: the pointers are compared only.
  auto address = [&](uintptr_t base) { return base + 0x40 * uintptr_t{salt}; };
  ExprValue v;
  v.value = 0x11111111u * salt;
  v.aux = 0x02020202u + salt;
  v.reloc_count = -3 - salt;
  v.real.mantissa = {uint16_t(0x4000 + salt), uint16_t(5 + salt), uint16_t(6 + salt), uint16_t(7 + salt),
                     uint16_t(8 + salt)};
  v.real.exponent = static_cast<int16_t>(100 + salt);
  v.real.sign = static_cast<uint8_t>(salt & 1);
  v.negative = (salt & 1) != 0;
  v.width = static_cast<uint8_t>(salt & 1 ? 24 : 5);
  v.kind = static_cast<uint8_t>(salt & 1 ? EXPR_RELOC | EXPR_LOAD : EXPR_EXTERN);
  v.is_register = (salt & 1) != 0;
  v.defined = (salt & 1) == 0;
  v.constant_only = (salt & 1) != 0;
  v.symbol = reinterpret_cast<Symbol*>(address(0x1000));
  v.section = reinterpret_cast<Section*>(address(0x8000));
  return v;
}

// take_value copies field by field what assignment copies whole: every
// field of the target changes to the source's, whatever it held before.
TEST(ExprValue, TakeValueCopiesEveryField) {
  for (uint8_t salt : {1, 2}) {
    SCOPED_TRACE(int{salt});
    ExprValue source = distinctive_value(salt);
    ExprValue assigned = distinctive_value(static_cast<uint8_t>(salt + 1));
    assigned = source;
    ExprValue taken = distinctive_value(static_cast<uint8_t>(salt + 1));
    take_value(taken, source);
    expect_same_fields(assigned, taken);
    expect_same_fields(source, taken);
  }
  // The fixture itself: values of two salts share no field.
  ExprValue one = distinctive_value(1);
  ExprValue two = distinctive_value(2);
  EXPECT_NE(one.value, two.value);
  EXPECT_NE(one.negative, two.negative);
  EXPECT_NE(one.real.sign, two.real.sign);
  EXPECT_NE(one.defined, two.defined);
}

}  // namespace
