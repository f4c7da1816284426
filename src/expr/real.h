// The assembler's own extended-precision real: an 80-bit binary fraction
// normalized by whole 16-bit words, a power-of-two exponent and a sign,
// computed with integer arithmetic only. Arithmetic, comparisons and the
// integral functions are in real.cpp; decimal text in and out and the two
// target formats of .float and .double are in real_convert.cpp.
//
// Exceptions are never reported here: operations record them in a
// RealFlags owned by the caller, which turns them into diagnostics.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

/// value = (-1)^sign * (mantissa / 2^80) * 2^exponent. A finite value other
/// than zero has an exponent that is a multiple of 16 in -32752 ... 32752 and
/// a non-zero mantissa word 0 (which may be as small as 0x0001). A
/// default-constructed Real is the canonical zero.
struct Real {
  std::array<uint16_t, 5> mantissa{};  ///< word 0 the most significant
  int16_t exponent = -32767;
  uint8_t sign = 0;  ///< 0 positive, 1 negative; zero is never negative
};
static_assert(sizeof(Real) == 14, "a real occupies 14 bytes of a value");

constexpr int16_t REAL_ZERO_EXPONENT = -32767;     ///< zero (0x8001)
constexpr int16_t REAL_SPECIAL_EXPONENT = 32767;   ///< infinity and NaN
constexpr int16_t REAL_MAX_EXPONENT = 32752;       ///< largest finite exponent
constexpr int16_t REAL_MIN_EXPONENT = -32752;      ///< smallest finite exponent

/// Exception bits. Arithmetic ORs them in; real_to_target assigns them.
enum RealFlag : uint8_t {
  REAL_INVALID = 0x01,
  REAL_DIVIDE_BY_ZERO = 0x02,
  REAL_OVERFLOW = 0x04,
  REAL_UNDERFLOW = 0x08,
};

/// The run's real exception flags; callers clear `bits` before a
/// computation and read it after.
struct RealFlags {
  uint8_t bits = 0;
};

/// Target format ids of real_to_target.
enum RealTargetFormat : int {
  TARGET_FORMAT_FLOAT = 1,   ///< 32 bits: W1
  TARGET_FORMAT_DOUBLE = 2,  ///< 48 bits: W1 then W2
};

/// A real packed into a target format: exponent field E in bits 31-24 of
/// w1, sign in bit 23, fraction in bits 22-0 continued (format 2 only) by
/// the 16 bits of w2; value = (-1)^sign * 1.fraction * 2^(E - 128).
struct RealTarget {
  uint32_t w1 = 0;
  uint16_t w2 = 0;
};

bool real_is_zero(const Real& a);
bool real_is_infinite(const Real& a);
bool real_is_nan(const Real& a);

// Conversions from integers are exact.
void real_from_int(int32_t i, Real& out);
void real_from_uint(uint32_t u, Real& out);

/// Decimal text of a real constant: [+|-] digits with at most one ".",
/// then optionally e|E [+|-] digits. Conversion stops at the first
/// character that does not fit; an exponent without digits counts as 0.
/// False (with the flag set and `out` holding infinity or zero) when the
/// value is out of range.
bool real_from_text(RealFlags& flags, std::string_view text, Real& out);

// out = a op b; `out` may be `a` or `b`. The exact result is rounded to the
// word-normalized 80-bit mantissa, halves rounding the magnitude up. False
// when a flag was set; `out` then holds NaN, infinity or zero.
bool real_add(RealFlags& flags, const Real& a, const Real& b, Real& out);
bool real_sub(RealFlags& flags, const Real& a, const Real& b, Real& out);
bool real_mul(RealFlags& flags, const Real& a, const Real& b, Real& out);
bool real_div(RealFlags& flags, const Real& a, const Real& b, Real& out);

/// Inverts the sign of anything but zero.
void real_negate(const Real& a, Real& out);

// Comparisons give 1 when the relation holds and 0 when not. The ordering
// ones give -1 and set REAL_INVALID when an operand is a NaN; equality
// compares bits and sets nothing.
int real_eq(const Real& a, const Real& b);
int real_ne(const Real& a, const Real& b);
int real_lt(RealFlags& flags, const Real& a, const Real& b);
int real_le(RealFlags& flags, const Real& a, const Real& b);
int real_gt(RealFlags& flags, const Real& a, const Real& b);
int real_ge(RealFlags& flags, const Real& a, const Real& b);

/// Drops the fraction (toward zero).
void real_trunc(const Real& a, Real& out);
/// Nearest integral value, halves away from zero.
bool real_round(RealFlags& flags, const Real& a, Real& out);
/// Largest integral value not above a.
bool real_floor(RealFlags& flags, const Real& a, Real& out);
/// Smallest integral value not below a.
bool real_ceil(RealFlags& flags, const Real& a, Real& out);

/// Truncates toward zero; a magnitude of 2^31 or more (and infinity or NaN)
/// gives a magnitude of 2147483647, negated for a negative a.
int32_t real_to_int(const Real& a);

/// Formats a in exponent style under a printf-like format such as "%2.1e":
/// the text before "%", then [width][.precision] and a conversion letter,
/// then the rest of the format. A negative a is written with "-";
/// infinities and NaN print as the largest finite real of their sign.
std::string real_format(std::string_view format, const Real& a);

/// Packs a into format 1 or 2. False on overflow (largest target magnitude)
/// or underflow (zero), with the flags assigned REAL_OVERFLOW or
/// REAL_UNDERFLOW; a NaN overflows, infinity gives the largest magnitude
/// without a flag. Another format id throws FatalError.
bool real_to_target(RealFlags& flags, const Real& a, RealTarget& out, int format_id);

constexpr int REAL_POWER_COUNT = 14;
/// 10^(2^k) for k = 0 ... 13 (10 to 10^8192), each the exact power rounded
/// to the 80-bit mantissa.
const Real& real_power_of_ten(int k);
