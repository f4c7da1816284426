// Test support for the real tests only: exact rational arithmetic on
// unbounded integers, and from it the expected results of the real code
// (the correctly rounded 80-bit real, the target formats), computed without
// any of the real code's own routines. Also a generator of test reals.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "expr/real.h"

namespace real_test {

using u128 = unsigned __int128;

/// An unbounded non-negative integer, 32-bit limbs, least significant first.
struct Big {
  std::vector<uint32_t> limbs;

  Big() = default;
  explicit Big(u128 v) {
    for (; v != 0; v >>= 32) limbs.push_back(static_cast<uint32_t>(v));
  }
  bool is_zero() const { return limbs.empty(); }
  void trim() {
    while (!limbs.empty() && limbs.back() == 0) limbs.pop_back();
  }
  int64_t bit_length() const {
    if (limbs.empty()) return 0;
    return 32 * int64_t(limbs.size() - 1) + (32 - __builtin_clz(limbs.back()));
  }
  /// The low 128 bits.
  u128 low128() const {
    u128 v = 0;
    for (size_t i = std::min<size_t>(limbs.size(), 4); i-- > 0;) v = (v << 32) | limbs[i];
    return v;
  }
};

inline int compare(const Big& a, const Big& b) {
  if (a.limbs.size() != b.limbs.size()) return a.limbs.size() < b.limbs.size() ? -1 : 1;
  for (size_t i = a.limbs.size(); i-- > 0;) {
    if (a.limbs[i] != b.limbs[i]) return a.limbs[i] < b.limbs[i] ? -1 : 1;
  }
  return 0;
}

inline Big add(const Big& a, const Big& b) {
  Big r;
  uint64_t carry = 0;
  for (size_t i = 0; i < std::max(a.limbs.size(), b.limbs.size()) || carry; ++i) {
    uint64_t s = carry;
    if (i < a.limbs.size()) s += a.limbs[i];
    if (i < b.limbs.size()) s += b.limbs[i];
    r.limbs.push_back(static_cast<uint32_t>(s));
    carry = s >> 32;
  }
  r.trim();
  return r;
}

/// a - b for a >= b.
inline Big sub(const Big& a, const Big& b) {
  Big r = a;
  int64_t borrow = 0;
  for (size_t i = 0; i < r.limbs.size(); ++i) {
    int64_t d = int64_t(r.limbs[i]) - borrow - (i < b.limbs.size() ? int64_t(b.limbs[i]) : 0);
    borrow = d < 0;
    r.limbs[i] = static_cast<uint32_t>(d + (borrow ? (int64_t(1) << 32) : 0));
  }
  r.trim();
  return r;
}

inline Big mul(const Big& a, const Big& b) {
  if (a.is_zero() || b.is_zero()) return Big();
  Big r;
  r.limbs.assign(a.limbs.size() + b.limbs.size(), 0);
  for (size_t i = 0; i < a.limbs.size(); ++i) {
    uint64_t carry = 0;
    for (size_t j = 0; j < b.limbs.size(); ++j) {
      uint64_t t = uint64_t(a.limbs[i]) * b.limbs[j] + r.limbs[i + j] + carry;
      r.limbs[i + j] = static_cast<uint32_t>(t);
      carry = t >> 32;
    }
    r.limbs[i + b.limbs.size()] = static_cast<uint32_t>(carry);
  }
  r.trim();
  return r;
}

inline Big shl(const Big& a, int64_t bits) {
  if (a.is_zero() || bits == 0) return a;
  Big r;
  const size_t words = size_t(bits / 32);
  const int rest = int(bits % 32);
  r.limbs.assign(words, 0);
  uint32_t carry = 0;
  for (uint32_t limb : a.limbs) {
    r.limbs.push_back(rest ? (limb << rest) | carry : limb);
    carry = rest ? limb >> (32 - rest) : 0;
  }
  r.limbs.push_back(carry);
  r.trim();
  return r;
}

inline Big pow10(int64_t n) {
  Big result(1), base(10);
  for (; n > 0; n >>= 1) {
    if (n & 1) result = mul(result, base);
    if (n > 1) base = mul(base, base);
  }
  return result;
}

/// q = floor(n / d) and r = n - q * d, for a quotient known to be below 2^bits.
inline u128 small_divide(const Big& n, const Big& d, int bits, Big& r) {
  r = n;
  u128 q = 0;
  for (int i = bits - 1; i >= 0; --i) {
    Big shifted = shl(d, i);
    if (compare(r, shifted) >= 0) {
      r = sub(r, shifted);
      q |= u128(1) << i;
    }
  }
  return q;
}

/// (-1)^negative * num / den * 2^exp2, num = 0 for zero.
struct Exact {
  bool negative = false;
  Big num;
  Big den{1};
  int64_t exp2 = 0;
};

inline u128 mantissa_of(const Real& r) {
  u128 m = 0;
  for (uint16_t w : r.mantissa) m = (m << 16) | w;
  return m;
}

/// The exact value of a finite real.
inline Exact exact_of(const Real& r) {
  Exact x;
  x.negative = r.sign != 0 && !real_is_zero(r);
  if (!real_is_zero(r)) x.num = Big(mantissa_of(r));
  x.exp2 = int64_t(r.exponent) - 80;
  return x;
}

inline Exact exact_sum(const Exact& a, const Exact& b) {  // both with den 1
  if (a.num.is_zero()) return b;
  if (b.num.is_zero()) return a;
  const int64_t low = std::min(a.exp2, b.exp2);
  Big na = shl(a.num, a.exp2 - low), nb = shl(b.num, b.exp2 - low);
  Exact s;
  s.exp2 = low;
  if (a.negative == b.negative) {
    s.num = add(na, nb);
    s.negative = a.negative;
  } else if (compare(na, nb) >= 0) {
    s.num = sub(na, nb);
    s.negative = a.negative;
  } else {
    s.num = sub(nb, na);
    s.negative = b.negative;
  }
  if (s.num.is_zero()) s.negative = false;
  return s;
}

inline Exact exact_product(const Exact& a, const Exact& b) {
  Exact p;
  p.negative = a.negative != b.negative;
  p.num = mul(a.num, b.num);
  p.den = mul(a.den, b.den);
  p.exp2 = a.exp2 + b.exp2;
  if (p.num.is_zero()) p.negative = false;
  return p;
}

inline Exact exact_quotient(const Exact& a, const Exact& b) {
  Exact q;
  q.negative = a.negative != b.negative;
  q.num = mul(a.num, b.den);
  q.den = mul(a.den, b.num);
  q.exp2 = a.exp2 - b.exp2;
  if (q.num.is_zero()) q.negative = false;
  return q;
}

/// floor(log2 |x|) for x != 0.
inline int64_t floor_log2(const Exact& x) {
  const int64_t gap = x.num.bit_length() - x.den.bit_length();
  const bool at_least = gap >= 0 ? compare(x.num, shl(x.den, gap)) >= 0
                                 : compare(shl(x.num, -gap), x.den) >= 0;
  return gap + x.exp2 - (at_least ? 0 : 1);
}

/// floor(|x| * 2^t) (below 2^bits), with the remainder and divisor that
/// tell whether the rest is at least one half.
struct Scaled {
  u128 q;
  bool half_or_more;
  bool near_half;  ///< the rest is within 2^-near_bits of exactly one half
};

inline Scaled scale(const Exact& x, int64_t t, int bits, int near_bits = 0) {
  const int64_t s = x.exp2 + t;
  Big n = s >= 0 ? shl(x.num, s) : x.num;
  Big d = s >= 0 ? x.den : shl(x.den, -s);
  Big r;
  Scaled out;
  out.q = small_divide(n, d, bits, r);
  Big twice = shl(r, 1);
  out.half_or_more = compare(twice, d) >= 0;
  Big gap = out.half_or_more ? sub(twice, d) : sub(d, twice);  // |2r - d|
  out.near_half = near_bits > 0 && compare(shl(gap, near_bits), d) < 0;
  return out;
}

inline int64_t floor_div(int64_t a, int64_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

/// The expected real: x rounded to the word-normalized 80-bit mantissa,
/// halves rounding the magnitude up, with the range checks.
struct Expected {
  Real value;
  uint8_t flags = 0;
};

inline Expected expected_real(const Exact& x) {
  Expected e;
  if (x.num.is_zero()) return e;
  int64_t exponent = 16 * floor_div(floor_log2(x), 16) + 16;
  Scaled s = scale(x, 80 - exponent, 81);
  u128 m = s.q + (s.half_or_more ? 1 : 0);
  if (m >> 80) {
    m >>= 16;
    exponent += 16;
  }
  if (exponent > REAL_MAX_EXPONENT) {
    e.flags = REAL_OVERFLOW;
    e.value.exponent = REAL_SPECIAL_EXPONENT;
    e.value.sign = x.negative;
    return e;
  }
  if (exponent < REAL_MIN_EXPONENT) {
    e.flags = REAL_UNDERFLOW;
    return e;
  }
  for (int i = 0; i < 5; ++i) e.value.mantissa[i] = static_cast<uint16_t>(m >> (64 - 16 * i));
  e.value.exponent = static_cast<int16_t>(exponent);
  e.value.sign = x.negative;
  return e;
}

/// The expected target words of x: 1.fraction * 2^(E - 128) with `keep`
/// fraction bits, halves rounding the magnitude up. `near_tie` is set when x
/// is within about 2^-50 (relative) of a rounding boundary of the target format.
struct ExpectedTarget {
  RealTarget words;
  uint8_t flags = 0;
  bool near_tie = false;
};

inline ExpectedTarget expected_target(const Exact& x, int format_id) {
  ExpectedTarget e;
  if (x.num.is_zero()) return e;
  const int keep = format_id == 1 ? 23 : 39;
  const int64_t e2 = floor_log2(x);
  Scaled s = scale(x, keep - e2, keep + 2, 50 - keep);
  e.near_tie = s.near_half;
  u128 q = s.q + (s.half_or_more ? 1 : 0);
  int64_t biased = e2 + 128;
  if (q >> (keep + 1)) {
    q >>= 1;
    ++biased;
  }
  const uint32_t sign = x.negative ? 1 : 0;
  if (biased < 0) {
    e.flags = REAL_UNDERFLOW;
    return e;
  }
  if (biased > 255) {
    e.flags = REAL_OVERFLOW;
    e.words = RealTarget{(sign << 23) | 0xFF7FFFFFu, 0xFFFF};
    return e;
  }
  const uint64_t fraction = static_cast<uint64_t>(q - (u128(1) << keep));
  const int w2_bits = keep - 23;
  e.words.w1 = (uint32_t(biased) << 24) | (sign << 23) | uint32_t(fraction >> w2_bits);
  e.words.w2 = static_cast<uint16_t>(fraction & ((uint64_t(1) << w2_bits) - 1));
  return e;
}

inline std::string show(const Real& r) {
  char buf[80];
  snprintf(buf, sizeof buf, "{%04X %04X %04X %04X %04X} e%d s%d", r.mantissa[0], r.mantissa[1],
           r.mantissa[2], r.mantissa[3], r.mantissa[4], r.exponent, r.sign);
  return buf;
}

inline bool same_bits(const Real& a, const Real& b) {
  return a.mantissa == b.mantissa && a.exponent == b.exponent && a.sign == b.sign;
}

/// Canonical finite reals with mantissa words that favour carries and
/// halves (0, 1, 0x7FFF, 0x8000, 0xFFFF) besides random ones.
class RealGenerator {
 public:
  explicit RealGenerator(uint64_t seed) : rng_(seed) {}

  uint16_t word() {
    static constexpr uint16_t edges[] = {0x0000, 0x0001, 0x7FFF, 0x8000, 0xFFFF};
    uint64_t pick = rng_() % 8;
    return pick < 5 ? edges[pick] : static_cast<uint16_t>(rng_());
  }
  /// Exponent 16 * k for k in [low16, high16].
  Real real(int low16, int high16) {
    Real r;
    for (auto& w : r.mantissa) w = word();
    if (r.mantissa[0] == 0) r.mantissa[0] = 1 + static_cast<uint16_t>(rng_() % 0xFFFF);
    r.exponent = static_cast<int16_t>(16 * (low16 + int(rng_() % uint64_t(high16 - low16 + 1))));
    r.sign = rng_() & 1;
    return r;
  }
  uint64_t next() { return rng_(); }

 private:
  std::mt19937_64 rng_;
};

}  // namespace real_test
