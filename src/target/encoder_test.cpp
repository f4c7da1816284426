/*
 * These tests run one statement at a time through the assembler and check the words, relocations
 * and diagnostics it leaves in .text. Table-driven cases go through check_cases, which calls
 * assemble_case; that puts the line between a fixed prelude and postlude and slices the bytes from
 * CASE_ADDRESS up to the label AFTER. The later tests build their own sources to probe what the
 * tables cannot: the ends of the jump range, operands whose mode changes between the two passes,
 * line entries, listing marks and random input. The encoding tables are shared state too, since
 * the coverage test reads their mnemonics back.
 */
#include "target/encoder.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <set>

#include "asm_fixture.h"
#include "base/format.h"
#include "coff_reader.h"
#include "isa/instruction_table.h"
#include "random_statements.h"

namespace {

// The case's address in the surroundings (random_statements.h).
constexpr uint32_t CASE_ADDRESS = 2;

// The bytes emitted into a section, as the object file would hold them.
std::string section_bytes(const Section& s) {
  std::string out;
  // Bytes go through byte_at one at a time into a string, which gives the in-memory section the
  // same form as the data read from an object file, so words_of can take either.
  for (uint64_t i = 0; i < s.object.raw.size(); ++i) out.push_back(static_cast<char>(s.object.raw.byte_at(i)));
  return out;
}

// Starts with status -1 and no words, so a field that assemble_case leaves unfilled does not pass
// for the result of a run.
struct Outcome {
  std::vector<uint16_t> words;  ///< from the case's address up to AFTER
  std::string relocs;           ///< "address:type:target", blank-separated
  std::vector<std::string> messages;
  int status = -1;
};

// Numbers are printed in hex without a prefix, so "4:13:.text" means address 4 and type 0x13. Both
// sources of relocations in assemble_case use this format, which lets one expected string serve
// clean and failed runs alike.
std::string reloc_text(uint32_t vaddr, uint16_t type, const std::string& target) {
  return strprintf("%x:%x:%s", static_cast<unsigned>(vaddr), static_cast<unsigned>(type), target.c_str());
}

std::string join(const std::vector<std::string>& parts) {
  std::string out;
  // The blank goes in front of a part only when something precedes it, so no parts give "", which
  // is what Case::relocs holds by default.
  for (const std::string& p : parts) out += (out.empty() ? "" : " ") + p;
  return out;
}

// The little-endian words of bytes [from, to); a byte short of `to` ends it.
std::vector<uint16_t> words_of(const std::string& bytes, uint32_t from, uint32_t to) {
  std::vector<uint16_t> out;
  // Both bounds matter: `to` keeps the postlude's bytes out, and the size test stops at a section
  // that is shorter than the caller asked for. With from equal to `to` the result is empty, which
  // is how a refused statement of no bytes shows up.
  for (uint32_t a = from; a + 2 <= to && a + 1 < bytes.size(); a += 2) {
    // The casts to uint8_t prevent sign extension where char is signed; a low byte of 0x85 would
    // otherwise set the whole high byte. Bytes 06 45 become 0x4506.
    out.push_back(static_cast<uint16_t>(static_cast<uint8_t>(bytes[a]) | static_cast<uint8_t>(bytes[a + 1]) << 8));
  }
  return out;
}

// Assembles `line` in the standard surroundings. A clean run is read back
// from the object file; a failed one, which writes none, from memory.
Outcome assemble_case(AsmFixture& f, const std::string& line, std::vector<std::string> args = {}) {
  Outcome out;
  // The label CASE shares the line with the statement. A case may hold a line break and so span
  // two statements, as the local label cases do; the slice up to AFTER then covers both.
  f.assemble(std::string(PRELUDE) + "CASE:   " + line + "\n" + POSTLUDE, std::move(args));
  out.status = f.status;
  out.messages = f.messages();
  Symbol* after = f.symbol("AFTER");
  // Without AFTER there is no end to slice to. The status and messages are already stored, so the
  // caller still sees why the run failed.
  if (!after) return out;
  std::string bytes;
  std::vector<std::string> relocs;
  // Warnings leave the status at 0, so a case that expects only a warning is still read back from
  // the object file.
  if (f.status == 0) {
    CoffFile coff;
    std::string error;
    EXPECT_TRUE(read_coff(f.file("t.obj"), coff, error)) << error;
    for (const CoffFile::Section& s : coff.sections) {
      if (s.name != ".text") continue;
      bytes = s.data;
      for (const CoffFile::Reloc& r : s.relocs) {
        // Index 0xFFFF stands for no symbol table entry and is shown as .text, the section being
        // read; using it as an index would make at() throw. The in-memory branch produces the same
        // text from the section's name.
        std::string target = r.symndx == 0xFFFF ? ".text" : coff.symbols.at(r.symndx).name;
        relocs.push_back(reloc_text(r.vaddr, r.type, target));
      }
    }
  } else {
    Section* text = f.section(".text");
    bytes = section_bytes(*text);
    for (const Relocation& r : text->object.relocs) {
      std::string target = r.to_section ? section_name(*r.section) : r.symbol->name;
      relocs.push_back(reloc_text(r.vaddr, r.type, target));
    }
  }
  // The value of AFTER is the one left at the end of the run, so it includes a move by
  // shrink_section_symbols. For MOV R5,R6 it is 4, giving the single word at 2; for MOV #5,R4 it
  // is 6, giving the words at 2 and 4.
  out.words = words_of(bytes, CASE_ADDRESS, after->value);
  out.relocs = join(relocs);
  return out;
}

// The defaults describe the common case: no relocations, no diagnostics and no options. Empty
// words mean that the statement takes no bytes, which is different from a word of 0x0000.
struct Case {
  const char* line;
  std::vector<uint16_t> words;
  const char* relocs = "";
  const char* message = nullptr;  ///< the run's one diagnostic
  std::vector<std::string> args = {};
};

void check_cases(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    // A new fixture for each case keeps symbols and messages of one line from reaching the next.
    AsmFixture f;
    Outcome out = assemble_case(f, c.line, c.args);
    EXPECT_EQ(c.words, out.words);
    EXPECT_EQ(c.relocs, out.relocs);
    std::vector<std::string> expected;
    if (c.message) expected.push_back(c.message);
    // The whole list is compared, so a null message requires a silent run, and a second diagnostic
    // fails the case even when the expected one is present.
    EXPECT_EQ(expected, out.messages);
  }
}

