/*
 * Checks that mnemonics are unique, classes are in range and the number of entered forms is right.
 */
#include "isa/instruction_table.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

TEST(InstructionTable, RowsAndForms) {
  std::set<std::string> names;
  int entries = 0;
  for (const InstructionRow& row : instruction_rows()) {
    SCOPED_TRACE(row.mnemonic);
    EXPECT_TRUE(names.insert(row.mnemonic).second);
    EXPECT_LE(row.iclass, CLASS_NOP);
    EXPECT_EQ(0, row.opcode & BYTE_FORM_BIT);  // the byte form adds it
    entries += row.word_byte ? 3 : 1;
  }
  // 28 rows with byte forms count three each and 28 others one: 84 + 28.
  EXPECT_EQ(112, entries);
}

}  // namespace
