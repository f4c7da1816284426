/*
 * Checks the entered names by looking them up again, then by assembling source that reuses one.
 * The instruction test needs only a bare symbol state, while the register test builds an assembler
 * on a fake host. The last test runs the whole assembler, so the register names must already be in
 * place when the first label is defined.
 */
#include "symbols/predefined.h"

#include <gtest/gtest.h>

#include "asm_fixture.h"
#include "isa/instruction_table.h"

namespace {

TEST(Predefined, InstructionForms) {
  SymbolState st;
  enter_instructions(st);
  struct Case {
    const char* name;
    uint16_t iclass;
    uint16_t opcode;
  } cases[] = {
      {"mov", CLASS_DOUBLE_OPERAND, 0x4000}, {"MOV.W", CLASS_DOUBLE_OPERAND, 0x4000},
      {"mov.b", CLASS_DOUBLE_OPERAND, 0x4040}, {"AND.B", CLASS_DOUBLE_OPERAND, 0xF040},
      {"RRC.B", CLASS_SINGLE_OPERAND, 0x1040}, {"PUSH.B", CLASS_SINGLE_OPERAND, 0x1240},
      {"jnz", CLASS_JUMP, 0x2000},             {"JHS", CLASS_JUMP, 0x2C00},
      {"RETI", CLASS_RETI, 0x1300},            {"CLR.B", CLASS_EMUL_CONST0, 0x4040},
      {"INV.W", CLASS_EMUL_CONST_M1, 0xE000},  {"EINT", CLASS_STATUS_GIE, 0xD000},
      {"POP.B", CLASS_POP, 0x4040},            {"NOP", CLASS_NOP, 0x4000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Operation* op = find_operation(st, c.name);
    ASSERT_NE(nullptr, op);
    EXPECT_EQ(ENTRY_INSTRUCTION, op->entry_kind);
    // The opcode alone does not identify an entry: MOV.B, CLR.B and POP.B all hold 0x4040 and
    // differ only in class.
    EXPECT_EQ(c.iclass, op->iclass);
    EXPECT_EQ(c.opcode, op->opcode);
  }
  // Mnemonics without word and byte forms must stay unknown when a suffix is added.
  for (const char* absent : {"SWPB.B", "CALL.W", "JMP.W", "RET.B", "BR.W"}) {
    EXPECT_EQ(nullptr, find_operation(st, absent)) << absent;
  }
}

TEST(Predefined, Registers) {
  FakeHost host;
  Assembler as(host);
  enter_registers(as);
  struct Case {
    const char* name;
    uint32_t number;
    uint32_t reg_class;
  } cases[] = {{"pc", 0, 0}, {"PC", 0, 0}, {"SP", 1, 0}, {"cg1", 2, 1}, {"SR", 2, 1},
               {"CG2", 3, 2}, {"r3", 3, 2}, {"R15", 15, 0}};
  // Names may share a number: CG1 and SR are both 2 with class 1, which the symbol keeps in aux.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Symbol* s = as.symbols.symbol_table.find(c.name);
    ASSERT_NE(nullptr, s);
    EXPECT_EQ(SYM_PREDEFINED, s->state);
    EXPECT_EQ(c.number, s->value);
    EXPECT_EQ(c.reg_class, s->aux);
  }
  EXPECT_EQ(nullptr, as.symbols.symbol_table.find("Sp"));  // mixed case is an ordinary name
}

TEST(Predefined, RegisterNameAsLabelIsRefused) {
  AsmFixture f;
  // Only r4 clashes with a register; Sp matches neither SP nor sp, so exactly one message is
  // expected.
  f.assemble("r4\nSp\n");
  EXPECT_EQ(std::vector<std::string>{"SYMBOL USED IN BOTH REF AND DEF"}, f.messages());
}

}  // namespace