constexpr const char* INVALID = "INVALID OPERAND OR OPERAND COMBINATION";

// Two-operand instructions: every source mode into a register, every
// destination mode, and the combinations the class refuses (which occupy
// no bytes when pass 1 already refused them).
const std::vector<Case> double_operand_cases = {
    {"MOV R5,R6", {0x4506}},
    {"MOV.B R5,R6", {0x4546}},
    {"MOV #5,R4", {0x4034, 0x0005}},
    {"MOV #0,R5", {0x4305}},
    {"MOV #1,R5", {0x4315}},
    {"MOV #2,R5", {0x4325}},
    {"MOV #-1,R5", {0x4335}},
    {"MOV #0FFFFh,R5", {0x4335}},
    {"MOV #4,R5", {0x4225}},
    {"MOV #8,R5", {0x4235}},
    {"MOV #3,R5", {0x4035, 0x0003}},
    {"MOV #16,R5", {0x4035, 0x0010}},
    {"MOV #K4,R5", {0x4225}},
    {"MOV #K3,R5", {0x4035, 0x0003}},
    {"MOV #-8000h,R5", {0x4035, 0x8000}},
    {"MOV #-8001h,R5", {0x4035, 0x7FFF}, "", "VALUE IS OUT OF RANGE"},
    {"MOV 0FFFFh+2,R5", {0x4215, 0x0001}, "", "VALUE IS OUT OF RANGE"},
    {"MOV.B #1234h,R5", {0x4075, 0x1234}},
    {"MOV.B #-1,R5", {0x4375}},
    {"MOV 200h,R5", {0x4215, 0x0200}},
    {"MOV &200h,R5", {0x4215, 0x0200}},
    {"MOV R5,&200h", {0x4582, 0x0200}},
    {"MOV &200h,&202h", {0x4292, 0x0200, 0x0202}},
    {"MOV TBACK,R5", {0x4015, 0xFFFC}, "4:13:.text"},
    {"MOV FWD,R5", {0x4015, 0x0002}, "4:13:.text"},
    {"MOV DLAB,R5", {0x4015, 0xFFFE}, "4:13:.data"},
    {"MOV EXT,R5", {0x4015, 0xFFFC}, "4:13:EXT"},
    {"MOV R5,TBACK", {0x4580, 0xFFFC}, "4:13:.text"},
    {"MOV TBACK,TBACK", {0x4090, 0xFFFC, 0xFFFA}, "4:13:.text 6:13:.text"},
    {"MOV &TBACK,R5", {0x4215, 0x0000}, "4:10:.text"},
    {"MOV #TBACK,R5", {0x4035, 0x0000}, "4:10:.text"},
    {"MOV #DLAB,R5", {0x4035, 0x0002}, "4:10:.data"},
    {"MOV #EXT,R5", {0x4035, 0x0000}, "4:10:EXT"},
    {"MOV #BLAB,&NLAB", {0x40B2, 0x0000, 0x0000}, "4:10:.bss 6:10:named"},
    {"MOV 2(R5),R6", {0x4516, 0x0002}},
    {"MOV -2(R5),R6", {0x4516, 0xFFFE}},
    {"MOV R5,4(R6)", {0x4586, 0x0004}},
    {"MOV 2(R5),4(R6)", {0x4596, 0x0002, 0x0004}},
    {"MOV DLAB(R5),R6", {0x4516, 0x0002}, "4:10:.data"},
    {"MOV @R5,R6", {0x4526}},
    {"MOV @R5+,R6", {0x4536}},
    {"MOV.B @R5+,0(R6)", {0x45F6, 0x0000}},
    {"MOV @R2,R6", {0x4226}},
    {"MOV @R2+,R6", {0x4236}},
    {"MOV @R3,R6", {0x4326}},
    {"MOV @R3+,R6", {0x4336}},
    {"MOV R3,R5", {0x4305}},
    {"MOV SR,R5", {0x4205}},
    {"MOV R5,SR", {0x4502}},
    {"MOV RX,R5", {0x4705}},
    {"MOV GR,R5", {0x4005}},
    {"mov.w r5,pc", {0x4500}},
    {"MOV SP,R15", {0x410F}},
    // Indexed on the status register is the absolute mode; on the second
    // constant generator it is refused.
    {"MOV 2(R2),R5", {0x4215, 0x0002}},
    {"MOV 2(sr),R5", {0x4215, 0x0002}},
    {"MOV 2(CG1),R5", {0x4215, 0x0002}},
    {"MOV R5,DLAB(SR)", {0x4582, 0x0002}, "4:10:.data"},
    {"MOV 2(R3),R5", {}, "", INVALID},
    {"MOV 2(cg2),R5", {}, "", INVALID},
    // Refused combinations.
    {"MOV R5,R3", {}, "", INVALID},
    {"MOV R5,@R6", {}, "", INVALID},
    {"MOV R5,@R6+", {}, "", INVALID},
    {"MOV R5,#3", {}, "", INVALID},
    {"MOV R5", {}, "", INVALID},
    {"MOV", {}, "", INVALID},
    {"MOV #R5,R6", {}, "", INVALID},
    {"MOV &R5,R6", {}, "", INVALID},
    {"MOV R5(R6),R7", {}, "", INVALID},
    {"MOV #2(R5),R6", {}, "", INVALID},
    {"MOV 2(TBACK),R6", {}, "", INVALID},
    {"MOV 2(R5,R6", {}, "", "EXPRESSION NOT TERMINATED PROPERLY"},
    {"MOV 2(R5)R6", {}, "", "EXPRESSION NOT TERMINATED PROPERLY"},
    {"MOV 2(5),R6", {0x4516, 0x0002}, "", "INVALID SUBSCRIPT OR INDEX"},
    {"MOV @5,R6", {0x4526}, "", "BAD INDIRECT ADDRESS"},
    {"MOV @TBACK,R6", {0x4026}, "", "BAD INDIRECT ADDRESS"},
    {"MOV @R5),R6", {0x45A2, 0x0000}, "", "BAD INDIRECT ADDRESS"},
    {"MOV $1,R5", {}, "", "ILLEGAL USE OF LOCAL LABEL"},
    // The evaluator reports the name and leaves an absolute 0.
    {"MOV NOWHERE,R5", {0x4215, 0x0000}, "", "AN IDENTIFIER IN THE EXPRESSION IS INVALID"},
    // The other two-operand mnemonics.
    {"ADD R5,R6", {0x5506}},
    {"ADD.B #1,R6", {0x5356}},
    {"ADDC @R5,R6", {0x6526}},
    {"SUBC 2(R5),R6", {0x7516, 0x0002}},
    {"SUB #3,R6", {0x8036, 0x0003}},
    {"CMP R5,&200h", {0x9582, 0x0200}},
    {"DADD R5,R6", {0xA506}},
    {"BIT #8,R6", {0xB236}},
    {"BIC @R5+,R6", {0xC536}},
    {"BIS R5,2(R6)", {0xD586, 0x0002}},
    {"XOR #-1,R6", {0xE336}},
    {"AND.B #0FFh,R6", {0xF076, 0x00FF}},
    {"AND @R5,R6", {0xF526}},
    {"MOV R5,R6,R7", {0x4506}, "", "WARNING - TRAILING OPERAND(S)"},
};

