#include "listing/listing.h"

#include <gtest/gtest.h>

#include "asm_fixture.h"

namespace {

size_t count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

std::string labels(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += std::string("L") + std::to_string(i) + "\n";
  return s;
}

TEST(Listing, PagesOfSixtyLines) {
  AsmFixture f;
  f.assemble(labels(120), {"-l"});
  std::string lst = f.file("t.lst");
  EXPECT_EQ(0u, lst.find("TAVRIX Macro Assembler  Version 1.08 [09/96]"));  // no form feed first
  EXPECT_EQ(3u, count(lst, "TAVRIX Macro Assembler"));
  EXPECT_EQ(2u, count(lst, "\f"));
  // Page 1 holds the 5 header lines and 55 listing lines.
  size_t page2 = lst.find('\f');
  ASSERT_NE(std::string::npos, page2);
  EXPECT_EQ(60u, count(lst.substr(0, page2), "\n"));
  EXPECT_EQ(page2 + 1, lst.find("TAVRIX", page2));
  EXPECT_NE(std::string::npos, lst.find("t.asm                                                                PAGE    2\n\n", page2));
  EXPECT_NE(std::string::npos, lst.find("       56 0000                    L55\n", page2));
}

TEST(Listing, HeaderOptions) {
  AsmFixture one;
  one.assemble(labels(120), {"-l", "-b"});
  EXPECT_EQ(1u, count(one.file("t.lst"), "TAVRIX Macro Assembler"));
  EXPECT_EQ(0u, count(one.file("t.lst"), "\f"));
  AsmFixture none;
  none.assemble(labels(120), {"-l", "--s"});
  EXPECT_EQ(0u, count(none.file("t.lst"), "TAVRIX Macro Assembler"));
  EXPECT_EQ(0u, none.file("t.lst").find("        1 0000                    L0\n"));
}

TEST(Listing, TabsAndWidth) {
  AsmFixture f;
  f.assemble("A\t.word 1\n* " + std::string(150, 'x') + "\n", {"-l", "--s"});
  std::string lst = f.file("t.lst");
  // The tab at column 1 of the source text runs to column 8.
  EXPECT_NE(std::string::npos, lst.find("   0001             A       .word 1\n"));
  // Source text is cut to the 98 columns left beside the 34 of the line's head.
  EXPECT_NE(std::string::npos, lst.find("* " + std::string(96, 'x') + "\n"));
}

TEST(Listing, CodeColumns) {
  AsmFixture f;
  f.assemble(" mov 2(r4),4(r5)\n .data\n .word 1\n", {"-l", "--s"});
  std::string lst = f.file("t.lst");
  // Three words fill three slots; the fourth is blank.
  EXPECT_NE(std::string::npos, lst.find("        1 0000   449500020004      mov 2(r4),4(r5)\n"));
  EXPECT_NE(std::string::npos, lst.find("        3 0000   0001              .word 1\n"));
}

}  // namespace
