// The relocation types: for each, the width of the field it patches and
// whether the field holds a distance from its own address. `field_value`
// and `field_target` are the one place that arithmetic is written: what a
// field holds for a value, and what value a field stands for. The encoder
// fills fields with the first, the disassembler reads them with the
// second, and a linker moves them with `apply_relocation`, which says
// what a field comes to when its section or symbol and the field itself
// have been placed.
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

/// Where a relocated field's target went. A section target (the field holds
/// an address in that section, as assembled) moved by `delta`. A symbol
/// target's field holds the symbol's value in the object plus an addend;
/// the symbol now stands at `new_value` and had `old_value` in the object
/// (0 for one the object only refers to).
struct RelocationTarget {
  bool symbol = false;
  int64_t delta = 0;                     ///< a section target's move
  int64_t old_value = 0, new_value = 0;  ///< a symbol target's values
};

/// The field's little-endian value, `kind.width` bytes from the start of
/// `bytes` (which holds at least that many).
uint32_t read_field(const RelocationKind& kind, std::span<const uint8_t> bytes);
/// Stores the low bits of `value` that the field holds.
void store_field(const RelocationKind& kind, std::span<uint8_t> bytes, int64_t value);

/// The value a field comes to when its target has moved and the field
/// itself moved from `old_place` to `new_place`, before it is cut to the
/// field's width. A section target's field is read as an address (0 to
/// 2^width - 1) and moves with the section. A symbol target's addend, the
/// field less the symbol's value in the object, is read as signed, so an
/// offset below the symbol survives. A PC-relative field is taken as the
/// address it reaches from its old place, and given back as the distance
/// from its new one.
int64_t relocated_value(const RelocationKind& kind, uint32_t field, const RelocationTarget& target, uint32_t old_place,
                        uint32_t new_place);

/// Whether a relocated value may be stored: a word field takes -32768 to
/// 65535 and a byte field -128 to 255 (signed or unsigned, as the code
/// reads it). A PC-relative field takes any value, kept modulo 2^16: the
/// processor adds the distance to the program counter in 16 bits, so
/// 0xC000 reaches 0x0200 by a distance of 0x4200.
bool relocated_value_fits(const RelocationKind& kind, int64_t value);

/// The value the relocation gives the field in `bytes` (at least the
/// kind's width), stored cut to the field's width.
int64_t apply_relocation(const RelocationKind& kind, std::span<uint8_t> bytes, const RelocationTarget& target,
                         uint32_t old_place, uint32_t new_place);
