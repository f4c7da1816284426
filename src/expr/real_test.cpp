// Tests of real arithmetic, comparisons and the integral functions. Results
// are checked bit for bit against exact rational arithmetic on unbounded
// integers (real_test_exact.h), over generated operands and hand-made
// halfway, cancellation and range-limit cases.
#include "expr/real.h"

#include <gtest/gtest.h>

#include <climits>

#include "expr/real_test_exact.h"

using namespace real_test;

namespace {

using BinaryOp = bool (*)(RealFlags&, const Real&, const Real&, Real&);

// Builds a real from raw words. The binary point stands before the first word and the exponent
// counts bits, so {1, 0x8000} with exponent 16 is 1.5. Nothing is normalized here: a finite
// nonzero value needs a nonzero first word and an exponent that is a multiple of 16.
Real make(std::array<uint16_t, 5> words, int exponent, int sign = 0) {
  Real r;
  r.mantissa = words;
  r.exponent = static_cast<int16_t>(exponent);
  r.sign = static_cast<uint8_t>(sign);
  return r;
}

const Real ONE = make({1, 0, 0, 0, 0}, 16);
const Real TWO = make({2, 0, 0, 0, 0}, 16);
const Real ONE_AND_HALF = make({1, 0x8000, 0, 0, 0}, 16);
// The special exponent marks infinities and NaNs: an all-zero mantissa is an infinity, anything
// else a NaN.
const Real INF = make({0, 0, 0, 0, 0}, REAL_SPECIAL_EXPONENT);
const Real NEG_INF = make({0, 0, 0, 0, 0}, REAL_SPECIAL_EXPONENT, 1);
// The pattern the operations produce when they make a NaN themselves.
const Real NAN_1 = make({1, 0, 0, 0, 0}, REAL_SPECIAL_EXPONENT);
// A second NaN pattern, so that a test can tell an operand's NaN passed through from a newly made
// one.
const Real NAN_2 = make({2, 0, 0, 0, 0}, REAL_SPECIAL_EXPONENT);
const Real LARGEST = make({0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF}, REAL_MAX_EXPONENT);
// The first word of a normalized value is not zero, so 1 in that word with the lowest exponent is
// the smallest magnitude, 2^(REAL_MIN_EXPONENT - 16).
const Real SMALLEST = make({1, 0, 0, 0, 0}, REAL_MIN_EXPONENT);

Real negated(const Real& r) {
  Real n;
  real_negate(r, n);
  return n;
}

// Runs one operation with clear flags and checks the value bit for bit, the exact set of flags,
// and that the return value is true only when no flag is expected.
void expect_model(BinaryOp op, const Real& a, const Real& b, const Expected& want) {
  SCOPED_TRACE(show(a) + "  op  " + show(b));
  RealFlags flags;
  Real out;
  const bool ok = op(flags, a, b, out);
  EXPECT_TRUE(same_bits(want.value, out)) << "got " << show(out) << " want " << show(want.value);
  EXPECT_EQ(want.flags, flags.bits);
  EXPECT_EQ(want.flags == 0, ok);
}

// The sum is formed without error and rounded once at the end, which is the result the code has to
// reach with its limited work area.
Expected model_add(const Real& a, const Real& b) { return expected_real(exact_sum(exact_of(a), exact_of(b))); }
// Subtraction is modelled as adding the negated operand, so this model also relies on real_negate.
Expected model_sub(const Real& a, const Real& b) { return model_add(a, negated(b)); }
Expected model_mul(const Real& a, const Real& b) {
  return expected_real(exact_product(exact_of(a), exact_of(b)));
}
// The quotient stays a fraction until it is rounded, so 1 / 3 has no error before that single
// step.
Expected model_div(const Real& a, const Real& b) {
  return expected_real(exact_quotient(exact_of(a), exact_of(b)));
}

struct OpModel {
  BinaryOp op;
  Expected (*model)(const Real&, const Real&);
};
// The order matters: the test of the range limits picks multiplication and division by their
// positions 2 and 3.
const OpModel FOUR_OPS[] = {
    {real_add, model_add}, {real_sub, model_sub}, {real_mul, model_mul}, {real_div, model_div}};

/// Pairs whose exponents differ by 0 to 9 words either way, now and then
/// far more, around a random exponent.
std::pair<Real, Real> near_pair(RealGenerator& gen, int low16, int high16) {
  Real a = gen.real(low16, high16);
  Real b = gen.real(0, 0);
  // Mantissas are five words long, so shifts of -9 to 9 words cover full overlap, partial overlap
  // and none, where the smaller operand can affect only the rounding.
  int shift = int(gen.next() % 19) - 9;
  if (gen.next() % 16 == 0) shift *= 7;
  // The shift counts words and the exponent bits, hence the 16. The clamp keeps the result inside
  // the range of a real and so also inside int16_t.
  b.exponent = static_cast<int16_t>(std::clamp(a.exponent + 16 * shift, -32752, 32752));
  return {a, b};
}

}  // namespace

