/*
 * Checks which mode, value and diagnostic parse_operand gives for single operand texts, in pass 1
 * and in pass 2. Each test first assembles PRELUDE so that its symbols exist, then feeds operand
 * texts straight to the scanner of that same assembler. Most go through check, which calls parse
 * for each table row and compares the result. Because the cases of a test share one Assembler, the
 * pass flag, the pending diagnostic and the source line have to be set again before each parse.
 */
#include "target/operand_parser.h"

#include <gtest/gtest.h>

#include "asm_fixture.h"

namespace {

// Symbols the operands below refer to; NEVER is not defined anywhere.
constexpr const char* PRELUDE =
    "        .ref    EXT\n"
    "TBACK:  NOP\n"
    "RX      .equ    R9\n"
    "RDIFF   .equ    R5+(TBACK-TBACK)\n"
    "        .data\n"
    "DLAB:   NOP\n";

// A copy of what one parse left behind, taken before the shared Assembler moves on to the next
// case.
struct Parsed {
  uint16_t mode;
  uint32_t value;  ///< register number, As bits, or the expression's value
  uint16_t message;
  uint32_t next_token;
};

// Parses `text` as operand 1 of `mnemonic` after the prelude was assembled,
// under the rules of the pass asked for.
Parsed parse(AsmFixture& f, const std::string& text, bool pass_one, const char* mnemonic = "MOV") {
  Assembler& as = *f.as;
  as.pass.pass_one = pass_one;
  // A message still pending from earlier work would otherwise be taken for this operand's.
  as.diag.pending = false;
  // Has to be set before parsing: fold_immediate reads the instruction's class to decide whether 4
  // and 8 may be folded.
  as.target.instruction = find_operation(as.symbols, mnemonic);
  set_source_line(as.source, " " + text + "\n");
  reset_scanner(as);
  // parse_operand starts from the current token, so the first one is read here. For an empty text
  // that is TOK_END, which gives MODE_NO_OPERAND.
  next_token(as);
  uint16_t mode = parse_operand(as, 1);
  Parsed p{mode, as.target.operand[1].value.value, as.diag.pending ? as.diag.pending_code : MSG_NONE,
           as.scan.token_kind};
  as.diag.pending = false;
  // Pass 2 is the state left behind, whichever pass was asked for.
  as.pass.pass_one = false;
  return p;
}

// One expected result. The default message 0 means that no diagnostic may be pending after the
// parse.
struct Case {
  const char* text;
  uint16_t mode;
  uint32_t value;
  uint16_t message = 0;
};

void check(AsmFixture& f, const std::vector<Case>& cases, bool pass_one, const char* mnemonic = "MOV") {
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(mnemonic) + " " + c.text + (pass_one ? " (pass 1)" : " (pass 2)"));
    Parsed p = parse(f, c.text, pass_one, mnemonic);
    EXPECT_EQ(c.mode, p.mode);
    // A refusal sets only the mode and leaves the value as evaluated, so the 0 in such rows is a
    // filler and is not compared.
    if (c.mode != MODE_INVALID) {
      EXPECT_EQ(c.value, p.value);
    }
    EXPECT_EQ(c.message, p.message);
    // A clean operand leaves the token after it current: here the end.
    if (c.message == 0 && c.mode != MODE_INVALID) {
      EXPECT_EQ(TOK_END, p.next_token);
    }
  }
}

// Immediates are compared as 32-bit values, so -1 (0xFFFFFFFF) and 0FFFFh (0xFFFF) match two
// different fold rows, both giving AS_3. -2 matches none and stays an immediate. A constant mode's
// expected value is the As bits, not the number written: "#8" expects AS_3.
TEST(OperandParser, RegistersAndConstantGenerators) {
  AsmFixture f;
  f.assemble(PRELUDE);
  check(f,
        {
            {"R5", MODE_REG, 5},
            {"r15", MODE_REG, 15},
            {"pc", MODE_REG, 0},
            {"SP", MODE_REG, 1},
            {"RX", MODE_REG, 9},
            {"r2", MODE_STATUS_REG, 2},
            {"SR", MODE_STATUS_REG, 2},
            {"cg1", MODE_STATUS_REG, 2},
            {"R3", MODE_CONST_R3, AS_0},
            {"cg2", MODE_CONST_R3, AS_0},
            {"@R5", MODE_INDIRECT, 5},
            {"@R5+", MODE_AUTOINC, 5},
            {"@r2", MODE_CONST_R2, AS_2},
            {"@SR+", MODE_CONST_R2, AS_3},
            {"@R3", MODE_CONST_R3, AS_2},
            {"@CG2+", MODE_CONST_R3, AS_3},
            {"#0", MODE_CONST_R3, AS_0},
            {"#1", MODE_CONST_R3, AS_1},
            {"#2", MODE_CONST_R3, AS_2},
            {"#-1", MODE_CONST_R3, AS_3},
            {"#0FFFFh", MODE_CONST_R3, AS_3},
            {"#4", MODE_CONST_R2, AS_2},
            {"#8", MODE_CONST_R2, AS_3},
            {"#3", MODE_IMMEDIATE, 3},
            {"#-2", MODE_IMMEDIATE, 0xFFFFFFFE},
            // Mixed case is an ordinary name, here never defined.
            {"Sp", MODE_ABSOLUTE, 0, MSG_AN_IDENTIFIER_IN_THE_EXPRESSION_IS_INVALID},
        },
        false);
}

