// Arithmetic on extended-precision reals: the special values, the four
// operations and their common normalization and rounding step, the
// comparisons, the exact conversions from integers, and the functions that
// make a real integral or convert it to an integer. Only 16-bit words with
// 32- and 64-bit integer intermediates are used; no host floating point.
#include "expr/real.h"

#include <bit>

namespace {

constexpr int WORDS = 5;
constexpr Real REAL_ONE = {{0x0001, 0, 0, 0, 0}, 16, 0};
constexpr Real REAL_HALF = {{0x8000, 0, 0, 0, 0}, 0, 0};

Real make_infinity(uint8_t sign) {
  Real r;
  r.exponent = REAL_SPECIAL_EXPONENT;
  r.sign = sign;
  return r;
}

/// The one NaN this code produces.
Real make_nan() {
  Real r;
  r.mantissa[0] = 0x0001;
  r.exponent = REAL_SPECIAL_EXPONENT;
  return r;
}

/// Records `flag` and gives `value` as the result of a failed operation.
bool fail(RealFlags& flags, uint8_t flag, const Real& value, Real& out) {
  flags.bits |= flag;
  out = value;
  return false;
}

/// Gives `value` as the result of an operation that raised nothing.
bool succeed(const Real& value, Real& out) {
  out = value;
  return true;
}

/// The result of an ordering comparison with a NaN operand.
int nan_comparison(RealFlags& flags) {
  flags.bits |= REAL_INVALID;
  return -1;
}

/// Orders the magnitudes of two non-NaN reals: -1, 0 or 1. Exponents decide
/// first (the form is canonical), then the mantissa words from word 0.
int compare_magnitude(const Real& a, const Real& b) {
  if (a.exponent != b.exponent) return a.exponent < b.exponent ? -1 : 1;
  if (real_is_infinite(a) && real_is_infinite(b)) return 0;
  for (int i = 0; i < WORDS; ++i) {
    if (a.mantissa[i] != b.mantissa[i]) return a.mantissa[i] < b.mantissa[i] ? -1 : 1;
  }
  return 0;
}

/// Adds 1 to words 1..5 of `work`, the carry going into word 0.
void increment_mantissa(uint16_t* work) {
  for (int i = WORDS; i >= 0; --i) {
    if (++work[i] != 0) return;
  }
}

/// Moves words `places` toward word 0 (keeping word 0), filling with zeros.
void shift_words_up(uint16_t* work, int n, int places) {
  for (int i = 1; i < n; ++i) work[i] = i + places < n ? work[i + places] : 0;
}

// The last step of add, multiply and divide. `work` holds n words: word 0
// catches a carry, words 1..5 become the mantissa, words 6 and up are guard
// words of the exact (or, for a quotient, truncated) result. The words are
// shifted until word 1 leads; then the magnitude is rounded up when guard
// word 6 is at least one half, which may carry into word 0 and need one
// more shift. Guard words shifted up by a cancellation keep their bits.
bool normalize(RealFlags& flags, uint16_t* work, int n, int32_t exponent, uint8_t sign,
               Real& out) {
  do {
    if (work[0] != 0) {
      for (int i = n - 1; i > 0; --i) work[i] = work[i - 1];
      work[0] = 0;
      exponent += 16;
    } else {
      int lead = 1;
      while (lead < n && work[lead] == 0) ++lead;
      if (lead == n) {
        out = Real{};
        return true;
      }
      shift_words_up(work, n, lead - 1);
      exponent -= 16 * (lead - 1);
    }
    if (n > WORDS + 1 && work[WORDS + 1] >= 0x8000) {
      work[WORDS + 1] = 0;
      increment_mantissa(work);
    }
  } while (work[0] != 0);
  if (exponent < REAL_ZERO_EXPONENT) return fail(flags, REAL_UNDERFLOW, Real{}, out);
  if (exponent >= REAL_SPECIAL_EXPONENT) return fail(flags, REAL_OVERFLOW, make_infinity(sign), out);
  for (int i = 0; i < WORDS; ++i) out.mantissa[i] = work[i + 1];
  out.exponent = static_cast<int16_t>(exponent);
  out.sign = sign;
  return true;
}

constexpr int ADD_WORK = 11;

/// Copies the mantissa into work words 1 + shift on; words that fall past the
/// area leave a sticky 1 in its last bit, so a remainder just under a half
/// is never mistaken for an exact half.
void place_shifted(const Real& small, int shift, uint16_t* work) {
  bool sticky = false;
  for (int i = 0; i < WORDS; ++i) {
    int pos = 1 + shift + i;
    if (pos < ADD_WORK) {
      work[pos] = small.mantissa[i];
    } else if (small.mantissa[i] != 0) {
      sticky = true;
    }
  }
  if (sticky) work[ADD_WORK - 1] |= 1;
}

/// work[1..5] += big's mantissa, the carry into word 0.
void add_magnitude(const Real& big, uint16_t* work) {
  uint32_t carry = 0;
  for (int i = WORDS - 1; i >= 0; --i) {
    uint32_t sum = uint32_t(work[i + 1]) + big.mantissa[i] + carry;
    work[i + 1] = static_cast<uint16_t>(sum);
    carry = sum >> 16;
  }
  work[0] = static_cast<uint16_t>(carry);
}

/// work[1..10] = big's mantissa (extended by zero words) - work[1..10].
void subtract_magnitude(const Real& big, uint16_t* work) {
  int32_t borrow = 0;
  for (int pos = ADD_WORK - 1; pos >= 1; --pos) {
    int32_t minuend = pos <= WORDS ? big.mantissa[pos - 1] : 0;
    int32_t diff = minuend - work[pos] - borrow;
    borrow = diff < 0;
    work[pos] = static_cast<uint16_t>(diff + (borrow ? 0x10000 : 0));
  }
}

/// The 160-bit product of the mantissas into product[0..9], word 0 leading.
void multiply_mantissas(const Real& a, const Real& b, uint16_t* product) {
  for (int i = 0; i < 2 * WORDS; ++i) product[i] = 0;
  for (int i = WORDS - 1; i >= 0; --i) {
    uint32_t carry = 0;
    for (int j = WORDS - 1; j >= 0; --j) {
      uint32_t t = uint32_t(a.mantissa[i]) * b.mantissa[j] + product[i + j + 1] + carry;
      product[i + j + 1] = static_cast<uint16_t>(t);
      carry = t >> 16;
    }
    product[i] = static_cast<uint16_t>(carry);
  }
}

constexpr int QUOTIENT_WORDS = 7;

/// One step of schoolbook division: the quotient digit of u[0..5] / v,
/// where u[0..5] < v * 65536 and v[0] has its top bit set; u keeps the
/// remainder.
uint16_t divide_step(uint16_t* u, const uint16_t* v) {
  uint32_t num = (uint32_t(u[0]) << 16) | u[1];
  uint32_t qhat = num / v[0];
  uint32_t rhat = num % v[0];
  while (qhat > 0xFFFF || qhat * v[1] > ((rhat << 16) | u[2])) {
    --qhat;
    rhat += v[0];
    if (rhat > 0xFFFF) break;
  }
  uint32_t carry = 0;
  int32_t borrow = 0;
  for (int i = WORDS - 1; i >= 0; --i) {
    uint32_t p = qhat * v[i] + carry;
    carry = p >> 16;
    int32_t t = int32_t(u[i + 1]) - int32_t(p & 0xFFFF) - borrow;
    borrow = t < 0;
    u[i + 1] = static_cast<uint16_t>(t + (borrow ? 0x10000 : 0));
  }
  int32_t top = int32_t(u[0]) - int32_t(carry) - borrow;
  u[0] = static_cast<uint16_t>(top);
  if (top >= 0) return static_cast<uint16_t>(qhat);
  uint32_t sum = 0;  // the estimate was one too large: add the divisor back
  for (int i = WORDS - 1; i >= 0; --i) {
    sum = uint32_t(u[i + 1]) + v[i] + (sum >> 16);
    u[i + 1] = static_cast<uint16_t>(sum);
  }
  u[0] = static_cast<uint16_t>(u[0] + (sum >> 16));
  return static_cast<uint16_t>(qhat - 1);
}

/// quotient[0..6] = floor(A * 2^96 / B) for the mantissas A and B (word 0 of
/// b not 0): word 0 is the integral part of A / B, words 1..6 its fraction.
void divide_mantissas(const Real& a, const Real& b, uint16_t* quotient) {
  const int s = std::countl_zero(b.mantissa[0]);
  uint16_t v[WORDS];
  uint16_t u[WORDS + QUOTIENT_WORDS] = {};  // A << s over 6 words, then zeros
  for (int i = 0; i < WORDS; ++i) {
    uint32_t next_b = i + 1 < WORDS ? b.mantissa[i + 1] : 0;
    v[i] = static_cast<uint16_t>((uint32_t(b.mantissa[i]) << s) | (next_b >> (16 - s)));
    uint32_t next_a = i + 1 < WORDS ? a.mantissa[i + 1] : 0;
    u[i + 1] = static_cast<uint16_t>((uint32_t(a.mantissa[i]) << s) | (next_a >> (16 - s)));
  }
  u[0] = static_cast<uint16_t>(uint32_t(a.mantissa[0]) >> (16 - s));
  for (int j = 0; j < QUOTIENT_WORDS; ++j) quotient[j] = divide_step(u + j, v);
}

/// Moves a divisor's leading zero words out (only a non-canonical real has
/// them) and gives their number; 5 when the mantissa is 0.
int lift_divisor(Real& b) {
  int zeros = 0;
  while (zeros < WORDS && b.mantissa[zeros] == 0) ++zeros;
  if (zeros == 0 || zeros == WORDS) return zeros;
  for (int i = 0; i < WORDS; ++i) b.mantissa[i] = i + zeros < WORDS ? b.mantissa[i + zeros] : 0;
  return zeros;
}

/// -1, 0 or 1 for two reals that are not NaN.
int compare_values(const Real& a, const Real& b) {
  if (a.sign != b.sign) return a.sign ? -1 : 1;
  int magnitude = compare_magnitude(a, b);
  return a.sign ? -magnitude : magnitude;
}

/// The canonical real of the magnitude u with the given sign.
void from_magnitude(uint32_t u, uint8_t sign, Real& out) {
  out = Real{};
  if (u == 0) return;
  if (u > 0xFFFF) {
    out.mantissa[0] = static_cast<uint16_t>(u >> 16);
    out.mantissa[1] = static_cast<uint16_t>(u);
    out.exponent = 32;
  } else {
    out.mantissa[0] = static_cast<uint16_t>(u);
    out.exponent = 16;
  }
  out.sign = sign;
}

bool is_integral(const Real& a) {
  Real t;
  real_trunc(a, t);
  return real_eq(t, a) == 1;
}

}  // namespace

