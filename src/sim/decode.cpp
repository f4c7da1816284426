// The decoder's operands become the executor's: everything the address of
// the instruction settles is folded in here, once per address, so the
// executor reads a register, a constant or an address and nothing else.
#include "sim/decode.h"

#include <iterator>

#include "isa/cycles.h"

namespace {

/// The executor's operation by core row: two-operand rows by the top four
/// bits of the opcode, one-operand rows by bits 9-7.
constexpr ExecOp two_operand_ops[16] = {EX_MOV, EX_MOV, EX_MOV, EX_MOV, EX_MOV, EX_ADD, EX_ADDC, EX_SUBC,
                                         EX_SUB, EX_CMP, EX_DADD, EX_BIT, EX_BIC, EX_BIS, EX_XOR, EX_AND};
constexpr ExecOp one_operand_ops[8] = {EX_RRC, EX_SWPB, EX_RRA, EX_SXT, EX_PUSH, EX_CALL, EX_RETI, EX_RETI};

constexpr size_t MAX_WORDS = 3;

// These kinds take a word after the opcode. The count of them gives the instruction's length, and
// so the next PC and the bytes marked as code.
bool has_extension(OperandKind k) {
  return k == OPK_INDEXED || k == OPK_SYMBOLIC || k == OPK_ABSOLUTE || k == OPK_IMMEDIATE;
}

// `ext` is the address of the operand's extension word.
ExecOperand exec_operand(const DecodedOperand& o, uint16_t pc, bool byte, uint8_t& words) {
  ExecOperand e;
  e.reg = o.reg;
  e.value = o.value;
  uint16_t ext = static_cast<uint16_t>(pc + 2 * o.slot);
  // `words` is shared by both operands of an instruction: fill_entry starts it at 1, and each
  // extension word adds one.
  if (has_extension(o.kind)) ++words;
  switch (o.kind) {
    case OPK_REGISTER:
      e.mode = EM_REGISTER;
      // Only a source is folded. As a destination PC must stay a register, so that the result is
      // written to it.
      if (o.role == ROLE_SOURCE && o.reg == 0) {
        e.mode = EM_CONSTANT;  // PC reads as the address after the instruction word
        e.value = static_cast<uint16_t>(pc + 2);
      }
      break;
    case OPK_CONSTANT:
    case OPK_IMMEDIATE: e.mode = EM_CONSTANT; break;
    case OPK_INDEXED:
      e.mode = o.reg == 3 ? EM_ADDRESS : EM_INDEXED;  // R3 reads 0
      break;
    case OPK_SYMBOLIC:
      e.mode = EM_ADDRESS;
      // A symbolic operand is relative to its own extension word. With pc F000, slot 1 and value
      // 0010, ext is F002 and the address F012; the cast wraps at 64K.
      e.value = static_cast<uint16_t>(ext + o.value);
      break;
    case OPK_ABSOLUTE: e.mode = EM_ADDRESS; break;
    case OPK_INDIRECT:
      e.mode = EM_INDIRECT;
      // @PC reads the word after the instruction word, an address already known here.
      if (o.reg == 0) {
        e.mode = EM_ADDRESS;
        e.value = static_cast<uint16_t>(pc + 2);
      }
      break;
    case OPK_AUTOINC:
      e.mode = EM_AUTOINC;
      // PC and SP move by 2 even in a byte instruction, which keeps them even; other registers
      // move by 1 for a byte.
      e.step = byte && o.reg > 1 ? 1 : 2;
      break;
    case OPK_JUMP: break;
  }
  if (e.mode == EM_CONSTANT && byte) e.value &= 0xFF;
  return e;
}

bool writes_back(ExecOp op) { return op == EX_RRC || op == EX_SWPB || op == EX_RRA || op == EX_SXT; }

// The mark takes later writes to these bytes off the executor's fast path and into
// invalidate_code. Without it a changed instruction would go on running from its old entry.
void mark_code(Machine& m, uint16_t pc, int words) {
  for (int k = 0; k < 2 * words; ++k) m.attr[static_cast<uint16_t>(pc + k)] |= MEM_CODE;
}

// Fills `e` from the core decoding `d` of the words at `pc`.
void fill_entry(ExecInstr& e, const DecodedInstruction& d, uint16_t pc) {
  const InstructionRow& row = *d.row;
  e.byte = d.byte_form;
  e.words = 1;
  switch (row.iclass) {
    case CLASS_DOUBLE_OPERAND:
      e.op = two_operand_ops[row.opcode >> 12];
      e.src = exec_operand(d.operand[0], pc, e.byte, e.words);
      e.dst = exec_operand(d.operand[1], pc, e.byte, e.words);
      // The handler number packs destination, operation and size into one switch value: ADD.B to a
      // register is H_TO_REGISTER + 2 * EX_ADD + 1. The case labels in the executor's step use the
      // same formula, so both must change together.
      e.handler = static_cast<uint8_t>((e.dst.mode == EM_REGISTER ? H_TO_REGISTER : H_TO_MEMORY) + 2 * e.op + e.byte);
      e.writes_pc = e.dst.mode == EM_REGISTER && e.dst.reg == 0;
      break;
    case CLASS_SINGLE_OPERAND:
      e.op = one_operand_ops[(row.opcode >> 7) & 7];
      e.src = exec_operand(d.operand[0], pc, e.byte, e.words);
      // Shifts and the like need somewhere to store their result. This replaces the ENTRY_READY
      // set by the caller, so the executor faults when it reaches the instruction.
      if (writes_back(e.op) && e.src.mode == EM_CONSTANT) e.state = ENTRY_CONST_WRITE;
      e.handler = H_ONE_OPERAND;
      e.writes_pc = e.op == EX_CALL || (e.src.mode == EM_REGISTER && e.src.reg == 0);
      break;
    case CLASS_JUMP:
      e.op = EX_JUMP;
      e.cond = static_cast<uint8_t>((row.opcode >> 10) & 7);
      // The offset counts from the word after the jump: at F000 an offset of -2 gives F000 again,
      // the `JMP $` the executor treats as a halt.
      e.target = static_cast<uint16_t>(pc + 2 + d.operand[0].value);
      e.handler = static_cast<uint8_t>(H_JUMP + e.cond);
      break;
    default:
      e.op = EX_RETI;
      e.handler = H_RETI;
      e.writes_pc = true;
      break;
  }
  e.next_pc = static_cast<uint16_t>(pc + 2 * e.words);
}

}  // namespace