// The first operand's register goes to bits 11-8 and the second's to bits 3-0: MOV 2(R5),4(R6) is
// 0x4000 | 0x0500 | 0x0006 with 0x10 and 0x80 for the two memory modes, 0x4596. A symbolic operand
// is stored relative to its own extension word: TBACK is at 0, so MOV TBACK,TBACK holds 0 - 4 =
// 0xFFFC at address 4 and 0 - 6 = 0xFFFA at address 6.
TEST(Encoder, DoubleOperand) { check_cases(double_operand_cases); }

// With a single operand encode_words does not shift the register, so it lands in bits 3-0 although
// the operand is a source and takes the source mode bits: RRC.W 2(R5) is 0x1000 | 0x10 | 5 =
// 0x1015, followed by the index.
const std::vector<Case> single_operand_cases = {
    {"RRC R5", {0x1005}},
    {"RRC.W 2(R5)", {0x1015, 0x0002}},
    {"SWPB R5", {0x1085}},
    {"SWPB @R5", {0x10A5}},
    {"RRA R5", {0x1105}},
    {"RRA.B @R5+", {0x1175}},
    {"SXT R5", {0x1185}},
    {"SXT &200h", {0x1192, 0x0200}},
    {"PUSH R5", {0x1205}},
    {"PUSH SR", {0x1202}},
    {"PUSH @R2", {0x1222}},
    {"PUSH #0", {0x1203}},
    {"PUSH #1", {0x1213}},
    {"PUSH #2", {0x1223}},
    {"PUSH #-1", {0x1233}},
    {"PUSH.B #2", {0x1263}},
    // 4 and 8 come from the constant generator only under -g.
    {"PUSH #4", {0x1230, 0x0004}},
    {"PUSH #8", {0x1230, 0x0008}},
    {"PUSH #4", {0x1222}, "", nullptr, {"-g"}},
    {"PUSH #8", {0x1232}, "", nullptr, {"-g"}},
    {"PUSH #K4", {0x1230, 0x0004}},
    {"PUSH TBACK", {0x1210, 0xFFFC}, "4:13:.text"},
    {"PUSH #TBACK", {0x1230, 0x0000}, "4:10:.text"},
    {"CALL R5", {0x1285}},
    {"CALL #TBACK", {0x12B0, 0x0000}, "4:10:.text"},
    {"CALL #EXT", {0x12B0, 0x0000}, "4:10:EXT"},
    {"CALL &200h", {0x1292, 0x0200}},
    {"CALL @R5", {0x12A5}},
    {"CALL @R5+", {0x12B5}},
    {"CALL 2(R5)", {0x1295, 0x0002}},
    {"PUSH", {}, "", INVALID},
    {"PUSH R5,R6", {0x1205}, "", "WARNING - TRAILING OPERAND(S)"},
    {"CALL $1", {}, "", INVALID},
};

TEST(Encoder, SingleOperand) { check_cases(single_operand_cases); }

