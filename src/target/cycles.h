// Instruction cycle counting for the tester file: pass 1 adds the clock
// cycles of every instruction, from its class, opcode and the operand modes
// the sizing found, to the run's cycle count.
#pragma once

#include <cstdint>

struct Assembler;

/// The cycles of the instruction just sized (the instruction and the
/// operand modes size_instruction left in the target state).
uint32_t instruction_cycles(const Assembler& as);
/// Adds instruction_cycles to the cycle count.
void count_cycles(Assembler& as);