// The table is indexed by the enum's value, so its order must follow OperandKind; the assertion
// checks only the length.
ModeGroup operand_group(OperandKind kind) {
  static constexpr ModeGroup groups[] = {GROUP_REGISTER, GROUP_MEMORY,  GROUP_MEMORY,    GROUP_MEMORY, GROUP_INDIRECT,
                                         GROUP_AUTOINC,  GROUP_IMMEDIATE, GROUP_REGISTER, GROUP_OTHER};
  static_assert(std::size(groups) == OPK_JUMP + 1, "one group per operand kind");
  return groups[kind];
}

uint32_t instruction_cycles(const DecodedInstruction& shown, const DecodedInstruction& core) {
  auto count = [](const DecodedInstruction& d) {
    ModeGroup first = d.operand_count > 0 ? operand_group(d.operand[0].kind) : GROUP_REGISTER;
    ModeGroup second = d.operand_count > 1 ? operand_group(d.operand[1].kind) : GROUP_OTHER;
    return cycles(d.row->iclass, d.row->opcode, first, second);
  };
  uint32_t n = count(shown);
  return n ? n : count(core);
}

const ExecInstr& decode_entry(Machine& m, uint16_t pc) {
  ExecInstr& e = m.cache[pc >> 1];
  e = ExecInstr{};
  // Tested before memory is read, so the return address needs no readable memory behind it.
  if (m.test_mode && pc == TEST_RETURN_ADDRESS) {
    e.state = ENTRY_TEST_RETURN;
    return e;
  }
  uint16_t words[MAX_WORDS];
  size_t available = 0;
  for (; available < MAX_WORDS; ++available) {
    uint32_t a = pc + 2u * available;
    // Both bytes of a word must be readable, and the scan stops at FFFE rather than wrapping to 0.
    if (a > 0xFFFE || !(m.attr[a] & MEM_READ) || !(m.attr[a + 1] & MEM_READ)) break;
    words[available] = static_cast<uint16_t>(m.mem[a] | m.mem[a + 1] << 8);
  }
  if (available == 0) {
    e.state = ENTRY_UNMAPPED;
    return e;
  }
  e.word0 = words[0];
  DecodedInstruction shown, core;
  std::span<const uint16_t> span(words, available);
  if (!decode_instruction(span, shown) || !decode_instruction(span, core, false)) {
    // With zeros for the words memory does not have, is it an instruction?
    for (size_t k = available; k < MAX_WORDS; ++k) words[k] = 0;
    // Tells an instruction cut off by the end of memory from a word that is no instruction. If
    // memory ends at 09FF, a two-word instruction at 09FE has one word and becomes
    // ENTRY_TRUNCATED, because it decodes once zeros are supplied.
    e.state = decode_instruction(std::span<const uint16_t>(words, MAX_WORDS), core, false) ? ENTRY_TRUNCATED
                                                                                            : ENTRY_INVALID;
    return e;
  }
  // Must come before fill_entry, which may change the state to ENTRY_CONST_WRITE.
  e.state = ENTRY_READY;
  fill_entry(e, core, pc);
  e.cycles = static_cast<uint8_t>(instruction_cycles(shown, core));
  mark_code(m, pc, e.words);
  return e;
}

void invalidate_code(Machine& m, uint16_t address) {
  // An instruction has at most three words, so it starts at most 4 bytes before.
  uint16_t word = static_cast<uint16_t>(address & ~1u);
  for (int back = 0; back <= 4; back += 2) {
    uint16_t pc = static_cast<uint16_t>(word - back);
    ExecInstr& e = m.cache[pc >> 1];
    if (e.state == ENTRY_EMPTY) continue;
    uint16_t end = static_cast<uint16_t>(pc + 2 * e.words);
    // The unsigned differences test whether the byte lies in the instruction, also across the 64K
    // wrap. For a write at 0204, a three-word entry at 0200 gives 4 < 6 and is dropped, while a
    // one-word entry there gives 4 < 2 and stays. Entries that are not ready are dropped
    // regardless.
    if (static_cast<uint16_t>(address - pc) < static_cast<uint16_t>(end - pc) || e.state != ENTRY_READY) e.state = ENTRY_EMPTY;
  }
}