// Jumps: the offset is in words from the word after the jump (0004).
const std::vector<Case> jump_cases = {
    {"JNE $", {0x23FF}},
    {"JNZ $", {0x23FF}},
    {"JEQ $", {0x27FF}},
    {"JZ $", {0x27FF}},
    {"JNC $", {0x2BFF}},
    {"JLO $", {0x2BFF}},
    {"JC $", {0x2FFF}},
    {"JHS $", {0x2FFF}},
    {"JN $", {0x33FF}},
    {"JGE $", {0x37FF}},
    {"JL $", {0x3BFF}},
    {"JLT $", {0x3BFF}},
    {"JMP $", {0x3FFF}},
    {"JMP FWD", {0x3C00}},
    {"JMP TBACK", {0x3FFE}},
    {"JMP $+1024", {0x3DFF}},
    {"JMP $+1026", {0x3E00}, "", "ILLEGAL RELATIVE ADDRESS"},
    {"JMP $+3", {0x3C00}, "", "OFFSET MUST POINT TO EVEN (WORD) ADDRESS"},
    {"JMP DLAB", {0x3FFF}, "", "ILLEGAL RELATIVE ADDRESS"},
    {"JMP EXT", {0x3C00}, "", "RELATIVE JUMPS TO EXTERNALS ARE NOT ALLOWED"},
    {"JMP LLAB", {0x3C00}, "", "NO RELATIVE JUMPS TO .LABEL DEFINED SYMBOLS"},
    {"JMP 100h", {0x0000}, "", INVALID},
    {"JMP R5", {0x0000}, "", INVALID},
    {"JMP #TBACK", {0x0000}, "", INVALID},
    {"JMP", {0x0000}, "", INVALID},
    {"JMP NOWHERE", {0x0000}, "", "AN IDENTIFIER IN THE EXPRESSION IS INVALID"},
    // Local labels, back, forward, missing and not last.
    {"NOP\n$1: JMP $1", {0x4303, 0x3FFF}},
    {"JMP $2\n$2: NOP", {0x3C00, 0x4303}},
    {"JMP $3", {0x3FFE}, "", "LOCAL LABEL NOT DEFINED IN BLOCK"},
    {"JMP $2,R5\n$2: NOP", {0x3C00, 0x4303}, "", "ILLEGAL USE OF LOCAL LABEL"},
};

// JMP $ has target 2 and pc 4, so the distance is -2 and the field is -1 in ten bits, 0x3FF,
// giving 0x3FFF. Targets that are out of range, odd or in another section are reported but still
// encoded: JMP DLAB gets the same word as JMP $, because DLAB is also at 2. An operand that is no
// jump target leaves a zero word, which keeps the two bytes pass 1 counted.
TEST(Encoder, Jumps) { check_cases(jump_cases); }

// Emulated instructions and those without operands.
const std::vector<Case> emulated_cases = {
    {"RETI", {0x1300}},
    {"RETI R5", {0x1300}, "", "WARNING - TRAILING OPERAND(S)"},
    {"ADC R5", {0x6305}},
    {"CLR R5", {0x4305}},
    {"CLR.B 2(R5)", {0x43C5, 0x0002}},
    {"CLR &200h", {0x4382, 0x0200}},
    {"CLR TBACK", {0x4380, 0xFFFC}, "4:13:.text"},
    {"CLR SR", {0x4302}},
    {"DADC R5", {0xA305}},
    {"SBC R5", {0x7305}},
    {"TST R5", {0x9305}},
    {"TST.B @R5", {}, "", INVALID},
    {"TST #1", {}, "", INVALID},
    {"TST", {}, "", INVALID},
    {"DEC R5", {0x8315}},
    {"INC R5", {0x5315}},
    {"INC.B R5", {0x5355}},
    {"DECD R5", {0x8325}},
    {"INCD R5", {0x5325}},
    {"INCD.B 2(R5)", {0x53E5, 0x0002}},
    {"INV R5", {0xE335}},
    {"CLRC", {0xC312}},
    {"SETC", {0xD312}},
    {"CLRZ", {0xC322}},
    {"SETZ", {0xD322}},
    {"CLRN", {0xC222}},
    {"SETN", {0xD222}},
    {"DINT", {0xC232}},
    {"EINT", {0xD232}},
    {"EINT R5", {0xD232}, "", "WARNING - TRAILING OPERAND(S)"},
    {"RLA R5", {0x5505}},
    {"RLA SR", {0x5202}},
    {"RLA @R5", {0x55A5, 0x0000}},
    {"RLA @R5+", {0x55B5, 0xFFFE}},
    {"RLA 4(R5)", {0x5595, 0x0004, 0x0004}},
    {"RLA TBACK", {0x5090, 0xFFFC, 0xFFFA}, "4:13:.text 6:13:.text"},
    {"RLC R5", {0x6505}},
    {"RLC.B @R5+", {0x65F5, 0xFFFE}},
    {"RLC &200h", {0x6292, 0x0200, 0x0200}},
    {"RLA #5", {}, "", INVALID},
    {"RLA @R2", {}, "", INVALID},
    {"POP R5", {0x4135}},
    {"POP.B R5", {0x4175}},
    {"POP 2(R5)", {0x41B5, 0x0002}},
    {"POP @R5", {}, "", INVALID},
    {"RET", {0x4130}},
    {"BR R5", {0x4500}},
    {"BR #TBACK", {0x4030, 0x0000}, "4:10:.text"},
    {"BR @R5", {0x4520}},
    {"BR @R5+", {0x4530}},
    {"BR 2(R5)", {0x4510, 0x0002}},
    {"BR &200h", {0x4210, 0x0200}},
    {"BR TBACK", {0x4010, 0xFFFC}, "4:13:.text"},
    {"BR #0", {0x4300}},
    {"BR #4", {0x4220}},
    {"BR", {}, "", INVALID},
    {"NOP", {0x4303}},
    {"NOP R5", {0x4303}, "", "WARNING - TRAILING OPERAND(S)"},
};

