#include "dump/source_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <sstream>

#include "asm_fixture.h"
#include "base/format.h"
#include "generated_source.h"
#include "isa/instruction_table.h"
#include "object_compare.h"
#include "random_statements.h"

namespace {

// Each source is assembled, written back as a source by tavdump and
// assembled again with the default options: the objects must agree in
// sections, contents and relocations.
const char* const round_trip_cases[] = {
    // Exports, externals and an absolute export.
    " .global a, k\n .ref e\nk .set 5\n .text\na: MOV #k,R5\n MOV #e,R6\n MOV e,R7\n MOV &e+2,R8\n .word e+2, a\n",
    // Relocated bytes and words in a data section, to its own labels too.
    " .ref e\n .data\n .byte e, 1, e+3\n .word e\nt: .word t+2, u\nu: .word 0\n",
    // Jumps forward and back between labels, and to no label.
    " .global a, b\n .text\na: JMP b\n NOP\nb: JNE a\n JMP $+4\n NOP\n JC $-8\n",
    // Jumps to below the section's start, and past the top of the address space.
    " .text\nstart: JMP start\n NOP\n JNE $-6\n JN $-1022\n .sect \"top\", 0FFFCh\n JMP $+20\n JL $-2\n",
    // Symbolic operands in the same section, with and without a label.
    " .text\nx: MOV x,R5\n MOV R5,y\n ADD y+4,0(R6)\ny: .word 0,0,0\n MOV 10h(PC),R5\n",
    // Origins, a vector section, a block section.
    " .text 0F000h\n NOP\n .sect \"vec\", 0FFFEh\n .word 0F000h\n .sect \"blk\"\n .word 1\n .sblock \"blk\"\n",
    // Uninitialized sections with labels inside, one with an origin.
    " .global v\n .bss v, 4\n .bss w, 2\nbuf .usect \"ram\", 10, 200h\nbuf2 .usect \"ram\", 6\n .text\n MOV &w,R5\n"
    " MOV #buf2,R6\n",
    // Long immediates the assembler would fold, and register 3 as a destination.
    " .text\n .word 4035h, 0, 4035h, 1, 4035h, 0FFFFh, 4035h, 8, 4503h, 12B0h, 4\n",
    // A byte before an instruction, and a label at the end of its section.
    " .global e\n .text\n .byte 1\n NOP\n .byte 2\ne:\n",
    // Every emulated form and both rotations of memory.
    " .text\n ADC R5\n DADC.B 2(R5)\n SBC &200h\n TST R5\n DEC R5\n INCD.B R5\n INV R5\n SETC\n EINT\n RLA @R5\n"
    " RLC.B @R5+\n RLA 4(R5)\n POP R5\n RET\n BR #1234h\n BR @R5+\n NOP\n RETI\n",
    // A section of data words that happen to look like instructions.
    " .data\n .word 4035h, 1234h, 3FFFh, 1300h\n .byte 1\n",
    // Load addresses from .label, exported and not, named by relocations.
    " .global ld, gl\n .sect \"x\"\n NOP\n .label ld\n .label lo\n NOP\n .text\n MOV #ld,R5\n MOV #lo+2,R6\n"
    " .data\n .label gl\n .word 1\n",
    // Space reserved inside initialized sections, and an empty named one.
    " .sect \"z\"\n .space 4\n .word 1\n .sect \"empty\"\n",
    // Register 3 as an index register, the index relocated: words, the second an expression.
    " .text\nx: NOP\n .word 0E6B3h, x+4\n .word 40B3h, x, e\n .ref e\n",
    // Data in code that a first reading would join to the instruction after
    // it, leaving a program-counter-relative word on its own; with a second
    // extension word; an external register, which makes @gr+ read as #x.
    " .ref e\n .globreg gr\n .text\n .word 4035h\n MOV e,R6\n .word 4035h\n MOV #1234h,x\n BIT.B @gr+,x\n"
    " SUBC @gr+,&1\n TST x\n PUSH @gr+\n MOV x,R5\nx: NOP\n",
    // Names a macro call numbers (name?): labels of two calls, an absolute
    // symbol and an external of later calls, calls that number nothing
    // between them, and a name outside any call (number 0).
    "mk .macro v\n .global ent?\nent? MOV #v,R15\n .endm\nnone .macro\n .endm\nab .macro\n .global k?\nk? .set 7\n .endm\n"
    "ex .macro\n .ref x?\n .endm\n .text\n mk 1234h\n mk 5\n none\n none\n ab\n ex\n .global top?\ntop? NOP\n"
    " .bss b,2\n .data\n .word 1\n",
};

TEST(SourceWriter, SourcesReassembleToTheSameObject) {
  for (const char* source : round_trip_cases) {
    SCOPED_TRACE(source);
    AsmFixture f;
    ASSERT_EQ(0, f.assemble(source)) << f.console();
    ASSERT_TRUE(f.messages().empty()) << f.console();
    std::string written, log;
    std::string again = reassembled(f.file("t.obj"), &written, &log);
    ASSERT_FALSE(again.empty()) << log << "\n--- source:\n" << written;
    EXPECT_EQ(object_essentials(f.file("t.obj")), object_essentials(again)) << written;
  }
}

// Every 16-bit word as the first of an instruction, with two extension
// words after it: whatever the disassembler makes of them in source form
// (instructions where they come back the same, .word where not) assembles
// to the same bytes.
TEST(SourceWriter, EveryFirstWordReassembles) {
  std::string source = " .text\n";
  for (uint32_t w = 0; w <= 0xFFFF; ++w) source += strprintf(" .word 0%04Xh, 1234h, 5678h\n", w);
  AsmFixture f;
  ASSERT_EQ(0, f.assemble(source)) << f.console();
  std::string written, log;
  std::string again = reassembled(f.file("t.obj"), &written, &log);
  ASSERT_FALSE(again.empty()) << log;
  EXPECT_TRUE(object_essentials(f.file("t.obj")) == object_essentials(again));
  // Most of them are instructions: the round trip did not just copy words.
  size_t words = 0;
  for (size_t at = written.find(".word"); at != std::string::npos; at = written.find(".word", at + 1)) ++words;
  EXPECT_LT(words, 20000u);
  EXPECT_GT(words, 1000u);
}

// The first difference between two long texts, with what follows it.
void expect_same_text(const std::string& expected, const std::string& actual) {
  size_t at = static_cast<size_t>(
      std::mismatch(expected.begin(), expected.end(), actual.begin(), actual.end()).first - expected.begin());
  EXPECT_EQ(expected.substr(at, 300), actual.substr(at, 300)) << "at byte " << at;
}

// `source` without the lines the assembler reports on, taken out again
// until what is left assembles cleanly; empty when that takes too long.
std::string without_refused_lines(std::string source) {
  for (int round = 0; round < 8; ++round) {
    AsmFixture f;
    f.assemble(source);
    std::vector<std::string> refused = f.messages_by_line();
    if (refused.empty() && f.status == 0) return source;
    std::set<int> numbers;
    for (const std::string& m : refused) numbers.insert(std::stoi(m));
    std::istringstream in(source);
    std::string line, rest;
    for (int number = 1; std::getline(in, line); ++number) {
      if (!numbers.count(number)) rest += line + "\n";
    }
    if (rest == source) break;
    source = rest;
  }
  return "";
}

// The statements between the lines `from` and `to`, labels left out.
int statements_between(const std::string& source, const std::string& from, const std::string& to) {
  std::istringstream in(source);
  std::string line;
  int count = 0;
  bool inside = false;
  while (std::getline(in, line)) {
    if (line == to) break;
    if (inside && !line.empty() && line.back() != ':') ++count;
    if (line == from) inside = true;
  }
  return count;
}

// Random statements in the encoder tests' surroundings, with their symbols
// of every kind (an external, an external register, a load label, labels
// of other sections, absolute symbols, register symbols): those the
// assembler takes come back the same. The operands of random_body are
// mostly refused; those of random_instructions mostly taken, and their
// jumps near the start reach below the section.
TEST(SourceWriter, RandomStatementsReassemble) {
  std::vector<std::string> mnemonics;
  for (const InstructionRow& row : instruction_rows()) {
    mnemonics.push_back(row.mnemonic);
    if (row.word_byte) mnemonics.push_back(std::string(row.mnemonic) + ".B");
  }
  std::mt19937 rng(20261);
  int statements = 0;
  for (int run = 0; run < 200; ++run) {
    std::string body = run % 2 ? random_body(rng, mnemonics, 60) : random_instructions(rng, 60);
    std::string source = without_refused_lines(std::string(PRELUDE) + "CASE:\n" + body + POSTLUDE);
    SCOPED_TRACE(source);
    ASSERT_FALSE(source.empty());
    statements += statements_between(source, "CASE:", "AFTER:");
    AsmFixture f;
    ASSERT_EQ(0, f.assemble(source));
    std::string written, log;
    std::string again = reassembled(f.file("t.obj"), &written, &log);
    ASSERT_FALSE(again.empty()) << log << "\n--- source:\n" << written;
    EXPECT_EQ(object_essentials(f.file("t.obj")), object_essentials(again)) << written;
  }
  EXPECT_GT(statements, 4000);
}

// Sources from the bench's generator, of each variant, assembled as they
// stand, with local symbols in the object, and with the constant generator
// making 4 and 8 for one-operand instructions (which the source then
// writes as words).
TEST(SourceWriter, GeneratedBenchSourcesReassemble) {
  for (const char* variant : {"default", "labels", "comments"}) {
    std::string source = generated_source(20000, variant);
    ASSERT_GT(source.size(), 400000u) << variant;
    const std::vector<std::string> option_sets[] = {{}, {"-s"}, {"-g"}};
    for (const std::vector<std::string>& args : option_sets) {
      SCOPED_TRACE(std::string(variant) + (args.empty() ? "" : " " + args[0]));
      AsmFixture f;
      ASSERT_EQ(0, f.assemble(source, args)) << f.console();
      std::string written, log;
      std::string again = reassembled(f.file("t.obj"), &written, &log);
      ASSERT_FALSE(again.empty()) << log;
      expect_same_text(object_essentials(f.file("t.obj")), object_essentials(again));
    }
  }
}

// The lines of object_essentials that give the sections and their bytes.
std::string section_bytes(const std::string& essentials) {
  std::istringstream in(essentials);
  std::string line, out;
  while (std::getline(in, line)) {
    if (line.rfind("  relocation", 0) != 0 && line.rfind("symbol ", 0) != 0) out += line + "\n";
  }
  return out;
}

// What no source can make again is named, one line each, and the rest is
// still written: the source assembles cleanly to the same bytes. Objects
// the assembler does not make are the assembler's with an entry changed.
TEST(SourceWriter, NamesWhatItCannotWrite) {
  struct Case {
    const char* source;
    void (*change)(ObjectFile&);  ///< or null
    std::vector<std::string> unwritten;
  } cases[] = {
      // A name a macro call numbers can be made, but not written in an operand.
      {"mk .macro\n .ref ext?\n MOV #ext?,R5\n MOV ext?,R6\n .endm\n .text\n mk\n", nullptr,
       {"ext.1 cannot be written as a source name"}},
      // A load label cannot be set at the end, where the numbered names are made.
      {"mk .macro\n .global ll?\n .label ll?\n .endm\n .text\n NOP\n mk\n", nullptr,
       {"ll.1 cannot be written as a source name"}},
      // A name with a blank, from some other tool: declared nowhere, and the
      // relocations to it lost.
      {" .ref e\n .global a\n .text\na: MOV #e,R5\n .word e\n",
       [](ObjectFile& f) {
         for (ObjectSymbol& s : f.symbols) {
           if (s.name == "e" || s.name == "a") s.name = s.name == "e" ? "e x" : "a b";
         }
       },
       {"a b cannot be written as a source name", "e x cannot be written as a source name"}},
      // An export in a section the file does not have.
      {" .global a, b\n .text\na: NOP\nb: NOP\n",
       [](ObjectFile& f) {
         for (ObjectSymbol& s : f.symbols) {
           if (s.name == "a") s.scnum = 7;
         }
       },
       {"a cannot be written: the file has no section 7"}},
      // A program-counter-relative word that is no operand of an instruction.
      {" .text\n .word 0FFFCh\n",
       [](ObjectFile& f) { f.sections[0].relocs.push_back({0, SYMNDX_OWN_SECTION, 0, R_PCREL}); },
       {"section .text: relocation R_PCREL at 0000h to .text cannot be written"}},
      // A relocation in a section without bytes, one to a defined symbol (the
      // assembler would name its section), two on one word.
      {" .global a\n .ref e\n .bss b,4\n .text\na: MOV #a,R5\n MOV #e,R6\n",
       [](ObjectFile& f) {
         f.sections[2].relocs.push_back({2, SYMNDX_OWN_SECTION, 0, R_RELWORD});
         for (const ObjectSymbol& s : f.symbols) {
           if (s.name == "a") f.sections[0].relocs[0].symndx = static_cast<uint16_t>(s.index);
         }
         f.sections[0].relocs.push_back(f.sections[0].relocs[1]);
       },
       {"section .text: relocation R_RELWORD at 0002h to a cannot be written",
        "section .text: relocation R_RELWORD at 0006h to e cannot be written",
        "section .bss: relocation R_RELWORD at 0002h to .bss cannot be written"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    AsmFixture f;
    ASSERT_EQ(0, f.assemble(c.source)) << f.console();
    ObjectFile file;
    std::string error;
    ASSERT_TRUE(read_object_file(f.file("t.obj"), file, error)) << error;
    if (c.change) c.change(file);
    std::vector<std::string> unwritten;
    std::string written = write_source(file, "t.obj", unwritten);
    EXPECT_EQ(c.unwritten, unwritten) << written;
    AsmFixture again;
    again.host.files["r.asm"] = written;
    ASSERT_EQ(0, again.run({"r.asm", "r.obj"})) << again.console() << written;
    EXPECT_TRUE(again.messages().empty()) << again.console();
    EXPECT_EQ(section_bytes(object_essentials(f.file("t.obj"))), section_bytes(object_essentials(again.file("r.obj"))))
        << written;
  }
}

// What the source declares and how it selects its sections.
TEST(SourceWriter, DeclarationsAndSections) {
  AsmFixture f;
  ASSERT_EQ(0, f.assemble(" .global a, k\n .ref e\nk .set 5\n .text\na: MOV #e,R6\n JMP a\n"
                          " .sect \"vec\", 0FFFEh\n .word a\n .bss v, 4\n"));
  ObjectFile file;
  std::string error;
  ASSERT_TRUE(read_object_file(f.file("t.obj"), file, error)) << error;
  std::vector<std::string> unwritten;
  EXPECT_EQ("; t.obj, disassembled by tavdump\n"
            "        .global a\n"
            "        .global k\n"
            "k       .set    5\n"
            "        .ref    e\n"
            "        .text\n"
            "__s1:\n"
            "a:\n"
            "        MOV     #e,R6\n"
            "        JMP     a  ; 0000h\n"
            "        .data\n"
            "__s2:\n"
            "        .bss    __s3,4\n"
            "        .sect   \"vec\",0FFFEh\n"
            "__s4:\n"
            "        .word   a\n",
            write_source(file, "t.obj", unwritten));
  EXPECT_TRUE(unwritten.empty());
}

}  // namespace
