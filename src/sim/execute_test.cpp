/*
 * Checks single instructions by running them and comparing every visible effect with tables worked
 * out by hand. Each test passes its rows to check_cases, which assembles a row into a new
 * SimFixture, seeds registers and RAM, calls step_machine once, and then compares the trace text,
 * PC and memory. The trace text is compared whole, so a row also fails when the instruction
 * changes something the row doesn't list. In the SR values, C is 0001, Z is 0002, N is 0004 and V
 * is 0100.
 */
#include "sim/execute.h"

#include <gtest/gtest.h>

#include "sim/trace.h"
#include "sim_fixture.h"

namespace {

// A row of a table. A register that ends with its old value isn't listed in `out`, so a row
// without SR there claims that the flags stayed as they were. A memory write is listed even when
// it stores the value already present, as in the PUSH @SP+ row. Four digits after an address mean
// a word write, two a byte write.
struct InstructionCase {
  const char* line;  ///< one instruction, assembled at F000
  const char* in;    ///< registers and memory before
  const char* out;   ///< every change, as the trace shows it (PC left out)
  // Zero doubles as "not given", so a row can't expect PC to end at address 0.
  uint16_t pc = 0;   ///< PC after; 0: the address after the instruction
};

// One instruction at F000 with a label after it and a RAM word X at 0200.
void check_cases(const std::vector<InstructionCase>& cases) {
  // A failed ASSERT returns from this function and skips the remaining rows, while a failed EXPECT
  // lets them run.
  for (const InstructionCase& c : cases) {
    SCOPED_TRACE(c.line);
    SimFixture f;
    // The label lets the assembler work out the instruction's length: AFTER is F002 for MOV R4,R5
    // and F004 for MOV #1234h,R5. X sits at a fixed address so that rows can reach the same word
    // as X or as &0200h.
    ASSERT_TRUE(f.load_source(std::string("        .text   0F000h\n        ") + c.line +
                              "\nAFTER   NOP\n        .sect   \"ram\",0200h\nX       .word   0\n",
                              {"-s"}))
        << f.load_error;
    f.set(c.in);
    // Taken after the seeding, so that the values from `in` don't count as changes.
    std::array<uint16_t, 17> before = f.m->r;
    step_machine(*f.m);
    ASSERT_EQ(RUN_GOING, f.m->state) << f.m->fault;
    EXPECT_EQ(c.out, trace_changes(*f.m, before));
    uint16_t after = c.pc ? c.pc : find_image_symbol(f.image, "AFTER")->value;
    EXPECT_EQ(after, f.m->r[0]);
    // The trace is only the machine's own report, so each write in it is also checked against
    // memory. For a byte write only the low 8 bits of the value count.
    for (const TraceWrite& w : f.m->trace_writes) {
      EXPECT_EQ(w.byte ? w.value & 0xFF : w.value, w.byte ? f.m->mem[w.address] : f.word(w.address));
    }
  }
}

// No row here lists SR, since MOV leaves the flags alone. A byte move to a register clears the
// high byte (FFFF becomes 0034), but a byte move to memory leaves the neighbouring byte as it was.
// Words are stored low byte first, so with ABCD at 0200 the byte at 0201 is AB.
TEST(SimExecute, MoveAndAddressingModes) {
  check_cases({
      {"MOV     R4,R5", "R4=1234", "R5=1234"},
      {"MOV.B   R4,R5", "R4=1234 R5=FFFF", "R5=0034"},
      {"MOV     #1234h,R5", "", "R5=1234"},
      {"MOV     @R4,R5", "R4=0200 [0200]=ABCD", "R5=ABCD"},
      {"MOV     @R4+,R5", "R4=0200 [0200]=ABCD", "R4=0202 R5=ABCD"},
      {"MOV.B   @R4+,R5", "R4=0200 [0200]=ABCD", "R4=0201 R5=00CD"},
      {"MOV.B   @SP+,R5", "SP=0200 [0200]=ABCD", "SP=0202 R5=00CD"},  // SP steps by 2 always
      {"MOV.B   @R4,R5", "R4=0201 [0200]=ABCD", "R5=00AB"},
      {"MOV     2(R4),R5", "R4=01FE [0200]=ABCD", "R5=ABCD"},
      {"MOV     -2(R4),R5", "R4=0202 [0200]=ABCD", "R5=ABCD"},
      {"MOV     &0200h,R5", "[0200]=ABCD", "R5=ABCD"},
      {"MOV     X,R5", "[0200]=ABCD", "R5=ABCD"},  // symbolic: relative to the extension word
      {"MOV     R5,X", "R5=1234", "[0200]=1234"},
      {"MOV     R5,&0200h", "R5=1234", "[0200]=1234"},
      {"MOV.B   R5,&0201h", "R5=1234 [0200]=ABCD", "[0201]=34"},
      {"MOV     R4,4(R5)", "R4=7777 R5=0200", "[0204]=7777"},
      {"MOV     @R5+,0(R5)", "R5=0200 [0200]=1111", "R5=0202 [0202]=1111"},  // source first
      {".word   4483h,0204h", "R4=5555", "[0204]=5555"},                  // MOV R4,0204h(R3): R3 reads 0
      {"MOV     PC,R5", "", "R5=F002"},
      {"MOV     R3,R5", "R5=1234", "R5=0000"},
      {"MOV     SR,R5", "SR=0105", "R5=0105"},
      {".word   4313h", "", ""},  // MOV #1,R3: a write to R3 goes nowhere
      {"MOV.B   &0201h,R5", "[0200]=ABCD R5=FFFF", "R5=00AB"},
      {"MOV.B   #0FFh,&0200h", "[0200]=0000", "[0200]=FF"},
  });
}

// The PC check follows whatever length the assembler chose for a constant. The raw word 4315h
// fixes the length at one word: a machine that fetched an extension word for it would stop at F004
// instead of F002.
TEST(SimExecute, ConstantGenerator) {
  check_cases({
      {"MOV     #0,R5", "R5=1234", "R5=0000"},
      {"MOV     #1,R5", "", "R5=0001"},
      {"MOV     #2,R5", "", "R5=0002"},
      {"MOV     #4,R5", "", "R5=0004"},
      {"MOV     #8,R5", "", "R5=0008"},
      {"MOV     #-1,R5", "", "R5=FFFF"},
      {"MOV.B   #-1,R5", "", "R5=00FF"},  // a byte operation takes the low byte
      {"ADD     #8,R5", "R5=0001", "R5=0009"},
      {".word   4315h", "R5=1234", "R5=0001"},  // MOV R3 with As 01: 1, no extension word
  });
}

// Subtraction adds the complement, so C set means no borrow: 3 - 1 gives C, while 1 - 3 gives FFFE
// with N alone. V marks a signed overflow, as in 7FFF + 1 = 8000, where N and V make 0104. Byte
// forms judge the low byte only: 80 + 80 leaves 00 with C, Z and V, so 0103.
TEST(SimExecute, AddAndSubtractFlags) {
  check_cases({
      {"ADD     R4,R5", "R4=0001 R5=0002", "R5=0003"},
      {"ADD     R4,R5", "R4=FFFF R5=0001", "SR=0003 R5=0000"},
      {"ADD     R4,R5", "R4=7FFF R5=0001", "SR=0104 R5=8000"},
      {"ADD.B   R4,R5", "R4=0080 R5=0080", "SR=0103 R5=0000"},
      {"ADD.B   R4,R5", "R4=0001 R5=12FF", "SR=0003 R5=0000"},
      {"ADDC    R4,R5", "R4=0001 R5=0001 SR=0001", "SR=0000 R5=0003"},
      {"ADD     R4,&0200h", "R4=0001 [0200]=FFFF", "SR=0003 [0200]=0000"},
      {"SUB     R4,R5", "R4=0001 R5=0003", "SR=0001 R5=0002"},
      {"SUB     R4,R5", "R4=0003 R5=0001", "SR=0004 R5=FFFE"},
      {"SUB     R4,R5", "R4=0001 R5=8000", "SR=0101 R5=7FFF"},
      {"SUB.B   R4,R5", "R4=0001 R5=0180", "SR=0101 R5=007F"},
      {"SUBC    R4,R5", "R4=0001 R5=0003", "SR=0001 R5=0001"},
      {"SUBC    R4,R5", "R4=0001 R5=0003 SR=0001", "R5=0002"},
      {"CMP     R4,R5", "R4=0005 R5=0005", "SR=0003"},
      {"CMP.B   R4,R5", "R4=0001 R5=0100", "SR=0004"},
      {"CMP     #1,&0200h", "[0200]=0002", "SR=0001"},
  });
}

// AND, BIT and XOR set C to the opposite of Z, and BIC and BIS leave SR untouched. AND clears V,
// whereas XOR sets it when both operands are negative: FFFF with FFFF gives zero, so Z and V make
// 0102.
TEST(SimExecute, LogicFlags) {
  check_cases({
      {"AND     R4,R5", "R4=00FF R5=1234", "SR=0001 R5=0034"},
      {"AND     R4,R5", "R4=0F00 R5=F0FF SR=0001", "SR=0002 R5=0000"},
      {"AND     R4,R5", "R4=8000 R5=8001 SR=0100", "SR=0005 R5=8000"},
      {"AND.B   R4,R5", "R4=FF80 R5=FFFF", "SR=0005 R5=0080"},
      {"BIT     #8,R5", "R5=0008", "SR=0001"},
      {"BIT.B   R4,R5", "R4=0100 R5=0100", "SR=0002"},
      {"BIC     R4,R5", "R4=00FF R5=1234 SR=0007", "R5=1200"},
      {"BIC.B   R4,R5", "R4=0001 R5=12FF", "R5=00FE"},
      {"BIS     R4,R5", "R4=0F00 R5=0001", "R5=0F01"},
      {"BIS.B   R4,&0200h", "R4=00F0 [0200]=000F", "[0200]=FF"},
      {"XOR     R4,R5", "R4=FFFF R5=FFFF", "SR=0102 R5=0000"},
      {"XOR     R4,R5", "R4=00FF R5=0F0F", "SR=0001 R5=0FF0"},
      {"XOR     R4,R5", "R4=8000 R5=0001", "SR=0005 R5=8001"},
      {"XOR.B   R4,R5", "R4=0080 R5=0080", "SR=0102 R5=0000"},
  });
}

// Digits are added from the lowest up, each with the carry of the one before: in 0019 + 0023, 9 +
// 3 gives 2 carry 1, then 1 + 2 + 1 gives 4. An invalid digit follows the same rule: F + 1 is 16,
// which leaves 6 and a carry, so 0016.
TEST(SimExecute, DecimalAdd) {
  check_cases({
      {"DADD    R4,R5", "R4=0019 R5=0023", "R5=0042"},
      {"DADD    R4,R5", "R4=9999 R5=0001", "SR=0003 R5=0000"},
      {"DADD    R4,R5", "R4=0000 R5=0009 SR=0001", "SR=0000 R5=0010"},  // carry in
      {"DADD    R4,R5", "R4=000F R5=0001", "R5=0016"},                  // t > 9: (t - 10) & 0xF, carry
      {"DADD    R4,R5", "R4=8000 R5=0000 SR=0100", "SR=0004 R5=8000"},
      {"DADD.B  R4,R5", "R4=0099 R5=1201", "SR=0003 R5=0000"},
      {"DADC    R5", "R5=0099 SR=0001", "SR=0000 R5=0100"},
  });
}

// RRC shifts the old C in at the top, so 0002 with C set becomes 8001, while RRA repeats the sign
// bit, so 8002 becomes C001. PUSH.B writes one byte but still moves SP by 2. PUSH SP stores the
// value from before the decrement. CALL pushes the address after the whole instruction, F002 or
// F004 by its length. RETI takes SR from the lower word and PC from the one above.
TEST(SimExecute, OneOperandInstructions) {
  check_cases({
      {"RRC     R5", "R5=0001", "SR=0003 R5=0000"},
      {"RRC     R5", "R5=0002 SR=0001", "SR=0004 R5=8001"},
      {"RRC.B   R5", "R5=1201 SR=0001", "SR=0005 R5=0080"},
      {"RRC     @R4+", "R4=0200 [0200]=0003", "SR=0001 R4=0202 [0200]=0001"},
      {"RRA     R5", "R5=8002 SR=0100", "SR=0004 R5=C001"},
      {"RRA.B   R5", "R5=0081", "SR=0005 R5=00C0"},
      {"RRA     &0200h", "[0200]=0004", "[0200]=0002"},
      {"SWPB    R5", "R5=1234 SR=0007", "R5=3412"},
      {"SWPB    &0200h", "[0200]=ABCD", "[0200]=CDAB"},
      {"SXT     R5", "R5=0080", "SR=0005 R5=FF80"},
      {"SXT     R5", "R5=7F00", "SR=0002 R5=0000"},
      {"SXT     R5", "R5=007F", "SR=0001"},
      {"PUSH    R5", "R5=1234 SP=0400", "SP=03FE [03FE]=1234"},
      {"PUSH.B  R5", "R5=1234 SP=0400 [03FE]=ABCD", "SP=03FE [03FE]=34"},
      {"PUSH    #5", "SP=0400", "SP=03FE [03FE]=0005"},
      {"PUSH    SP", "SP=0400", "SP=03FE [03FE]=0400"},
      {"PUSH    @SP+", "SP=0400 [0400]=4321", "[0400]=4321"},  // SP +2, then -2 for the push
      {"CALL    R5", "R5=F100 SP=0400", "SP=03FE [03FE]=F002", 0xF100},
      {"CALL    #0F100h", "SP=0400", "SP=03FE [03FE]=F004", 0xF100},
      {"CALL    &0200h", "SP=0400 [0200]=F200", "SP=03FE [03FE]=F004", 0xF200},
      {"CALL    @R5+", "R5=0200 SP=0400 [0200]=F300", "SP=03FE R5=0202 [03FE]=F002", 0xF300},
      {"RETI", "SP=03FC [03FC]=0005 [03FE]=F100", "SP=0400 SR=0005", 0xF100},
  });
}

// JGE and JL compare N with V, so all four combinations appear for both. The last two rows are the
// ends of the range: a signed 10-bit count of words from the next instruction reaches from -1022
// to +1024 bytes.
TEST(SimExecute, JumpConditions) {
  check_cases({
      {"JNE     $+6", "", "", 0xF006},        {"JNE     $+6", "SR=0002", ""},
      {"JEQ     $+6", "SR=0002", "", 0xF006}, {"JEQ     $+6", "", ""},
      {"JNC     $+6", "", "", 0xF006},        {"JNC     $+6", "SR=0001", ""},
      {"JC      $+6", "SR=0001", "", 0xF006}, {"JC      $+6", "", ""},
      {"JN      $+6", "SR=0004", "", 0xF006}, {"JN      $+6", "", ""},
      {"JGE     $+6", "", "", 0xF006},        {"JGE     $+6", "SR=0104", "", 0xF006},
      {"JGE     $+6", "SR=0004", ""},         {"JGE     $+6", "SR=0100", ""},
      {"JL      $+6", "SR=0004", "", 0xF006}, {"JL      $+6", "SR=0100", "", 0xF006},
      {"JL      $+6", "", ""},                {"JL      $+6", "SR=0104", ""},
      {"JMP     $+6", "", "", 0xF006},        {"JMP     $-4", "", "", 0xEFFC},
      {"JMP     $+1024", "", "", 0xF400},     {"JMP     $-1022", "", "", 0xEC02},
  });
}

// The flags are those of the instruction each mnemonic stands for. SBC with C clear adds FFFF to
// 0001, giving zero with C and Z, so 0003. RLA adds the operand to itself, so 40 + 40 as bytes
// gives 80 with N and V, 0104.
TEST(SimExecute, EmulatedInstructions) {
  check_cases({
      {"CLR     R5", "R5=1234", "R5=0000"},
      {"CLR.B   &0201h", "[0200]=ABCD", "[0201]=00"},
      {"INC     R5", "R5=FFFF", "SR=0003 R5=0000"},
      {"INC.B   R5", "R5=00FF", "SR=0003 R5=0000"},
      {"DEC     R5", "R5=0000", "SR=0004 R5=FFFF"},
      {"INCD    R5", "R5=0001", "R5=0003"},
      {"DECD    R5", "R5=0002", "SR=0003 R5=0000"},
      {"TST     R5", "R5=0000", "SR=0003"},  // CMP #0: C is 1
      {"TST     R5", "R5=8000", "SR=0005"},
      {"TST.B   R5", "R5=0100", "SR=0003"},
      {"ADC     R5", "R5=0001 SR=0001", "SR=0000 R5=0002"},
      {"SBC     R5", "R5=0001", "SR=0003 R5=0000"},
      {"INV     R5", "R5=0000", "SR=0005 R5=FFFF"},
      {"INV.B   R5", "R5=FF0F", "SR=0005 R5=00F0"},
      {"RLA     R5", "R5=8001", "SR=0101 R5=0002"},
      {"RLA.B   R5", "R5=0040", "SR=0104 R5=0080"},
      {"RLC     R5", "R5=4000 SR=0001", "SR=0104 R5=8001"},
      {"RLA     @R4", "R4=0200 [0200]=0003", "[0200]=0006"},
      {"RLA     @R4+", "R4=0200 [0200]=0003", "R4=0202 [0200]=0006"},  // ADD @R4+,-2(R4)
      {"POP     R5", "SP=03FE [03FE]=1234", "SP=0400 R5=1234"},
      {"RET", "SP=03FE [03FE]=F100", "SP=0400", 0xF100},
      {"BR      R5", "R5=F100", "", 0xF100},
      {"BR      #0F200h", "", "", 0xF200},
      {"NOP", "R5=1234", ""},
      {"CLRC", "SR=0007", "SR=0006"},
      {"SETC", "", "SR=0001"},
      {"CLRZ", "SR=0002", "SR=0000"},
      {"SETZ", "", "SR=0002"},
      {"CLRN", "SR=0004", "SR=0000"},
      {"SETN", "", "SR=0004"},
      {"DINT", "SR=0009", "SR=0001"},
      {"EINT", "", "SR=0008"},
  });
}

TEST(SimExecute, StatusAndProgramCounterDestinations) {
  check_cases({
      {"MOV     R4,SR", "R4=FFFF", "SR=FFFF"},  // bits 5-7 and 9-15 are kept as written
      {"MOV.B   R4,SR", "R4=FF07 SR=0100", "SR=0007"},
      {"ADD     #1,SR", "", "SR=0001"},  // the result replaces SR, not the flags of the addition
      {"SUB     #1,SR", "SR=0000", "SR=FFFF"},
      {"CMP     #1,SR", "SR=0001", "SR=0003"},  // CMP does not store: flags apply
      {"ADD     #6,PC", "", "SR=0004", 0xF00A},  // PC reads as the address after the instruction
      {"MOV     @SP+,PC", "SP=03FE [03FE]=F100", "SP=0400", 0xF100},
      {"MOV.B   #0F2h,PC", "", "", 0x00F2},
      {"SWPB    SR", "SR=0100", "SR=0001"},
  });
}

}  // namespace
