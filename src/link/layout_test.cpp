#include "link/layout.h"

#include <gtest/gtest.h>

#include "base/format.h"
#include "link_fixture.h"

namespace {

const char* const every_kind =
    "        .global start\n"
    "        .text\n"
    "start   MOV     #__data_load,R4\n"
    "        .data\n"
    "        .word   1, 2, 3\n"
    "        .bss    var,3\n"
    "        .sect   \"consts\"\n"
    "        .byte   9\n"
    "buf     .usect  \"buffers\",8\n"
    "        .sect   \"vectors\",0FFFEh\n"
    "        .word   start\n"
    "        .sect   \"tables\"\n"
    "        .word   7\n";

// The built-in layout: .text in ROM, then the named initialized sections
// in the order they appear, .data in RAM loaded after them in ROM, .bss and
// the .usect sections in RAM, fixed sections where they are; the symbols a
// start-up routine needs to copy .data and clear .bss.
TEST(Layout, DefaultLayoutPlacesEachKindOfSection) {
  LinkFixture f;
  f.add_module("m.obj", std::string(" .ref __data_load\n") + every_kind);
  ASSERT_EQ(0, f.link({"m.obj"})) << f.errors();
  ObjectFile exe = f.object();
  EXPECT_EQ(
      ".text C000 C000 4\n"
      "consts C004 C004 1\n"
      "tables C006 C006 2\n"
      ".data 0200 C008 6\n"
      ".bss 0206 0206 3 bss\n"
      "buffers 020A 020A 8 bss\n"
      "vectors FFFE FFFE 2\n",
      sections_of(exe));
  EXPECT_EQ(0x0200u, symbol_value(exe, "__data_start"));
  EXPECT_EQ(0x0206u, symbol_value(exe, "__data_end"));
  EXPECT_EQ(0xC008u, symbol_value(exe, "__data_load"));
  EXPECT_EQ(0x0206u, symbol_value(exe, "__bss_start"));
  EXPECT_EQ(0x0212u, symbol_value(exe, "__bss_end"));
  EXPECT_EQ(0x0A00u, symbol_value(exe, "__stack"));
  EXPECT_EQ("34 40 08 C0", hex(find_section(exe, ".text")->data));
  EXPECT_EQ("00 C0", hex(find_section(exe, "vectors")->data));
}

// A fixed section keeps its address: matched by a script it moves the
// location counter there, at the start of a section without an address of
// its own; an odd address left by BYTE makes the next piece wait a byte.
TEST(Layout, FixedSectionsMoveTheLocationCounter) {
  LinkFixture f;
  f.add_module("v.obj", " .sect \"reset\",0FFFEh\n .word 1234h\n .sect \"nmi\",0FFFCh\n .word 5678h\n");
  f.add_module("m.obj", " .text\n NOP\n");
  f.host.files["t.ld"] =
      "MEMORY { ROM : ORIGIN = 0xC000, LENGTH = 0x3FE0  VEC : ORIGIN = 0xFFE0, LENGTH = 0x20 }\n"
      "SECTIONS {\n"
      "  .text : { *(.text) BYTE(0xEE) m.obj(.text) } > ROM\n"
      "  .vectors : { *(nmi) *(reset) } > VEC\n"
      "}\n";
  ASSERT_EQ(0, f.link({"v.obj", "m.obj", "-T", "t.ld"})) << f.errors();
  ObjectFile exe = f.object();
  EXPECT_EQ(".text C000 C000 3\n.vectors FFFC FFFC 4\n", sections_of(exe));
  EXPECT_EQ("03 43 EE", hex(find_section(exe, ".text")->data));
  EXPECT_EQ("78 56 34 12", hex(find_section(exe, ".vectors")->data));

  LinkFixture below;
  below.host.files = f.host.files;
  below.host.files["t.ld"] = "SECTIONS { .text 0xC000 : { *(.text) } .vectors : { *(reset) *(nmi) } }\n";
  EXPECT_EQ(1, below.link({"v.obj", "m.obj", "-T", "t.ld"}));
  EXPECT_EQ(
      "tavlink: error: v.obj:(nmi+0x0): fixed section at 0xfffc lies below the location counter 0x10000 in "
      "'.vectors'\n",
      below.errors());
}

// Gaps take the fill pattern in force, high byte first from each gap's
// start; BYTE and SHORT put data of their own; NOLOAD and AT change what
// is loaded and where.
TEST(Layout, FillsDataNoloadAndLoadAddresses) {
  LinkFixture f;
  f.add_module("m.obj", " .text\n NOP\n .data\n .word 0BEEFh\n .bss b,4\n");
  f.host.files["t.ld"] =
      "SECTIONS {\n"
      "  .text 0xC000 : { BYTE(0x12) . = ALIGN(4); SHORT(0x3456) FILL(0xA5B6) . += 3; *(.text) } =0x1122\n"
      "  .data 0x0200 : AT(0xD000) { *(.data) }\n"
      "  .bss (NOLOAD) : { *(.bss) }\n"
      "  .stack : { . += 0x10; }\n"
      "}\n";
  ASSERT_EQ(0, f.link({"m.obj", "-T", "t.ld"})) << f.errors();
  ObjectFile exe = f.object();
  EXPECT_EQ(".text C000 C000 12\n.data 0200 D000 2\n.bss 0202 0202 4 bss\n.stack 0206 0206 16 bss\n", sections_of(exe));
  // 12, a gap of 3 in 11 22, 3456, a gap of 3 in A5 B6 then 1 to make the
  // piece even, again from the pattern's high byte.
  EXPECT_EQ("12 11 22 11 56 34 A5 B6 A5 A5 03 43", hex(find_section(exe, ".text")->data));
}

// PROVIDE defines a symbol only when something refers to it and nothing
// else defines it; --defsym takes an expression of the script.
TEST(Layout, ProvideAndDefsym) {
  LinkFixture f;
  f.add_module("m.obj", " .ref __heap, base, own\n .text\n .word __heap, base, own\n");
  f.add_module("own.obj", " .global own\n .text\nown .word 0\n");
  f.host.files["t.ld"] =
      "MEMORY { RAM : ORIGIN = 0x0200, LENGTH = 0x800 }\n"
      "SECTIONS { .text 0xC000 : { *(.text) }\n"
      "  PROVIDE(__heap = 0x0300); PROVIDE(unused = 1); PROVIDE(own = 5); }\n";
  ASSERT_EQ(0, f.link({"m.obj", "own.obj", "-T", "t.ld", "--defsym", "base=ORIGIN(RAM)+0x10*2"})) << f.errors();
  ObjectFile exe = f.object();
  EXPECT_EQ("00 03 20 02 06 C0 00 00", hex(find_section(exe, ".text")->data));
  EXPECT_FALSE(has_symbol(exe, "unused"));
  EXPECT_EQ(0x0220u, symbol_value(exe, "base"));
}

// A value used before the statement that sets it (a later section's size,
// a symbol assigned further down) comes from the walk before; the walks
// go on until two agree, and a layout that never settles is a fault.
TEST(Layout, ForwardReferencesSettle) {
  LinkFixture f;
  f.add_module("m.obj", " .text\n NOP\n");
  f.host.files["t.ld"] =
      "SECTIONS {\n"
      "  .a 0xC000 : { SHORT(SIZEOF(.b)) SHORT(later) *(.text) }\n"
      "  .b : { . += 6; }\n"
      "  later = ADDR(.b) + 1;\n"
      "}\n";
  ASSERT_EQ(0, f.link({"m.obj", "-T", "t.ld"})) << f.errors();
  EXPECT_EQ("06 00 07 C0 03 43", hex(find_section(f.object(), ".a")->data));

  // .b grows with .a, which is as large as .b was in the walk before.
  f.host.files["t.ld"] = "x = SIZEOF(.b);\nSECTIONS { .a 0xC000 : { . += x; } .b : { . += ADDR(.b) - 0xC000 + 2; } }\n";
  EXPECT_EQ(1, f.link({"m.obj", "-T", "t.ld"}));
  EXPECT_EQ("tavlink: error: the layout does not settle after 8 passes over the script\n", f.errors());
}

}  // namespace