TEST(Real, DefaultIsCanonicalZero) {
  Real r;
  EXPECT_TRUE(real_is_zero(r));
  EXPECT_EQ(REAL_ZERO_EXPONENT, r.exponent);
  EXPECT_EQ(0, r.sign);
  // Zero has one fixed pattern of exponent, sign and mantissa, so other tests can compare a zero
  // result bit for bit with Real{}.
  EXPECT_EQ(0, r.mantissa[0]);
  EXPECT_FALSE(real_is_infinite(r) || real_is_nan(r));
}

TEST(Real, IntegersConvertExactly) {
  // The values around 65536 sit where a second word becomes necessary and the exponent goes from
  // 16 to 32.
  const int32_t ints[] = {0, 1, -1, 5, 255, 65535, 65536, -65536, 65537, 1000000, INT32_MAX, INT32_MIN};
  for (int32_t i : ints) {
    SCOPED_TRACE(i);
    Real r;
    real_from_int(i, r);
    Exact x;
    x.negative = i < 0;
    // Widened before the sign changes, because -INT32_MIN does not fit in 32 bits.
    x.num = Big(u128(i < 0 ? -int64_t(i) : int64_t(i)));
    EXPECT_TRUE(same_bits(expected_real(x).value, r)) << show(r);
  }
  const uint32_t uints[] = {0, 1, 0xFFFF, 0x10000, 0x80000000u, 0xFFFFFFFFu};
  for (uint32_t u : uints) {
    SCOPED_TRACE(u);
    Real r;
    real_from_uint(u, r);
    Exact x;
    x.num = Big(u128(u));
    EXPECT_TRUE(same_bits(expected_real(x).value, r)) << show(r);
  }
  Real r;
  real_from_int(INT32_MIN, r);
  // 2^31 is 0x8000 in the first of two integer words, hence exponent 32. This checks the most
  // negative integer without the help of the model.
  EXPECT_TRUE(same_bits(make({0x8000, 0, 0, 0, 0}, 32, 1), r)) << show(r);
}

TEST(RealArithmetic, AddAndSubtractRoundLikeExactArithmetic) {
  RealGenerator gen(11);
  for (int i = 0; i < 500; ++i) {
    // Both operations get the same pair, so whatever the signs are, one of them adds the
    // magnitudes and the other subtracts them.
    auto [a, b] = near_pair(gen, -40, 40);
    expect_model(real_add, a, b, model_add(a, b));
    expect_model(real_sub, a, b, model_sub(a, b));
  }
}

TEST(RealArithmetic, AddAtTheTopOfTheRangeOverflows) {
  RealGenerator gen(12);
  int overflows = 0;
  for (int i = 0; i < 200; ++i) {
    Real a = gen.real(2046, 2047), b = gen.real(2040, 2047);
    // Equal signs are forced in three cases of four, because operands of opposite sign would
    // cancel instead of growing past the limit.
    if (gen.next() % 4 != 0) b.sign = a.sign;
    // With equal exponents the leading words line up, so a carry out of the top is likely.
    if (gen.next() & 1) b.exponent = a.exponent;
    Expected want = model_add(a, b);
    overflows += want.flags == REAL_OVERFLOW;
    expect_model(real_add, a, b, want);
  }
  EXPECT_GT(overflows, 20);  // the generator must reach the limit
}

TEST(RealArithmetic, MultiplyAndDivideRoundLikeExactArithmetic) {
  RealGenerator gen(13);
  for (int i = 0; i < 500; ++i) {
    // Exponents of up to 60 words either way keep products and quotients far from the limits, so
    // only the rounding is tested here.
    Real a = gen.real(-60, 60), b = gen.real(-60, 60);
    expect_model(real_mul, a, b, model_mul(a, b));
    expect_model(real_div, a, b, model_div(a, b));
  }
}

