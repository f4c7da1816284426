// printf-style formatting into a std::string, for the exact output formats,
// and the few conversions a listing line needs, appended in place: a line is
// built in one buffer without a format string to interpret per field.
#pragma once

#include <cstdint>
#include <string>

#if defined(__GNUC__)
__attribute__((format(printf, 1, 2)))
#endif
std::string strprintf(const char* format, ...);

/// Appends the low `digits` hexadecimal digits of `value`, lower case and
/// zero-padded ("%0*x" for a value that fits).
inline void append_hex(std::string& out, uint32_t value, int digits) {
  static constexpr char hex[] = "0123456789abcdef";
  char text[8];
  int n = digits < 8 ? digits : 8;
  for (int i = n - 1; i >= 0; --i, value >>= 4) text[i] = hex[value & 0xF];
  out.append(text, static_cast<size_t>(n));
}

/// Appends `value` in decimal, right-aligned in at least `width` columns ("%*u").
inline void append_decimal(std::string& out, uint32_t value, int width) {
  char digits[10];
  int n = 0;
  do {
    digits[9 - n++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  if (width > n) out.append(static_cast<size_t>(width - n), ' ');
  out.append(digits + 10 - n, static_cast<size_t>(n));
}
