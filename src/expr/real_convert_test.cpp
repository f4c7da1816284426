// Tests of the conversions of reals: decimal text in (against the exact
// rational value of the text), the table of powers of ten, the target
// formats 1 and 2 (against bit patterns worked out from exact values), and
// the exponent-style formatter (against the host's own formatting).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "base/fatal.h"
#include "expr/real.h"
#include "expr/real_test_exact.h"

using namespace real_test;

namespace {

// The flags start clear on each call, so flags_out receives only what this one conversion raised.
// The real is returned even when the conversion fails, because the range tests check the special
// value it leaves.
Real from_text(std::string_view text, uint8_t* flags_out = nullptr, bool* ok_out = nullptr) {
  RealFlags flags;
  Real r;
  const bool ok = real_from_text(flags, text, r);
  if (flags_out) *flags_out = flags.bits;
  if (ok_out) *ok_out = ok;
  return r;
}

// Takes decimal digits only, most significant first: "305" goes 3, 30, 305. An empty string gives
// zero, and leading zeros change nothing.
Big big_of_digits(const std::string& digits) {
  Big n;
  for (char c : digits) n = add(mul(n, Big(10)), Big(u128(c - '0')));
  return n;
}

/// digits * 10^q, exactly.
Exact decimal_exact(const std::string& digits, int64_t q, bool negative = false) {
  Exact x;
  x.num = big_of_digits(digits);
  if (q > 0) x.num = mul(x.num, pow10(q));
  // A negative power goes into the denominator instead of being divided out, so nothing is
  // rounded: "15" with q = -1 stays 15/10.
  if (q < 0) x.den = pow10(-q);
  x.negative = negative && !x.num.is_zero();
  return x;
}

/// |code - exact| <= |exact| * 2^-bits, and the same sign.
::testing::AssertionResult within(const Real& code, const Exact& exact, int bits) {
  if (exact.num.is_zero()) {
    if (real_is_zero(code)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "want zero, got " << show(code);
  }
  if (real_is_zero(code) || (code.sign != 0) != exact.negative) {
    return ::testing::AssertionFailure() << "sign or zero differs: " << show(code);
  }
  // The mantissa is read as an 80-bit integer, so the real equals mantissa * 2^(exponent - 80).
  const int64_t code_exp2 = int64_t(code.exponent) - 80;
  const int64_t low = std::min(code_exp2, exact.exp2);
  // Both sides are multiplied by den and by 2^-low, which turns them into integers with no
  // division. For 1.5 against 15/10 the mantissa is 1.5 * 2^64 and code_exp2 is -64, so a and b
  // both become 15 * 2^64 and diff is zero. Taking the smaller exponent as low keeps both shift
  // counts from going negative.
  Big a = shl(mul(Big(mantissa_of(code)), exact.den), code_exp2 - low);
  Big b = shl(exact.num, exact.exp2 - low);
  // sub needs its first operand to be the larger, hence the comparison first.
  Big diff = compare(a, b) >= 0 ? sub(a, b) : sub(b, a);
  if (compare(shl(diff, bits), b) <= 0) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "too far from the exact value: " << show(code);
}

struct DecimalCase {
  std::string text;
  Exact exact;
};

/// Text "int.frac[e|E[+|-]exp]" of up to max_digits digits whose value is
/// digits * 10^q with q in [q_low, q_high].
DecimalCase random_decimal(RealGenerator& gen, int max_digits, int q_low, int q_high) {
  const int n = 1 + int(gen.next() % uint64_t(max_digits));
  std::string digits;
  for (int i = 0; i < n; ++i) digits += char('0' + gen.next() % 10);
  // Three quarters of the leading zeros are replaced; the rest stay, so that texts with leading
  // zeros are still covered.
  if (digits[0] == '0' && gen.next() % 4) digits[0] = '7';
  // The point may land before the first digit or after the last, giving forms such as ".123" and
  // "123.".
  const int point = int(gen.next() % uint64_t(n + 1));
  const int64_t q = q_low + int64_t(gen.next() % uint64_t(q_high - q_low + 1));
  // Digits after the point already scale the value down, so the written exponent makes up for
  // them. Digits "123" with point 1 and q = -4 give "1.23" and written = -2, and 1.23e-2 is 123 *
  // 10^-4.
  const int64_t written = q + (n - point);
  const bool negative = gen.next() % 4 == 0;
  std::string text = negative ? "-" : "";
  text += digits.substr(0, point) + "." + digits.substr(point);
  // Only a zero exponent can be left out without changing the value; half of the time it is
  // written anyway.
  if (written != 0 || gen.next() % 2) {
    text += gen.next() % 2 ? "e" : "E";
    if (written >= 0 && gen.next() % 2) text += "+";
    text += std::to_string(written);
  }
  return {text, decimal_exact(digits, q, negative)};
}

void expect_target(const Real& r, const ExpectedTarget& want, int format_id) {
  RealFlags flags;
  RealTarget got;
  const bool ok = real_to_target(flags, r, got, format_id);
  EXPECT_EQ(want.words.w1, got.w1) << std::hex << "w1 " << got.w1 << " want " << want.words.w1;
  // The model for format 1 puts all 23 fraction bits in w1, so w2 is compared only for format 2,
  // where it holds the low 16 of 39 bits.
  if (format_id == 2) {
    EXPECT_EQ(want.words.w2, got.w2) << std::hex << "w2 " << got.w2;
  }
  EXPECT_EQ(want.flags, flags.bits);
  EXPECT_EQ(want.flags == 0, ok);
}

}  // namespace

TEST(RealPowers, TableHoldsTheRoundedPowers) {
  for (int k = 0; k < REAL_POWER_COUNT; ++k) {
    SCOPED_TRACE(k);
    Exact power;
    // Entry k stands for 10^(2^k): entry 0 is 10 and entry 3 is 10^8. The match must be bit for
    // bit, since an error here would spread to each conversion that multiplies by the entry.
    power.num = pow10(int64_t(1) << k);
    EXPECT_TRUE(same_bits(expected_real(power).value, real_power_of_ten(k)))
        << show(real_power_of_ten(k));
  }
}

TEST(RealFromText, KnownForms) {
  // With exponent 16 the first mantissa word is the integer part and the next words are the
  // fraction: 0x0001 is 1 and 0x8000 is one half.
  EXPECT_TRUE(same_bits(Real{{0x0001, 0x8000, 0, 0, 0}, 16, 0}, from_text("1.5")));
  EXPECT_EQ(1, real_eq(from_text("0.1e1"), from_text("1")));
  EXPECT_EQ(1, real_eq(from_text("1."), from_text("1")));
  EXPECT_EQ(1, real_eq(from_text("100.e-2"), from_text("1.0")));
  EXPECT_TRUE(same_bits(Real{{0x0002, 0x8000, 0, 0, 0}, 16, 1}, from_text("-2.5")));
  EXPECT_TRUE(same_bits(Real{{0x0002, 0x8000, 0, 0, 0}, 16, 0}, from_text("+2.5")));
  EXPECT_TRUE(same_bits(Real{}, from_text("-0.0")));  // zero is never negative
  EXPECT_TRUE(same_bits(Real{}, from_text("0.000e-5")));
}

TEST(RealFromText, OneRoundingStepIsExact) {
  // Up to 24 digits form an exact integer; one exact power of ten (up to
  // 10^16) then costs one rounding, so the result is the rounded exact value.
  RealGenerator gen(21);
  const int64_t steps[] = {0, 1, -1, 2, -2, 4, -4, 8, -8, 16, -16};
  for (int i = 0; i < 330; ++i) {
    std::string digits;
    // 24 digits are the limit because 10^24 is still below 2^80, about 1.209 * 10^24, so such an
    // integer fits the mantissa without rounding.
    const int n = 1 + int(gen.next() % 24);
    for (int d = 0; d < n; ++d) digits += char('0' + gen.next() % 10);
    const int64_t q = steps[i % std::size(steps)];
    const std::string text = digits + ".e" + std::to_string(q);
    SCOPED_TRACE(text);
    // Starting from 0xFF means the zero check below also proves that the flags were written.
    uint8_t flags = 0xFF;
    Real r = from_text(text, &flags);
    EXPECT_TRUE(same_bits(expected_real(decimal_exact(digits, q)).value, r)) << show(r);
    EXPECT_EQ(0, flags);
  }
}

TEST(RealFromText, GeneratedTextsAreCloseToTheExactValue) {
  RealGenerator gen(22);
  for (int i = 0; i < 300; ++i) {
    const bool extreme = i % 10 == 0;
    // Every tenth text has a power of ten reaching past both ends of the range. The others stay
    // moderate but carry more digits than the mantissa can hold.
    DecimalCase c = extreme ? random_decimal(gen, 30, -9900, 9870) : random_decimal(gen, 45, -400, 400);
    SCOPED_TRACE(c.text);
    uint8_t flags = 0;
    bool ok = false;
    Real r = from_text(c.text, &flags, &ok);
    Expected model = expected_real(c.exact);
    // The model decides which texts are out of range, so cases right at the limit need no list of
    // their own.
    if (model.flags != 0) {  // out of range: the same exception and special value
      EXPECT_EQ(model.flags, flags);
      EXPECT_FALSE(ok);
      EXPECT_TRUE(same_bits(model.value, r)) << show(r);
    } else {
      EXPECT_EQ(0, flags);
      EXPECT_TRUE(ok);
      // A leading mantissa word of 1 leaves only 65 significant bits, and each scaling step may
      // round again, so closeness to 58 bits is asked for instead of equal bits.
      EXPECT_TRUE(within(r, c.exact, 58));
    }
  }
}

TEST(RealFromText, DecimalExponentsBeyondTheNineEntryTable) {
  // Each text equals digits * 10^q, with q already reduced by the digits after the point:
  // 9.99e1000 is 999 * 10^998.
  struct Case {
    const char* text;
    const char* digits;
    int q;
  } cases[] = {
      {"1.e512", "1", 512},         {"1.7e600", "17", 599},      {"1.e-600", "1", -600},
      {"9.99e1000", "999", 998},    {"1.e4096", "1", 4096},      {"4.2e-5000", "42", -5001},
      {"1.e9859", "1", 9859},       {"1.e-9864", "1", -9864},    {"123.456e8000", "123456", 7997},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    uint8_t flags = 0xFF;
    Real r = from_text(c.text, &flags);
    EXPECT_EQ(0, flags);
    EXPECT_TRUE(within(r, decimal_exact(c.digits, c.q), 58));
  }
}

TEST(RealFromText, OutOfRange) {
  struct Case {
    const char* text;
    uint8_t flag;
    bool negative_infinity;
  } cases[] = {
      {"1.e9860", REAL_OVERFLOW, false},
      {"-1.e9860", REAL_OVERFLOW, true},
      {"1.e-9865", REAL_UNDERFLOW, false},
      {"1.e16384", REAL_OVERFLOW, false},
      {"1.e-16384", REAL_UNDERFLOW, false},
      {"1.e4294967297", REAL_OVERFLOW, false},  // must not wrap to 1e1
      {"1.e-4294967295", REAL_UNDERFLOW, false},
      {"-5.e99999999999999999999999999", REAL_OVERFLOW, true},
      {"1.e-99999999999999999999999999", REAL_UNDERFLOW, false},
  };
  // The first exponents are one step beyond the last ones accepted in the test above, 9859 and
  // -9864. The ten-digit ones would come back as small exponents if cut to 32 bits: -4294967295
  // would turn into 1.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    uint8_t flags = 0;
    bool ok = true;
    Real r = from_text(c.text, &flags, &ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(c.flag, flags);
    // Overflow must give an infinity that keeps the sign of the text, while underflow must give
    // the plain zero.
    if (c.flag == REAL_OVERFLOW) {
      EXPECT_TRUE(real_is_infinite(r));
      EXPECT_EQ(c.negative_infinity ? 1 : 0, r.sign);
    } else {
      EXPECT_TRUE(same_bits(Real{}, r)) << show(r);
    }
  }
  // Zero digits make the value zero whatever the exponent, so a huge exponent must not raise
  // overflow.
  uint8_t flags = 0xFF;
  EXPECT_TRUE(same_bits(Real{}, from_text("0.e99999999999", &flags)));
  EXPECT_EQ(0, flags);
}

TEST(RealFromText, MalformedTextReadsItsLeadingNumber) {
  // Reading stops at the first character that cannot continue the number. An exponent mark with no
  // digits after it counts as no exponent, so "1.5e+" is 1.5, and text without leading digits,
  // such as "e5" or "--1", is zero. None of these may raise a flag.
  struct Case {
    const char* text;
    const char* digits;
    int q;
  } cases[] = {
      {"", "0", 0},        {".", "0", 0},           {"e5", "0", 0},       {"1.e", "1", 0},
      {"1.5ex3", "15", -1}, {"1.5e+", "15", -1},    {"1.5e-", "15", -1},  {"1.5e--3", "15", -1},
      {"1..5", "1", 0},     {"1.5.5", "15", -1},    {"12abc", "12", 0},   {"--1", "0", 0},
      {"2.5e1x", "25", 0},  {"+", "0", 0},          {"1.5E-3", "15", -4}, {"7.e+2", "7", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    uint8_t flags = 0xFF;
    Real r = from_text(c.text, &flags);
    EXPECT_EQ(0, flags);
    EXPECT_TRUE(within(r, decimal_exact(c.digits, c.q), 60));
  }
}

TEST(RealFromText, LongDigitStrings) {
  std::string twenty_digits = "12345678901234567890";
  std::string long_integer;
  for (int i = 0; i < 10; ++i) long_integer += twenty_digits;  // 200 digits
  const std::string thirds(5000, '3');
  const std::string nines(3000, '9');
  struct Case {
    std::string text, digits;
    int q;
  } cases[] = {
      {long_integer + ".", long_integer, 0},
      {long_integer + ".e-400", long_integer, -400},
      {"0." + thirds, thirds, -5000},
      {nines + ".", nines, 0},
      {"0." + std::string(300, '0') + "1", "1", -301},
      {"." + long_integer + "e200", long_integer, 0},
  };
  for (const Case& c : cases) {
    // The trace is cut to 40 characters because some texts run to thousands of digits.
    SCOPED_TRACE(c.text.substr(0, 40));
    uint8_t flags = 0xFF;
    Real r = from_text(c.text, &flags);
    EXPECT_EQ(0, flags);
    EXPECT_TRUE(within(r, decimal_exact(c.digits, c.q), 58));
  }
  // A digit string long enough to overflow if every digit were multiplied in.
  uint8_t flags = 0xFF;
  // The expected value can be 1/3 itself: 20000 threes fall short of it by about 10^-20000, far
  // less than the tolerance.
  Real third = from_text("0." + std::string(20000, '3'), &flags);
  EXPECT_EQ(0, flags);
  Exact one_third;
  one_third.num = Big(1);
  one_third.den = Big(3);
  EXPECT_TRUE(within(third, one_third, 58));
}

TEST(RealToTarget, KnownPatterns) {
  // In w1 the top byte is the binary exponent plus 128, bit 23 is the sign, and the rest is the
  // fraction without its leading 1. For -2.0 the exponent 1 gives 0x81, and the sign bit makes it
  // 0x81800000. 4.e38 lies above 2^128 and 1.e-40 below 2^-128, so both leave the range.
  struct Case {
    const char* text;
    uint32_t w1;
    uint16_t w2;
    uint8_t flags;
  } cases[] = {
      {"1.0", 0x80000000, 0, 0},       {"0.5", 0x7F000000, 0, 0},
      {"-2.0", 0x81800000, 0, 0},      {"0.0", 0, 0, 0},
      {"4.e38", 0xFF7FFFFF, 0xFFFF, REAL_OVERFLOW},
      {"-4.e38", 0xFFFFFFFF, 0xFFFF, REAL_OVERFLOW},
      {"1.e-40", 0, 0, REAL_UNDERFLOW},
  };
  for (int format_id : {1, 2}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.text) + " format " + std::to_string(format_id));
      RealFlags flags;
      RealTarget got;
      const bool ok = real_to_target(flags, from_text(c.text), got, format_id);
      EXPECT_EQ(c.w1, got.w1) << std::hex << got.w1;
      if (format_id == 2) {
        EXPECT_EQ(c.w2, got.w2) << std::hex << got.w2;
      }
      EXPECT_EQ(c.flags, flags.bits);
      EXPECT_EQ(c.flags == 0, ok);
    }
  }
}

