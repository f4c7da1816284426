#include "link/relocatable.h"

#include <gtest/gtest.h>

#include <set>

#include "asm_fixture.h"
#include "coff/reader.h"
#include "link_fixture.h"

namespace {

// One program as two modules and as one source. The modules call each
// other, read each other's data, reach data through an absolute and a
// PC-relative operand and keep a reset vector at a fixed address.
const std::string text1 =
    "start   MOV     #msg,R12\n"
    "loop    MOV.B   @R12+,R15\n"
    "        TST.B   R15\n"
    "        JEQ     done\n"
    "        CALL    #putc\n"
    "        JMP     loop\n"
    "done    INC     &count\n"
    "        JMP     $\n";
const std::string data1 =
    "msg     .string \"hi\"\n"
    "        .byte   0\n";
const std::string text2 =
    "putc    MOV.B   R15,&0100h\n"
    "        ADD     #1,count\n"
    "        MOV     table,R5\n"
    "        RET\n";
const std::string data2 =
    "table   .word   putc, count\n"
    "count   .word   0\n";
const std::string vectors = "        .sect   \"vectors\",0FFFEh\n        .word   start\n";

const std::string module1 =
    "        .global start\n        .ref putc, count\n        .text\n" + text1 + "        .data\n" + data1 + vectors;
const std::string module2 = "        .global putc, count\n        .text\n" + text2 + "        .data\n" + data2;

// The single source: the modules' text one after the other, then their
// data (the second at an even address), with or without origins.
std::string single_source(bool origins) {
  return (origins ? "        .text   0C000h\n" : "        .text\n") + text1 + text2 +
         (origins ? "        .data   0200h\n" : "        .data\n") + data1 + "        .even\n" + data2 + vectors;
}

std::string section_data(const ObjectFile& f, const char* name) {
  const ObjectSection* s = find_section(f, name);
  return s ? hex(s->data) : "(no section " + std::string(name) + ")";
}

ObjectFile read(const std::string& bytes) {
  ObjectFile f;
  std::string error;
  EXPECT_TRUE(read_object_file(bytes, f, error)) << error;
  return f;
}

// Linked, the modules give the bytes the one source gives with origins.
TEST(Relocatable, SplitProgramLinksToItsSingleSourceBytes) {
  LinkFixture f;
  f.add_module("m1.obj", module1);
  f.add_module("m2.obj", module2);
  ASSERT_EQ(0, f.link({"m1.obj", "m2.obj"})) << f.errors();
  ObjectFile exe = f.object();
  ObjectFile single = read(assemble_object(single_source(true)));
  for (const char* name : {".text", ".data", "vectors"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(section_data(single, name), section_data(exe, name));
    EXPECT_EQ(find_section(single, name)->vaddr, find_section(exe, name)->vaddr);
  }
}

// -r merges the modules into one object: its sections hold what the one
// source without origins assembles to, and it keeps every relocation, now
// against the merged sections or the symbols.
TEST(Relocatable, MergedObjectHoldsTheSingleSourceBytes) {
  LinkFixture f;
  f.add_module("m1.obj", module1);
  f.add_module("m2.obj", module2);
  ASSERT_EQ(0, f.link({"-r", "m1.obj", "m2.obj", "-o", "r.obj"})) << f.errors();
  ObjectFile merged = f.object("r.obj");
  ObjectFile single = read(assemble_object(single_source(false)));
  EXPECT_EQ(COFF_FILE_FLAGS, merged.flags);
  EXPECT_TRUE(merged.optional_header.empty());
  for (const char* name : {".text", ".data", "vectors"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(section_data(single, name), section_data(merged, name));
    EXPECT_EQ(find_section(single, name)->vaddr, find_section(merged, name)->vaddr);
  }
  const ObjectSection& text = *find_section(merged, ".text");
  size_t of_m1 = find_section(read(f.file("m1.obj")), ".text")->relocs.size();
  size_t of_m2 = find_section(read(f.file("m2.obj")), ".text")->relocs.size();
  ASSERT_EQ(of_m1 + of_m2, text.relocs.size());
  // m2's first relocation (&0100h is none; count's) moved by m1's 22 bytes.
  EXPECT_EQ(find_section(read(f.file("m2.obj")), ".text")->relocs[0].vaddr + 22, text.relocs[of_m1].vaddr);
  // putc was an external of m1; now a global of the object, named by the relocation.
  const ObjectSymbol* putc = object_symbol_at(merged, text.relocs[1].symndx);
  ASSERT_NE(nullptr, putc);
  EXPECT_EQ("putc", putc->name);
  EXPECT_EQ(22u, putc->value);
  EXPECT_EQ(1, putc->scnum);
}

// -r, then an absolute link, gives the image a direct link gives.
TEST(Relocatable, ThenLinkedGivesTheDirectImage) {
  LinkFixture f;
  f.add_module("m1.obj", module1);
  f.add_module("m2.obj", module2);
  ASSERT_EQ(0, f.link({"m1.obj", "m2.obj", "--rom", "direct.txt", "--ihex", "direct.hex"})) << f.errors();
  ASSERT_EQ(0, f.link({"-r", "m1.obj", "m2.obj", "-o", "r.obj"})) << f.errors();
  ASSERT_EQ(0, f.link({"r.obj", "-o", "b.out", "--rom", "twice.txt", "--ihex", "twice.hex"})) << f.errors();
  EXPECT_EQ(f.file("direct.txt"), f.file("twice.txt"));
  EXPECT_EQ(f.file("direct.hex"), f.file("twice.hex"));
  EXPECT_EQ(f.file("a.out"), f.file("b.out"));
}

// What nothing defines stays a reference; a later link meets it.
TEST(Relocatable, UndefinedReferencesStay) {
  LinkFixture f;
  f.add_module("m1.obj", module1);
  ASSERT_EQ(0, f.link({"-r", "m1.obj", "-o", "r.obj"})) << f.errors();
  ObjectFile merged = f.object("r.obj");
  std::set<std::string> refs;
  for (const ObjectSymbol& s : merged.symbols) {
    if (s.sclass == C_EXT && s.scnum == SCN_UNDEFINED) refs.insert(s.name);
  }
  EXPECT_EQ(std::set<std::string>({"putc", "count"}), refs);
  f.add_module("m2.obj", module2);
  ASSERT_EQ(0, f.link({"r.obj", "m2.obj", "--rom", "late.txt"})) << f.errors();
  ASSERT_EQ(0, f.link({"m1.obj", "m2.obj", "--rom", "direct.txt"})) << f.errors();
  EXPECT_EQ(f.file("direct.txt"), f.file("late.txt"));
}

// One name cannot stand for bytes in one object and for uninitialized
// room in another: the merged section would be neither.
TEST(Relocatable, KindsOfOneNameDoNotMix) {
  LinkFixture f;
  f.add_module("a.obj", " .sect \"x\"\n .word 1\n");
  f.add_module("b.obj", "buf .usect \"x\",4\n");
  EXPECT_EQ(1, f.link({"-r", "a.obj", "b.obj", "-o", "r.obj"}));
  EXPECT_EQ("tavlink: error: b.obj:(x): uninitialized and initialized sections of one name cannot be merged\n",
            f.errors());
  EXPECT_FALSE(f.host.has("r.obj"));
}

}  // namespace