// PUSH, CALL and RRA.B are class-1 instructions, for which 4 and 8 stay immediates by default. BR
// and INC have classes of their own and still fold them. "@R2" becomes a constant even here, since
// parse_indirect does not look at the restriction.
TEST(OperandParser, ConstantsForSingleOperandInstructions) {
  AsmFixture f;
  f.assemble(PRELUDE);
  std::vector<Case> restricted = {
      {"#4", MODE_IMMEDIATE, 4}, {"#8", MODE_IMMEDIATE, 8}, {"#1", MODE_CONST_R3, AS_1}, {"@R2", MODE_CONST_R2, AS_2}};
  check(f, restricted, false, "PUSH");
  check(f, restricted, false, "CALL");
  check(f, restricted, false, "RRA.B");
  check(f, {{"#4", MODE_CONST_R2, AS_2}, {"#8", MODE_CONST_R2, AS_3}}, false, "BR");
  check(f, {{"#4", MODE_CONST_R2, AS_2}, {"#8", MODE_CONST_R2, AS_3}}, false, "INC");
  // A second fixture, because the option is given when the prelude is assembled. With "-g" the
  // restriction is off and PUSH folds 4 and 8 as well.
  AsmFixture g;
  g.assemble(PRELUDE, {"-g"});
  check(g, {{"#4", MODE_CONST_R2, AS_2}, {"#8", MODE_CONST_R2, AS_3}}, false, "PUSH");
}

// "#TBACK" has the value 0, as "#0" does, but stays an immediate: only absolute expressions are
// folded, and a label is relocatable. "2(R2)" comes out as MODE_ABSOLUTE with address 2, since an
// index on the status register selects that mode.
TEST(OperandParser, AddressModes) {
  AsmFixture f;
  f.assemble(PRELUDE);
  check(f,
        {
            {"200h", MODE_ABSOLUTE, 0x200},
            {"&200h", MODE_ABSOLUTE, 0x200},
            {"TBACK", MODE_SYMBOLIC, 0},
            {"DLAB", MODE_SYMBOLIC, 0},
            {"EXT", MODE_SYMBOLIC, 0},
            {"&TBACK", MODE_ABSOLUTE, 0},
            {"#TBACK", MODE_IMMEDIATE, 0},
            {"#EXT", MODE_IMMEDIATE, 0},
            {"2(R5)", MODE_INDEXED, 2},
            {"DLAB(R5)", MODE_INDEXED, 0},
            {"2(RX)", MODE_INDEXED, 2},
            {"2(R2)", MODE_ABSOLUTE, 2},
            {"2(sr)", MODE_ABSOLUTE, 2},
            {"2(CG1)", MODE_ABSOLUTE, 2},
            {"$3", MODE_LOCAL_LABEL, 3},
            {"", MODE_NO_OPERAND, 0},
        },
        false);
}