TEST(RealToTarget, SpecialValues) {
  // With the special exponent, a zero mantissa means infinity and a nonzero one NaN. Infinity
  // converts to the largest pattern and succeeds, while NaN yields the same pattern but fails.
  const Real inf{{0, 0, 0, 0, 0}, REAL_SPECIAL_EXPONENT, 0};
  const Real neg_inf{{0, 0, 0, 0, 0}, REAL_SPECIAL_EXPONENT, 1};
  const Real nan{{1, 0, 0, 0, 0}, REAL_SPECIAL_EXPONENT, 0};
  struct Case {
    const char* what;
    Real value;
    uint32_t w1;
    uint8_t flags;
  } cases[] = {
      {"+inf gives the largest, no flag", inf, 0xFF7FFFFF, 0},
      {"-inf gives the largest negative", neg_inf, 0xFFFFFFFF, 0},
      {"NaN overflows", nan, 0xFF7FFFFF, REAL_OVERFLOW},
  };
  for (int format_id : {1, 2}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + " format " + std::to_string(format_id));
      RealFlags flags;
      RealTarget got;
      EXPECT_EQ(c.flags == 0, real_to_target(flags, c.value, got, format_id));
      EXPECT_EQ(c.w1, got.w1) << std::hex << got.w1;
      EXPECT_EQ(0xFFFF, got.w2);
      EXPECT_EQ(c.flags, flags.bits);
    }
  }
}

