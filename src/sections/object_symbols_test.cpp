#include "sections/object_symbols.h"

#include <gtest/gtest.h>

#include "asm_fixture.h"

namespace {

// A pass-2 assembler with a .text section, for driving the symbol table directly.
struct Tables {
  FakeHost host;
  Assembler as{host};
  Tables() {
    as.pass.pass_one = false;
    as.sections.sections.emplace_back();
    Section& s = as.sections.sections.back();
    s.s_name = {'.', 't', 'e', 'x', 't'};
    s.number = 1;
    as.sections.current_section = &s;
  }
  // Builds and writes an entry of the given name, class and type.
  uint32_t entry(const char* name, uint8_t sclass, uint16_t type = 0, Symbol* symbol = nullptr) {
    as.coff.entry = CoffEntry{};
    as.coff.aux = CoffEntry{};
    set_entry_name(as, as.coff.entry, name);
    as.coff.entry[16] = sclass;
    put16(as.coff.entry, 14, type);
    uint32_t index = static_cast<uint32_t>(as.coff.main_list.size());
    WrittenEntry written = write_symbol_entry(as, symbol);
    EXPECT_EQ(index, written.index);
    opened_function = written.opens_function;
    return index;
  }
  bool opened_function = false;  ///< by the latest entry()
  const CoffEntry& at(uint32_t i) const { return as.coff.main_list[i]; }
};

TEST(ObjectSymbols, TagsAndEndOfStructure) {
  Tables t;
  t.as.coff.aux = CoffEntry{};
  t.as.coff.entry = CoffEntry{};
  set_entry_name(t.as, t.as.coff.entry, "point");
  t.as.coff.entry[16] = C_STRTAG;
  put16(t.as.coff.entry, 14, 8);
  put32(t.as.coff.aux, 4, 6);  // size of the structure
  write_symbol_entry(t.as, nullptr);
  uint32_t eos = t.entry(".eos", C_EOS);
  EXPECT_EQ(2u, eos);
  EXPECT_EQ(static_cast<uint16_t>(SCN_DEBUG), get16(t.at(0), 12));
  EXPECT_EQ(1, t.at(0)[17]);
  EXPECT_EQ(4u, get32(t.at(1), 12));  // the tag's end index: the entry after the .eos
  EXPECT_EQ(0u, get32(t.at(3), 0));   // the .eos names its tag
  EXPECT_EQ(6u, get32(t.at(3), 4));   // and carries its size
  EXPECT_EQ(8, get16(t.at(2), 14));   // and its type
}

TEST(ObjectSymbols, FunctionsAndBlocks) {
  Tables t;
  std::vector<LineEntry>& lines = t.as.sections.current_section->object.lines;
  lines.push_back({0x0E, 5});  // a statement before the function
  t.as.sections.location_counter = 0x10;
  uint32_t fn = t.entry("main", C_EXT, 0x20);  // derived type "function"
  EXPECT_TRUE(t.opened_function);
  EXPECT_EQ(1, t.at(fn)[17]);
  EXPECT_EQ(0x10u, get32(t.at(fn + 1), 4));  // start address, replaced by the size at .ef
  EXPECT_EQ(1u, get32(t.at(fn + 1), 8));     // where the function's first line-number entry goes
  EXPECT_EQ(1u, lines.size());  // which the caller adds: the symbol table writes nothing into sections
  uint32_t bf = t.entry(".bf", C_FCN);
  EXPECT_FALSE(t.opened_function);
  EXPECT_EQ(0, t.as.diag.pending ? 1 : 0);
  uint32_t bb = t.entry(".bb", C_BLOCK);
  uint32_t eb = t.entry(".eb", C_BLOCK);
  EXPECT_EQ(eb + 2, get32(t.at(bb + 1), 12));
  t.as.sections.location_counter = 0x30;
  t.as.coff.endfunc_value2 = 77;
  t.as.sections.lines_since_function = 3;
  uint32_t ef = t.entry(".ef", C_FCN);
  EXPECT_EQ(ef + 2, get32(t.at(bf + 1), 12));
  EXPECT_EQ(77u, get32(t.at(bf + 1), 0));
  EXPECT_EQ(3, get16(t.at(bf + 1), 6));  // the function's line-number entries, as the sections counted them
  EXPECT_EQ(ef + 2, get32(t.at(fn + 1), 12));
  EXPECT_EQ(0x20u, get32(t.at(fn + 1), 4));  // size: 0x30 - 0x10
  EXPECT_TRUE(t.as.coff.block_stack.empty());
  EXPECT_FALSE(t.as.diag.pending);
}

TEST(ObjectSymbols, UnbalancedBlocks) {
  Tables t;
  t.entry(".eb", C_BLOCK);
  EXPECT_EQ(MSG_UNBALANCED_SYMBOL_TABLE_ENTRIES, t.as.diag.pending_code);
  Tables u;
  u.entry(".bf", C_FCN);  // no function symbol before it
  EXPECT_EQ(MSG_W_FUNCTION_SYM_REQUIRED_BEFORE_FUNC, u.as.diag.pending_code);
  EXPECT_EQ(1u, u.as.coff.block_stack.size());  // the block still opens
}

TEST(ObjectSymbols, SecondListEntriesGetTheirFinalIndex) {
  Tables t;
  Symbol* var = new_symbol(t.as, "extvar");
  t.as.coff.entry = CoffEntry{};
  t.as.coff.aux = CoffEntry{};
  set_entry_name(t.as, t.as.coff.entry, "extvar");
  t.as.coff.entry[16] = C_EXT;
  t.as.coff.entry[17] = 1;
  write_second_list_entry(t.as, var);
  t.entry("a", C_STAT);
  t.entry("b", C_STAT);
  // Written after the main list: main count (2) plus its position (0).
  EXPECT_EQ(2u, object_symbol_index(t.as, *var));
  EXPECT_EQ(2u, t.as.coff.main_list.size());
  EXPECT_EQ(2u, t.as.coff.second_list.size());
  EXPECT_TRUE(var->flags & F_IN_OBJECT);
}

}  // namespace