bool real_is_zero(const Real& a) { return a.exponent == REAL_ZERO_EXPONENT; }
bool real_is_infinite(const Real& a) {
  return a.exponent == REAL_SPECIAL_EXPONENT && a.mantissa[0] == 0;
}
bool real_is_nan(const Real& a) { return a.exponent == REAL_SPECIAL_EXPONENT && a.mantissa[0] != 0; }

void real_from_int(int32_t i, Real& out) {
  uint32_t magnitude = i < 0 ? 0u - static_cast<uint32_t>(i) : static_cast<uint32_t>(i);
  from_magnitude(magnitude, i < 0 ? 1 : 0, out);
}

void real_from_uint(uint32_t u, Real& out) { from_magnitude(u, 0, out); }

bool real_add(RealFlags& flags, const Real& a, const Real& b, Real& out) {
  if (real_is_nan(a)) return fail(flags, REAL_INVALID, a, out);
  if (real_is_nan(b)) return fail(flags, REAL_INVALID, b, out);
  if (real_is_infinite(a) && real_is_infinite(b)) return fail(flags, REAL_INVALID, make_nan(), out);
  if (real_is_zero(a)) return succeed(b, out);
  if (real_is_zero(b) || real_is_infinite(a)) return succeed(a, out);
  if (real_is_infinite(b)) return succeed(b, out);
  const bool a_is_big = compare_magnitude(a, b) >= 0;
  const Real big = a_is_big ? a : b;
  const Real small = a_is_big ? b : a;
  const int32_t d = int32_t(big.exponent) - small.exponent;
  if (d >= 128) return succeed(big, out);  // below half a unit of big's last place
  uint16_t work[ADD_WORK] = {};
  place_shifted(small, d / 16, work);
  if (big.sign == small.sign) {
    add_magnitude(big, work);
  } else {
    subtract_magnitude(big, work);
  }
  return normalize(flags, work, ADD_WORK, big.exponent, big.sign, out);
}