TEST(RealToTarget, FlagsAreAssignedOnlyByAFailure) {
  RealFlags flags;
  RealTarget got;
  // The unrelated bits are set first to show that a failure replaces the whole flag byte and does
  // not add to it.
  flags.bits = REAL_INVALID | REAL_DIVIDE_BY_ZERO | REAL_UNDERFLOW;
  EXPECT_FALSE(real_to_target(flags, from_text("1.e39"), got, 1));
  EXPECT_EQ(REAL_OVERFLOW, flags.bits);
  flags.bits = REAL_OVERFLOW | REAL_INVALID;
  EXPECT_FALSE(real_to_target(flags, from_text("1.e-45"), got, 2));
  EXPECT_EQ(REAL_UNDERFLOW, flags.bits);
  // A success leaves older bits alone, so after one the flags say nothing about this call; the
  // return value does.
  flags.bits = REAL_INVALID;
  EXPECT_TRUE(real_to_target(flags, from_text("3.0"), got, 1));
  EXPECT_EQ(REAL_INVALID, flags.bits);
}

TEST(RealToTarget, UnknownFormatIsFatal) {
  for (int format_id : {0, 3, -1}) {
    RealFlags flags;
    RealTarget got;
    try {
      real_to_target(flags, from_text("1.0"), got, format_id);
      // Reaching this line means no exception was thrown, which is itself the failure.
      ADD_FAILURE() << "format " << format_id << " was accepted";
    } catch (const FatalError& e) {
      EXPECT_EQ(">> ERROR: Target format ID doesn't exist!!\n", e.text);
    }
  }
}

