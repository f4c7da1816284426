// Conversions between extended-precision reals and the outside world:
// decimal text of real constants in, the exponent-style decimal text of the
// cross-reference out, and the two target formats written by .float and
// .double. Text in and out scale by the table of powers 10^(2^k) below.
#include <algorithm>
#include <bit>

#include "base/fatal.h"
#include "expr/real.h"

namespace {

// 10^(2^k), each the exact power rounded to the 80-bit mantissa (the first
// bit past it set rounds the magnitude up). Decimal exponents of 512 or more
// are real values, not range errors: finite reals run from about 10^-9864
// to 10^9859, so the table goes on past 10^256 to 10^8192 and any decimal
// exponent below 2^14 in magnitude is reached by multiplying or dividing.
constexpr Real POWERS_OF_TEN[REAL_POWER_COUNT] = {
    {{0x000A, 0x0000, 0x0000, 0x0000, 0x0000}, 16, 0},     // 1e1
    {{0x0064, 0x0000, 0x0000, 0x0000, 0x0000}, 16, 0},     // 1e2
    {{0x2710, 0x0000, 0x0000, 0x0000, 0x0000}, 16, 0},     // 1e4
    {{0x05F5, 0xE100, 0x0000, 0x0000, 0x0000}, 32, 0},     // 1e8
    {{0x0023, 0x86F2, 0x6FC1, 0x0000, 0x0000}, 64, 0},     // 1e16
    {{0x04EE, 0x2D6D, 0x415B, 0x85AC, 0xEF81}, 112, 0},    // 1e32
    {{0x0018, 0x4F03, 0xE93F, 0xF9F4, 0xDAA8}, 224, 0},    // 1e64
    {{0x024E, 0xE91F, 0x2603, 0xA633, 0x7F1A}, 432, 0},    // 1e128
    {{0x0005, 0x53F7, 0x5FDC, 0xEFCE, 0xF46F}, 864, 0},    // 1e256
    {{0x001C, 0x6334, 0x15D4, 0xC1D2, 0x38DA}, 1712, 0},   // 1e512
    {{0x0325, 0xD9D6, 0x1A05, 0xD430, 0x5D94}, 3408, 0},   // 1e1024
    {{0x0009, 0xE8B3, 0xB5DC, 0x53D5, 0xDE4A}, 6816, 0},   // 1e2048
    {{0x0062, 0x3029, 0x0145, 0x104B, 0xCD65}, 13616, 0},  // 1e4096
    {{0x25A8, 0xE874, 0x5FEB, 0xC846, 0x831F}, 27216, 0},  // 1e8192
};

constexpr Real REAL_ONE = {{0x0001, 0, 0, 0, 0}, 16, 0};
constexpr Real REAL_TEN = POWERS_OF_TEN[0];
constexpr Real LARGEST_FINITE = {{0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF}, REAL_MAX_EXPONENT, 0};

Real digit_real(int d) {
  Real r;
  real_from_int(d, r);
  return r;
}

// ---------------------------------------------------------------- text in

/// Digits past this many significant ones change the value by less than
/// 10^-39 of itself, far below the last place of an 80-bit mantissa;
/// dropping them keeps an endless digit string from growing the value
/// (0.333... must not overflow) or the work.
constexpr int MAX_SIGNIFICANT_DIGITS = 40;
/// A decimal exponent is read up to this magnitude; anything larger is out
/// of range either way, and the saturation keeps the count from wrapping.
constexpr int64_t EXPONENT_SATURATION = 1000000000;

/// mantissa -> digits with at most one "." among them. Accumulates value =
/// value * 10 + digit and lowers `scale` by one for each digit after the
/// point (raises it for each dropped digit before the point).
bool read_digits(RealFlags& flags, std::string_view text, size_t& pos, Real& value,
                 int64_t& scale) {
  bool point = false;
  int significant = 0;
  for (; pos < text.size(); ++pos) {
    const char c = text[pos];
    if (c == '.' && !point) {
      point = true;
      continue;
    }
    if (c < '0' || c > '9') break;
    if (significant == 0 && c == '0') {  // a leading zero only counts a place
      if (point) --scale;
      continue;
    }
    if (significant == MAX_SIGNIFICANT_DIGITS) {  // dropped: only its place counts
      if (!point) ++scale;
      continue;
    }
    ++significant;
    if (point) --scale;
    if (!real_mul(flags, value, REAL_TEN, value)) return false;
    if (!real_add(flags, value, digit_real(c - '0'), value)) return false;
  }
  return true;
}

/// exponent -> [e|E [+|-] digits]; 0 when absent or without digits.
int64_t read_exponent(std::string_view text, size_t& pos) {
  if (pos >= text.size() || (text[pos] != 'e' && text[pos] != 'E')) return 0;
  ++pos;
  bool negative = false;
  if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) negative = text[pos++] == '-';
  int64_t value = 0;
  for (; pos < text.size() && text[pos] >= '0' && text[pos] <= '9'; ++pos) {
    value = std::min(value * 10 + (text[pos] - '0'), EXPONENT_SATURATION);
  }
  return negative ? -value : value;
}

