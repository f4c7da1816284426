#include "coff/relocation.h"

namespace {

// Whether `v` fits a field of `width` bytes read as unsigned or as two's complement.
bool fits_width(uint32_t v, uint8_t width) {
  int32_t s = static_cast<int32_t>(v);
  int32_t limit = 1 << (8 * width);
  return s >= -(limit / 2) && s < limit;
}

}  // namespace

bool apply_relocation(const RelocationKind& kind, std::span<uint8_t> bytes, uint32_t target_delta,
                      uint32_t old_place, uint32_t new_place) {
  if (bytes.size() < kind.width) return false;
  uint32_t field = bytes[0];
  if (kind.width == 2) field |= uint32_t{bytes[1]} << 8;
  // The field holds the low bits only: its value is taken as signed, so
  // that a negative distance or offset survives the move.
  int32_t stored = kind.width == 2 ? static_cast<int16_t>(field) : static_cast<int8_t>(field);
  uint32_t target = field_target(kind, static_cast<uint32_t>(stored), old_place) + target_delta;
  uint32_t value = field_value(kind, target, new_place);
  bytes[0] = static_cast<uint8_t>(value);
  if (kind.width == 2) bytes[1] = static_cast<uint8_t>(value >> 8);
  return fits_width(value, kind.width);
}
