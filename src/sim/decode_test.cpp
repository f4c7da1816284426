/*
 * Checks the decode cache from three sides: the cycles and word counts stored in an entry, the
 * mapping of operand kinds to mode groups, and the dropping of an entry when its bytes are
 * written. Programs are assembled from source text by SimFixture. The first and last tests call
 * decode_entry directly, so nothing is executed; the cache test runs single steps, since only the
 * executor's own write path invalidates entries.
 */
#include "sim/decode.h"

#include <gtest/gtest.h>

#include "sim/execute.h"
#include "sim_fixture.h"

namespace {

// Each form is decoded alone at F000, with X in a section at 0200 so that it can be named as a
// memory operand. #1 costs what a register does, 1 cycle into R5, while #1234h costs 2. The RLA
// and RLC rows with @R5 cover the fallback to the core form's cycles.
TEST(SimDecode, CyclesOfForms) {
  struct Case {
    const char* line;
    uint32_t cycles;
  } cases[] = {
      {"MOV     R5,R6", 1},       {"MOV     @R5,2(R6)", 5},  {"ADD     2(R5),4(R6)", 6}, {"DADD    R5,R6", 2},
      {"MOV     #1234h,R5", 2},   {"MOV     #1,R5", 1},      {"MOV     X,R5", 3},        {"MOV     R5,&0200h", 4},
      {"MOV     @R5+,R6", 2},     {"MOV     @R5+,0(R6)", 5}, {"PUSH    #4", 4},          {"PUSH    R5", 3},
      {"PUSH    #1", 3},          {"CALL    #X", 5},         {"CALL    R5", 4},          {"CALL    @R5", 4},
      {"RRA     R5", 1},          {"SWPB    @R5", 3},        {"RRC     2(R5)", 4},       {"POP     R5", 2},
      {"POP     X", 5},           {"RET", 3},                {"MOV     @SP+,PC", 3},     {"RETI", 5},
      {"JMP     $", 2},           {"JNE     $+4", 2},        {"BR      R5", 2},          {"BR      @R5+", 3},
      {"BR      #X", 2},          {"BR      X", 3},          {"INC     R5", 1},          {"INC     &0200h", 4},
      {"DADC    R5", 2},          {"CLRC", 1},               {"EINT", 1},              {"NOP", 1},
      {"RLA     R5", 1},          {"RLC     X", 6},          {"RLA     @R5", 5},         {"RLA     @R5+", 5},
      {"RLC.B   @R5", 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    SimFixture f;
    ASSERT_TRUE(f.load_source(std::string("        .text   0F000h\n        ") + c.line +
                              "\n        .sect   \"ram\",0200h\nX       .word   0\n"))
        << f.load_error;
    const ExecInstr& e = decode_entry(*f.m, 0xF000);
    ASSERT_EQ(ENTRY_READY, e.state);
    EXPECT_EQ(c.cycles, e.cycles);
  }
}

TEST(SimDecode, OperandKindsMapToModeGroups) {
  struct Case {
    OperandKind kind;
    ModeGroup group;
  } cases[] = {
      {OPK_REGISTER, GROUP_REGISTER}, {OPK_CONSTANT, GROUP_REGISTER}, {OPK_INDEXED, GROUP_MEMORY},
      {OPK_SYMBOLIC, GROUP_MEMORY},   {OPK_ABSOLUTE, GROUP_MEMORY},   {OPK_INDIRECT, GROUP_INDIRECT},
      {OPK_AUTOINC, GROUP_AUTOINC},   {OPK_IMMEDIATE, GROUP_IMMEDIATE}, {OPK_JUMP, GROUP_OTHER},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.kind));
    EXPECT_EQ(c.group, operand_group(c.kind));
  }
}

// A write over a cached instruction drops it: the next fetch decodes the new words.
TEST(SimDecode, WritesInvalidateTheCache) {
  SimFixture f;
  f.config.ram = {{0x0200, 0x09FF}};
  ASSERT_TRUE(f.load_source("        .sect   \"code\",0200h\nSTART   INC     R5\n        JMP     START\n")) << f.load_error;
  f.reset(0x0200);
  // Running INC R5 fills its slot and marks 0200-0201 as code, which the later write depends on to
  // reach invalidate_code.
  step_machine(*f.m);
  EXPECT_EQ(1, f.m->r[5]);
  EXPECT_EQ(ENTRY_READY, f.m->cache[0x0200 >> 1].state);
  // DECD R5 (8325h) written over INC R5 through the executor's own write.
  f.set("R4=8325");
  // Poked straight into memory, low byte first. That bypasses the executor, which does no harm
  // here because nothing at 0210 has been decoded yet.
  f.m->mem[0x0210] = 0x82;  // MOV R4,&0200h at 0210: 4482 0200
  f.m->mem[0x0211] = 0x44;
  f.m->mem[0x0212] = 0x00;
  f.m->mem[0x0213] = 0x02;
  f.m->r[0] = 0x0210;
  step_machine(*f.m);
  EXPECT_EQ(ENTRY_EMPTY, f.m->cache[0x0200 >> 1].state);
  f.m->r[0] = 0x0200;
  step_machine(*f.m);
  // R5 was 1, and 1 - 2 wraps to FFFF. A stale INC R5 would have given 2.
  EXPECT_EQ(0xFFFF, f.m->r[5]);
}

TEST(SimDecode, ExecutorWordCountsMatchTheDecoder) {
  SimFixture f;
  ASSERT_TRUE(f.load_source("        .text   0F000h\n        MOV     #1234h,&0200h\n        ADD     2(R5),R6\n"
                            "        RLA     @R5+\n        PUSH    #5\n        CALL    R5\n        RETI\n        JMP     $\n"))
      << f.load_error;
  uint16_t pc = 0xF000;
  // One count per source line, in order. RLA @R5+ has two words because its core form carries an
  // extension word. Each count also moves pc to the next instruction, so a wrong one would upset
  // those after it.
  for (int expected : {3, 2, 2, 2, 1, 1, 1}) {
    SCOPED_TRACE(pc);
    const ExecInstr& e = decode_entry(*f.m, pc);
    ASSERT_EQ(ENTRY_READY, e.state);
    EXPECT_EQ(expected, e.words);
    EXPECT_EQ(pc + 2 * expected, e.next_pc);
    pc = static_cast<uint16_t>(pc + 2 * expected);
  }
}

}  // namespace