/// value *= 10^q, one table power for each set bit of |q| from bit 0 up.
/// A |q| of 2^14 or more is beyond the table and out of range for any value
/// the (at most 40 significant) digits can give: overflow or underflow at once.
bool scale_decimal(RealFlags& flags, Real& value, int64_t q) {
  if (real_is_zero(value) || q == 0) return true;
  const uint64_t magnitude = q < 0 ? uint64_t(-q) : uint64_t(q);
  if (magnitude >> REAL_POWER_COUNT) {
    flags.bits |= q > 0 ? REAL_OVERFLOW : REAL_UNDERFLOW;
    value = Real{};
    if (q > 0) value.exponent = REAL_SPECIAL_EXPONENT;
    return false;
  }
  for (int k = 0; k < REAL_POWER_COUNT; ++k) {
    if (((magnitude >> k) & 1) == 0) continue;
    const Real& power = POWERS_OF_TEN[k];
    if (!(q > 0 ? real_mul(flags, value, power, value) : real_div(flags, value, power, value))) {
      return false;
    }
  }
  return true;
}

// ---------------------------------------------------------------- text out

/// Brings a positive finite x into [1, 10) by table powers, counting the
/// decimal exponent. From the top power down, each division keeps x at or
/// above 1 and each multiplication keeps it below 10.
void scale_to_one_digit(Real& x, int32_t& e10) {
  RealFlags flags;
  Real t;
  if (real_is_zero(x)) return;
  if (real_ge(flags, x, REAL_TEN) == 1) {
    for (int k = REAL_POWER_COUNT - 1; k >= 0; --k) {
      if (real_ge(flags, x, POWERS_OF_TEN[k]) != 1) continue;
      real_div(flags, x, POWERS_OF_TEN[k], x);
      e10 += 1 << k;
    }
  } else {
    for (int k = REAL_POWER_COUNT - 1; k >= 0; --k) {
      real_mul(flags, x, POWERS_OF_TEN[k], t);
      if (real_lt(flags, t, REAL_TEN) != 1) continue;
      x = t;
      e10 -= 1 << k;
    }
  }
  // The rounded table powers can leave x a hair outside [1, 10).
  if (real_ge(flags, x, REAL_TEN) == 1) {
    real_div(flags, x, REAL_TEN, x);
    ++e10;
  }
  if (real_lt(flags, x, REAL_ONE) == 1) {
    real_mul(flags, x, REAL_TEN, x);
    --e10;
  }
}

/// `count` decimal digits of x in [1, 10), rounded half up to count - 1
/// digits. A carry out of the first digit gives "1" and raises e10.
std::string decimal_digits(Real x, int count, int32_t& e10) {
  RealFlags flags;
  std::string digits;
  for (int i = 0; i < count + 1; ++i) {
    const int32_t d = std::min(real_to_int(x), 9);  // x * 10 may round up to 10
    digits += static_cast<char>('0' + d);
    real_sub(flags, x, digit_real(d), x);
    real_mul(flags, x, REAL_TEN, x);
  }
  const bool round_up = digits.back() >= '5';
  digits.pop_back();
  for (int i = count - 1; round_up && i >= 0; --i) {
    if (digits[i] != '9') {
      ++digits[i];
      return digits;
    }
    digits[i] = '0';
  }
  if (round_up) {
    digits.insert(digits.begin(), '1');
    digits.pop_back();
    ++e10;
  }
  return digits;
}

/// d.ddd...e+XX with `precision` digits after the point.
std::string exponent_style(const Real& a, int precision) {
  Real x = real_is_nan(a) || real_is_infinite(a) ? LARGEST_FINITE : a;
  x.sign = 0;
  int32_t e10 = 0;
  scale_to_one_digit(x, e10);
  const std::string digits = decimal_digits(x, precision + 1, e10);
  std::string text;
  if (a.sign && !real_is_zero(a)) text.push_back('-');
  text += digits[0];
  if (precision > 0) {
    text.push_back('.');
    text.append(digits, 1, std::string::npos);
  }
  const int32_t magnitude = e10 < 0 ? -e10 : e10;
  text += e10 < 0 ? "e-" : "e+";
  if (magnitude < 10) text += '0';
  text += std::to_string(magnitude);
  return text;
}

/// Reads decimal digits as a number, saturating at `limit`.
int read_count(std::string_view format, size_t& pos, int limit, bool& present) {
  int value = 0;
  for (; pos < format.size() && format[pos] >= '0' && format[pos] <= '9'; ++pos) {
    present = true;
    value = std::min(value * 10 + (format[pos] - '0'), limit);
  }
  return value;
}

