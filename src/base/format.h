// Formatting into a std::string, for the exact output formats: printf-style,
// and the pieces of the listing's fixed layouts appended without a format
// string, for the text written once per line or per symbol.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#if defined(__GNUC__)
__attribute__((format(printf, 1, 2)))
#endif
std::string strprintf(const char* format, ...);

/// "%-*s": `text`, then spaces up to `width` columns.
void append_left_aligned(std::string& out, std::string_view text, size_t width);
/// "%*s": spaces up to `width` columns, then `text`.
void append_right_aligned(std::string& out, std::string_view text, size_t width);
/// The decimal digits of `value` written to end just before `end`, which
/// has room for 20 before it; returns where they start.
char* decimal_digits(uint64_t value, char* end);
/// "%*u": decimal, right-aligned in at least `width` columns.
void append_decimal(std::string& out, uint64_t value, size_t width);
/// "%0*lx": lower-case hexadecimal, at least `digits` digits with leading zeros.
void append_hex(std::string& out, uint64_t value, size_t digits);
/// The number that `text` spells in decimal digits alone (no sign, no
/// blank); none when it is empty, holds anything else or passes 64 bits.
std::optional<uint64_t> parse_decimal(std::string_view text);
