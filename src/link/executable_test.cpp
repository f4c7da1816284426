/*
 * Links small assembler sources through LinkFixture and checks the a.out that results, as decoded
 * headers, symbols and bytes and as tavdump prints it. Modules are added first, and the status of
 * the link is asserted before the output is read. The last test runs a table of cases, each with
 * its own fixture, to pin down which source of the entry address wins.
 */
#include "link/executable.h"

#include <gtest/gtest.h>

#include <map>

#include "coff/exec_header.h"
#include "dump/dump.h"
#include "link_fixture.h"

namespace {

// The instructions take 2, 4 and 2 bytes, so .text is 8 bytes from 0xC000 and start, after the
// NOP, is at 0xC002. table is the first word of .data, at 0x0200.
const char* const program =
    "        .global start, table\n"
    "        .text\n"
    "        NOP\n"
    "start   MOV     #table,R5\n"
    "        JMP     start\n"
    "        .data\n"
    "table   .word   start\n"
    "        .bss    buf,4\n";

// The executable: its header flags and optional header, sections at their
// run and load addresses, no relocations, line numbers and symbols at
// their final addresses; two links give the same bytes.
TEST(Executable, HeadersSymbolsAndLines) {
  LinkFixture f;
  f.add_module("m.obj", program);
  ASSERT_EQ(0, f.link({"m.obj"})) << f.errors();
  ObjectFile exe = f.object();
  EXPECT_EQ(COFF_MAGIC, exe.magic);
  EXPECT_EQ(0x0123, exe.flags);
  EXPECT_EQ(0u, exe.timdat);
  ExecHeader h;
  ASSERT_TRUE(decode_exec_header(exe.optional_header, h));
  EXPECT_EQ(0xC002u, h.entry);  // start
  EXPECT_EQ(8u, h.tsize);
  EXPECT_EQ(2u, h.dsize);
  EXPECT_EQ(4u, h.bsize);
  EXPECT_EQ(0xC000u, h.text_start);
  EXPECT_EQ(0x0200u, h.data_start);
  for (const ObjectSection& s : exe.sections) EXPECT_TRUE(s.relocs.empty()) << s.name;
  const ObjectSection* text = find_section(exe, ".text");
  ASSERT_NE(nullptr, text);
  ASSERT_EQ(3u, text->lines.size());
  // The MOV at start is on the fourth source line, and its address is the final one, not an offset
  // in the module.
  EXPECT_EQ((ObjectLine{0xC002, 4}), text->lines[1]);
  EXPECT_EQ("03 43 35 40 00 02 FD 3F", hex(text->data));
  std::map<std::string, std::string> symbols;
  for (const ObjectSymbol& s : exe.symbols) {
    // Each symbol becomes decimal value@section, so start at 0xC002 in section 1 reads "49154@1";
    // "+aux" marks one with auxiliary entries.
    symbols[s.name] = std::to_string(s.value) + "@" + std::to_string(s.scnum) + (s.aux.empty() ? "" : "+aux");
  }
  EXPECT_EQ("512@2+aux", symbols[".data"]);
  EXPECT_EQ("49154@1", symbols["start"]);
  EXPECT_EQ("512@2", symbols["table"]);
  // The bytes are copied before the second link, which writes a.out again.
  std::string first = f.file("a.out");
  ASSERT_EQ(0, f.link({"m.obj"}));
  EXPECT_EQ(first, f.file("a.out"));
}

// tavdump reads the executable and shows its entry with the headers.
TEST(Executable, TavdumpShowsTheEntry) {
  LinkFixture f;
  f.add_module("m.obj", program);
  ASSERT_EQ(0, f.link({"m.obj"})) << f.errors();
  std::string errors;
  ASSERT_EQ(0, run_dump({"tavdump", "-h", "a.out"}, f.host, errors)) << errors;
  EXPECT_NE(std::string::npos, f.host.console.find("  flags             0x0123\n")) << f.host.console;
  EXPECT_NE(std::string::npos, f.host.console.find("  entry             0x0000C002\n")) << f.host.console;
}

// The entry: -e, else ENTRY, else "start", else the first address of
// .text; one named but not defined is a fault.
TEST(Executable, EntryInItsOrder) {
  struct Case {
    const char* what;
    const char* source;
    const char* script;
    std::vector<std::string> args;
    uint32_t entry;
    const char* error;
  } cases[] = {
      {"-e", " .global main, start\n .text\n NOP\nstart NOP\nmain NOP\n", "ENTRY(start)", {"-e", "main"}, 0xC004, ""},
      {"ENTRY", " .global main, start\n .text\n NOP\nstart NOP\nmain NOP\n", "ENTRY(main)", {}, 0xC004, ""},
      {"start", " .global start\n .text\n NOP\nstart NOP\n", "", {}, 0xC002, ""},
      {".text", " .text\n NOP\n", "", {}, 0xC000, ""},
      {"-e undefined", " .text\n NOP\n", "", {"-e", "main"}, 0, "tavlink: error: entry symbol 'main' is not defined\n"},
      {"ENTRY undefined",
       " .text\n NOP\n",
       "\n  ENTRY(main)",
       {},
       0,
       "tavlink: error: t.ld:2:9: entry symbol 'main' is not defined\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LinkFixture f;
    f.add_module("m.obj", c.source);
    f.host.files["t.ld"] =
        std::string(c.script) +
        "\nMEMORY { ROM : ORIGIN = 0xC000, LENGTH = 0x1000 } SECTIONS { .text : { *(.text) } > ROM }";
    std::vector<std::string> args = {"m.obj", "-T", "t.ld"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    // A case with a message must fail with exactly that text; its entry field is not looked at.
    if (*c.error) {
      EXPECT_EQ(1, f.link(args));
      EXPECT_EQ(c.error, f.errors());
      continue;
    }
    ASSERT_EQ(0, f.link(args)) << f.errors();
    ExecHeader h;
    ASSERT_TRUE(decode_exec_header(f.object().optional_header, h));
    EXPECT_EQ(c.entry, h.entry);
  }
}

}  // namespace