// The emulated forms show which operand is implied. CLR.B 2(R5) uses its operand as the
// destination, so the index sets 0x80 rather than 0x10. RLA @R5+ reads through the register and
// writes back through -2(R5), since the increment has happened by then: 0x5000 | 0x0500 | 0x30 |
// 0x80 | 5 = 0x55B5, then 0xFFFE. BR takes the program counter, register 0, as its destination, so
// the low four bits stay 0.
TEST(Encoder, EmulatedAndFixed) { check_cases(emulated_cases); }

// The .W and .B spellings of every mnemonic that has them.
const std::vector<Case> form_cases = {
    {"MOV.W R5,R6", {0x4506}},   {"ADD.W R5,R6", {0x5506}},   {"ADD.B R5,R6", {0x5546}},
    {"ADDC.W R5,R6", {0x6506}},  {"ADDC.B R5,R6", {0x6546}},  {"SUBC.W R5,R6", {0x7506}},
    {"SUBC.B R5,R6", {0x7546}},  {"SUB.W R5,R6", {0x8506}},   {"SUB.B R5,R6", {0x8546}},
    {"CMP.W R5,R6", {0x9506}},   {"CMP.B R5,R6", {0x9546}},   {"DADD.W R5,R6", {0xA506}},
    {"DADD.B R5,R6", {0xA546}},  {"BIT.W R5,R6", {0xB506}},   {"BIT.B R5,R6", {0xB546}},
    {"BIC.W R5,R6", {0xC506}},   {"BIC.B R5,R6", {0xC546}},   {"BIS.W R5,R6", {0xD506}},
    {"BIS.B R5,R6", {0xD546}},   {"XOR.W R5,R6", {0xE506}},   {"XOR.B R5,R6", {0xE546}},
    {"AND.W R5,R6", {0xF506}},   {"AND.B R5,R6", {0xF546}},   {"RRC.B R5", {0x1045}},
    {"RRA.W R5", {0x1105}},      {"RRA.B R5", {0x1145}},      {"PUSH.W R5", {0x1205}},
    {"PUSH.B R5", {0x1245}},     {"ADC.W R5", {0x6305}},      {"ADC.B R5", {0x6345}},
    {"CLR.W R5", {0x4305}},      {"CLR.B R5", {0x4345}},      {"DADC.W R5", {0xA305}},
    {"DADC.B R5", {0xA345}},     {"SBC.W R5", {0x7305}},      {"SBC.B R5", {0x7345}},
    {"TST.W R5", {0x9305}},      {"TST.B R5", {0x9345}},      {"DEC.W R5", {0x8315}},
    {"DEC.B R5", {0x8355}},      {"INC.W R5", {0x5315}},      {"DECD.W R5", {0x8325}},
    {"DECD.B R5", {0x8365}},     {"INCD.W R5", {0x5325}},     {"INCD.B R5", {0x5365}},
    {"INV.W R5", {0xE335}},      {"INV.B R5", {0xE375}},      {"RLA.W R5", {0x5505}},
    {"RLA.B R5", {0x5545}},      {"RLC.W R5", {0x6505}},      {"RLC.B R5", {0x6545}},
    {"POP.W R5", {0x4135}},      {"rrc.w r5", {0x1005}},
};

// In this table a byte form differs from its word form by the bit 0x40 alone, as in 0x5506 and
// 0x5546 for ADD. The table also supplies the spellings that the coverage test below would
// otherwise miss.
TEST(Encoder, WordAndByteForms) { check_cases(form_cases); }

// The tables above name every one of the 112 mnemonics.
TEST(Encoder, TablesCoverEveryMnemonic) {
  std::set<std::string> used;
  for (const auto* table : {&double_operand_cases, &single_operand_cases, &jump_cases, &emulated_cases, &form_cases}) {
    for (const Case& c : *table) {
      std::string line = c.line;
      // The mnemonic ends at the first blank or line break, so only the first statement of a case
      // counts; NOP\n$1: JMP $1 counts as NOP.
      std::string name = line.substr(0, line.find_first_of(" \n"));
      // Folding lets cases written in lower case, such as mov.w r5,pc, match the upper-case names
      // of the instruction table.
      fold_upper(name);
      used.insert(name);
    }
  }
  int covered = 0;
  for (const InstructionRow& row : instruction_rows()) {
    std::vector<std::string> names{row.mnemonic};
    // A row with both forms stands for three spellings, the bare mnemonic, .W and .B, and each
    // needs a case of its own.
    if (row.word_byte) {
      names.push_back(std::string(row.mnemonic) + ".W");
      names.push_back(std::string(row.mnemonic) + ".B");
    }
    for (const std::string& n : names) {
      EXPECT_TRUE(used.count(n)) << n << " has no encoding case";
      ++covered;
    }
  }
  // The fixed count also fails when the instruction table shrinks or comes back empty, where the
  // loop alone would pass with nothing to check. A new mnemonic needs a case in a table and a new
  // count here.
  EXPECT_EQ(112, covered);
}

// Each NOP is one word, so n of them move the next address by 2n bytes; n = 0 gives an empty
// string, which the jump tests may use for no distance.
std::string nops(int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += "        NOP\n";
  return out;
}

// The word of the jump at `address` in .text, and the run's messages.
std::pair<uint16_t, std::vector<std::string>> jump_word(const std::string& source, uint32_t address) {
  AsmFixture f;
  f.assemble(source);
  // The word is read from the section in memory, so the helper works the same for runs that report
  // an error and write no object file.
  std::vector<uint16_t> words = words_of(section_bytes(*f.section(".text")), address, address + 2);
  EXPECT_EQ(1u, words.size());
  // The size check above does not stop the function, so the empty case must be handled here before
  // words[0] is read.
  return {words.empty() ? uint16_t{0} : words[0], f.messages()};
}