// Rows with MODE_INVALID went through fail(). In the later group the parser reports a message but
// keeps the mode it had chosen. "RDIFF" evaluates to a register, yet is refused because a label
// difference took part in it.
TEST(OperandParser, Refusals) {
  AsmFixture f;
  f.assemble(PRELUDE);
  check(f,
        {
            {"#R5", MODE_INVALID, 0, MSG_INVALID_OPERAND_OR_OPERAND_COMBINATION},
            {"&R5", MODE_INVALID, 0, MSG_INVALID_OPERAND_OR_OPERAND_COMBINATION},
            {"#SR", MODE_INVALID, 0, MSG_INVALID_OPERAND_OR_OPERAND_COMBINATION},
            {"R5(R6)", MODE_INVALID, 0, MSG_INVALID_OPERAND_OR_OPERAND_COMBINATION},
            {"#2(R5)", MODE_INVALID, 0, MSG_INVALID_OPERAND_OR_OPERAND_COMBINATION},
            {"&2(R5)", MODE_INVALID, 0, MSG_INVALID_OPERAND_OR_OPERAND_COMBINATION},
            {"2(R3)", MODE_INVALID, 0, MSG_INVALID_OPERAND_OR_OPERAND_COMBINATION},
            {"2(cg2)", MODE_INVALID, 0, MSG_INVALID_OPERAND_OR_OPERAND_COMBINATION},
            {"2(TBACK)", MODE_INVALID, 0, MSG_INVALID_OPERAND_OR_OPERAND_COMBINATION},
            {"2(EXT)", MODE_INVALID, 0, MSG_INVALID_OPERAND_OR_OPERAND_COMBINATION},
            {"2(R5", MODE_INVALID, 0, MSG_EXPRESSION_NOT_TERMINATED_PROPERLY},
            {"2(R5)+", MODE_INVALID, 0, MSG_EXPRESSION_NOT_TERMINATED_PROPERLY},
            {"2(R5))", MODE_INVALID, 0, MSG_EXPRESSION_NOT_TERMINATED_PROPERLY},
            {"RDIFF", MODE_INVALID, 0, MSG_SUBTRACTION_OF_LABELS_NOT_ALLOWED},
            // Reported, but the mode stands.
            {"2(5)", MODE_INDEXED, 2, MSG_INVALID_SUBSCRIPT_OR_INDEX},
            {"@5", MODE_INDIRECT, 5, MSG_BAD_INDIRECT_ADDRESS},
            {"@TBACK", MODE_INDIRECT, 0, MSG_BAD_INDIRECT_ADDRESS},
            {"@R5)", MODE_INDIRECT, 5, MSG_BAD_INDIRECT_ADDRESS},
            {"$3,R5", MODE_LOCAL_LABEL, 3, MSG_ILLEGAL_USE_OF_LOCAL_LABEL},
        },
        false);
}

// Pass 1 does not know names defined later: the operand is unresolved,
// even after "#" or "&", and sized with an extension word.
TEST(OperandParser, ForwardReferencesInPass1) {
  AsmFixture f;
  f.assemble(PRELUDE);
  // "2(NEVER)" is accepted because NEVER may still turn out to be a register, while TBACK is
  // already known to be a label. "#NEVER(R5)" fails whatever NEVER is, as a prefix cannot be
  // combined with an index. The refused rows expect message 0, so in this pass only the mode shows
  // the failure.
  check(f,
        {
            {"NEVER", MODE_UNRESOLVED, 0},
            {"#NEVER", MODE_UNRESOLVED, 0},
            {"&NEVER", MODE_UNRESOLVED, 0},
            {"NEVER+TBACK", MODE_UNRESOLVED, 0},
            {"NEVER(R5)", MODE_INDEXED, 0},
            {"2(NEVER)", MODE_INDEXED, 2},
            {"@NEVER", MODE_INDIRECT, 0},
            {"#NEVER(R5)", MODE_INVALID, 0},
            // Known names are resolved as in pass 2.
            {"TBACK", MODE_SYMBOLIC, 0},
            {"#4", MODE_CONST_R2, AS_2},
            {"2(TBACK)", MODE_INVALID, 0},
        },
        true);
  // Pass 2 reports an undefined name.
  check(f, {{"#NEVER", MODE_IMMEDIATE, 0, MSG_AN_IDENTIFIER_IN_THE_EXPRESSION_IS_INVALID}}, false);
}

// With "R5" alone the line has ended, so operand 2 is MODE_NO_OPERAND and no comma is asked for.
// In "R5),R6" the ")" stands where the comma should be: the message is reported and parsing goes
// on from the ")".
TEST(OperandParser, SecondOperandNeedsAComma) {
  AsmFixture f;
  f.assemble(PRELUDE);
  Assembler& as = *f.as;
  as.target.instruction = find_operation(as.symbols, "MOV");
  struct Pair {
    const char* text;
    uint16_t second_mode;
    uint16_t message;
  } cases[] = {
      {"R5,R6", MODE_REG, 0},
      {"R5", MODE_NO_OPERAND, 0},
      {"R5),R6", MODE_ABSOLUTE, MSG_COMMA_MISSING},
      {"@R5+,2(R6)", MODE_INDEXED, 0},
  };
  for (const Pair& c : cases) {
    SCOPED_TRACE(c.text);
    as.diag.pending = false;
    set_source_line(as.source, std::string(" ") + c.text + "\n");
    reset_scanner(as);
    next_token(as);
    // Has to run first: it leaves the token after operand 1 current, and the second call expects
    // its comma there.
    parse_operand(as, 1);
    EXPECT_EQ(c.second_mode, parse_operand(as, 2));
    EXPECT_EQ(c.message, as.diag.pending ? as.diag.pending_code : 0);
  }
}

// Under -c every spelling of a register name is the register.
TEST(OperandParser, FoldedCase) {
  // Without "-c" the same "Sp" is an undefined name, as the first test shows.
  AsmFixture f;
  f.assemble(PRELUDE, {"-c"});
  check(f, {{"Sp", MODE_REG, 1}, {"Cg2", MODE_CONST_R3, AS_0}, {"@Sr+", MODE_CONST_R2, AS_3}}, false);
}

}  // namespace
