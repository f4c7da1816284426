// Instruction sizing and encoding. Every format class is described by its
// row of the instruction table: how its operands map onto the two-operand
// instruction word (source and destination) and which bits the emulated
// instructions imply. Pass 1 and pass 2 derive the size from the same
// mapping, so that they agree wherever the operand modes agree. Encoding
// yields the words and the relocations they need; emitting them is a step
// of its own.
#include "target/encoder.h"

#include <algorithm>

#include "coff/relocation.h"
#include "driver/assembler.h"
#include "isa/instruction_table.h"
#include "sections/emit.h"
#include "target/replay.h"

namespace {

constexpr uint16_t SOURCE_MODES =
    MODES_REGISTER | MODES_CONSTANT | MODES_MEMORY | MODE_INDIRECT | MODE_AUTOINC | MODE_IMMEDIATE;
constexpr uint16_t DESTINATION_MODES = MODES_REGISTER | MODES_MEMORY;

struct ModeBits {
  uint16_t modes;
  uint16_t source;       ///< As, bits 5-4
  uint16_t destination;  ///< Ad, bit 7
};

// The constant modes carry their own As bits (emit_instruction adds them).
constexpr ModeBits mode_bits[] = {
    {MODES_REGISTER | MODES_CONSTANT, 0x00, 0x00},
    {MODES_MEMORY, 0x10, 0x80},
    {MODE_INDIRECT, 0x20, 0x00},
    {MODE_AUTOINC | MODE_IMMEDIATE, 0x30, 0x00},
};

const ModeBits* bits_of(uint16_t mode) {
  for (const ModeBits& row : mode_bits) {
    if (row.modes & mode) return &row;
  }
  return nullptr;
}

// RLA/RLC: the destination is a copy of the operand; @Rn and @Rn+ are
// addressed again as 0(Rn) and -2(Rn), where the register points after the
// increment. The offset is a constant of the encoder's own.
Operand rotated_destination(const Operand& first) {
  Operand d = first;
  if (first.mode != MODE_INDIRECT && first.mode != MODE_AUTOINC) return d;
  d.mode = MODE_INDEXED;
  d.index = first.value;
  d.has_index = true;
  d.value = ExprValue{};
  d.value.constant_only = true;
  if (first.mode == MODE_AUTOINC) {
    d.value.value = static_cast<uint32_t>(-2);
    d.value.negative = true;
  }
  return d;
}

Operand program_counter() {
  Operand pc;
  pc.mode = MODE_REG;
  pc.value.value = 0;
  pc.value.constant_only = true;
  return pc;
}

// Operand 2 of the classes that imply it.
void imply_second_operand(TargetState& t, uint8_t layout) {
  if (layout == LAYOUT_ROTATE) t.operand[2] = rotated_destination(t.operand[1]);
  if (layout == LAYOUT_BRANCH) t.operand[2] = program_counter();
}

// The shape of the parsed operands in the class's row; fills operand 2
// where the class implies it. Inlined in both passes, where it is a few
// stores: a call would cost more than its work.
[[gnu::always_inline]] inline InstructionShape shape_of(TargetState& t, const FormatClass& row) {
  Operand* first = &t.operand[1];
  Operand* second = &t.operand[2];
  switch (row.layout) {
    case LAYOUT_TWO: return {first, second, 2, row.implied};
    case LAYOUT_ONE: return {first, nullptr, 1, row.implied};
    case LAYOUT_DESTINATION: return {nullptr, first, 1, row.implied};
    case LAYOUT_ROTATE:
    case LAYOUT_BRANCH: imply_second_operand(t, row.layout); return {first, second, 2, row.implied};
    default: return {};
  }
}

bool fits(const Operand* op, uint16_t modes) { return !op || (op->mode & modes) != 0; }

int extension_words(const Operand* op) { return op && (op->mode & MODES_EXTENSION) ? 1 : 0; }

int word_count(const InstructionShape& sh) { return 1 + extension_words(sh.source) + extension_words(sh.destination); }

uint16_t shape_bits(const InstructionShape& sh) {
  uint16_t bits = 0;
  if (sh.source) bits |= bits_of(sh.source->mode)->source;
  if (sh.destination) bits |= bits_of(sh.destination->mode)->destination;
  return bits;
}

// Parses what the layout takes; false when an operand is invalid.
bool parse_operands(Assembler& as, uint8_t layout) {
  if (parse_operand(as, 1) == MODE_INVALID) return false;
  if (layout == LAYOUT_TWO && parse_operand(as, 2) == MODE_INVALID) return false;
  return true;
}

uint32_t pass1_size(const InstructionShape& sh) {
  if (!fits(sh.source, SOURCE_MODES | MODE_UNRESOLVED)) return 0;
  if (!fits(sh.destination, DESTINATION_MODES | MODE_UNRESOLVED)) return 0;
  return 2 * static_cast<uint32_t>(word_count(sh));
}

// Keeps the addresses of pass 1 for a statement whose operands do not fit.
void zero_fill(Assembler& as, uint32_t logged) {
  emit_zeros(as, logged);
  report_message(as, MSG_INVALID_OPERAND_OR_OPERAND_COMBINATION);
}

char encode_jump(Assembler& as) {
  Operand& target = as.target.operand[1];
  if (target.mode == MODE_SYMBOLIC) target.mode = MODE_JUMP_TARGET;
  if (target.mode & (MODE_JUMP_TARGET | MODE_LOCAL_LABEL)) return emit_instruction(as, 0, 1, 1);
  emit_word(as, 0);
  report_message(as, MSG_INVALID_OPERAND_OR_OPERAND_COMBINATION);
  return ' ';
}

// The extension word of operand `op` at `offset` from the statement start,
// which is the location counter while its words are not emitted; a
// relocatable value adds its request to `e`.
uint16_t extension_word(Assembler& as, const Operand& op, int offset, Encoding& e) {
  const ExprValue& v = op.value;
  const RelocationKind& kind = *relocation_kind(op.mode == MODE_SYMBOLIC ? R_PCREL : R_RELWORD);
  if (!(v.kind & EXPR_ABS)) {
    e.relocs[e.reloc_count++] = {&v, static_cast<int16_t>(offset), kind.type};
  } else if (v.negative ? static_cast<int32_t>(v.value) < -0x8000 : v.value > 0xFFFF) {
    report_message(as, MSG_VALUE_IS_OUT_OF_RANGE);
  }
  return static_cast<uint16_t>(field_value(kind, v.value, as.sections.location_counter + static_cast<uint32_t>(offset)));
}

// The register an operand names in its register field.
uint16_t register_field(const Operand& op) {
  switch (op.mode) {
    case MODE_CONST_R2:
    case MODE_ABSOLUTE: return 2;
    case MODE_CONST_R3: return 3;
    case MODE_INDEXED: return static_cast<uint16_t>(op.index.value & 0xF);
    case MODE_SYMBOLIC:
    case MODE_IMMEDIATE: return 0;
    default: return static_cast<uint16_t>(op.value.value & 0xF);
  }
}

}  // namespace