TEST(Encoder, JumpRangeEnds) {
  using Messages = std::vector<std::string>;
  // Back: the target, then the jump 2n bytes later; the distance from the
  // word after the jump is -(2n + 2).
  auto back = [](int n) { return "TGT     NOP\n" + nops(n - 1) + "        JMP     TGT\n"; };
  // The target is at 0 and the jump at 1022, so pc is 1024 and the distance -1024. Halved, it is
  // -512, or 0x200 in ten bits, and 0x3C00 | 0x200 is 0x3E00.
  EXPECT_EQ(std::make_pair(uint16_t{0x3E00}, Messages{}), jump_word(back(511), 1022));  // -1024
  // One word further the distance is -1026. The error is reported, but the field is still filled
  // from the low ten bits of -513, 0x1FF, which reads as a forward jump.
  EXPECT_EQ(std::make_pair(uint16_t{0x3DFF}, Messages{"ILLEGAL RELATIVE ADDRESS"}), jump_word(back(512), 1024));
  // Forward: the jump, n words, then the target; the distance is 2n.
  auto fwd = [](int n) { return "        JNE     TGT\n" + nops(n) + "TGT     NOP\n"; };
  // The jump is at 0, pc is 2 and the target is at 1024, so the distance is 1022 and the field
  // 511, 0x1FF.
  EXPECT_EQ(std::make_pair(uint16_t{0x21FF}, Messages{}), jump_word(fwd(511), 0));  // +1022
  // At 1024 the field would be 512, 0x200, which has the sign bit of the ten-bit field set; so the
  // forward limit is one word shorter than the backward one.
  EXPECT_EQ(std::make_pair(uint16_t{0x2200}, Messages{"ILLEGAL RELATIVE ADDRESS"}), jump_word(fwd(512), 0));
}

// A target 64K and 4 bytes away is out of range, not a jump of +2.
TEST(Encoder, JumpDistanceDoesNotWrapAt64K) {
  // The jump and 32769 NOPs put FAR at 65540. From pc 2 the distance is 65538, whose low 16 bits
  // are just 2, so a distance cut to 16 bits would pass the range check.
  auto [word, messages] = jump_word("        JMP     FAR\n" + nops(32769) + "FAR     NOP\n", 0);
  EXPECT_EQ((std::vector<std::string>{"ILLEGAL RELATIVE ADDRESS"}), messages);
  // Half of 65538 is 32769, or 0x8001; masked to ten bits it leaves 1, hence 0x3C01.
  EXPECT_EQ(0x3C01, word);  // the offset field keeps the low bits
}

// Forward references that pass 1 sized with an extension word.
TEST(Encoder, ForwardReferences) {
  {
    SCOPED_TRACE("a foldable immediate defined later keeps its extension word");
    AsmFixture f;
    // A 4 known in time is folded into the single word 0x4225, as MOV #K4,R5 shows. Here pass 1
    // has already reserved two words, and folding in pass 2 would move the addresses that follow,
    // so the immediate form stays and a warning tells the user.
    Outcome out = assemble_case(f, "MOV #LATE4,R5");
    EXPECT_EQ((std::vector<uint16_t>{0x4035, 0x0004}), out.words);
    EXPECT_EQ((std::vector<std::string>{"WARNING - SYMBOL DEFINED AFTER USE - NO OPTIMIZATION"}), out.messages);
    EXPECT_EQ(0, out.status);
  }
  {
    SCOPED_TRACE("4 is not folded for CALL anyway, so there is no warning");
    AsmFixture f;
    Outcome out = assemble_case(f, "CALL #LATE4");
    EXPECT_EQ((std::vector<uint16_t>{0x12B0, 0x0004}), out.words);
    EXPECT_TRUE(out.messages.empty());
    // The same fixture runs a second time, and the messages expected are those of this run alone.
    // The value 1 could have been folded for CALL, so the warning appears here and not for 4.
    Outcome one = assemble_case(f, "CALL #LATE1");
    EXPECT_EQ((std::vector<uint16_t>{0x12B0, 0x0001}), one.words);
    EXPECT_EQ((std::vector<std::string>{"WARNING - SYMBOL DEFINED AFTER USE - NO OPTIMIZATION"}), one.messages);
  }
  // These forward references sit inside an operand whose syntax already fixes its size: an index
  // takes one extension word and @ takes none, whichever register the name turns out to be. That
  // is why both passes agree and nothing is reported.
  for (const char* line : {"MOV LATE4(R5),R6", "MOV 2(LATER),R6", "MOV 2(LATER2),R6", "MOV @LATER,R5"}) {
    SCOPED_TRACE(line);
    AsmFixture f;
    Outcome out = assemble_case(f, line);
    EXPECT_TRUE(out.messages.empty());
    EXPECT_EQ(0, out.status);
    std::map<std::string, std::vector<uint16_t>> expected = {
        {"MOV LATE4(R5),R6", {0x4516, 0x0004}},
        {"MOV 2(LATER),R6", {0x4816, 0x0002}},
        {"MOV 2(LATER2),R6", {0x4216, 0x0002}},
        {"MOV @LATER,R5", {0x4825}},
    };
    // A line added to the loop without an entry in the map gets an empty vector from operator[],
    // so it fails here instead of being skipped.
    EXPECT_EQ(expected[line], out.words);
  }
}

