/*
 * Fills one section's line-number list to its limit in pass 2 and checks that one entry more ends
 * in the fatal error.
 */
#include "sections/relocations.h"

#include <gtest/gtest.h>

#include "asm_fixture.h"
#include "base/fatal.h"
#include "sections/emit.h"

namespace {

TEST(SectionData, LineNumberEntryLimit) {
  FakeHost host;
  Assembler as(host);
  as.pass.pass_one = false;
  as.sections.sections.emplace_back();
  Section& s = as.sections.sections.back();
  s.s_name = {'.', 't', 'e', 'x', 't'};
  as.sections.current_section = &s;
  for (uint32_t i = 0; i < MAX_LINE_ENTRIES; ++i) add_line_entry(as, i * 2, i + 1);
  EXPECT_EQ(65535u, s.object.lines.size());
  // The last entry came from i = 65534 with address 131068, and 131068 / 2 - 65533 is 1.
  EXPECT_EQ(1u, s.object.lines[65534].addr / 2 - 65533);
  try {
    add_line_entry(as, 0, 1);
    FAIL() << "expected a fatal error";
  } catch (const FatalError& e) {
    EXPECT_EQ("Section    .text contains too many line number entries, aborting\n", e.text);
  }
}

}  // namespace
