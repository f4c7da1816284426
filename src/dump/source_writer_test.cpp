#include "dump/source_writer.h"

#include <gtest/gtest.h>

#include "asm_fixture.h"
#include "base/format.h"
#include "object_compare.h"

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

// What the source declares and how it selects its sections.
TEST(SourceWriter, DeclarationsAndSections) {
  AsmFixture f;
  ASSERT_EQ(0, f.assemble(" .global a, k\n .ref e\nk .set 5\n .text\na: MOV #e,R6\n JMP a\n"
                          " .sect \"vec\", 0FFFEh\n .word a\n .bss v, 4\n"));
  ObjectFile file;
  std::string error;
  ASSERT_TRUE(read_object_file(f.file("t.obj"), file, error)) << error;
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
            write_source(file, "t.obj"));
}

}  // namespace
