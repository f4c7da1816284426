#include "target/cycles.h"

#include <gtest/gtest.h>

#include "asm_fixture.h"

namespace {

// The instruction is the last one of the source, after a test point, so the
// count left at the end of the run is its own. FWD is defined after it.
uint32_t cycles_of(const std::string& line, std::vector<std::string> args = {"--t"}) {
  AsmFixture f;
  f.assemble(
      "TBACK:  NOP\n"
      "        .test\n"
      "        " + line + "\n"
      "FWD:\n",
      std::move(args));
  return f.as->target.cycle_count;
}

TEST(Cycles, ByClassAndMode) {
  struct Case {
    const char* line;
    uint32_t cycles;
  } cases[] = {
      // Two operands: source across, destination down.
      {"MOV R5,R6", 1},
      {"MOV #4,R6", 1},
      {"MOV @R5,R6", 2},
      {"MOV @R5+,R6", 2},
      {"MOV #3,R6", 2},
      {"MOV 2(R5),R6", 3},
      {"MOV &200h,SR", 3},
      {"MOV R5,R3", 0},
      {"MOV @R5,R3", 2},
      {"MOV 2(R5),R3", 3},
      {"MOV R5,&200h", 4},
      {"MOV #1,2(R6)", 4},
      {"MOV @R5,2(R6)", 5},
      {"MOV #300h,TBACK", 5},
      {"ADD 2(R5),4(R6)", 6},
      {"MOV R5,@R6", 0},
      {"MOV @R5,@R6", 0},
      {"MOV 2(R5),@R6", 1},
      {"MOV FWD,R5", 0},     // pass 1 cannot tell the source's mode
      {"MOV R5,FWD", 0},
      {"MOV 2(R5),FWD", 1},  // an unresolved destination is "any other"
      {"DADD R5,R6", 2},
      {"DADD.B @R5,R6", 3},
      // One operand, by the kind of instruction.
      {"RRA R5", 1},
      {"RRC 2(R5)", 4},
      {"SWPB @R5", 3},
      {"SXT @R5+", 3},
      {"RRA #5", 3},
      {"PUSH R5", 3},
      {"PUSH.B 2(R5)", 5},
      {"PUSH @R5", 4},
      {"PUSH @R5+", 4},
      {"PUSH #4", 4},
      {"CALL R5", 4},
      {"CALL 2(R5)", 5},
      {"CALL @R5", 4},
      {"CALL @R5+", 5},
      {"CALL #TBACK", 5},
      {"CALL #FWD", 0},
      // The other classes.
      {"JMP TBACK", 2},
      {"JNE FWD", 2},
      {"RETI", 5},
      {"CLR R5", 1},
      {"INC.B 2(R5)", 4},
      {"INV @R5", 0},
      {"DADC R5", 2},
      {"DADC.B 2(R5)", 5},
      {"SETC", 1},
      {"CLRZ", 1},
      {"SETN", 1},
      {"DINT", 1},
      {"RLA R5", 1},
      {"RLC &200h", 6},
      {"RLA @R5", 0},
      {"POP R5", 2},
      {"POP 2(R5)", 5},
      {"POP @R5", 1},
      {"POP FWD", 1},
      {"RET", 3},
      {"BR R5", 2},
      {"BR #4", 2},
      {"BR @R5", 2},
      {"BR #TBACK", 2},
      {"BR 2(R5)", 3},
      {"BR @R5+", 3},
      {"BR FWD", 0},
      {"NOP", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(c.cycles, cycles_of(c.line));
  }
}

TEST(Cycles, PushOfFourUnderDashG) {
  EXPECT_EQ(4u, cycles_of("PUSH #4"));
  EXPECT_EQ(3u, cycles_of("PUSH #4", {"--t", "-g"}));
}

// Only pass 1 counts, and only for a tester file.
TEST(Cycles, CountedOncePerInstructionWithTesterFileOnly) {
  EXPECT_EQ(0u, cycles_of("MOV R5,R6", {}));
  AsmFixture f;
  f.assemble("        MOV R5,R6\n        RETI\n        CALL R5\n", {"--t"});
  EXPECT_EQ(10u, f.as->target.cycle_count);
}

}  // namespace