TEST(RealArithmetic, MultiplyAndDivideAtTheRangeLimits) {
  RealGenerator gen(14);
  int overflows = 0, underflows = 0;
  for (int i = 0; i < 400; ++i) {
    // All magnitudes start out huge, and the two lines below turn about half of the exponents
    // around. Huge times huge then overflows, as 1500 + 1500 words is past 2047; tiny times tiny
    // underflows, and division does the same with mixed pairs.
    Real a = gen.real(900, 2047), b = gen.real(900, 2047);
    if (gen.next() & 1) a.exponent = static_cast<int16_t>(-a.exponent);
    if (gen.next() & 1) b.exponent = static_cast<int16_t>(-b.exponent);
    for (const OpModel& m : {FOUR_OPS[2], FOUR_OPS[3]}) {
      auto [op, model] = m;
      Expected want = model(a, b);
      overflows += want.flags == REAL_OVERFLOW;
      underflows += want.flags == REAL_UNDERFLOW;
      expect_model(op, a, b, want);
    }
  }
  // Both counts guard the generator: without enough cases past each limit the test would pass
  // while checking little.
  EXPECT_GT(overflows, 50);
  EXPECT_GT(underflows, 50);
}

TEST(RealArithmetic, HalfwayAndStickyCases) {
  // At 1 the last place weighs 2^-64, so {0x8000} with exponent -64, which is 2^-65, is exactly
  // half of it; just below 1 the unit shrinks to 2^-80. The product row equals 0.5 + 2^-65, which
  // fits in five words once the empty leading word is gone, so rounding before that shift would
  // spoil it.
  struct Case {
    const char* what;
    BinaryOp op;
    Expected (*model)(const Real&, const Real&);
    Real a, b;
  } cases[] = {
      {"1 + exactly half a unit", real_add, model_add, ONE, make({0x8000, 0, 0, 0, 0}, -64)},
      {"1 + just under half a unit", real_add, model_add, ONE,
       make({0x7FFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF}, -64)},
      {"-1 - half a unit", real_sub, model_sub, negated(ONE), make({0x8000, 0, 0, 0, 0}, -64)},
      {"1 - just over half a unit below 1 (sticky bits past the work area)", real_sub,
       model_sub, ONE, make({0x8000, 0, 0, 0, 1}, -80)},
      {"1 - exactly half a unit below 1", real_sub, model_sub, ONE,
       make({0x8000, 0, 0, 0, 0}, -80)},
      {"all ones + half a unit carries into a new word", real_add, model_add,
       make({0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF}, 0), make({0x8000, 0, 0, 0, 0}, -80)},
      {"product with a guard word of exactly one half", real_mul, model_mul,
       make({0x0001, 0, 0, 0, 1}, 16), make({0x8000, 0, 0, 0, 0}, 0)},
      {"quotient rounding up through every word", real_div, model_div,
       make({0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF}, 0), make({0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFE}, 0)},
      {"1 / 3", real_div, model_div, ONE, make({3, 0, 0, 0, 0}, 16)},
      {"2 / 3", real_div, model_div, TWO, make({3, 0, 0, 0, 0}, 16)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    expect_model(c.op, c.a, c.b, c.model(c.a, c.b));
  }
}

TEST(RealArithmetic, CancellationKeepsTheLowBits) {
  // 1 - (1 - 2^-80): the difference is 2^-80 exactly, not zero.
  const Real below_one = make({0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF}, 0);
  RealFlags flags;
  Real out;
  ASSERT_TRUE(real_sub(flags, ONE, below_one, out));
  // 2^-80 is written as first word 1 with exponent -64: the four leading words that cancelled are
  // shifted out and the exponent drops by 80 from 16.
  EXPECT_TRUE(same_bits(make({1, 0, 0, 0, 0}, -64), out)) << show(out);
  // Equality has to see the same difference, although the two operands share neither exponent nor
  // any word.
  EXPECT_EQ(0, real_eq(ONE, below_one));
  // 1 - (1 - 2^-70) keeps its last word.
  const Real close = make({0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFC0}, 0);
  expect_model(real_sub, ONE, close, model_sub(ONE, close));
  ASSERT_TRUE(real_sub(flags, ONE, close, out));
  EXPECT_FALSE(real_is_zero(out));
}

TEST(RealArithmetic, OppositeValuesGiveCanonicalZero) {
  const Real minus = negated(ONE_AND_HALF);
  RealFlags flags;
  // The output starts as 1, here and before each call below, so a function that left part of it
  // unwritten would be caught.
  Real out = ONE;
  EXPECT_TRUE(real_add(flags, ONE_AND_HALF, minus, out));
  EXPECT_TRUE(same_bits(Real{}, out)) << show(out);
  out = ONE;
  EXPECT_TRUE(real_sub(flags, ONE_AND_HALF, ONE_AND_HALF, out));
  EXPECT_TRUE(same_bits(Real{}, out)) << show(out);
  out = ONE;
  // A negative factor times zero must give the canonical zero, with no sign left over.
  EXPECT_TRUE(real_mul(flags, minus, Real{}, out));
  EXPECT_TRUE(same_bits(Real{}, out)) << show(out);
  EXPECT_TRUE(same_bits(Real{}, negated(Real{})));
  EXPECT_EQ(0, flags.bits);
}

TEST(RealArithmetic, OutputMayBeAnOperand) {
  RealGenerator gen(15);
  for (auto [op, model] : FOUR_OPS) {
    Real a = gen.real(-4, 4), b = gen.real(-4, 4);
    // Computed before any call, from operands that stay untouched; only the copies are
    // overwritten.
    Expected want = model(a, b);
    RealFlags flags;
    Real left = a;
    // The output is the first operand, then the second, then both at once. An operation that wrote
    // its result before it had finished reading would fail one of the three.
    op(flags, left, b, left);
    EXPECT_TRUE(same_bits(want.value, left)) << show(left);
    Real right = b;
    op(flags, a, right, right);
    EXPECT_TRUE(same_bits(want.value, right)) << show(right);
    Real both = a;
    op(flags, both, both, both);
    EXPECT_TRUE(same_bits(model(a, a).value, both)) << show(both);
  }
}

TEST(RealArithmetic, SpecialOperands) {
  // Says what to compare the output with. NEW_NAN expects the pattern of NAN_1, while NAN_OF_B and
  // SAME_AS_B both compare with the second operand and differ only in what they tell the reader.
  enum Result { ZERO, PLUS_INF, MINUS_INF, NEW_NAN, NAN_OF_B, SAME_AS_A, SAME_AS_B };
  // The rules in the rows: a NaN operand is passed on unchanged, the first one if there are two,
  // and always raises REAL_INVALID. Adding two infinities makes a new NaN whatever their signs. A
  // nonzero value divided by zero gives a signed infinity, 0 / 0 a NaN, and zero results carry no
  // sign.
  struct Case {
    const char* what;
    BinaryOp op;
    Real a, b;
    Result result;
    uint8_t flags;
  } cases[] = {
      {"NaN + NaN keeps the first", real_add, NAN_2, NAN_1, SAME_AS_A, REAL_INVALID},
      {"1 + NaN", real_add, ONE, NAN_2, NAN_OF_B, REAL_INVALID},
      {"inf + inf", real_add, INF, INF, NEW_NAN, REAL_INVALID},
      {"inf + -inf", real_add, INF, NEG_INF, NEW_NAN, REAL_INVALID},
      {"0 + 1.5", real_add, Real{}, ONE_AND_HALF, SAME_AS_B, 0},
      {"inf + 1", real_add, INF, ONE, SAME_AS_A, 0},
      {"1 + -inf", real_add, ONE, NEG_INF, SAME_AS_B, 0},
      {"inf - inf", real_sub, INF, INF, NEW_NAN, REAL_INVALID},
      {"NaN - NaN", real_sub, NAN_2, NAN_2, SAME_AS_A, REAL_INVALID},
      {"1 - inf", real_sub, ONE, INF, MINUS_INF, 0},
      {"0 * inf", real_mul, Real{}, INF, NEW_NAN, REAL_INVALID},
      {"-inf * 0", real_mul, NEG_INF, Real{}, NEW_NAN, REAL_INVALID},
      {"NaN * 0", real_mul, NAN_2, Real{}, SAME_AS_A, REAL_INVALID},
      {"-1 * inf", real_mul, negated(ONE), INF, MINUS_INF, 0},
      {"-inf * -1", real_mul, NEG_INF, negated(ONE), PLUS_INF, 0},
      {"-1.5 * 0", real_mul, negated(ONE_AND_HALF), Real{}, ZERO, 0},
      {"1 / 0", real_div, ONE, Real{}, PLUS_INF, REAL_DIVIDE_BY_ZERO},
      {"-1 / 0", real_div, negated(ONE), Real{}, MINUS_INF, REAL_DIVIDE_BY_ZERO},
      {"0 / 0", real_div, Real{}, Real{}, NEW_NAN, REAL_INVALID},
      {"inf / -inf", real_div, INF, NEG_INF, NEW_NAN, REAL_INVALID},
      {"0 / -1.5", real_div, Real{}, negated(ONE_AND_HALF), ZERO, 0},
      {"-inf / 2", real_div, NEG_INF, TWO, MINUS_INF, 0},
      {"2 / -inf", real_div, TWO, NEG_INF, ZERO, 0},
      {"1 / NaN", real_div, ONE, NAN_2, NAN_OF_B, REAL_INVALID},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RealFlags flags;
    Real out;
    const bool ok = c.op(flags, c.a, c.b, out);
    EXPECT_EQ(c.flags, flags.bits);
    EXPECT_EQ(c.flags == 0, ok);
    switch (c.result) {
      case ZERO: EXPECT_TRUE(same_bits(Real{}, out)) << show(out); break;
      case PLUS_INF: EXPECT_TRUE(same_bits(INF, out)) << show(out); break;
      case MINUS_INF: EXPECT_TRUE(same_bits(NEG_INF, out)) << show(out); break;
      case NEW_NAN: EXPECT_TRUE(same_bits(NAN_1, out)) << show(out); break;
      case NAN_OF_B: EXPECT_TRUE(same_bits(c.b, out)) << show(out); break;
      case SAME_AS_A: EXPECT_TRUE(same_bits(c.a, out)) << show(out); break;
      case SAME_AS_B: EXPECT_TRUE(same_bits(c.b, out)) << show(out); break;
    }
  }
}

TEST(RealArithmetic, RangeLimits) {
  // The rows come in pairs around each limit: multiplying by 1 must leave the extreme value alone,
  // and one more factor of two must take it out of the range.
  struct Case {
    const char* what;
    BinaryOp op;
    Real a, b;
  } cases[] = {
      {"largest * 1 stays", real_mul, LARGEST, ONE},
      {"largest * 2 overflows", real_mul, LARGEST, TWO},
      {"-largest * 2 overflows negative", real_mul, negated(LARGEST), TWO},
      {"largest + largest overflows", real_add, LARGEST, LARGEST},
      {"largest / 0.5 overflows", real_div, LARGEST, make({0x8000, 0, 0, 0, 0}, 0)},
      {"smallest * 1 stays", real_mul, SMALLEST, ONE},
      {"smallest / 2 underflows", real_div, SMALLEST, TWO},
      {"-smallest * 0.5 underflows to a positive zero", real_mul, negated(SMALLEST),
       make({0x8000, 0, 0, 0, 0}, 0)},
      {"smallest * smallest underflows", real_mul, SMALLEST, SMALLEST},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BinaryOp op = c.op;
    // Picks the model by function pointer, with addition for whatever is left. A new row with
    // real_sub would be checked against a sum unless it gets a branch of its own here.
    Expected want = op == real_mul ? model_mul(c.a, c.b)
                    : op == real_div ? model_div(c.a, c.b) : model_add(c.a, c.b);
    expect_model(op, c.a, c.b, want);
  }
  RealFlags flags;
  Real out;
  // Repeats two of the rows with the expected results written out, so the limits do not rest on
  // the model alone.
  EXPECT_FALSE(real_mul(flags, negated(LARGEST), TWO, out));
  EXPECT_TRUE(same_bits(NEG_INF, out)) << show(out);
  EXPECT_EQ(REAL_OVERFLOW, flags.bits);
  // Flags pile up over calls, so the overflow has to be cleared before the underflow is checked by
  // itself.
  flags.bits = 0;
  EXPECT_FALSE(real_div(flags, SMALLEST, TWO, out));
  EXPECT_TRUE(same_bits(Real{}, out)) << show(out);
  EXPECT_EQ(REAL_UNDERFLOW, flags.bits);
}

TEST(RealArithmetic, FlagsAccumulate) {
  RealFlags flags;
  // Starts with a flag that neither call below raises, so its survival shows that new flags are
  // added to the old ones.
  flags.bits = REAL_UNDERFLOW;
  Real out;
  real_div(flags, ONE, Real{}, out);
  real_add(flags, INF, INF, out);
  EXPECT_EQ(REAL_UNDERFLOW | REAL_DIVIDE_BY_ZERO | REAL_INVALID, flags.bits);
  // A successful operation returns true although older flags are still set: the result speaks for
  // this call only.
  EXPECT_TRUE(real_add(flags, ONE, ONE, out));
  EXPECT_EQ(REAL_UNDERFLOW | REAL_DIVIDE_BY_ZERO | REAL_INVALID, flags.bits);
}

TEST(RealCompare, SortedValues) {
  // Strictly ascending, since the loops take the position as the expected order. A new value must
  // go in its proper place and must not repeat one. The neighbours around 1 differ from it only in
  // the lowest bit.
  const Real sorted[] = {NEG_INF, negated(LARGEST), negated(TWO), negated(ONE_AND_HALF),
                         negated(ONE), negated(SMALLEST), Real{}, SMALLEST,
                         make({0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF}, 0), ONE,
                         make({1, 0, 0, 0, 1}, 16), ONE_AND_HALF, TWO, LARGEST, INF};
  const int n = int(std::size(sorted));
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < n; ++j) {
      SCOPED_TRACE(show(sorted[i]) + " vs " + show(sorted[j]));
      RealFlags flags;
      EXPECT_EQ(i < j, real_lt(flags, sorted[i], sorted[j]));
      EXPECT_EQ(i <= j, real_le(flags, sorted[i], sorted[j]));
      EXPECT_EQ(i > j, real_gt(flags, sorted[i], sorted[j]));
      EXPECT_EQ(i >= j, real_ge(flags, sorted[i], sorted[j]));
      EXPECT_EQ(i == j, real_eq(sorted[i], sorted[j]));
      EXPECT_EQ(i != j, real_ne(sorted[i], sorted[j]));
      // Ordering infinities is legal, so no pair in the list may raise a flag.
      EXPECT_EQ(0, flags.bits);
    }
  }
}

