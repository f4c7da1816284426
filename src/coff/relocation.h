// The relocation types: for each, the width of the field it patches and
// whether the field holds a distance from its own address. `field_value`
// and `field_target` are the one place that arithmetic is written: what a
// field holds for a value, and what value a field stands for. The encoder
// fills fields with the first, the disassembler reads them with the
// second, and a linker moves them with `apply_relocation`.
#pragma once

#include <cstdint>
#include <span>

#include "coff/format.h"

struct RelocationKind {
  uint16_t type;
  const char* name;     ///< as tools show it: "R_RELWORD"
  uint8_t width;        ///< bytes of the field: 1 or 2
  bool pc_relative;     ///< the field holds the value less the field's own address
};

inline constexpr RelocationKind RELOCATION_KINDS[] = {
    {R_RELBYTE, "R_RELBYTE", 1, false},
    {R_RELWORD, "R_RELWORD", 2, false},
    {R_PCREL, "R_PCREL", 2, true},
};

/// The kind of a relocation type; null for a type the format does not have.
constexpr const RelocationKind* relocation_kind(uint16_t type) {
  for (const RelocationKind& k : RELOCATION_KINDS) {
    if (k.type == type) return &k;
  }
  return nullptr;
}

/// What the field at address `place` holds for `value`: the value itself,
/// or its distance from `place` for a PC-relative field; cut to the
/// field's width by the caller that stores it.
constexpr uint32_t field_value(const RelocationKind& kind, uint32_t value, uint32_t place) {
  return kind.pc_relative ? value - place : value;
}
/// The value a field at address `place` stands for: the inverse of field_value.
constexpr uint32_t field_target(const RelocationKind& kind, uint32_t field, uint32_t place) {
  return kind.pc_relative ? field + place : field;
}

/// Patches a field in `bytes` (little-endian, at least the kind's width)
/// for a relocation whose target moved by `target_delta` while the field
/// itself moved from `old_place` to `new_place`: the value the field
/// stands for is recomputed at its new place and stored, cut to the
/// field's width. Returns false when the new value does not fit the field
/// (a byte field given more than 8 bits, a word field more than 16).
bool apply_relocation(const RelocationKind& kind, std::span<uint8_t> bytes, uint32_t target_delta,
                      uint32_t old_place, uint32_t new_place);
