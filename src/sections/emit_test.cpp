#include "sections/emit.h"

#include <gtest/gtest.h>

#include "asm_fixture.h"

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
TEST(Emit, LineEntriesAndTheFunctionLineCount) {
  Emitting e;
  add_line_entry(e.as, 0x00, 3);
  add_function_line_entry(e.as, 12);
  add_line_entry(e.as, 0x04, 70000);  // the line field keeps the low 16 bits
  add_line_entry(e.as, 0x06, 9);
  struct Expect { uint32_t addr; uint16_t lnno; } expect[] = {{0x00, 3}, {12, 0}, {0x04, 4464}, {0x06, 9}};
  const std::vector<LineEntry>& lines = e.text->object.lines;
  ASSERT_EQ(std::size(expect), lines.size());
  for (size_t i = 0; i < lines.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(expect[i].addr, lines[i].addr);
    EXPECT_EQ(expect[i].lnno, lines[i].lnno);
  }
  EXPECT_EQ(3u, e.as.sections.lines_since_function);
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