TEST(RealCompare, GeneratedPairsFollowTheExactDifference) {
  RealGenerator gen(16);
  for (int i = 0; i < 400; ++i) {
    auto [a, b] = near_pair(gen, -8, 8);
    // Random pairs are practically never equal, so every fifth one is made so. Every seventh gets
    // equal signs, which leaves the decision to the magnitudes.
    if (i % 5 == 0) b = a;
    if (i % 7 == 0) b.sign = a.sign;
    Exact difference = exact_sum(exact_of(a), exact_of(negated(b)));
    // The sign of the exact difference a - b gives the order, so the expected answer does not
    // depend on real_sub.
    const int order = difference.num.is_zero() ? 0 : difference.negative ? -1 : 1;
    SCOPED_TRACE(show(a) + " vs " + show(b));
    RealFlags flags;
    EXPECT_EQ(order < 0, real_lt(flags, a, b));
    EXPECT_EQ(order <= 0, real_le(flags, a, b));
    EXPECT_EQ(order > 0, real_gt(flags, a, b));
    EXPECT_EQ(order >= 0, real_ge(flags, a, b));
    EXPECT_EQ(order == 0, real_eq(a, b));
  }
}

TEST(RealCompare, NaNOperands) {
  for (auto [a, b] : {std::pair{NAN_1, ONE}, std::pair{ONE, NAN_1}, std::pair{NAN_1, NAN_1}}) {
    for (auto cmp : {real_lt, real_le, real_gt, real_ge}) {
      RealFlags flags;
      // The answer for unordered operands is -1, which counts as true in a condition. Callers have
      // to compare with 1 or test for -1 first.
      EXPECT_EQ(-1, cmp(flags, a, b));
      EXPECT_EQ(REAL_INVALID, flags.bits);
    }
  }
  // Equality compares bits and never raises a flag.
  EXPECT_EQ(1, real_eq(NAN_1, NAN_1));
  EXPECT_EQ(0, real_eq(NAN_1, NAN_2));
  EXPECT_EQ(0, real_eq(NAN_1, INF));
  EXPECT_EQ(1, real_ne(NAN_1, ONE));
}

