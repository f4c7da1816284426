#include "link/layout.h"

#include <gtest/gtest.h>

#include "base/format.h"
#include "link_fixture.h"

namespace {

/// "name run load size" of each section of an executable, one a line.
std::string sections_of(const ObjectFile& f) {
  std::string out;
  for (const ObjectSection& s : f.sections) {
    out += strprintf("%s %04X %04X %u%s\n", s.name.c_str(), s.vaddr, s.paddr, s.size,
                     (s.flags & SECTION_FLAG_BSS) ? " bss" : "");
  }
  return out;
}

uint32_t symbol_value(const ObjectFile& f, const std::string& name) {
  for (const ObjectSymbol& s : f.symbols) {
    if (s.name == name) return s.value;
  }
  ADD_FAILURE() << "no symbol " << name;
  return 0;
}

bool has_symbol(const ObjectFile& f, const std::string& name) {
  for (const ObjectSymbol& s : f.symbols) {
    if (s.name == name) return true;
  }
  return false;
}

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
  EXPECT_EQ("tavlink: error: v.obj:(nmi+0x0): fixed section at 0xfffc lies below the location counter 0x10000 in "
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
  EXPECT_EQ(".text C000 C000 12\n.data 0200 D000 2\n.bss 0202 0202 4 bss\n.stack 0206 0206 16 bss\n",
            sections_of(exe));
  // 12, a gap of 3 in 11 22, 3456, a gap of 3 in A5 B6 then 1 to make the
  // piece even, again from the pattern's high byte.
  EXPECT_EQ("12 11 22 11 56 34 A5 B6 A5 A5 03 43", hex(find_section(exe, ".text")->data));
}

// Input sections go to the first statement that takes them, in link
// order within one statement; /DISCARD/ drops what it takes.
TEST(Layout, FirstMatchingStatementTakesASection) {
  LinkFixture f;
  f.add_module("a.obj", " .text\n .word 0A1h\n .sect \"x1\"\n .word 0A2h\n .sect \"junk\"\n .word 0\n");
  f.add_module("b.obj", " .text\n .word 0B1h\n .sect \"x1\"\n .word 0B2h\n");
  f.host.files["t.ld"] =
      "SECTIONS {\n"
      "  .first 0xC000 : { b.obj(.text x*) }\n"
      "  .rest : { *(.text x1) }\n"
      "  /DISCARD/ : { *(junk) }\n"
      "}\n";
  ASSERT_EQ(0, f.link({"a.obj", "b.obj", "-T", "t.ld"})) << f.errors();
  ObjectFile exe = f.object();
  EXPECT_EQ(".first C000 C000 4\n.rest C004 C004 4\n", sections_of(exe));
  EXPECT_EQ("B1 00 B2 00", hex(find_section(exe, ".first")->data));
  EXPECT_EQ("A1 00 A2 00", hex(find_section(exe, ".rest")->data));
}

// Sections no statement takes: placed after the last output section of
// their kind's region (and named), with a warning, or refused.
TEST(Layout, OrphansPlacedWarnedOrRefused) {
  std::string module = " .text\n NOP\n .sect \"consts\"\n .word 1\nbuf .usect \"scratch\",2\n .sect \"empty\"\n";
  std::string script =
      "MEMORY { ROM (rx) : ORIGIN = 0xC000, LENGTH = 0x1000  RAM (rwx) : ORIGIN = 0x200, LENGTH = 0x100 }\n"
      "SECTIONS { .text : { *(.text) } > ROM  .bss : { *(.bss) } > RAM  .tail : { BYTE(1) } > ROM }\n";
  struct Case {
    const char* handling;
    int status;
    const char* errors;
  } cases[] = {
      {"place", 0, ""},
      {"warn", 0,
       "tavlink: warning: m.obj:(consts): orphan section 'consts' placed in an output section of its name\n"
       "tavlink: warning: m.obj:(scratch): orphan section 'scratch' placed in an output section of its name\n"},
      {"error", 1,
       "tavlink: error: m.obj:(consts): orphan section 'consts' is placed by no statement of the script\n"
       "tavlink: error: m.obj:(scratch): orphan section 'scratch' is placed by no statement of the script\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.handling);
    LinkFixture f;
    f.add_module("m.obj", module);
    f.host.files["t.ld"] = script;
    EXPECT_EQ(c.status, f.link({"m.obj", "-T", "t.ld", std::string("--orphan-handling=") + c.handling}));
    EXPECT_EQ(c.errors, f.errors());
    if (c.status != 0) continue;
    // .text's region is ROM: consts follows the last section there,
    // .tail; scratch follows .bss, the last in RAM. "empty" is left out.
    EXPECT_EQ(".text C000 C000 2\nscratch 0200 0200 2 bss\n.tail C002 C002 1\nconsts C004 C004 2\n",
              sections_of(f.object()));
  }
}

// --gc-sections keeps what the entry, KEEP, fixed sections and the
// script's symbols reach through relocations, and nothing else; a
// reference from a section it drops is no fault.
TEST(Layout, GcSectionsKeepsWhatIsReached) {
  LinkFixture f;
  f.add_module("main.obj",
               " .global start\n .ref used\n .text\nstart CALL #used\n"
               " .sect \"vectors\",0FFFEh\n .word start\n");
  f.add_module("lib.obj",
               " .global used, unused, kept, named\n .ref nowhere\n"
               " .sect \"used\"\nused MOV #table,R5\n RET\n .sect \"table\"\ntable .word 1\n"
               " .sect \"unused\"\nunused CALL #nowhere\n"
               " .sect \"keepme\"\nkept .word 2\n"
               " .sect \"named\"\nnamed .word 3\n");
  f.host.files["t.ld"] =
      "SECTIONS { .text 0xC000 : { *(.text used table unused) KEEP(*(keepme)) *(named) } x = named; }\n";
  ASSERT_EQ(0, f.link({"main.obj", "lib.obj", "-T", "t.ld", "--gc-sections", "-Map", "a.map"})) << f.errors();
  ObjectFile exe = f.object();
  EXPECT_EQ(".text C000 C000 16\nvectors FFFE FFFE 2\n", sections_of(exe));
  EXPECT_TRUE(has_symbol(exe, "used"));
  EXPECT_FALSE(has_symbol(exe, "unused"));
  EXPECT_EQ(0xC00Cu, symbol_value(exe, "kept"));
  EXPECT_EQ(0xC00Eu, symbol_value(exe, "named"));
  EXPECT_EQ(std::string::npos, f.file("a.map").find("lib.obj(unused)"));

  // Without it, the reference of the unused routine must be met.
  EXPECT_EQ(1, f.link({"main.obj", "lib.obj", "-T", "t.ld"}));
  EXPECT_EQ("tavlink: error: lib.obj:(unused+0x2): undefined reference to 'nowhere'\n", f.errors());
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
  f.host.files["t.ld"] =
      "x = SIZEOF(.b);\nSECTIONS { .a 0xC000 : { . += x; } .b : { . += ADDR(.b) - 0xC000 + 2; } }\n";
  EXPECT_EQ(1, f.link({"m.obj", "-T", "t.ld"}));
  EXPECT_EQ("tavlink: error: the layout does not settle after 8 passes over the script\n", f.errors());
}

}  // namespace
