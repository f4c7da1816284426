// The decoder reads the instruction word's format from its top bits, the
// operand fields from the source (As, register) and destination (Ad,
// register) fields, and then takes the first row of the instruction table
// whose class lays out its operands so that the words come out the same:
// the fixed forms first, then the emulated ones, then the core ones, each
// in table order (so JNE comes before JNZ).
#include "isa/decoder.h"

#include <algorithm>
#include <vector>

namespace {

enum CoreFormat : uint8_t { FORMAT_NONE, FORMAT_TWO, FORMAT_ONE, FORMAT_JUMP };

/// The instruction word taken apart by its format.
struct CoreFields {
  CoreFormat format = FORMAT_NONE;
  bool byte_form = false;
  DecodedOperand source, destination;  ///< the one-operand format fills `source`
  int word_count = 1;
};

constexpr uint16_t TWO_OPCODE_MASK = 0xF000;
constexpr uint16_t ONE_OPCODE_MASK = 0xFF80;
constexpr uint16_t JUMP_OPCODE_MASK = 0xFC00;
constexpr uint16_t IMPLIED_SOURCE_MASK = 0x0F30;  ///< source register and As

bool has_extension(OperandKind k) {
  return k == OPK_INDEXED || k == OPK_SYMBOLIC || k == OPK_ABSOLUTE || k == OPK_IMMEDIATE;
}

// Source field: r3 always and r2 with As 2 or 3 are the constant generator.
DecodedOperand source_field(int as, int reg) {
  DecodedOperand o;
  o.reg = static_cast<uint8_t>(reg);
  if (reg == 3 || (reg == 2 && as >= 2)) {
    o.kind = OPK_CONSTANT;
    o.value = constant_value(reg, as);
    return o;
  }
  static constexpr OperandKind by_as[4] = {OPK_REGISTER, OPK_INDEXED, OPK_INDIRECT, OPK_AUTOINC};
  o.kind = by_as[as];
  if (as == 1 && reg == 0) o.kind = OPK_SYMBOLIC;
  if (as == 1 && reg == 2) o.kind = OPK_ABSOLUTE;
  if (as == 3 && reg == 0) o.kind = OPK_IMMEDIATE;
  return o;
}

DecodedOperand destination_field(int ad, int reg) {
  DecodedOperand o;
  o.role = ROLE_DESTINATION;
  o.reg = static_cast<uint8_t>(reg);
  o.kind = ad == 0 ? OPK_REGISTER : reg == 0 ? OPK_SYMBOLIC : reg == 2 ? OPK_ABSOLUTE : OPK_INDEXED;
  return o;
}

// Gives each operand that needs one its extension word, in operand order.
bool take_extensions(std::span<const uint16_t> words, CoreFields& c) {
  for (DecodedOperand* o : {&c.source, &c.destination}) {
    if (!has_extension(o->kind)) continue;
    if (c.word_count >= static_cast<int>(words.size())) return false;
    o->slot = static_cast<uint8_t>(c.word_count);
    o->value = words[static_cast<size_t>(c.word_count)];
    ++c.word_count;
  }
  return true;
}

bool core_fields(std::span<const uint16_t> words, CoreFields& c) {
  uint16_t w = words[0];
  if (w >= 0x4000) {
    c.format = FORMAT_TWO;
    c.source = source_field((w >> 4) & 3, (w >> 8) & 0xF);
    c.destination = destination_field((w >> 7) & 1, w & 0xF);
  } else if (w >= 0x2000) {
    c.format = FORMAT_JUMP;
    int field = w & 0x3FF;
    c.source.kind = OPK_JUMP;
    c.source.role = ROLE_JUMP;
    c.source.value = static_cast<uint16_t>(2 * (field >= 512 ? field - 1024 : field));
    return true;
  } else if (w >= 0x1000 && w < 0x1400) {
    c.format = FORMAT_ONE;
    c.source = source_field((w >> 4) & 3, w & 0xF);
    c.destination.kind = OPK_REGISTER;  // unused: no extension word
  } else {
    return false;
  }
  c.byte_form = (w & BYTE_FORM_BIT) != 0;
  return take_extensions(words, c);
}

// RLA/RLC: the destination addresses what the source does (see the
// encoder's rotated destination: @Rn and @Rn+ as 0(Rn) and -2(Rn)).
bool rotates(const CoreFields& c) {
  const DecodedOperand& s = c.source;
  const DecodedOperand& d = c.destination;
  if (s.reg != d.reg) return false;
  switch (s.kind) {
    case OPK_REGISTER: return d.kind == OPK_REGISTER;
    case OPK_INDEXED:
    case OPK_ABSOLUTE: return d.kind == s.kind && d.value == s.value;
    // Each word counts from its own address, the second 2 further on.
    case OPK_SYMBOLIC: return d.kind == OPK_SYMBOLIC && s.value == static_cast<uint16_t>(d.value + 2);
    case OPK_INDIRECT: return d.kind == OPK_INDEXED && d.value == 0;
    case OPK_AUTOINC: return d.kind == OPK_INDEXED && d.value == 0xFFFE;
    default: return false;
  }
}

bool is_emulated(const InstructionRow& row, const FormatClass& fc) {
  return fc.layout != LAYOUT_TWO && fc.layout != LAYOUT_ONE && fc.layout != LAYOUT_JUMP && row.iclass != CLASS_RETI;
}

// Whether `row` gives word w with these fields; fills the shown operands.
bool matches(const InstructionRow& row, uint16_t w, const CoreFields& c, DecodedInstruction& d) {
  const FormatClass& fc = format_class(row.iclass);
  if (c.byte_form && !row.word_byte && fc.layout != LAYOUT_FIXED) return false;
  d.operand_count = 0;
  switch (fc.layout) {
    case LAYOUT_FIXED: return w == (row.opcode | fc.implied);
    case LAYOUT_JUMP:
      if (c.format != FORMAT_JUMP || (w & JUMP_OPCODE_MASK) != row.opcode) return false;
      d.operand[d.operand_count++] = c.source;
      return true;
    case LAYOUT_ONE:
      if (c.format != FORMAT_ONE || (w & ONE_OPCODE_MASK & ~BYTE_FORM_BIT) != row.opcode) return false;
      d.operand[d.operand_count++] = c.source;
      return true;
    default: break;
  }
  if (c.format != FORMAT_TWO || (w & TWO_OPCODE_MASK) != row.opcode) return false;
  switch (fc.layout) {
    case LAYOUT_TWO: d.operand[d.operand_count++] = c.source; break;
    case LAYOUT_DESTINATION:
      if ((w & IMPLIED_SOURCE_MASK) != (fc.implied & IMPLIED_SOURCE_MASK)) return false;
      break;
    case LAYOUT_ROTATE:
      if (!rotates(c)) return false;
      d.operand[d.operand_count++] = c.source;
      return true;
    case LAYOUT_BRANCH:
      if (c.byte_form || c.destination.kind != OPK_REGISTER || c.destination.reg != 0) return false;
      d.operand[d.operand_count++] = c.source;
      return true;
    default: return false;
  }
  d.operand[d.operand_count++] = c.destination;
  return true;
}

int layout_rank(Layout layout) {
  switch (layout) {
    case LAYOUT_FIXED: return 0;
    case LAYOUT_DESTINATION:
    case LAYOUT_ROTATE:
    case LAYOUT_BRANCH: return 1;
    default: return 2;
  }
}

// The rows in the order they are tried; built once from the table.
const std::vector<const InstructionRow*>& decode_order() {
  static const std::vector<const InstructionRow*> order = [] {
    std::vector<const InstructionRow*> rows;
    for (const InstructionRow& row : instruction_rows()) rows.push_back(&row);
    std::stable_sort(rows.begin(), rows.end(), [](const InstructionRow* a, const InstructionRow* b) {
      return layout_rank(format_class(a->iclass).layout) < layout_rank(format_class(b->iclass).layout);
    });
    return rows;
  }();
  return order;
}

}  // namespace

uint16_t constant_value(int reg, int as) {
  static constexpr uint16_t r2[4] = {0, 0, 4, 8};
  static constexpr uint16_t r3[4] = {0, 1, 2, 0xFFFF};
  return reg == 2 ? r2[as & 3] : r3[as & 3];
}

bool decode_instruction(std::span<const uint16_t> words, DecodedInstruction& d, bool emulated) {
  if (words.empty()) return false;
  CoreFields c;
  if (!core_fields(words, c)) return false;
  for (const InstructionRow* row : decode_order()) {
    if (!emulated && is_emulated(*row, format_class(row->iclass))) continue;
    if (!matches(*row, words[0], c, d)) continue;
    d.row = row;
    d.byte_form = c.byte_form;
    d.word_count = c.word_count;
    return true;
  }
  return false;
}