namespace {

// Also the index into INTEGRAL_OPS, so the two lists must keep the same order.
enum Integral { TRUNC, ROUND, FLOOR, CEIL };

/// The integral result of a finite real, from its exact value: |a| is
/// split at the binary point with 128-bit integers.
Real integral_model(const Real& a, Integral kind) {
  // From exponent 80 on, all 80 mantissa bits lie before the binary point and the value is
  // integral as it stands.
  if (real_is_zero(a) || a.exponent >= 80) return a;
  const u128 m = mantissa_of(a);
  // The number of mantissa bits behind the binary point. It exceeds 80 when the value starts with
  // zero bits after the point; shifting a 128-bit integer by 128 or more is undefined, hence the
  // checks below.
  const int drop = 80 - a.exponent;
  u128 whole = drop >= 128 ? 0 : m >> drop;
  const u128 fraction = drop >= 128 ? m : m - (whole << drop);
  const bool negative = a.sign != 0;
  const bool has_fraction = fraction != 0;
  // Above 80 fraction bits the value is less than 2^-16 and cannot reach a half. Otherwise a half
  // is the top fraction bit: with drop 80 it is 2^79.
  const bool half_or_more = drop <= 80 ? fraction >= (u128(1) << (drop - 1)) : false;
  // The magnitude is rounded, so halves move away from zero: -2.5 splits into 2 and a half and
  // becomes -3.
  if (kind == ROUND && half_or_more) ++whole;
  // Lowering a negative value raises its magnitude: -2.25 becomes -3. CEIL is the mirror image for
  // positive values.
  if (kind == FLOOR && negative && has_fraction) ++whole;
  if (kind == CEIL && !negative && has_fraction) ++whole;
  Exact x;
  // A negative fraction can become zero, as with the ceiling of -0.5, and zero has no sign.
  x.negative = negative && whole != 0;
  x.num = Big(whole);
  return expected_real(x).value;
}

using IntegralOp = bool (*)(RealFlags&, const Real&, Real&);
// real_trunc takes no flags and returns nothing, so this wrapper gives it the signature of the
// other three.
bool trunc_op(RealFlags&, const Real& a, Real& out) {
  real_trunc(a, out);
  return true;
}
constexpr IntegralOp INTEGRAL_OPS[] = {trunc_op, real_round, real_floor, real_ceil};

Real ratio(int num, int den) {
  RealFlags flags;
  Real a, b;
  real_from_int(num, a);
  real_from_int(den, b);
  // The first operand is also the output, which the operations allow. The flags are dropped, so
  // the denominator must not be zero.
  real_div(flags, a, b, a);
  return a;
}

}  // namespace