// A register defined after its use: pass 1 sized an extension word that
// pass 2 does not need.
TEST(Encoder, RegisterDefinedAfterUse) {
  struct Shrink {
    const char* line;
    uint16_t word;
  } cases[] = {{"MOV LATER,R5", 0x4805}, {"PUSH LATER", 0x1208}, {"MOV R5,LATER", 0x4508}};
  // Taking MOV LATER,R5, pass 1 logs 4 bytes for an unresolved operand and pass 2 needs 2.
  // shrink_section_symbols then lowers by 2 the symbols of .text above the statement's start, so
  // AFTER goes from 6 to 4, while CASE, which equals the start, stays at 2.
  for (const Shrink& c : cases) {
    SCOPED_TRACE(c.line);
    AsmFixture f;
    Outcome out = assemble_case(f, c.line);
    EXPECT_EQ(std::vector<uint16_t>{c.word}, out.words);
    // This must be the only message: because the labels are moved before pass 2 reaches them, no
    // operand conflict follows.
    EXPECT_EQ((std::vector<std::string>{"REGISTER SYMBOL USED BEFORE DEFINITION"}), out.messages);
    // The later labels take pass 2's addresses; the statement's own stays.
    EXPECT_EQ(4u, f.symbol("AFTER")->value);
    EXPECT_EQ(4u, f.symbol("FWD")->value);
    EXPECT_EQ(2u, f.symbol("CASE")->value);
    EXPECT_EQ(0u, f.symbol("TBACK")->value);
    EXPECT_EQ(2u, f.symbol("DLAB")->value);  // another section
  }
  {
    // The emulated classes do not compare the sizes: the next labels
    // conflict with pass 1.
    AsmFixture f;
    // The source is assembled directly, without assemble_case, because AFTER keeps its pass 1
    // address here and would not mark the end of the statement in the emitted bytes.
    f.assemble(std::string(PRELUDE) + "CASE:   CLR LATER\n" + POSTLUDE);
    EXPECT_EQ((std::vector<std::string>{"10: PASS1/PASS2 OPERAND CONFLICT", "11: PASS1/PASS2 OPERAND CONFLICT"}),
              f.messages_by_line());
    // FWD's NOP follows two bytes early.
    EXPECT_EQ((std::vector<uint16_t>{0x4303, 0x4308, 0x4303}), words_of(section_bytes(*f.section(".text")), 0, 8));
  }
}

// Where pass 1 sized an operand that pass 2 finds invalid, its bytes are
// kept so that the later addresses hold.
TEST(Encoder, InvalidOnlyInPass2KeepsTheSize) {
  // The index names are only resolved after pass 1 has counted 4 bytes for the statement. A bad
  // index known in pass 1, as in MOV 2(R3),R5, takes no bytes at all; here zero_fill writes two
  // zero words instead, so AFTER stays at 2 + 4 = 6.
  for (const char* line : {"MOV 2(LATER3),R6", "MOV 2(FWD),R6", "MOV 2(EXT),R6"}) {
    SCOPED_TRACE(line);
    AsmFixture f;
    Outcome out = assemble_case(f, line);
    EXPECT_EQ((std::vector<uint16_t>{0x0000, 0x0000}), out.words);
    EXPECT_EQ((std::vector<std::string>{INVALID}), out.messages);
    EXPECT_EQ(6u, f.symbol("AFTER")->value);
  }
}

// The log keeps one size per instruction with operands, so a value logged
// later (here an origin read back by .sect) is read in its own place.
TEST(Encoder, InvalidOperandsKeepTheValueLogInStep) {
  // The three statements log sizes 4, 0 and 2. If the refused #R5 logged nothing, pass 2 would
  // take the next entry for it, and the statements after it would read sizes that are not their
  // own.
  AsmFixture f;
  f.assemble(
      "        MOV     2(LATER3),R6\n"
      "        MOV     #R5,R6\n"
      "        ADD     R5,R6\n"
      "LATER3  .equ    R3\n");
  EXPECT_EQ((std::vector<std::string>{"1: " + std::string(INVALID), "2: " + std::string(INVALID)}),
            f.messages_by_line());
  EXPECT_EQ((std::vector<uint16_t>{0x0000, 0x0000, 0x5506}), words_of(section_bytes(*f.section(".text")), 0, 8));
}

TEST(Encoder, EveryInstructionGetsALineEntry) {
  AsmFixture f;
  f.assemble(
      "        MOV     #5,R4\n"
      "* comment\n"
      "L1      .set    3\n"
      "        RET\n"
      "        .data\n"
      "        NOP\n");
  ASSERT_EQ(0, f.status) << f.console();
  CoffFile coff;
  std::string error;
  ASSERT_TRUE(read_coff(f.file("t.obj"), coff, error)) << error;
  std::map<std::string, std::vector<std::pair<uint32_t, uint16_t>>> lines;
  for (const CoffFile::Section& s : coff.sections) {
    for (const CoffFile::Line& l : s.lines) lines[s.name].push_back({l.addr, l.lnno});
  }
  EXPECT_EQ((std::vector<std::pair<uint32_t, uint16_t>>{{0, 1}, {4, 4}}), lines[".text"]);
  EXPECT_EQ((std::vector<std::pair<uint32_t, uint16_t>>{{0, 6}}), lines[".data"]);
}

