/*
 * Runs one small assembled program in the simulator and compares its trace, character for
 * character, with a fixed text. The first test reads the trace from the error output; the second
 * sends it to a file and checks that the other output stays as it was without tracing. Both use
 * the same program and interrupt, so one expected text serves both.
 */
#include "sim/trace.h"

#include <gtest/gtest.h>

#include "sim_fixture.h"

namespace {

// SUM adds the table's bytes, 3 + 4, and the main code stores the result at 01F4h. That store is
// the last line traced, and 7 is what both tests expect a run to return.
const char* const PROGRAM =
    "        .text   0F000h\n"
    "START   MOV     #0400h,SP\n"
    "        MOV     #TABLE,R5\n"
    "        EINT\n"
    "        CALL    #SUM\n"
    "        MOV.B   R4,&0201h\n"
    "        MOV     R4,&01F4h\n"
    "SUM     CLR     R4\n"
    "NEXT    ADD.B   @R5+,R4\n"
    "        CMP     #TABLE+2,R5\n"
    "        JNE     NEXT\n"
    "        RET\n"
    "HANDLER RETI\n"
    "TABLE   .byte   3, 4\n"
    "        .sect   \"vec\",0FFF0h\n"
    "        .word   HANDLER\n"
    "        .sect   \"reset\",0FFFEh\n"
    "        .word   START\n";

// The whole trace of a run with a call, a byte write, an interrupt in the
// middle of a loop and the exit.
const char* const GOLDEN =
    "F000  MOV     #0400h,SP            SP=0400\n"
    "F004  MOV     #0F024h,R5           R5=F024\n"
    "F008  EINT                         SR=0008\n"
    "F00A  CALL    #0F016h              SP=03FE [03FE]=F00E\n"
    "F016  CLR     R4\n"
    "F018  ADD.B   @R5+,R4              R4=0003 R5=F025\n"
    "F01A  CMP     #0F026h,R5           SR=000C\n"
    "F01E  JNE     $-6\n"
    "F018  interrupt -> F022            SP=03FA SR=0000 [03FC]=F018 [03FA]=000C\n"
    "F022  RETI                         SP=03FE SR=000C\n"
    "F018  ADD.B   @R5+,R4              SR=0008 R4=0007 R5=F026\n"
    "F01A  CMP     #0F026h,R5           SR=000B\n"
    "F01E  JNE     $-6\n"
    "F020  RET                          SP=0400\n"
    "F00E  MOV.B   R4,&0201h            [0201]=07\n"
    "F012  MOV     R4,&01F4h            [01F4]=0007\n";

TEST(SimTrace, GoldenTrace) {
  SimFixture f;
  ASSERT_TRUE(f.load_source(PROGRAM)) << f.load_error;
  // 0xFFF0 is the vector that holds HANDLER; with @16 the interrupt lands after the first JNE,
  // before the second ADD.B.
  EXPECT_EQ(7, f.run({"--trace", "--irq", "0xFFF0@16", "t.obj"}));
  EXPECT_EQ(GOLDEN, f.err());
}

TEST(SimTrace, TracingChangesNothingButTheTrace) {
  SimFixture f;
  ASSERT_TRUE(f.load_source(PROGRAM)) << f.load_error;
  EXPECT_EQ(7, f.run({"--stats", "--regs", "--irq", "0xFFF0@16", "t.obj"}));
  std::string plain = f.err();
  // Emptied so that the next comparison sees the second run's output alone.
  f.as.host.error_output.clear();
  EXPECT_EQ(7, f.run({"--stats", "--regs", "--trace=t.trace", "--irq", "0xFFF0@16", "t.obj"}));
  EXPECT_EQ(plain, f.err());
  EXPECT_EQ(GOLDEN, f.as.file("t.trace"));
}

}  // namespace