TEST(RealToTarget, GeneratedRealsMatchTheExactPattern) {
  // Exponents from 2^-176 to 2^176 run past both ends of the target range.
  RealGenerator gen(23);
  int overflows = 0, underflows = 0;
  for (int i = 0; i < 400; ++i) {
    const Real r = gen.real(-11, 11);
    for (int format_id : {1, 2}) {
      SCOPED_TRACE(show(r) + " format " + std::to_string(format_id));
      // A generated real is exact, so the conversion rounds only once and ties must match too;
      // near_tie is not consulted here.
      ExpectedTarget want = expected_target(exact_of(r), format_id);
      overflows += want.flags == REAL_OVERFLOW;
      underflows += want.flags == REAL_UNDERFLOW;
      expect_target(r, want, format_id);
    }
  }
  // These minimums keep the test from passing without having reached the ends of the range. A real
  // counts once per format, so up to twice.
  EXPECT_GT(overflows, 40);
  EXPECT_GT(underflows, 40);
}

TEST(RealToTarget, DecimalTextsMatchTheExactPattern) {
  // The pattern of the text's exact value, except within a hair of a
  // rounding boundary, where the conversion's own last-place error decides.
  RealGenerator gen(24);
  int skipped = 0;
  for (int i = 0; i < 400; ++i) {
    DecimalCase c = random_decimal(gen, 20, -48, 40);
    Real r = from_text(c.text);
    for (int format_id : {1, 2}) {
      SCOPED_TRACE(c.text + " format " + std::to_string(format_id));
      ExpectedTarget want = expected_target(c.exact, format_id);
      if (want.near_tie) {
        ++skipped;
        continue;
      }
      expect_target(r, want, format_id);
    }
  }
  // A cap on the skips, out of 800 comparisons, keeps the near-tie exemption from hiding real
  // mismatches.
  EXPECT_LT(skipped, 8);
}

