#include "coff/relocation.h"

namespace {

// `v` as a two's-complement number of `width` bytes.
int64_t sign_extended(uint32_t v, uint8_t width) {
  uint32_t bits = 8u * width;
  uint32_t low = v & ((1u << bits) - 1);
  return low & (1u << (bits - 1)) ? static_cast<int64_t>(low) - (int64_t{1} << bits) : low;
}

}  // namespace

uint32_t read_field(const RelocationKind& kind, std::span<const uint8_t> bytes) {
  uint32_t field = bytes[0];
  if (kind.width == 2) field |= uint32_t{bytes[1]} << 8;
  return field;
}

void store_field(const RelocationKind& kind, std::span<uint8_t> bytes, int64_t value) {
  auto v = static_cast<uint32_t>(value);
  bytes[0] = static_cast<uint8_t>(v);
  if (kind.width == 2) bytes[1] = static_cast<uint8_t>(v >> 8);
}

int64_t relocated_value(const RelocationKind& kind, uint32_t field, const RelocationTarget& target, uint32_t old_place,
                        uint32_t new_place) {
  // The address the field stands for at its old place: the field itself,
  // or the distance added to the place for a PC-relative field.
  uint32_t reached = field_target(kind, field, old_place);
  // Sums wrap in 64 bits rather than overflow: a value that large is out
  // of every field's range anyway.
  auto sum = [](int64_t a, int64_t b) {
    return static_cast<int64_t>(static_cast<uint64_t>(a) + static_cast<uint64_t>(b));
  };
  int64_t value =
      target.symbol
          ? sum(target.new_value, sign_extended(reached - static_cast<uint32_t>(target.old_value), kind.width))
          : sum(static_cast<int64_t>(reached & ((uint32_t{1} << (8 * kind.width)) - 1)), target.delta);
  if (!kind.pc_relative) return value;
  return sign_extended(field_value(kind, static_cast<uint32_t>(value), new_place), kind.width);
}

bool relocated_value_fits(const RelocationKind& kind, int64_t value) {
  if (kind.pc_relative) return true;
  int64_t limit = int64_t{1} << (8 * kind.width);
  return value >= -(limit / 2) && value < limit;
}

int64_t apply_relocation(const RelocationKind& kind, std::span<uint8_t> bytes, const RelocationTarget& target,
                         uint32_t old_place, uint32_t new_place) {
  int64_t value = relocated_value(kind, read_field(kind, bytes), target, old_place, new_place);
  store_field(kind, bytes, value);
  return value;
}
