// Clock cycles of an instruction, from its format class, its opcode word
// and the mode groups of its operands.
#pragma once

#include <cstdint>

#include "isa/instruction_table.h"

/// The cycles of an instruction of class `iclass` with opcode word
/// `opcode`. `first` is the group of its first operand (the source of a
/// two-operand instruction, the only operand of the others), `second` the
/// destination's of a two-operand instruction (ignored otherwise). A group
/// outside those a table names costs nothing.
uint32_t cycles(uint16_t iclass, uint16_t opcode, ModeGroup first, ModeGroup second);
