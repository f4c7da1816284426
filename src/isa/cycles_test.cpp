/*
 * Runs one table of instructions through cycles() and compares each count with the expected one.
 * The cases reach the two-operand table, the three one-operand rows and the format-class rows, and
 * also try the extra decimal cycle, a destination no instruction has and a class outside the
 * table.
 */
#include "isa/cycles.h"

#include <gtest/gtest.h>

namespace {

TEST(IsaCycles, ByClassOpcodeAndModeGroups) {
  struct Case {
    const char* what;
    uint16_t iclass, opcode;
    // The groups go straight in, so `what` is only a label. GROUP_OTHER as second passes the range
    // check and is otherwise not read outside the two-operand class.
    ModeGroup first, second;
    uint32_t cycles;
  } cases[] = {
      {"MOV R5,R6", CLASS_DOUBLE_OPERAND, 0x4000, GROUP_REGISTER, GROUP_REGISTER, 1},
      {"MOV #1234h,R6", CLASS_DOUBLE_OPERAND, 0x4000, GROUP_IMMEDIATE, GROUP_REGISTER, 2},
      {"MOV x,y", CLASS_DOUBLE_OPERAND, 0x4000, GROUP_MEMORY, GROUP_MEMORY, 6},
      {"MOV R5,@R6 (no such destination)", CLASS_DOUBLE_OPERAND, 0x4000, GROUP_REGISTER, GROUP_INDIRECT, 0},
      {"DADD R5,R6: one more", CLASS_DOUBLE_OPERAND, 0xA000, GROUP_REGISTER, GROUP_REGISTER, 2},
      {"RRA @R5", CLASS_SINGLE_OPERAND, 0x1100, GROUP_INDIRECT, GROUP_OTHER, 3},
      {"PUSH x", CLASS_SINGLE_OPERAND, 0x1200, GROUP_MEMORY, GROUP_OTHER, 5},
      {"CALL #f", CLASS_SINGLE_OPERAND, 0x1280, GROUP_IMMEDIATE, GROUP_OTHER, 5},
      {"JMP", CLASS_JUMP, 0x3C00, GROUP_OTHER, GROUP_OTHER, 2},
      {"RETI", CLASS_RETI, 0x1300, GROUP_REGISTER, GROUP_OTHER, 5},
      {"POP x", CLASS_POP, 0x4000, GROUP_MEMORY, GROUP_OTHER, 5},
      {"DADC R5: one more", CLASS_EMUL_CONST0, 0xA000, GROUP_REGISTER, GROUP_OTHER, 2},
      {"an unknown class costs nothing", 99, 0x0000, GROUP_REGISTER, GROUP_REGISTER, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.cycles, cycles(c.iclass, c.opcode, c.first, c.second));
  }
}

}  // namespace