bool real_sub(RealFlags& flags, const Real& a, const Real& b, Real& out) {
  if (real_is_nan(a)) return fail(flags, REAL_INVALID, a, out);
  if (real_is_nan(b)) return fail(flags, REAL_INVALID, b, out);
  // Equal infinities are not caught here: their difference is invalid.
  if (!real_is_infinite(a) && real_eq(a, b)) return succeed(Real{}, out);
  Real negated;
  real_negate(b, negated);
  return real_add(flags, a, negated, out);
}

bool real_mul(RealFlags& flags, const Real& a, const Real& b, Real& out) {
  if (real_is_nan(a)) return fail(flags, REAL_INVALID, a, out);
  if (real_is_nan(b)) return fail(flags, REAL_INVALID, b, out);
  if ((real_is_zero(a) && real_is_infinite(b)) || (real_is_infinite(a) && real_is_zero(b))) {
    return fail(flags, REAL_INVALID, make_nan(), out);
  }
  if (real_is_zero(a) || real_is_zero(b)) return succeed(Real{}, out);
  const uint8_t sign = a.sign ^ b.sign;
  if (real_is_infinite(a) || real_is_infinite(b)) return succeed(make_infinity(sign), out);
  uint16_t work[2 * WORDS + 1];
  work[0] = 0;
  multiply_mantissas(a, b, work + 1);
  return normalize(flags, work, 2 * WORDS + 1, int32_t(a.exponent) + b.exponent, sign, out);
}

