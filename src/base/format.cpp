/*
 * Builds text by appending to the caller's string, or returns it as a new one. Digits come out
 * lowest first, so the number writers fill a small buffer backwards from its end and pad
 * afterwards. Text wider than its field is kept whole, never cut.
 */
#include "base/format.h"

#include <cstdarg>
#include <cstdio>

std::string strprintf(const char* format, ...) {
  va_list args;
  va_start(args, format);
  // Measuring uses up a va_list, so it gets a copy and args stays fresh for the real write.
  va_list copy;
  va_copy(copy, args);
  int n = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  std::string out;
  if (n > 0) {
    out.resize(static_cast<size_t>(n));
    std::vsnprintf(out.data(), out.size() + 1, format, args);
  }
  va_end(args);
  return out;
}

void append_left_aligned(std::string& out, std::string_view text, size_t width) {
  out.append(text);
  if (text.size() < width) out.append(width - text.size(), ' ');
}

void append_right_aligned(std::string& out, std::string_view text, size_t width) {
  if (text.size() < width) out.append(width - text.size(), ' ');
  out.append(text);
}

char* decimal_digits(uint64_t value, char* end) {
  do {
    *--end = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  return end;
}

void append_decimal(std::string& out, uint64_t value, size_t width) {
  char digits[20];
  char* end = digits + sizeof digits;
  char* from = decimal_digits(value, end);
  append_right_aligned(out, std::string_view(from, static_cast<size_t>(end - from)), width);
}

void append_hex(std::string& out, uint64_t value, size_t digits) {
  static constexpr char hex_digits[] = "0123456789abcdef";
  char text[16];
  size_t n = 0;
  // Tested at the bottom so that zero still yields one digit.
  do {
    text[sizeof text - ++n] = hex_digits[value & 0xF];
    value >>= 4;
  } while (value != 0);
  if (n < digits) out.append(digits - n, '0');
  out.append(text + sizeof text - n, n);
}

std::optional<uint64_t> parse_decimal(std::string_view text) {
  if (text.empty()) return std::nullopt;
  uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    uint64_t digit = static_cast<uint64_t>(c - '0');
    // Checked before multiplying, which would wrap: after 1844674407370955161 a 5 just fits, a 6
    // is refused.
    if (value > (UINT64_MAX - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  return value;
}
