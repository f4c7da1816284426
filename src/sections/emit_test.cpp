#include "sections/emit.h"

#include <gtest/gtest.h>

#include "asm_fixture.h"
#include "coff_reader.h"

namespace {

// A pass-2 assembler whose current section is an empty .text.
struct Emitting {
  FakeHost host;
  Assembler as{host};
  Section* text = nullptr;
  Emitting() {
    as.pass.pass_one = false;
    text = &as.sections.sections.emplace_back();
    text->s_name = {'.', 't', 'e', 'x', 't'};
    text->number = 1;
    as.sections.current_section = text;
  }
};

// A function's first entry carries its symbol index with line 0, and the
// function's line count (read by the symbol table at .ef) starts again there.
// Only that entry has line 0: a statement line of 0 or beyond the 16-bit
// field gets no entry, where cut to 16 bits it would read as another line
// (70000 as 4464) or as a function start (65536 as 0).
TEST(Emit, LineEntriesAndTheFunctionLineCount) {
  Emitting e;
  add_line_entry(e.as, 0x00, 3);
  add_function_line_entry(e.as, 12);
  add_line_entry(e.as, 0x04, 70000);
  add_line_entry(e.as, 0x06, 9);
  add_line_entry(e.as, 0x08, 65536);
  add_line_entry(e.as, 0x0A, 0);
  add_line_entry(e.as, 0x0C, 65535);
  struct Expect { uint32_t addr; uint16_t lnno; } expect[] = {{0x00, 3}, {12, 0}, {0x06, 9}, {0x0C, 65535}};
  const std::vector<LineEntry>& lines = e.text->object.lines;
  ASSERT_EQ(std::size(expect), lines.size());
  for (size_t i = 0; i < lines.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(expect[i].addr, lines[i].addr);
    EXPECT_EQ(expect[i].lnno, lines[i].lnno);
  }
  EXPECT_EQ(3u, e.as.sections.lines_since_function);  // lines refused are not counted
}

// Instructions take their line-number entries from the source line: in a
// source longer than 65535 lines the lines past it get none.
TEST(Emit, InstructionsBeyondTheLastLineNumberGetNoEntry) {
  std::string source;
  for (int i = 1; i < 65534; ++i) source += "*\n";
  source += " nop\n nop\n nop\n nop\n";  // lines 65534 to 65537
  AsmFixture f;
  ASSERT_EQ(0, f.assemble(source));
  // The object file's .text holds them.
  CoffFile obj;
  std::string error;
  ASSERT_TRUE(read_coff(f.file("t.obj"), obj, error)) << error;
  const std::vector<CoffFile::Line>& lines = obj.sections.at(0).lines;
  ASSERT_EQ(2u, lines.size());
  EXPECT_EQ(0u, lines[0].addr);
  EXPECT_EQ(65534, lines[0].lnno);
  EXPECT_EQ(2u, lines[1].addr);
  EXPECT_EQ(65535, lines[1].lnno);
}

TEST(Emit, PassOneOnlyMovesTheCounter) {
  Emitting e;
  e.as.pass.pass_one = true;
  ExprValue relocatable;
  relocatable.kind = EXPR_RELOC;
  relocatable.section = e.text;
  add_line_entry(e.as, 0, 1);
  add_function_line_entry(e.as, 4);
  add_relocation(e.as, relocatable, 0, R_RELWORD);
  emit_value(e.as, relocatable);
  emit_byte(e.as, 1);
  EXPECT_EQ(3u, e.as.sections.location_counter);
  EXPECT_TRUE(e.text->object.lines.empty());
  EXPECT_TRUE(e.text->object.relocs.empty());
  EXPECT_EQ(0u, e.text->object.raw.size());
}

}  // namespace
