// Cycle counting for the tester file: the operand modes the sizing found
// are mapped to the mode groups of the cycle tables. A mode outside the
// groups (an operand pass 1 could not resolve, a missing or invalid one)
// costs nothing.
#include "target/cycles.h"

#include "driver/assembler.h"
#include "isa/cycles.h"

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

}  // namespace

uint32_t instruction_cycles(const Assembler& as) {
  const Operation& op = *as.target.instruction;
  return cycles(op.iclass, op.opcode, group_of(as.target.operand[1].mode), group_of(as.target.operand[2].mode));
}

void count_cycles(Assembler& as) { as.target.cycle_count += instruction_cycles(as); }