bool real_div(RealFlags& flags, const Real& a, const Real& b, Real& out) {
  if (real_is_nan(a)) return fail(flags, REAL_INVALID, a, out);
  if (real_is_nan(b)) return fail(flags, REAL_INVALID, b, out);
  if ((real_is_zero(a) && real_is_zero(b)) || (real_is_infinite(a) && real_is_infinite(b))) {
    return fail(flags, REAL_INVALID, make_nan(), out);
  }
  const uint8_t sign = a.sign ^ b.sign;
  // With one infinite operand the result is what the limit gives.
  if (real_is_infinite(b)) return succeed(Real{}, out);
  Real divisor = b;
  const int lifted = real_is_zero(b) ? WORDS : lift_divisor(divisor);
  if (lifted == WORDS) return fail(flags, REAL_DIVIDE_BY_ZERO, make_infinity(sign), out);
  if (real_is_zero(a)) return succeed(Real{}, out);
  if (real_is_infinite(a)) return succeed(make_infinity(sign), out);
  uint16_t work[QUOTIENT_WORDS];
  divide_mantissas(a, divisor, work);
  int32_t exponent = int32_t(a.exponent) - b.exponent + 16 * lifted;
  return normalize(flags, work, QUOTIENT_WORDS, exponent, sign, out);
}

void real_negate(const Real& a, Real& out) {
  out = a;
  if (!real_is_zero(a)) out.sign = a.sign ? 0 : 1;
}

int real_eq(const Real& a, const Real& b) {
  if (a.sign != b.sign || a.exponent != b.exponent) return 0;
  if (real_is_zero(a) || (real_is_infinite(a) && real_is_infinite(b))) return 1;
  return a.mantissa == b.mantissa ? 1 : 0;
}

