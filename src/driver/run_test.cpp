/*
 * Runs whole assemblies through AsmFixture and judges them by what a caller would see: exit
 * status, console text and the files left on the fixture's host. A table drives the
 * --fatal-warnings cases and compares just the end of the console. A second test feeds the source
 * through standard input, with "-" in place of a file name.
 */
#include "driver/run.h"

#include <gtest/gtest.h>

#include "asm_fixture.h"

namespace {

TEST(Run, FatalWarnings) {
  struct Case {
    const char* source;
    std::vector<std::string> args;
    int status;
    const char* ending;  ///< end of the console output
  } cases[] = {
      {" .byte 300\n", {"--fatal-warnings"}, 1,
       "\n No Errors, 1 Warning\n\nWarnings in source with --fatal-warnings - Assembler Aborted\n\n"
       "\n\n Assembler run failed for t.asm !"},
      {" .wmsg \"w\"\n", {"--fatal-warnings"}, 1,
       "\nWarnings in source with --fatal-warnings - Assembler Aborted\n\n\n\n Assembler run failed for t.asm !"},
      {" .byte 300\n nonsense\n", {"--fatal-warnings"}, 1,
       "\nErrors in source - Assembler Aborted\n\n\n\n Assembler run failed for t.asm !"},
      {" .byte 300\n", {}, 0, "\n No Errors, 1 Warning\n\n\n Assembler run completed for t.asm !"},
      {" .byte 3\n", {"--fatal-warnings"}, 0, " PASS 2\n\n\n Assembler run completed for t.asm !"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    AsmFixture f;
    EXPECT_EQ(c.status, f.assemble(c.source, c.args));
    const std::string& console = f.console();
    std::string ending = c.ending;
    // Checked first because the subtraction below is unsigned: a console shorter than the ending
    // would make it wrap to a huge position.
    ASSERT_GE(console.size(), ending.size());
    EXPECT_EQ(ending, console.substr(console.size() - ending.size()));
    // The object file must exist exactly when the run succeeds, so a warning made fatal may not
    // leave t.obj behind.
    EXPECT_EQ(c.status == 0, f.host.has("t.obj"));
  }
}

TEST(Run, SourceFromStandardInput) {
  AsmFixture f;
  f.host.stdin_text = " .word 7\n nonsense\n";
  EXPECT_EQ(1, f.run({"-", "-l"}));
  EXPECT_NE(std::string::npos, f.console().find("\"-\", line 2:  INVALID OPCODE"));
  EXPECT_NE(std::string::npos, f.file("stdin.lst").find("        1 0000   0007              .word 7\n"));

  AsmFixture clean;
  clean.host.stdin_text = " .word 7\n";
  EXPECT_EQ(0, clean.run({"-", "-q"}));
  // The word 7 is stored low byte first.
  EXPECT_EQ("07 00", clean.section_hex(".text"));
  EXPECT_TRUE(clean.host.has("stdin.obj"));

  AsmFixture unreadable;  // standard input closed or failing
  EXPECT_EQ(1, unreadable.run({"-"}));
  EXPECT_NE(std::string::npos, unreadable.console().find("\n>> cannot open source file : -\n"));
}

}  // namespace
