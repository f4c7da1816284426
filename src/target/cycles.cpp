// Cycle tables by mode group. A mode outside the groups a table names (an
// operand pass 1 could not resolve, a missing or invalid one) costs nothing.
#include "target/cycles.h"

#include <iterator>

#include "driver/assembler.h"
#include "target/instruction_table.h"

namespace {

enum ModeGroup : uint8_t {
  GROUP_REGISTER,  ///< reg, status_reg
  GROUP_CONSTANT,  ///< const_r2, const_r3
  GROUP_MEMORY,    ///< indexed, symbolic, absolute
  GROUP_INDIRECT,
  GROUP_AUTOINC,
  GROUP_IMMEDIATE,
  GROUP_OTHER,
  GROUP_COUNT
};

ModeGroup group_of(uint16_t mode) {
  if (mode & MODES_REGISTER) return GROUP_REGISTER;
  if (mode & MODES_CONSTANT) return GROUP_CONSTANT;
  if (mode & MODES_MEMORY) return GROUP_MEMORY;
  if (mode == MODE_INDIRECT) return GROUP_INDIRECT;
  if (mode == MODE_AUTOINC) return GROUP_AUTOINC;
  if (mode == MODE_IMMEDIATE) return GROUP_IMMEDIATE;
  return GROUP_OTHER;
}

/// Cycles by the mode group of one operand.
using CycleRow = uint8_t[GROUP_COUNT];

// Two-operand instructions: a row per destination group, by source group.
constexpr CycleRow two_operand_cycles[GROUP_COUNT] = {
    // source: reg  const  mem  @Rn  @Rn+  #   other
    {1, 1, 3, 2, 2, 2, 0},  // destination reg, status_reg
    {0, 0, 3, 2, 2, 2, 0},  // destination const_r2, const_r3
    {4, 4, 6, 5, 5, 5, 0},  // destination indexed, symbolic, absolute
    {0, 0, 1, 0, 0, 0, 0},  // any other destination
    {0, 0, 1, 0, 0, 0, 0},
    {0, 0, 1, 0, 0, 0, 0},
    {0, 0, 1, 0, 0, 0, 0},
};

// One-operand instructions, by the opcode's kind.
constexpr CycleRow rotate_cycles = {1, 1, 4, 3, 3, 3, 0};  // RRA, RRC, SWPB, SXT
constexpr CycleRow push_cycles = {3, 3, 5, 4, 4, 4, 0};
constexpr CycleRow call_cycles = {4, 4, 5, 4, 5, 5, 0};

// The other classes, by the group of operand 1 (the classes without
// operands cost the same whatever it is).
constexpr CycleRow class_cycles[] = {
    {0, 0, 0, 0, 0, 0, 0},  // double_operand: two_operand_cycles
    {0, 0, 0, 0, 0, 0, 0},  // single_operand: by opcode
    {2, 2, 2, 2, 2, 2, 2},  // jump
    {5, 5, 5, 5, 5, 5, 5},  // reti
    {1, 0, 4, 0, 0, 0, 0},  // emul_const0
    {1, 0, 4, 0, 0, 0, 0},  // emul_const1
    {1, 0, 4, 0, 0, 0, 0},  // emul_const2
    {1, 0, 4, 0, 0, 0, 0},  // emul_const_m1
    {1, 1, 1, 1, 1, 1, 1},  // status_carry
    {1, 1, 1, 1, 1, 1, 1},  // status_zero
    {1, 1, 1, 1, 1, 1, 1},  // status_negative
    {1, 1, 1, 1, 1, 1, 1},  // status_gie
    {1, 0, 6, 0, 0, 0, 0},  // rotate_left
    {2, 1, 5, 1, 1, 1, 1},  // pop
    {3, 3, 3, 3, 3, 3, 3},  // ret
    {2, 2, 3, 2, 3, 2, 0},  // branch
    {1, 1, 1, 1, 1, 1, 1},  // nop
};

constexpr uint16_t OPCODE_PUSH_OR_CALL = 0x0200;
constexpr uint16_t OPCODE_CALL = 0x0080;

const CycleRow& single_operand_row(uint16_t opcode) {
  if (!(opcode & OPCODE_PUSH_OR_CALL)) return rotate_cycles;
  return (opcode & OPCODE_CALL) ? call_cycles : push_cycles;
}

}  // namespace

uint32_t instruction_cycles(const Assembler& as) {
  const Operation& op = *as.stmt.current_operation;
  ModeGroup first = group_of(as.target.operand[1].mode);
  uint32_t cycles = 0;
  if (op.iclass == CLASS_DOUBLE_OPERAND) {
    cycles = two_operand_cycles[group_of(as.target.operand[2].mode)][first];
  } else if (op.iclass == CLASS_SINGLE_OPERAND) {
    cycles = single_operand_row(op.opcode)[first];
  } else if (op.iclass < std::size(class_cycles)) {
    cycles = class_cycles[op.iclass][first];
  }
  // Decimal arithmetic takes one cycle more.
  if ((op.opcode >> 12) == 0xA) ++cycles;
  return cycles;
}

void count_cycles(Assembler& as) { as.target.cycle_count += instruction_cycles(as); }