namespace {

long double host_value(const Real& r) {
  const u128 m = mantissa_of(r);
  // The 80-bit mantissa does not fit one uint64_t, so the top 64 bits and the low 16 are scaled
  // separately and added.
  long double v = std::ldexp(static_cast<long double>(static_cast<uint64_t>(m >> 16)), r.exponent - 64) +
                  std::ldexp(static_cast<long double>(static_cast<uint64_t>(m & 0xFFFF)), r.exponent - 80);
  return r.sign ? -v : v;
}

std::string host_format(long double v, int precision) {
  char buf[128];
  snprintf(buf, sizeof buf, "%.*Le", precision, v);
  return buf;
}

/// Whether the digits after the first precision + 1 are close to a half.
bool host_near_tie(long double v, int precision) {
  // Taking the absolute value keeps the offsets fixed by removing a possible minus sign. For 1.25
  // at precision 1 the longer text starts "1.2500000", and the six digits from index 3 are
  // "500000", a tie.
  const std::string longer = host_format(std::fabs(v), precision + 12);
  const std::string next = longer.substr(precision + 2, 6);  // after "d." and the kept digits
  return next == "499999" || next == "500000";
}

}  // namespace

TEST(RealFormat, LayoutRules) {
  // In these cases the fraction digits number the smaller of width and precision, a missing one
  // counting as 0: "%2.5e" gives two and "%5e" none. "%e" and a bare "%" give six. Halves round
  // up, so 1.25 gives 1.3, and a carry out of the first digit raises the exponent, so 9.96 gives
  // 1.0e+01.
  struct Case {
    const char* format;
    const char* text;
    const char* expected;
  } cases[] = {
      {"%2.1e", "25.0", "2.5e+01"},       {"%2.1e", "0.0", "0.0e+00"},
      {"%2.1e", "-25.0", "-2.5e+01"},     {"%e", "25.0", "2.500000e+01"},
      {"%.3e", "25.0", "3e+01"},          {"%5e", "25.0", "3e+01"},
      {"%9.3e", "25.0", "2.500e+01"},     {"%2.5e", "1.0", "1.00e+00"},
      {"x=%2.1e;", "25.0", "x=2.5e+01;"}, {"plain", "25.0", "plain"},
      {"%", "25.0", "2.500000e+01"},      {"%2.1e", "9.96", "1.0e+01"},
      {"%2.1e", "0.05", "5.0e-02"},       {"%2.1e", "1.25", "1.3e+00"},
      {"%2.1e", "1.e100", "1.0e+100"},    {"%2.1e", "1.e-100", "1.0e-100"},
      {"%2.1e", "99.99e-5", "1.0e-03"},   {"%2.1e", "2147483648.", "2.1e+09"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.format) + " " + c.text);
    EXPECT_EQ(c.expected, real_format(c.format, from_text(c.text)));
  }
}

