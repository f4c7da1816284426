#include "output/tester.h"

#include <gtest/gtest.h>

#include "asm_fixture.h"

namespace {

TEST(Tester, RecordsCyclesAddressAndText) {
  AsmFixture f;
  f.assemble(
      "        .test   start\n"
      "        MOV     R5,R6\n"
      "        MOV     R5,R6\n"
      "        MOV     R5,R6\n"
      "        .TEST   three moves, 2(R5) #x ; as written\n"
      "        .test\n"
      "        ADD     2(R5),4(R6)\n"
      "        DADD    @R5,R6\n"
      "\t.test\tend\n",
      {"--t"});
  EXPECT_EQ(0, f.status) << f.console();
  EXPECT_EQ(
      "CLKCYC 0\nPC = 0000\nstart\n\n"
      "CLKCYC 3\nPC = 0006\nthree moves, 2(R5) #x ; as written\n\n"
      "CLKCYC 0\nPC = 0006\n\n\n"
      "CLKCYC 9\nPC = 000E\nend\n\n",
      f.file("t.tst"));
  // The text is never read as operands: no diagnostics.
  EXPECT_TRUE(f.messages().empty());
}

// The count runs over everything since the start of the source.
TEST(Tester, FirstRecordCountsFromTheStart) {
  AsmFixture f;
  f.assemble("        CALL    #4\n        .sect   \"s\"\n        RET\n        .test here\n", {"--t"});
  EXPECT_EQ("CLKCYC 8\nPC = 0002\nhere\n\n", f.file("t.tst"));
}

TEST(Tester, FileNamedOnTheCommandLine) {
  AsmFixture f;
  f.host.files["t.asm"] = "        NOP\n        .test x\n";
  f.run({"t.asm", "o.obj", "o.lst", "o.txt", "cycles"});
  EXPECT_EQ("CLKCYC 1\nPC = 0002\nx\n\n", f.file("cycles.tst"));
}

// Without the tester file .TEST writes nothing and is listed like any
// other directive.
TEST(Tester, WithoutTesterFile) {
  AsmFixture f;
  f.assemble("        NOP\n        .test a, b c\n", {"-l"});
  EXPECT_EQ(0, f.status);
  EXPECT_EQ(std::string(), f.file("t.tst"));
  EXPECT_FALSE(f.host.files.count("t.tst"));
  EXPECT_TRUE(f.messages().empty());
  EXPECT_NE(std::string::npos, f.file("t.lst").find("        2                                 .test a, b c\n"));
}

}  // namespace
