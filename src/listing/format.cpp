/*
 * Formats in two passes: the first only measures, the second fills a string of that size. Empty
 * output and format errors give an empty string.
 */
#include "listing/format.h"

#include <cstdarg>
#include <cstdio>

std::string strprintf(const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list copy;
  // Reading a va_list uses it up, so the measuring pass gets a copy.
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