TEST(RealFormat, JustBelowAPowerOfTen) {
  // 1 - 2^-80 times ten rounds to exactly 10, which the scaling and the
  // digit loop must both survive.
  const Real below_one{{0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF}, 0, 0};
  EXPECT_EQ("1.0e+00", real_format("%2.1e", below_one));
  EXPECT_EQ("1.000000e+00", real_format("%e", below_one));
  // This is -(10 - 2^-64), so the carry to a new leading digit must also keep the sign.
  const Real below_ten{{0x0009, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF}, 16, 1};
  EXPECT_EQ("-1.0e+01", real_format("%2.1e", below_ten));
}

TEST(RealFormat, HugeWidthAndPrecisionAreBounded) {
  // Both numbers are too large for a 64-bit integer. Only the leading digits and an upper length
  // are checked, so the exact bound is left open.
  const std::string text = real_format("%99999999999999999999.99999999999999999999e", from_text("2.5"));
  EXPECT_EQ("2.5000", text.substr(0, 6));
  EXPECT_LT(text.size(), 100u);
}

TEST(RealFormat, MatchesHostFormattingAwayFromTies) {
  RealGenerator gen(25);
  int compared = 0;
  for (int i = 0; i < 400; ++i) {
    // Exponents up to 2^12800 in either direction need a long double with a wider range than
    // double.
    const Real r = gen.real(-800, 800);
    const long double v = host_value(r);
    // Each precision must match what its format yields, because the host is given only the number.
    // "%9.8e" has a width of at least 8 so that the width does not cut the digits.
    for (auto [format, precision] : {std::pair{"%2.1e", 1}, std::pair{"%e", 6}, std::pair{"%9.8e", 8}}) {
      if (host_near_tie(v, precision)) continue;
      SCOPED_TRACE(show(r) + " " + format);
      EXPECT_EQ(host_format(v, precision), real_format(format, r));
      ++compared;
    }
  }
  EXPECT_GT(compared, 1150);
}