/// Beyond this the digits carry no information; it also bounds the text.
constexpr int MAX_PRECISION = 40;

// ---------------------------------------------------------------- target formats

struct TargetLayout {
  int look_bits;  ///< bits after the leading 1 that the rounding sees
  int keep_bits;  ///< fraction bits kept
};

/// By format id; row 0 is unused.
constexpr TargetLayout TARGET_LAYOUTS[] = {{0, 0}, {32, 23}, {47, 39}};

RealTarget largest_target(uint8_t sign) {
  return RealTarget{(uint32_t(sign ? 1 : 0) << 23) | 0xFF7FFFFFu, 0xFFFF};
}

/// The top 64 bits of the mantissa shifted until its leading 1 is the top
/// bit, and the exponent lowered to match. The mantissa must not be 0.
uint64_t leading_bits(const Real& a, int32_t& exponent) {
  uint64_t high = 0;
  for (int i = 0; i < 4; ++i) high = (high << 16) | a.mantissa[i];
  const uint64_t low = a.mantissa[4];
  exponent = a.exponent;
  if (high == 0) {
    const int z = std::countl_zero(static_cast<uint16_t>(low));
    exponent -= 64 + z;
    return low << (48 + z);
  }
  const int z = std::countl_zero(high);
  exponent -= z;
  return z == 0 ? high : (high << z) | ((low << 48) >> (64 - z));
}

}  // namespace

const Real& real_power_of_ten(int k) {
  return POWERS_OF_TEN[std::clamp(k, 0, REAL_POWER_COUNT - 1)];
}

bool real_from_text(RealFlags& flags, std::string_view text, Real& out) {
  size_t pos = 0;
  uint8_t sign = 0;
  if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) sign = text[pos++] == '-';
  Real value;
  int64_t scale = 0;
  bool ok = read_digits(flags, text, pos, value, scale);
  if (ok) ok = scale_decimal(flags, value, read_exponent(text, pos) + scale);
  if (!real_is_zero(value)) value.sign = sign;
  out = value;
  return ok;
}

std::string real_format(std::string_view format, const Real& a) {
  const size_t percent = format.find('%');
  if (percent == std::string_view::npos) return std::string(format);
  std::string text(format.substr(0, percent));
  size_t pos = percent + 1;
  bool has_width = false;
  bool has_precision = false;
  const int width = read_count(format, pos, MAX_PRECISION, has_width);
  int precision = 0;
  if (pos < format.size() && format[pos] == '.') {
    has_precision = true;
    precision = read_count(format, ++pos, MAX_PRECISION, has_precision);
  }
  // With neither a width nor a precision six digits follow the point;
  // otherwise the smaller of the two, an absent one counting as 0.
  precision = has_width || has_precision ? std::min(precision, width) : 6;
  if (pos < format.size()) ++pos;  // the conversion letter: always exponent style
  text += exponent_style(a, precision);
  text += format.substr(pos);
  return text;
}

bool real_to_target(RealFlags& flags, const Real& a, RealTarget& out, int format_id) {
  if (format_id != TARGET_FORMAT_FLOAT && format_id != TARGET_FORMAT_DOUBLE) {
    throw FatalError{">> ERROR: Target format ID doesn't exist!!\n"};
  }
  out = RealTarget{};
  if (real_is_zero(a)) return true;
  if (real_is_infinite(a)) {
    out = largest_target(a.sign);
    return true;
  }
  int32_t exponent = REAL_SPECIAL_EXPONENT;
  const uint64_t top = real_is_nan(a) ? 0 : leading_bits(a, exponent);
  const TargetLayout& layout = TARGET_LAYOUTS[format_id];
  const uint64_t look = (top << 1) >> (64 - layout.look_bits);
  const int dropped = layout.look_bits - layout.keep_bits;
  uint64_t fraction = (look + (uint64_t(1) << (dropped - 1))) >> dropped;
  int32_t e = exponent + 127;
  if (fraction >> layout.keep_bits) {
    fraction = 0;
    ++e;
  }
  if (e < 0) {
    flags.bits = REAL_UNDERFLOW;
    return false;
  }
  if (e > 255) {  // a NaN lands here too: its exponent is too large
    flags.bits = REAL_OVERFLOW;
    out = largest_target(a.sign);
    return false;
  }
  const int w2_bits = layout.keep_bits - 23;
  out.w1 = (uint32_t(e) << 24) | (uint32_t(a.sign ? 1 : 0) << 23) |
           static_cast<uint32_t>(fraction >> w2_bits);
  out.w2 = static_cast<uint16_t>(fraction & ((uint64_t(1) << w2_bits) - 1));
  return true;
}
