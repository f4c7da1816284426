/*
 * Renders script places for messages and tells writable memory regions, where the first '!', 'w'
 * or 'W' decides.
 */
#include "link/script.h"

#include "base/format.h"

std::string describe_place(const ScriptPlace& place) {
  return strprintf("%s:%u:%u", place.file.c_str(), place.line, place.column);
}

bool region_is_writable(const MemoryRegion& region) {
  for (char c : region.attributes) {
    if (c == '!') return false;
    if (c == 'w' || c == 'W') return true;
  }
  return false;
}