TEST(RealFormat, ExtremeValues) {
  // log10 of the extremes, split into a leading digit pair and the exponent.
  auto expected = [](long double log10_value, const char* sign) {
    const long double e10 = std::floor(log10_value);
    const long double lead = std::pow(10.0L, log10_value - e10);
    char buf[64];
    snprintf(buf, sizeof buf, "%s%.1Lfe+%.0Lf", sign, lead, e10);
    return std::string(buf);
  };
  const Real largest{{0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF}, REAL_MAX_EXPONENT, 0};
  // The largest real is one part in 2^80 below 2^REAL_MAX_EXPONENT, too little to show in two
  // digits.
  const std::string top = expected(REAL_MAX_EXPONENT * std::log10(2.0L), "");
  EXPECT_EQ(top, real_format("%2.1e", largest));
  // Infinity and NaN are printed as the largest finite value, and negative infinity keeps its
  // sign.
  EXPECT_EQ(top, real_format("%2.1e", Real{{0, 0, 0, 0, 0}, REAL_SPECIAL_EXPONENT, 0}));
  EXPECT_EQ(top, real_format("%2.1e", Real{{1, 0, 0, 0, 0}, REAL_SPECIAL_EXPONENT, 0}));
  EXPECT_EQ("-" + top, real_format("%2.1e", Real{{0, 0, 0, 0, 0}, REAL_SPECIAL_EXPONENT, 1}));
  const Real smallest{{1, 0, 0, 0, 0}, REAL_MIN_EXPONENT, 0};
  const long double low = (REAL_MIN_EXPONENT - 16) * std::log10(2.0L);  // 2^-32768
  char buf[64];
  // Floor rounds toward minus infinity, so the lead stays at 1 or above: low is about -9864.15,
  // which gives exponent -9865 and lead 10^0.85, printed as 7.1e-9865.
  snprintf(buf, sizeof buf, "%.1Lfe-%.0Lf", std::pow(10.0L, low - std::floor(low)), -std::floor(low));
  EXPECT_EQ(buf, real_format("%2.1e", smallest));
}