void size_instruction(Assembler& as, const Operation& instruction) {
  SectionState& sec = as.sections;
  TargetState& t = as.target;
  t.instruction = &instruction;
  const FormatClass& row = format_class(instruction.iclass);
  t.operand[1].mode = 0;
  t.operand[2].mode = 0;
  sec.statement_size = 0;
  if (row.layout == LAYOUT_FIXED) {
    sec.statement_size = 2;
    return;
  }
  ReplayMark mark = mark_replay(as.diag);
  next_token(as);
  uint32_t size = 0;
  InstructionShape sh;
  const InstructionShape* shape = nullptr;  // none for a jump or invalid operands
  if (parse_operands(as, row.layout)) {
    if (row.layout == LAYOUT_JUMP) {
      size = 2;
    } else {
      sh = shape_of(t, row);
      size = pass1_size(sh);
      shape = &sh;
    }
  }
  sec.statement_size = size;
  // An invalid operand logs a size too (0), so that pass 2, which reads
  // one for every instruction with operands, stays in step with the log.
  log_instruction_size(as, size, shape, mark);
}

// A replayed instruction has only absolute operands, and so a blank mark.
char encode_instruction(Assembler& as, const Operation& instruction) {
  TargetState& t = as.target;
  const FormatClass& row = format_class(instruction.iclass);
  t.instruction = &instruction;
  t.current_opcode = instruction.opcode;
  if (row.layout != LAYOUT_FIXED && replay_instruction(as)) return ' ';
  next_token(as);
  if (row.layout == LAYOUT_FIXED) {
    char mark = emit_instruction(as, row.implied, 0, 1);
    if (as.scan.token_kind != TOK_END) {
      report_message(as, MSG_W_TRAILING_OPERAND_S);
      next_token(as);
    }
    return mark;
  }
  bool parsed = parse_operands(as, row.layout);
  uint32_t logged = logged_instruction_size(as);
  if (!parsed) {
    // Reported by the parser. Where pass 1 could still size the statement,
    // its bytes are kept so that the later addresses do not move.
    emit_zeros(as, logged);
    return ' ';
  }
  if (row.layout == LAYOUT_JUMP) return encode_jump(as);
  InstructionShape sh = shape_of(t, row);
  if (!fits(sh.source, SOURCE_MODES) || !fits(sh.destination, DESTINATION_MODES)) {
    zero_fill(as, logged);
    return ' ';
  }
  uint32_t needed = 2 * static_cast<uint32_t>(word_count(sh));
  if (row.compares_size && logged > needed) shrink_section_symbols(as, logged - needed);
  Encoding e = encode_shape(as, sh);
  emit_encoding(as, e);
  return e.mark;
}