int real_ne(const Real& a, const Real& b) { return real_eq(a, b) ? 0 : 1; }

int real_lt(RealFlags& flags, const Real& a, const Real& b) {
  if (real_is_nan(a) || real_is_nan(b)) return nan_comparison(flags);
  return compare_values(a, b) < 0 ? 1 : 0;
}

int real_le(RealFlags& flags, const Real& a, const Real& b) {
  if (real_is_nan(a) || real_is_nan(b)) return nan_comparison(flags);
  return compare_values(a, b) <= 0 ? 1 : 0;
}

int real_gt(RealFlags& flags, const Real& a, const Real& b) {
  int le = real_le(flags, a, b);
  return le < 0 ? -1 : 1 - le;
}

int real_ge(RealFlags& flags, const Real& a, const Real& b) {
  int lt = real_lt(flags, a, b);
  return lt < 0 ? -1 : 1 - lt;
}

// The mantissa word holding the bit of weight 2^0 is word exponent/16 - 1;
// every later word is fraction. An exponent of 80 or more (infinity and
// NaN included) leaves no fraction.
void real_trunc(const Real& a, Real& out) {
  if (a.exponent < 0) {
    out = Real{};
    return;
  }
  out = a;
  bool all_zero = true;
  for (int i = 0; i < WORDS; ++i) {
    if (i >= a.exponent / 16) out.mantissa[i] = 0;
    all_zero = all_zero && out.mantissa[i] == 0;
  }
  if (all_zero && a.exponent < 16 * WORDS) out = Real{};
}

// An integral value is kept as it is: adding one half to a value whose last
// place is 1 would round it up.
bool real_round(RealFlags& flags, const Real& a, Real& out) {
  if (real_is_nan(a)) return fail(flags, REAL_INVALID, a, out);
  if (is_integral(a)) return succeed(a, out);
  Real moved;
  bool ok = a.sign ? real_sub(flags, a, REAL_HALF, moved) : real_add(flags, a, REAL_HALF, moved);
  real_trunc(moved, out);
  return ok;
}

// A fraction exists only below 2^64, so trunc(a) -/+ 1 is exact; working on
// a -/+ 1 instead could round the sum to the next integer.
bool real_floor(RealFlags& flags, const Real& a, Real& out) {
  if (real_is_nan(a)) return fail(flags, REAL_INVALID, a, out);
  Real t;
  real_trunc(a, t);
  if (a.sign == 0 || real_eq(t, a)) return succeed(t, out);
  return real_sub(flags, t, REAL_ONE, out);
}

bool real_ceil(RealFlags& flags, const Real& a, Real& out) {
  if (real_is_nan(a)) return fail(flags, REAL_INVALID, a, out);
  Real t;
  real_trunc(a, t);
  if (a.sign != 0 || real_eq(t, a)) return succeed(t, out);
  return real_add(flags, t, REAL_ONE, out);
}

int32_t real_to_int(const Real& a) {
  if (real_is_zero(a)) return 0;
  uint32_t magnitude = 0x7FFFFFFF;
  if (!real_is_infinite(a) && !real_is_nan(a)) {
    // The top 48 bits hold the 32 that matter once the leading 1 is moved to
    // the top; a zero word 0 (non-canonical) is skipped first.
    int first = 0;
    while (first < WORDS && a.mantissa[first] == 0) ++first;
    if (first == WORDS) return 0;
    uint64_t top = 0;
    for (int i = first; i < first + 3; ++i) top = (top << 16) | (i < WORDS ? a.mantissa[i] : 0);
    const int z = std::countl_zero(a.mantissa[first]);
    const int32_t exponent = int32_t(a.exponent) - 16 * first - z;
    const uint32_t m = static_cast<uint32_t>((top << z) >> 16);
    if (exponent <= 0) return 0;
    if (exponent < 32) magnitude = m >> (32 - exponent);
  }
  return a.sign ? static_cast<int32_t>(0u - magnitude) : static_cast<int32_t>(magnitude);
}
