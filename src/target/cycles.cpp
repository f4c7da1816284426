// Cycle tables by mode group; the classes other than the two core formats
// take theirs from the format-class rows. A mode outside the groups a table names (an
// operand pass 1 could not resolve, a missing or invalid one) costs nothing.
#include "target/cycles.h"

#include "driver/assembler.h"
#include "target/instruction_table.h"

namespace {

ModeGroup group_of(uint16_t mode) {
  if (mode & MODES_REGISTER) return GROUP_REGISTER;
  if (mode & MODES_CONSTANT) return GROUP_CONSTANT;
  if (mode & MODES_MEMORY) return GROUP_MEMORY;
  if (mode == MODE_INDIRECT) return GROUP_INDIRECT;
  if (mode == MODE_AUTOINC) return GROUP_AUTOINC;
  if (mode == MODE_IMMEDIATE) return GROUP_IMMEDIATE;
  return GROUP_OTHER;
}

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

constexpr uint16_t OPCODE_PUSH_OR_CALL = 0x0200;
constexpr uint16_t OPCODE_CALL = 0x0080;

const CycleRow& single_operand_row(uint16_t opcode) {
  if (!(opcode & OPCODE_PUSH_OR_CALL)) return rotate_cycles;
  return (opcode & OPCODE_CALL) ? call_cycles : push_cycles;
}

}  // namespace

uint32_t instruction_cycles(const Assembler& as) {
  const Operation& op = *as.target.instruction;
  ModeGroup first = group_of(as.target.operand[1].mode);
  uint32_t cycles = 0;
  if (op.iclass == CLASS_DOUBLE_OPERAND) {
    cycles = two_operand_cycles[group_of(as.target.operand[2].mode)][first];
  } else if (op.iclass == CLASS_SINGLE_OPERAND) {
    cycles = single_operand_row(op.opcode)[first];
  } else {
    cycles = format_class(op.iclass).cycles[first];
  }
  // Decimal arithmetic takes one cycle more.
  if ((op.opcode >> 12) == 0xA) ++cycles;
  return cycles;
}

void count_cycles(Assembler& as) { as.target.cycle_count += instruction_cycles(as); }