// The mark comes from the first operand that is not absolute: MOV #1,DLAB passes over the constant
// and shows the mark of .data, and MOV DLAB(R5),TBACK shows that of .data rather than .text.
TEST(Encoder, ListingMarks) {
  struct Mark {
    const char* source;
    char mark;
  } cases[] = {
      {"MOV R5,R6", ' '},        {"MOV TBACK,R5", '\''},    {"MOV DLAB,R5", '"'},
      {"MOV &BLAB,R5", '-'},     {"MOV #NLAB,R5", '+'},     {"CALL #EXT", '!'},
      {"MOV GR,R5", '~'},        {"MOV R5,DLAB", '"'},      {"MOV #1,DLAB", '"'},
      {"MOV 2(R5),4(R6)", ' '},  {"JMP TBACK", '\''},       {"MOV DLAB(R5),TBACK", '"'},
  };
  for (const Mark& c : cases) {
    SCOPED_TRACE(c.source);
    AsmFixture listed;
    listed.assemble(std::string(PRELUDE) + "CASE:   " + c.source + "\n" + POSTLUDE, {"-l"});
    std::string listing = listed.file("t.lst");
    size_t at = listing.find(c.source);
    // This has to stop the test, since the search for the start of the line and the index below
    // need a valid position.
    ASSERT_NE(std::string::npos, at);
    // If the text is on the first line, rfind returns npos, and adding 1 wraps to 0, the start of
    // the listing.
    size_t line_start = listing.rfind('\n', at) + 1;
    // The mark is expected at offset 16 from the start of the line, so a change to the listing's
    // columns must be followed here.
    EXPECT_EQ(c.mark, listing[line_start + 16]) << listing.substr(line_start, at - line_start);
  }
}

// The encoder gives its listing mark with its words: that of the first
// operand whose value, or else whose index, is not absolute.
TEST(Encoder, EncodingCarriesTheMark) {
  AsmFixture f;
  // The run assembles only the surroundings. It is needed for the sections it creates, because the
  // values below point to them, and it leaves an Assembler on which encode_words can be called
  // directly.
  f.assemble(std::string(PRELUDE) + POSTLUDE);
  Assembler& as = *f.as;
  auto relocatable = [&](const char* section) {
    ExprValue v;
    v.kind = EXPR_RELOC;
    v.section = f.section(section);
    return v;
  };
  ExprValue absolute;
  ExprValue external;
  external.kind = EXPR_EXTERN;
  struct Case {
    ExprValue source, destination, destination_index;
    char mark;
  } cases[] = {
      {absolute, absolute, absolute, ' '},
      {relocatable(".text"), absolute, absolute, '\''},
      {absolute, relocatable(".data"), absolute, '"'},
      {external, relocatable(".data"), absolute, '!'},  // the first operand's
      {relocatable(".bss"), external, absolute, '-'},
      {absolute, absolute, relocatable("named"), '+'},  // the index, when the value is absolute
      {absolute, relocatable(".data"), relocatable("named"), '"'},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mark);
    // encode_words takes its operands from these slots of the target state and not as arguments,
    // so the test writes into them by reference. Clearing each slot first removes what the
    // previous case left there.
    Operand& source = as.target.operand[1];
    Operand& destination = as.target.operand[2];
    source = Operand{};
    source.mode = MODE_IMMEDIATE;
    source.value = c.source;
    destination = Operand{};
    destination.mode = MODE_INDEXED;
    destination.value = c.destination;
    destination.index = c.destination_index;
    destination.has_index = true;
    // An immediate source and an indexed destination take one extension word each, hence three
    // words in all. Nothing is emitted, so the cases do not move the location counter; the words
    // themselves are not checked, as the opcode is whatever the last run left.
    Encoding e = encode_words(as, 0, 2, 3);
    EXPECT_EQ(c.mark, e.mark);
    EXPECT_EQ(3, e.word_count);
  }
}

// Random operands for every mnemonic end with a status, and the sanitizer
// build finds no fault. Where the class compares its size with pass 1's
// (and for jumps and the instructions without operands), no label after a
// statement moves between the passes, whatever the operands.
TEST(Encoder, RandomOperands) {
  std::vector<std::string> all, sized;
  for (const InstructionRow& row : instruction_rows()) {
    // The ranges rely on the order of the class enumeration. A class added or moved there, or a
    // change to compares_size in its row, has to be matched here, or the check for conflicts
    // covers the wrong mnemonics.
    bool compares = row.iclass <= CLASS_RETI || (row.iclass >= CLASS_STATUS_CARRY && row.iclass <= CLASS_STATUS_GIE) ||
                    row.iclass == CLASS_RET || row.iclass == CLASS_NOP;
    for (const std::string& name : {std::string(row.mnemonic), std::string(row.mnemonic) + ".B"}) {
      if (name.back() == 'B' && !row.word_byte) continue;
      all.push_back(name);
      if (compares) sized.push_back(name);
    }
  }
  // The fixed seed gives the same generator sequence on each run, so a failure can be repeated;
  // the trace prints the body that caused it.
  std::mt19937 rng(20260);
  for (int run = 0; run < 30; ++run) {
    // The loop goes over pointers so that the check below can tell by address which list the body
    // was drawn from.
    for (const auto* mnemonics : {&all, &sized}) {
      std::string body = random_body(rng, *mnemonics, 25);
      SCOPED_TRACE(body);
      AsmFixture f;
      int status = f.assemble(std::string(PRELUDE) + "CASE:\n" + body + POSTLUDE);
      // Random operands are often invalid, so a run that ends with errors is as acceptable as a
      // clean one.
      EXPECT_TRUE(status == 0 || status == 1);
      // Bodies from the full list may contain emulated instructions that do not compare sizes,
      // such as CLR with a register defined later, where a conflict is the expected outcome. The
      // check therefore applies to the other list only.
      if (mnemonics == &sized) {
        for (const std::string& m : f.messages()) EXPECT_NE("PASS1/PASS2 OPERAND CONFLICT", m);
      }
    }
  }
}

}  // namespace