TEST(RealIntegral, KnownValues) {
  // Halves round away from zero in both directions, 2.5 to 3 and -2.5 to -3. Negative values that
  // become 0 are compared bit for bit with the integer 0, which catches a leftover sign.
  struct Case {
    Real a;
    Integral kind;
    int expected;
  } cases[] = {
      {ratio(5, 2), ROUND, 3},    {ratio(-5, 2), ROUND, -3},  {ratio(-5, 2), FLOOR, -3},
      {ratio(21, 10), CEIL, 3},   {ratio(1, 5), ROUND, 0},    {ratio(-1, 5), ROUND, 0},
      {ratio(-1, 2), FLOOR, -1},  {ratio(-1, 2), CEIL, 0},    {ratio(7, 2), TRUNC, 3},
      {ratio(-7, 2), TRUNC, -3},  {ratio(-9, 4), ROUND, -2},  {ratio(9, 4), FLOOR, 2},
      {ratio(4, 1), CEIL, 4},     {ratio(-4, 1), FLOOR, -4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(show(c.a) + " kind " + std::to_string(c.kind));
    RealFlags flags;
    Real out;
    EXPECT_TRUE(INTEGRAL_OPS[c.kind](flags, c.a, out));
    Real want;
    real_from_int(c.expected, want);
    EXPECT_TRUE(same_bits(want, out)) << show(out);
    // Losing a fraction is no error: the call succeeds and no flag is raised.
    EXPECT_EQ(0, flags.bits);
  }
}

TEST(RealIntegral, GeneratedValuesMatchTheExactSplit) {
  RealGenerator gen(17);
  for (int i = 0; i < 400; ++i) {
    const Real a = gen.real(-2, 7);  // exponents -32 to 112: all fraction to none
    for (Integral kind : {TRUNC, ROUND, FLOOR, CEIL}) {
      SCOPED_TRACE(show(a) + " kind " + std::to_string(kind));
      RealFlags flags;
      Real out;
      EXPECT_TRUE(INTEGRAL_OPS[kind](flags, a, out));
      EXPECT_TRUE(same_bits(integral_model(a, kind), out)) << show(out);
      EXPECT_EQ(0, flags.bits);
    }
  }
}

TEST(RealIntegral, EdgesOfTheFractionRange) {
  // Chosen so that rounding carries through all words. 2^64 - 0.5 rounds to 2^64, whose first word
  // is 1 with exponent 80, so the exponent has to grow by a word.
  const Real cases[] = {
      make({0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF}, 80),        // 2^80 - 1: integral
      make({0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF}, 64, 1),     // -(2^64 - 2^-16)
      make({0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0x8000}, 64),        // 2^64 - 0.5
      make({0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0x7FFF}, 64, 1),     // just under a half
      make({0x8000, 0, 0, 0, 0}, 0, 1),                          // -0.5
      make({0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF}, 0),         // just under 1
  };
  for (const Real& a : cases) {
    for (Integral kind : {TRUNC, ROUND, FLOOR, CEIL}) {
      SCOPED_TRACE(show(a) + " kind " + std::to_string(kind));
      RealFlags flags;
      Real out;
      INTEGRAL_OPS[kind](flags, a, out);
      EXPECT_TRUE(same_bits(integral_model(a, kind), out)) << show(out);
    }
  }
}

TEST(RealIntegral, SpecialValues) {
  for (Integral kind : {TRUNC, ROUND, FLOOR, CEIL}) {
    SCOPED_TRACE(kind);
    RealFlags flags;
    Real out;
    INTEGRAL_OPS[kind](flags, NEG_INF, out);
    EXPECT_TRUE(same_bits(NEG_INF, out));
    EXPECT_EQ(0, flags.bits);
    // The flags still come from the infinity above, which is fine only because that call has just
    // been shown to leave them clear.
    INTEGRAL_OPS[kind](flags, NAN_2, out);
    EXPECT_TRUE(real_is_nan(out));
    // Truncation has no way to report a flag, so a NaN passes through it silently; the other three
    // raise REAL_INVALID.
    EXPECT_EQ(kind == TRUNC ? 0 : REAL_INVALID, flags.bits);
  }
  Real out;
  real_trunc(ratio(-1, 5), out);
  EXPECT_TRUE(same_bits(Real{}, out)) << show(out);  // canonical, not a negative zero
}

TEST(RealToInt, KnownValues) {
  // Above INT32_MAX but still a valid uint32_t, so it can be built without parsing text.
  Real three_billion;
  real_from_uint(3000000000u, three_billion);
  EXPECT_EQ(2147483647, real_to_int(three_billion));
  // Saturation is symmetric: the lower bound is -2147483647 and not INT32_MIN. A NaN gives the
  // upper bound, like plus infinity.
  EXPECT_EQ(-2147483647, real_to_int(negated(three_billion)));
  EXPECT_EQ(-3, real_to_int(ratio(-37, 10)));
  EXPECT_EQ(0, real_to_int(ratio(9, 10)));
  EXPECT_EQ(0, real_to_int(Real{}));
  EXPECT_EQ(2147483647, real_to_int(INF));
  EXPECT_EQ(-2147483647, real_to_int(NEG_INF));
  EXPECT_EQ(2147483647, real_to_int(NAN_1));
  Real r;
  real_from_int(INT32_MAX, r);
  EXPECT_EQ(INT32_MAX, real_to_int(r));
  real_from_int(-65536, r);
  EXPECT_EQ(-65536, real_to_int(r));
}

TEST(RealToInt, GeneratedValuesTruncate) {
  RealGenerator gen(18);
  for (int i = 0; i < 400; ++i) {
    // Exponents from -16 to 48 give values from pure fractions to well beyond 2^31, so truncation
    // to zero and saturation both occur.
    const Real a = gen.real(-1, 3);
    const u128 m = mantissa_of(a);
    const int drop = 80 - a.exponent;
    const u128 whole = drop >= 128 ? 0 : m >> drop;
    // The limit applies to the magnitude, before the sign. A whole part of exactly 2^31 becomes
    // 2147483647, for negative values too.
    const int64_t magnitude = whole >= (u128(1) << 31) ? 2147483647 : int64_t(whole);
    SCOPED_TRACE(show(a));
    // The sign goes back on after the fraction has been cut off, so the result moves toward zero:
    // -3.7 gives -3.
    EXPECT_EQ(a.sign ? -magnitude : magnitude, real_to_int(a));
  }
}
