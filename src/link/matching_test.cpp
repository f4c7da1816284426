#include "link/matching.h"

#include <gtest/gtest.h>

#include "link_fixture.h"

namespace {

// Input sections go to the first statement that takes them, in link
// order within one statement; /DISCARD/ drops what it takes.
TEST(Matching, FirstMatchingStatementTakesASection) {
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
TEST(Matching, OrphansPlacedWarnedOrRefused) {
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
TEST(Matching, GcSectionsKeepsWhatIsReached) {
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

}  // namespace