Encoding encode_shape(Assembler& as, const InstructionShape& sh) {
  return encode_words(as, static_cast<uint16_t>(sh.implied | shape_bits(sh)), sh.placed, word_count(sh));
}

Encoding encode_words(Assembler& as, uint16_t mode_bits, int operand_count, int word_count) {
  TargetState& t = as.target;
  Encoding e;
  char& marker = e.mark;
  int words = e.word_count = std::clamp(word_count, 1, 3);
  uint16_t* w = e.words;
  w[0] = static_cast<uint16_t>(t.current_opcode | mode_bits);
  for (int i = 1; i <= operand_count && i <= 2; ++i) {
    Operand& op = t.operand[static_cast<size_t>(i)];
    if (marker == ' ') marker = listing_mark(op.value);
    if (marker == ' ' && op.has_index) marker = listing_mark(op.index);
    // The source register of the two-operand format sits in bits 11-8;
    // every other operand register in bits 3-0.
    int shift = (i == 1 && operand_count == 2) ? 8 : 0;
    switch (op.mode) {
      case MODE_CONST_R2:
      case MODE_CONST_R3: w[0] |= static_cast<uint16_t>((op.value.value & 3) << 4); [[fallthrough]];
      case MODE_REG:
      case MODE_STATUS_REG:
      case MODE_INDIRECT:
      case MODE_AUTOINC: w[0] |= static_cast<uint16_t>(register_field(op) << shift); break;
      case MODE_ABSOLUTE:
      case MODE_INDEXED:
      case MODE_SYMBOLIC:
      case MODE_IMMEDIATE: {
        w[0] |= static_cast<uint16_t>(register_field(op) << shift);
        int slot = (i == 2 && words == 3) ? 2 : 1;
        if (slot < words) w[slot] = extension_word(as, op, 2 * slot, e);
        break;
      }
      case MODE_LOCAL_LABEL: {
        int digit = static_cast<int>(op.value.value);
        op.value = ExprValue{};
        op.value.value = local_label_value(as, digit);
        op.value.kind = EXPR_RELOC;
        op.value.section = as.sections.current_section;
        [[fallthrough]];
      }
      case MODE_JUMP_TARGET: {
        uint32_t pc = as.sections.location_counter + 2 * static_cast<uint32_t>(words);
        w[0] |= jump_offset(as, op.value, pc);
        break;
      }
      default: break;
    }
  }
  return e;
}

void emit_encoding(Assembler& as, const Encoding& e) {
  // The relocations are taken at the statement's start: their offsets
  // count from there.
  for (int k = 0; k < e.reloc_count; ++k) {
    const RelocationRequest& r = e.relocs[k];
    add_relocation(as, *r.value, r.offset, r.type);
  }
  emit_words(as, e.words, e.word_count);
}

char emit_instruction(Assembler& as, uint16_t mode_bits, int operand_count, int word_count) {
  Encoding e = encode_words(as, mode_bits, operand_count, word_count);
  emit_encoding(as, e);
  return e.mark;
}

uint16_t jump_offset(Assembler& as, const ExprValue& target, uint32_t pc) {
  if (target.kind & EXPR_LOAD) {
    report_message(as, MSG_NO_RELATIVE_JUMPS_TO_LABEL_DEFINED_SYMBOLS);
    return 0;
  }
  if (target.kind & EXPR_EXTERN) {
    report_message(as, MSG_RELATIVE_JUMPS_TO_EXTERNALS_ARE_NOT_ALLOWED);
    return 0;
  }
  if (!(target.kind & EXPR_RELOC)) return 0;
  // The distance is taken in full, so that a target 64K away cannot wrap
  // into range.
  int64_t address = target.negative ? static_cast<int32_t>(target.value) : static_cast<int64_t>(target.value);
  int64_t d = address - static_cast<int64_t>(pc);
  if (target.section != as.sections.current_section || d > 1022 || d < -1024) {
    report_message(as, MSG_ILLEGAL_RELATIVE_ADDRESS);
  }
  if (d & 1) report_message(as, MSG_OFFSET_MUST_POINT_TO_EVEN_WORD_ADDRESS);
  return static_cast<uint16_t>((d >> 1) & 0x3FF);
}

void shrink_section_symbols(Assembler& as, uint32_t n) {
  const Section* section = as.sections.current_section;
  // The statement's own labels stay where they are; everything after it
  // takes the addresses of pass 2. Its words are not emitted yet, so it
  // starts at the location counter.
  uint32_t start = as.sections.location_counter;
  for (Symbol& s : as.symbols.symbol_store) {
    if (s.section == section && s.value > start) s.value -= n;
  }
  report_message(as, MSG_REGISTER_SYMBOL_USED_BEFORE_DEFINITION);
}

