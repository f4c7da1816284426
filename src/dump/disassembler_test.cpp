#include "dump/disassembler.h"

#include <gtest/gtest.h>

#include "asm_fixture.h"

namespace {

// The items of the object's first section, blanks collapsed, one a line.
std::string disassembled(const std::string& object, bool source_form = false) {
  ObjectFile file;
  std::string error;
  if (!read_object_file(object, file, error)) return "unreadable: " + error;
  ObjectNames names = name_object(file, source_form);
  std::string out;
  for (const DisasmItem& item : disassemble_section(file, 0, names)) {
    std::string line = item.text + (item.comment.empty() ? "" : " ; " + item.comment), text;
    for (char c : line) {
      if (c != ' ' || (!text.empty() && text.back() != ' ')) text += c;
    }
    out += text + "\n";
  }
  return out;
}

struct EncodingCase {
  const char* source;  ///< one or more statements in .text
  const char* text;    ///< the disassembly, one item a line
};

// Assembled by the assembler, read back by the disassembler: every
// mnemonic's preferred spelling, each addressing mode, byte forms,
// constant-generator values, jumps at both ends of their range, relocated
// fields, and words that are no instruction.
const EncodingCase encoding_cases[] = {
    // Two-operand instructions, all addressing modes between them.
    {"MOV R5,R6", "MOV R5,R6\n"},
    {"MOV.B R5,R6", "MOV.B R5,R6\n"},
    {"ADD @R5,R6", "ADD @R5,R6\n"},
    {"ADD.B @R5+,R6", "ADD.B @R5+,R6\n"},
    {"ADDC 2(R5),4(R6)", "ADDC 2(R5),4(R6)\n"},
    {"ADDC.B -2(R5),R6", "ADDC.B -2(R5),R6\n"},
    {"SUBC #1234h,R7", "SUBC #01234h,R7\n"},
    {"SUBC.B #3,R7", "SUBC.B #3,R7\n"},
    {"SUB &200h,R5", "SUB &0200h,R5\n"},
    {"SUB.B R5,&0FFFEh", "SUB.B R5,&0FFFEh\n"},
    {"CMP 4(R5),&200h", "CMP 4(R5),&0200h\n"},
    {"CMP.B @R4,0(R4)", "CMP.B @R4,0(R4)\n"},
    {"DADD R5,R6", "DADD R5,R6\n"},
    {"DADD.B R5,R6", "DADD.B R5,R6\n"},
    {"BIT #2,SR", "BIT #2,SR\n"},
    {"BIT.B R15,R14", "BIT.B R15,R14\n"},
    {"BIC #0FFh,R7", "BIC #0FFh,R7\n"},
    {"BIC.B @SP+,PC", "BIC.B @SP+,PC\n"},
    {"BIS R7,&200h", "BIS R7,&0200h\n"},
    {"BIS.B R7,8(SP)", "BIS.B R7,8(SP)\n"},
    {"XOR @R8+,R9", "XOR @R8+,R9\n"},
    {"XOR.B R8,R9", "XOR.B R8,R9\n"},
    {"AND #1234h,2(R9)", "AND #01234h,2(R9)\n"},
    {"AND.B #7Fh,R9", "AND.B #07Fh,R9\n"},
    {"MOV.W R5,R6", "MOV R5,R6\n"},
    // Constant-generator values come out as the immediates they stand for.
    {"ADD #4,R5\n ADD #8,R5\n SUB #0,R5\n AND #1,R5\n AND #2,R5\n AND #-1,R5",
     "ADD #4,R5\nADD #8,R5\nSUB #0,R5\nAND #1,R5\nAND #2,R5\nAND #-1,R5\n"},
    {"MOV @R2,R5\n MOV @R2+,R5\n MOV @R3,R5\n MOV @R3+,R5\n MOV.B R3,R5",
     "MOV #4,R5\nMOV #8,R5\nMOV #2,R5\nMOV #-1,R5\nCLR.B R5\n"},
    // One-operand instructions.
    {"RRC R5\n RRC.B @R5\n RRA &200h\n RRA.B 2(R5)", "RRC R5\nRRC.B @R5\nRRA &0200h\nRRA.B 2(R5)\n"},
    {"SWPB 2(R5)\n SXT @R5+", "SWPB 2(R5)\nSXT @R5+\n"},
    {"PUSH #1234h\n PUSH.B R5\n PUSH #4\n PUSH #8", "PUSH #01234h\nPUSH.B R5\nPUSH #4\nPUSH #8\n"},
    {"CALL #1234h\n CALL @R5\n CALL R5", "CALL #01234h\nCALL @R5\nCALL R5\n"},
    {"RETI", "RETI\n"},
    // Jumps, by their first name; the ends of the range, labels and their addresses.
    {"JNE $\n JNZ $\n JEQ $\n JZ $\n JNC $\n JLO $\n JC $\n JHS $",
     "JNE $ ; 0000h\nJNE $ ; 0002h\nJEQ $ ; 0004h\nJEQ $ ; 0006h\n"
     "JNC $ ; 0008h\nJNC $ ; 000Ah\nJC $ ; 000Ch\nJC $ ; 000Eh\n"},
    {"JN $+2\n JGE $-2\n JL $+4\n JLT $\n JMP $", "JN $+2 ; 0002h\nJGE $-2 ; 0000h\nJL $+4 ; 0008h\nJL $ ; 0006h\nJMP $ ; 0008h\n"},
    {"JMP $+1024", "JMP $+1024 ; 0400h\n"},
    {" .global top\ntop: JMP top\n JNE top\n JMP next\n .global next\nnext: RET",
     "JMP top ; 0000h\nJNE top ; 0000h\nJMP next ; 0006h\nRET\n"},
    // Emulated instructions, word and byte forms.
    {"ADC R5\n ADC.B R5\n CLR 2(R5)\n CLR.B &200h\n DADC R5\n DADC.B R5\n SBC R5\n SBC.B R5\n TST R5\n TST.B R5",
     "ADC R5\nADC.B R5\nCLR 2(R5)\nCLR.B &0200h\nDADC R5\nDADC.B R5\nSBC R5\nSBC.B R5\nTST R5\nTST.B R5\n"},
    {"DEC R5\n DEC.B R5\n INC R5\n INC.B 4(R5)\n DECD R5\n DECD.B R5\n INCD R5\n INCD.B R5\n INV R5\n INV.B R5",
     "DEC R5\nDEC.B R5\nINC R5\nINC.B 4(R5)\nDECD R5\nDECD.B R5\nINCD R5\nINCD.B R5\nINV R5\nINV.B R5\n"},
    {"CLRC\n SETC\n CLRZ\n SETZ\n CLRN\n SETN\n DINT\n EINT\n NOP\n RET",
     "CLRC\nSETC\nCLRZ\nSETZ\nCLRN\nSETN\nDINT\nEINT\nNOP\nRET\n"},
    {"RLA R5\n RLA @R5\n RLA @R5+\n RLA 4(R5)\n RLA &200h", "RLA R5\nRLA @R5\nRLA @R5+\nRLA 4(R5)\nRLA &0200h\n"},
    {"RLC R5\n RLC.B @R5\n RLC.B @R5+\n RLC.B 4(R5)\n RLA.B R6", "RLC R5\nRLC.B @R5\nRLC.B @R5+\nRLC.B 4(R5)\nRLA.B R6\n"},
    {"POP R5\n POP.B R5\n POP 2(R5)", "POP R5\nPOP.B R5\nPOP 2(R5)\n"},
    {"BR #1234h\n BR R5\n BR @R5+\n BR &200h\n BR @R5\n BR 2(R5)",
     "BR #01234h\nBR R5\nBR @R5+\nBR &0200h\nBR @R5\nBR 2(R5)\n"},
    // A two-operand word whose operands happen to match no emulated form.
    {"MOV @SP+,R5\n MOV @SP+,PC\n .word 4303h\n MOV R5,PC", "POP R5\nRET\nNOP\nBR R5\n"},
    {"ADD R5,R6\n ADD R5,R5\n ADD 2(R5),2(R5)", "ADD R5,R6\nRLA R5\nRLA 2(R5)\n"},
    // Relocated fields: symbol+offset from the relocation entries.
    {" .ref ext\n MOV #ext,R8\n CALL #ext+4\n MOV &ext,R5\n MOV ext-2(R5),R6\n MOV R6,&ext+1",
     "MOV #ext,R8\nCALL #ext+4\nMOV &ext,R5\nMOV ext-2(R5),R6\nMOV R6,&ext+1\n"},
    {" .global here\nhere: MOV here,R7\n MOV #here+6,R7\n MOV R7,here",
     "MOV here,R7\nMOV #here+6,R7\nMOV R7,here\n"},
    {" .data\nd: .word 0\n .text\n MOV &d,R5\n MOV #d+2,R5", "MOV &.data,R5\nMOV #.data+2,R5\n"},
    // What is no instruction.
    {" .word 0, 1400h, 4035h", ".word 0\n.word 01400h\n.word 04035h\n"},
    {" .byte 1\n .byte 2, 3", ".word 0201h\n.byte 3\n"},
    {" .byte 0\n .byte 13h", "RETI\n"},
};

TEST(Disassembler, EncodingsReadBackInTheAssemblersSyntax) {
  for (const EncodingCase& c : encoding_cases) {
    SCOPED_TRACE(c.source);
    AsmFixture f;
    f.assemble(std::string(" .text\n ") + c.source + "\n");
    EXPECT_TRUE(f.messages().empty()) << f.console();
    EXPECT_EQ(c.text, disassembled(f.file("t.obj")));
  }
}

// Every row of the instruction table is reached by some word: assembling
// each mnemonic (and its byte form) without operands' trouble, then
// decoding, gives back a row of the same class and opcode bits.
TEST(Disassembler, EveryTableRowDecodesFromItsEncoding) {
  for (const InstructionRow& row : instruction_rows()) {
    const char* operands = "";
    switch (format_class(row.iclass).layout) {
      case LAYOUT_TWO: operands = " R5,R6"; break;
      case LAYOUT_ONE:
      case LAYOUT_DESTINATION:
      case LAYOUT_ROTATE:
      case LAYOUT_BRANCH: operands = " R5"; break;
      case LAYOUT_JUMP: operands = " $"; break;
      default: break;
    }
    std::vector<std::string> forms = {row.mnemonic};
    if (row.word_byte) forms.push_back(std::string(row.mnemonic) + ".B");
    for (const std::string& m : forms) {
      SCOPED_TRACE(m);
      AsmFixture f;
      f.assemble(" .text\n " + m + operands + "\n");
      std::string text = disassembled(f.file("t.obj"));
      std::string shown = text.substr(0, text.find_first_of(" \n"));
      // Aliases come out under the first name with the same encoding.
      const InstructionRow* first = nullptr;
      for (const InstructionRow& r : instruction_rows()) {
        if (!first && r.iclass == row.iclass && r.opcode == row.opcode) first = &r;
      }
      std::string expected = std::string(first->mnemonic) + (m.size() > 2 && m.substr(m.size() - 2) == ".B" ? ".B" : "");
      EXPECT_EQ(expected, shown) << text;
    }
  }
}

// The farthest jump back: 1024 bytes before the word after it.
TEST(Disassembler, JumpBackToTheEndOfItsRange) {
  AsmFixture f;
  f.assemble(" .text\n .space 1022\n JMP $-1022\n");
  EXPECT_TRUE(f.messages().empty()) << f.console();
  std::string text = disassembled(f.file("t.obj"));
  EXPECT_EQ(".word 0\n", text.substr(0, 8));
  EXPECT_EQ("\nJMP $-1022 ; 0000h\n", text.substr(text.size() - 20));
  // One word further is out of range.
  AsmFixture g;
  g.assemble(" .text\n .space 1024\n JMP $-1024\n");
  EXPECT_EQ(std::vector<std::string>{"3: ILLEGAL RELATIVE ADDRESS"}, g.messages_by_line());
}

// Where a walk from the start would take the first word of an instruction
// into the one before and leave a program-counter-relative word, which only
// a symbolic operand makes, on its own, the words before it are read as
// data; an immediate source may also read as @PC+ (an external register is
// register 0 in the object, so @gr+ has the bits of #x).
TEST(Disassembler, ReadingsKeepProgramCounterRelativeWords) {
  const EncodingCase cases[] = {
      {" .ref e\n .word 4035h\n MOV e,R6", ".word 04035h\nMOV e,R6\n"},
      {" .ref e\n .word 4035h\n MOV #1234h,e", ".word 04035h\nMOV #01234h,e\n"},
      {" .ref e\n .globreg gr\n BIT.B @gr+,e\n PUSH @gr+\n MOV e,R5", "BIT.B @PC+,e\n.word 01230h\nMOV e,R5\n"},
      // Without such a word the first reading stands.
      {" .globreg gr\n PUSH @gr+\n MOV R5,R6", "PUSH #04506h\n"},
  };
  for (const EncodingCase& c : cases) {
    SCOPED_TRACE(c.source);
    AsmFixture f;
    f.assemble(std::string(" .text\n") + c.source + "\n");
    EXPECT_TRUE(f.messages().empty()) << f.console();
    EXPECT_EQ(c.text, disassembled(f.file("t.obj")));
  }
}

// A jump's distance is a signed count of words: near the start of a
// section a jump reaches below address 0, and its target shows as the
// 16-bit address the program counter wraps to; near the top of the
// address space it reaches past 0FFFFh to the bottom. The source form
// writes the same distances.
TEST(Disassembler, JumpDistancesAreSigned) {
  struct Case {
    const char* origin;  ///< of .text
    const char* source;  ///< lines as written, labels in the first column
    const char* text;
  } cases[] = {
      {"", "start: JMP start\n NOP\n JNE $-6", "JMP $ ; 0000h\nNOP\nJNE $-6 ; 0FFFEh\n"},
      {"", " JN $-1022", "JN $-1022 ; 0FC02h\n"},
      {"", " NOP\n JC $-2\n JGE $+1024", "NOP\nJC $-2 ; 0000h\nJGE $+1024 ; 0404h\n"},
      {"0FFF0h", "start: JMP start\n NOP\n JNE $-6", "JMP $ ; 0FFF0h\nNOP\nJNE $-6 ; 0FFEEh\n"},
      {"0FFF0h", " NOP\n JC $-2\n JGE $+1024", "NOP\nJC $-2 ; 0FFF0h\nJGE $+1024 ; 03F4h\n"},
      {"200h", " JL $-1022", "JL $-1022 ; 0FE02h\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.origin) + ": " + c.source);
    AsmFixture f;
    f.assemble(std::string(" .text ") + c.origin + "\n" + c.source + "\n");
    EXPECT_TRUE(f.messages().empty()) << f.console();
    EXPECT_EQ(c.text, disassembled(f.file("t.obj")));
    EXPECT_EQ(c.text, disassembled(f.file("t.obj"), true));
  }
}

TEST(Disassembler, SourceFormWritesUnreproducibleEncodingsAsWords) {
  struct Case {
    const char* source;
    const char* text;
  } cases[] = {
      // A long immediate the assembler would fold into the constant generator.
      {" .word 4035h, 0", ".word 04035h,0 ; MOV #0,R5\n"},
      {" .word 4035h, 4", ".word 04035h,4 ; MOV #4,R5\n"},
      // Register 3 as a destination reads as the constant generator.
      {" .word 4503h", ".word 04503h ; MOV R5,R3\n"},
      // Long 4 for PUSH is what the assembler makes anyway.
      {" PUSH #4", "PUSH #4\n"},
      {" MOV #3,R5", "MOV #3,R5\n"},
      // Register 3 as an index register: a relocated word keeps its expression.
      {"x: NOP\n .word 0E6B3h, x+4", "NOP\n.word 0E6B3h,__s1+4 ; XOR @R6+,__s1+4(R3)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    AsmFixture f;
    f.assemble(std::string(" .text\n") + c.source + "\n");
    EXPECT_EQ(c.text, disassembled(f.file("t.obj"), true));
  }
}

}  // namespace
