/*
 * Runs whole links over files held in memory and compares the exit status, the exact messages and
 * the files left behind. The cases build objects from assembly source, plant scripts in the
 * fixture's host, link, and read the results back from the same fixture. Most share a few small
 * modules whose sizes fix the addresses in the expected texts, so changing a module means working
 * those out again.
 */
#include "link/run.h"

#include <gtest/gtest.h>

#include <optional>

#include "base/banner.h"
#include "link_fixture.h"
#include "output/rom_image.h"

namespace {

// Modules most cases use: "caller" calls "f", which "callee" defines, and
// keeps a word of data; "lone" refers to "f" and defines nothing.
void add_modules(LinkFixture& f) {
  // The .text here is 6 bytes, a CALL of 4 and a JMP of 2, and callee's is 4. Together they take
  // 10: from 0xC000 the counter ends at 0xC00A, and a ROM of 8 bytes overflows by 2. With the 2
  // bytes of .data loaded behind them 12 are needed, 1 more than a ROM of 11 has.
  f.add_module("caller.obj", " .global start\n .ref f\n .text\nstart CALL #f\n JMP start\n .data\n .word 5\n");
  f.add_module("callee.obj", " .global f\n .text\nf RET\n NOP\n");
  // The address follows the 2-byte opcode of CALL, so the undefined reference is reported at
  // .text+0x2.
  f.add_module("lone.obj", " .ref f\n .text\n CALL #f\n");
  // A byte field takes -128 to 255, so big=300 fails in the relocation although the symbol is
  // defined.
  f.add_module("byte.obj", " .ref big\n .data\n .byte big\n");
  f.add_module("named.obj", " .text\n NOP\n .sect \"extra\"\n .word 1\n");
  f.add_module("fixed.obj", " .sect \"vec\",0C000h\n .word 1\n");
}

// Every fault the linker reports, once: the message, the exit status 1,
// and no output file left, neither a new one nor one of an earlier run.
TEST(LinkRun, EveryFaultLeavesNoOutput) {
  struct Case {
    const char* what;
    std::vector<std::string> args;
    // Written to t.ld when set. It need not be a script: the bad magic and truncated rows name
    // t.ld as an input object. Unset means that there is no t.ld, whereas the empty text of the -r
    // row makes an empty file.
    std::optional<std::string> script;
    const char* errors;
  } cases[] = {
      {"missing input", {"nosuch.obj"}, std::nullopt, "tavlink: error: nosuch.obj: cannot open the file\n"},
      {"no input", {}, std::nullopt, "tavlink: error: no input files\n"},
      {"bad magic", {"t.ld"}, "not an object", "tavlink: error: t.ld: bad magic 0x6F6E\n"},
      {"truncated",
       {"t.ld"},
       std::string("\x91\x00\x01\x00", 4),
       "tavlink: error: t.ld: file header truncated: 4 bytes of 20\n"},
      {"unknown option",
       {"-q"},
       std::nullopt,
       "tavlink: error: unknown option '-q' (tavlink --help lists the options)\n"},
      {"two definitions",
       {"caller.obj", "callee.obj", "callee.obj"},
       std::nullopt,
       "tavlink: error: callee.obj:(.text+0x0): multiple definition of 'f'; first defined in callee.obj:(.text+0x0)\n"},
      {"no definition",
       {"lone.obj", "caller.obj"},
       std::nullopt,
       "tavlink: error: lone.obj:(.text+0x2): undefined reference to 'f'\n"
       "tavlink: error: caller.obj:(.text+0x2): undefined reference to 'f'\n"},
      {"out of range",
       {"byte.obj", "--defsym", "big=300"},
       std::nullopt,
       "tavlink: error: byte.obj:(.data+0x0): relocation R_RELBYTE out of range: 300 is not in [-128, 255]; "
       "references big\n"},
      {"script syntax",
       {"caller.obj", "callee.obj", "-T", "t.ld"},
       "SECTIONS {\n  .text : { *(.text) \n}",
       "tavlink: error: t.ld:3:2: expected an output section or an assignment, found end of file\n"},
      {"unknown region",
       {"caller.obj", "callee.obj", "-T", "t.ld"},
       "SECTIONS { .text : { *(.text) } > FLASH }",
       "tavlink: error: t.ld:1:35: unknown memory region 'FLASH'\n"},
      {"unknown section",
       {"caller.obj", "callee.obj", "-T", "t.ld"},
       "x = ADDR(.nosuch);",
       "tavlink: error: t.ld:1:5: unknown section '.nosuch'\n"},
      {"undefined symbol",
       {"caller.obj", "callee.obj", "-T", "t.ld"},
       "x = 1 + y;",
       "tavlink: error: t.ld:1:9: undefined symbol 'y' referenced in expression\n"},
      {"dot backwards",
       {"caller.obj", "callee.obj", "-T", "t.ld"},
       "SECTIONS { .text 0xC000 : { *(.text) . = 0xC000; } }",
       "tavlink: error: t.ld:1:38: '.' moved backwards from 0xc00a to 0xc000\n"},
      {"address out of range",
       {"caller.obj", "callee.obj", "-T", "t.ld"},
       "SECTIONS { . = 0x1000000000; }",
       "tavlink: error: t.ld:1:12: address 0x1000000000 is out of range\n"},
      {"division by zero",
       {"caller.obj", "callee.obj", "-T", "t.ld"},
       "x = 1 / (2 - 2);",
       "tavlink: error: t.ld:1:7: division by zero\n"},
      {"assertion",
       {"caller.obj", "callee.obj", "-T", "t.ld"},
       "ASSERT(SIZEOF(.text) < 4, \".text too large\")",
       "tavlink: error: t.ld:1:1: .text too large\n"},
      {"orphan refused",
       {"named.obj", "--orphan-handling=error"},
       std::nullopt,
       "tavlink: error: named.obj:(extra): orphan section 'extra' is placed by no statement of the script\n"},
      {"region overflow",
       {"caller.obj", "callee.obj", "-T", "t.ld"},
       "MEMORY { ROM : ORIGIN = 0xC000, LENGTH = 8 } SECTIONS { .text : { *(.text) } > ROM .data 0x200 : { *(.data) } "
       "}",
       "tavlink: error: section '.text' will not fit in region 'ROM': overflowed by 2 bytes\n"},
      {"outside region",
       {"caller.obj", "callee.obj", "-T", "t.ld"},
       "MEMORY { ROM : ORIGIN = 0xC000, LENGTH = 0x100 } SECTIONS { .text 0xB000 : { *(.text) } > ROM .data : { "
       "*(.data) } }",
       "tavlink: error: section '.text' [0xb000-0xb009] lies outside region 'ROM' [0xc000-0xc0ff]\n"},
      {"load region overflow",
       {"caller.obj", "callee.obj", "-T", "t.ld"},
       "MEMORY { ROM : ORIGIN = 0xC000, LENGTH = 11 } SECTIONS { .text : { *(.text) } > ROM "
       ".data 0x200 : { *(.data) } AT> ROM }",
       "tavlink: error: section '.data' will not fit in region 'ROM': overflowed by 1 bytes\n"},
      {"overlap",
       {"caller.obj", "callee.obj", "-T", "t.ld"},
       "SECTIONS { .text 0xF000 : { caller.obj(.text) } .t2 0xF004 : { callee.obj(.text) } }",
       "tavlink: error: section '.text' [0xf000-0xf005] overlaps section '.t2' [0xf004-0xf007] by 2 bytes\n"},
      {"load overlap",
       {"caller.obj", "callee.obj", "-T", "t.ld"},
       "SECTIONS { .text 0xF000 : { *(.text) } .data 0x200 : AT(0xF008) { *(.data) } }",
       "tavlink: error: section '.text' [0xf000-0xf009] overlaps section '.data' [0xf008-0xf009] by 2 bytes\n"},
      {"past 0xFFFF",
       {"callee.obj", "-T", "t.ld"},
       "SECTIONS { .text 0xFFFE : { *(.text) } }",
       "tavlink: error: section '.text' [0xfffe-0x10001] lies outside the address space [0x0000-0xffff]\n"},
      {"entry undefined",
       {"caller.obj", "callee.obj", "-e", "main"},
       std::nullopt,
       "tavlink: error: entry symbol 'main' is not defined\n"},
      {"script defines it too",
       {"caller.obj", "callee.obj", "-T", "t.ld"},
       "f = 0xC000;",
       "tavlink: error: callee.obj:(.text+0x0): multiple definition of 'f'; first defined in the linker script\n"},
      {"--defsym defines it too",
       {"caller.obj", "callee.obj", "--defsym", "f=1"},
       std::nullopt,
       "tavlink: error: callee.obj:(.text+0x0): multiple definition of 'f'; first defined in --defsym\n"},
      {"bad --defsym",
       {"caller.obj", "callee.obj", "--defsym", "x=1+"},
       std::nullopt,
       "tavlink: error: --defsym x:1:3: expected an expression, found end of file\n"},
      {"fixed below the counter",
       {"fixed.obj", "-T", "t.ld"},
       "SECTIONS { .v 0xC002 : { *(vec) } }",
       "tavlink: error: fixed.obj:(vec+0x0): fixed section at 0xc000 lies below the location counter 0xc002 in '.v'\n"},
      {"discarded target",
       {"caller.obj", "callee.obj", "-T", "t.ld"},
       "SECTIONS { /DISCARD/ : { callee.obj(.text) } .text 0xC000 : { *(.text) } .data : { *(.data) } }",
       "tavlink: error: caller.obj:(.text+0x2): relocation against 'f', which is in a section left out of the "
       "output\n"},
      {"no script file",
       {"caller.obj", "-T", "none.ld"},
       std::nullopt,
       "tavlink: error: none.ld: cannot open the linker script\n"},
      {"-r with a script",
       {"caller.obj", "-r", "-T", "t.ld"},
       "",
       "tavlink: error: -T cannot be used with -r, which places nothing\n"
       "tavlink: error: -Map cannot be used with -r, which places nothing\n"},
      {"output is an input",
       {"caller.obj", "-o", "caller.obj"},
       std::nullopt,
       "tavlink: error: output file 'caller.obj' is also an input\n"},
      {"output named twice",
       {"caller.obj", "--ihex", "a.map"},
       std::nullopt,
       "tavlink: error: output file 'a.map' is named twice\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LinkFixture f;
    add_modules(f);
    if (c.script) f.host.files["t.ld"] = *c.script;
    f.host.files["a.out"] = "an executable of an earlier run";
    f.host.files["a.map"] = "a map of an earlier run";
    std::set<std::string> before = f.host.file_names();
    std::vector<std::string> args = c.args;
    // Each row asks for a map too, so two outputs are watched. Two rows count on it: -r gets a
    // second error for -Map, and --ihex a.map clashes with this name.
    args.insert(args.end(), {"-Map", "a.map"});
    EXPECT_EQ(1, f.link(args));
    EXPECT_EQ(c.errors, f.errors());
    std::set<std::string> after = f.host.file_names();
    // This goes by the row's name: "output is an input" and "output named twice" begin with
    // "output", "outside region" does not. A new row whose name begins that way is expected to
    // keep the old files.
    bool kept = std::string(c.what).rfind("output", 0) == 0;  // nothing is removed when the names themselves are wrong
    if (!kept) {
      before.erase("a.out");
      before.erase("a.map");
    }
    // Comparing the whole sets also catches a temporary file left behind or an input that was
    // deleted.
    EXPECT_EQ(before, after);
  }
}

// Locations first with --diagnostics=gnu, as editors and CI logs read them.
TEST(LinkRun, GnuDiagnostics) {
  LinkFixture f;
  add_modules(f);
  f.host.files["t.ld"] = "\nx = ADDR(.nosuch);\n";
  // Three stages fail in one run: the script expression, the relocation in lone.obj and the entry
  // symbol. All must be reported, in that order, since a failed layout does not stop the later
  // stages. The last has no place in a file and shows the program's name instead.
  EXPECT_EQ(1, f.link({"lone.obj", "-T", "t.ld", "--diagnostics=gnu", "-e", "main"}));
  EXPECT_EQ(
      "t.ld:2:5: error: unknown section '.nosuch'\n"
      "lone.obj:(.text+0x2): error: undefined reference to 'f'\n"
      "tavlink: error: entry symbol 'main' is not defined\n",
      f.errors());
  // A warning goes to the error output but leaves the status at 0. The text is compared from the
  // first mention of named.obj, so anything written before that does not count.
  EXPECT_EQ(0, f.link({"named.obj", "--orphan-handling=warn", "--diagnostics=gnu"}));
  EXPECT_EQ("named.obj:(extra): warning: orphan section 'extra' placed in an output section of its name\n",
            f.errors().substr(f.errors().find("named.obj")));
}

// A failed write leaves no output at all, those complete included.
TEST(LinkRun, FailedWriteLeavesNoOutput) {
  LinkFixture f;
  add_modules(f);
  // a.hex comes third, after a.out and a.map, so two temporary files are complete when its write
  // fails, and neither may be renamed.
  f.host.write_limit["a.hex"] = 10;
  EXPECT_EQ(1, f.link({"caller.obj", "callee.obj", "-Map", "a.map", "--ihex", "a.hex"}));
  EXPECT_EQ("tavlink: error: a.hex: cannot write the file\n", f.errors());
  for (const std::string& name : f.host.file_names()) EXPECT_TRUE(name.find(".obj") != std::string::npos) << name;

  LinkFixture closing;
  add_modules(closing);
  // Here the failure comes at the renaming. By the time a.map fails a.out has its final name and
  // must be removed again, while a.s19 has not been renamed yet.
  closing.host.close_fails.insert("a.map");
  EXPECT_EQ(1, closing.link({"caller.obj", "callee.obj", "-Map", "a.map", "--srec", "a.s19"}));
  EXPECT_EQ("tavlink: error: a.map: cannot write the file\n", closing.errors());
  for (const std::string& name : closing.host.file_names()) EXPECT_TRUE(name.find(".obj") != std::string::npos) << name;
}

// --rom gives the image the assembler's ROM step makes of the executable.
TEST(LinkRun, RomOptionEqualsTheRomStepOnTheExecutable) {
  LinkFixture f;
  add_modules(f);
  f.add_module("vec.obj", " .ref start\n .sect \"vectors\",0FFFEh\n .word start\n");
  ASSERT_EQ(0, f.link({"caller.obj", "callee.obj", "vec.obj", "--rom", "a.txt"})) << f.errors();
  ASSERT_EQ(0, write_rom_image(f.host, "a.out", true, "step.txt", true));
  EXPECT_EQ(f.file("step.txt"), f.file("a.txt"));
  // .data runs in RAM but is loaded after .text in ROM.
  EXPECT_EQ("@C000\nB0 12 06 C0 FD 3F 30 41 03 43\n@C00A\n05 00\n@FFFE\n00 C0\nq", f.file("a.txt"));
}

// --deps: the executable on every object, archive and script read, with an
// empty rule for each so that make goes on when one is deleted.
TEST(LinkRun, DependencyRules) {
  LinkFixture f;
  add_modules(f);
  // callee.obj is reached only through the archive, so the rules must name lib.a and not the
  // member.
  f.host.files["lib.a"] = make_archive({{"callee.obj", f.file("callee.obj")}});
  f.host.files["t.ld"] = "INCLUDE inc.ld";
  f.host.files["inc.ld"] = "SECTIONS { .text 0xC000 : { *(.text) } .data 0x200 : { *(.data) } }";
  // The space in the output name has to come out escaped, or make would read two targets.
  ASSERT_EQ(0, f.link({"caller.obj", "lib.a", "-T", "t.ld", "-o", "my prog.out", "--deps", "a.d"})) << f.errors();
  EXPECT_EQ(
      "my\\ prog.out: \\\n  caller.obj \\\n  lib.a \\\n  t.ld \\\n  inc.ld\n"
      "\ncaller.obj:\n\nlib.a:\n\nt.ld:\n\ninc.ld:\n",
      f.file("a.d"));
}

// Both options end the run with status 0 though no input is named, which is otherwise an error.
TEST(LinkRun, HelpAndVersion) {
  LinkFixture f;
  EXPECT_EQ(0, f.link({"--version"}));
  EXPECT_EQ(std::string("tavlink ") + BANNER_VERSION + "\n", f.host.console);
  // Cleared so that the usage text can be checked to begin at position 0.
  f.host.console.clear();
  EXPECT_EQ(0, f.link({"--help"}));
  EXPECT_EQ(0u, f.host.console.find("Usage: tavlink [options] FILE...\n"));
  EXPECT_EQ("", f.errors());
  EXPECT_FALSE(f.host.has("a.out"));
}

}  // namespace
