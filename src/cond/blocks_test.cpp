#include "cond/blocks.h"

#include <gtest/gtest.h>

#include "asm_fixture.h"

namespace {

// A listing line: number columns, then the source text at column 34.
std::string listing_line(const std::string& head, const std::string& text) {
  return head + std::string(34 - head.size(), ' ') + text + "\n";
}

void run_cases(const std::vector<AsmFixture::TextCase>& cases) { AsmFixture::check_text_cases(cases); }

TEST(Blocks, ConditionalBranches) {
  run_cases({
      {" .if 0\n .byte 1\n .else\n .byte 2\n .endif\n", "02", {}},
      {" .if 1\n .byte 1\n .elseif 1\n .byte 2\n .else\n .byte 3\n .endif\n", "01", {}},
      {" .if 0\n .byte 1\n .elseif 0\n .byte 2\n .elseif 1\n .byte 3\n .else\n .byte 4\n .endif\n", "03", {}},
      {" $if 0\n .byte 1\n $else\n .byte 2\n $endif\n", "02", {}},
      // Reals: only the real zero is false.
      {" .if 0.0\n .byte 1\n .elseif 0.5\n .byte 2\n .endif\n", "02", {}},
      // Condition values other than 0 and 1; the whole 32 bits count.
      {" .if 1<<16\n .byte 1\n .endif\n .if 5-5\n .byte 2\n .endif\n", "01", {}},
      // A false block passes over nested blocks, loops and macro definitions
      // whole; block directives inside the definition are not counted.
      {" .if 0\n .if 1\n .byte 1\n .else\n .byte 2\n .endif\n .loop 2\n .byte 3\n .endloop\n"
       " .macro m\n .endif\n .if\n .endm\n .byte 4\n .else\n .byte 5\n .endif\n .byte 6\n",
       "05 06",
       {}},
      // .copy in a false block opens nothing.
      {" .if 0\n .copy nowhere.inc\n .endif\n .byte 1\n", "01", {}},
  });
}

TEST(Blocks, ConditionalErrors) {
  run_cases({
      {" .endif\n .byte 1\n", "01", {"1: UNEXPECTED .ENDIF ENCOUNTERED"}},
      {" .else\n", "", {"1: .ELSE OR .ELSEIF NEEDS CORRESPONDING .IF"}},
      // A second .else, assembled or skipped.
      {" .if 1\n .else\n .else\n .endif\n", "", {"3: .ELSE OR .ELSEIF NEEDS CORRESPONDING .IF"}},
      // An .elseif after the assembled .else is refused, and what follows is assembled.
      {" .if 0\n .else\n .byte 1\n .elseif 1\n .byte 2\n .endif\n", "01 02",
       {"4: .ELSE OR .ELSEIF NEEDS CORRESPONDING .IF"}},
      {" .if 0\n .if 1\n .else\n .else\n .endif\n .endif\n", "", {"4: .ELSE OR .ELSEIF NEEDS CORRESPONDING .IF"}},
      // The end of the input, or a skipped .end, while looking for .endif.
      // The block stays open, so the end of the pass warns about it too.
      {" .if 0\n .byte 1\n", "", {"2: MISSING .ENDIF DIRECTIVE", "2: WARNING - BLOCK OPEN AT END OF FILE"}},
      {" .if 0\n .end\n .endif\n .byte 1\n", "",
       {"2: MISSING .ENDIF DIRECTIVE", "2: WARNING - BLOCK OPEN AT END OF FILE"}},
      {" .if 0\n .loop\n .byte 1\n", "", {"3: MISSING .ENDLOOP DIRECTIVE", "3: WARNING - BLOCK OPEN AT END OF FILE"}},
      {" .if 0\n .macro m\n .endif\n", "", {"3: MISSING .ENDM DIRECTIVE", "3: WARNING - BLOCK OPEN AT END OF FILE"}},
      {" .if 0\n .endm\n .endif\n", "", {"2: UNEXPECTED .ENDM DIRECTIVE ENCOUNTERD"}},
      // Conditions go through the value log: not absolute, not defined.
      {" .if lab\n .endif\nlab\n", "", {"1: ABSOLUTE VALUE REQUIRED"}},
      // A symbol defined later is not defined yet at the condition.
      {" .if later\n .byte 1\n .endif\nlater .set 1\n", "", {"1: AN IDENTIFIER IN THE EXPRESSION IS INVALID"}},
  });
}

TEST(Blocks, Loops) {
  run_cases({
      {" .loop 3\n .byte 1\n .endloop\n .byte 2\n", "01 01 01 02", {}},
      {" .loop 0\n .byte 1\n .endloop\n .byte 2\n", "02", {}},
      {" .loop -1\n .byte 1\n .endloop\n .byte 2\n", "02", {"1: WARNING - VALUE OUT OF RANGE"}},
      {" .loop 1.5\n .byte 1\n .endloop\n", "", {"1: FLOATING POINT EXPRESSION NOT ALLOWED"}},
      // Without a count: 1024 times, unless .break ends it.
      {" .loop\n .byte 1\n .break\n .byte 2\n .endloop\n .byte 3\n", "01 03", {}},
      {" .loop 3\n .byte 1\n .break 0\n .endloop\n", "01 01 01", {}},
      // .break inside an .if inside the loop; the .if's entry goes at its .endif.
      {" .loop 5\n .byte 1\n .if 1\n .break\n .endif\n .endloop\n .endif\n", "01",
       {"7: UNEXPECTED .ENDIF ENCOUNTERED"}},
      {" .loop 2\n .loop 2\n .byte 1\n .endloop\n .byte 2\n .endloop\n", "01 01 02 01 01 02", {}},
      {" .loop 2\n .byte 1\n .loop 3\n .byte 2\n .break\n .endloop\n .endloop\n", "01 02 01 02", {}},
      // Errors.
      {" .break\n", "", {"1: .BREAK ENCOUNTERD OUTSIDE LOOP BLOCK"}},
      {" .endloop\n", "", {"1: UNEXPECTED .ENDLOOP ENCOUNTERED"}},
      {" .loop 2\n .byte 1\n", "", {"2: MISSING .ENDLOOP DIRECTIVE", "2: WARNING - BLOCK OPEN AT END OF FILE"}},
      {" .loop 2\n .copy x.inc\n .endloop\n", "", {"2: NO INCLUDE/COPY FILES IN MACRO OR LOOP BLOCKS",
                                                   "2: NO INCLUDE/COPY FILES IN MACRO OR LOOP BLOCKS"}},
  });
  AsmFixture f;
  f.assemble(" .loop\n .byte 1\n .endloop\n");
  EXPECT_EQ(1024u, f.section(".text")->object.raw.size());
}

TEST(Blocks, NestingLimit) {
  auto nested = [](int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += " .if 1\n";
    s += " .byte 1\n";
    for (int i = 0; i < n; ++i) s += " .endif\n";
    return s;
  };
  AsmFixture ok;
  ok.assemble(nested(32));
  EXPECT_TRUE(ok.messages().empty());
  AsmFixture over;
  over.assemble(nested(33));
  ASSERT_FALSE(over.messages_by_line().empty());
  EXPECT_EQ("33: CONDITIONAL BLOCK NESTING LEVEL EXCEEDED", over.messages_by_line()[0]);
}

// Skipping nested blocks keeps its own count, not the machine stack: a
// false block around 200,000 nested .if lines is skipped whole.
TEST(Blocks, DeepNestingInSkippedText) {
  std::string source = " .if 0\n";
  for (int i = 0; i < 200000; ++i) source += " .if 1\n";
  AsmFixture f;
  f.assemble(source + " .byte 1\n");
  std::vector<std::string> messages = f.messages();
  ASSERT_FALSE(messages.empty());
  EXPECT_EQ("MISSING .ENDIF DIRECTIVE", messages.back() == "WARNING - BLOCK OPEN AT END OF FILE"
                                            ? messages[messages.size() - 2]
                                            : messages.back());
  EXPECT_EQ(0u, f.section(".text")->object.raw.size());
  std::string closed = source;
  for (int i = 0; i < 200000; ++i) closed += " .endif\n";
  AsmFixture g;
  g.assemble(closed + " .endif\n .byte 1\n");
  EXPECT_EQ("01", g.section_hex(".text"));
}

// A loop never reads its body from two streams: one whose .endloop lies
// beyond the end of the copy file it began in is closed at that end.
TEST(Blocks, LoopDoesNotLeaveItsFile) {
  AsmFixture f;
  f.host.files["body.inc"] = " .loop 3\n .byte 1\n";
  f.assemble(" .copy body.inc\n .byte 2\n .endloop\n .byte 3\n");
  EXPECT_EQ("02 03", f.section_hex(".text"));
  EXPECT_EQ((std::vector<std::string>{"2: MISSING .ENDLOOP DIRECTIVE", "3: UNEXPECTED .ENDLOOP ENCOUNTERED"}),
            f.messages_by_line());
  // Conditional blocks may span files.
  AsmFixture g;
  g.host.files["cond.inc"] = " .if 0\n .byte 1\n";
  g.assemble(" .copy cond.inc\n .byte 2\n .else\n .byte 3\n .endif\n");
  EXPECT_EQ("03", g.section_hex(".text"));
  EXPECT_TRUE(g.messages().empty());
}

// After .break the loop is over: a copy file opens again, and the lines
// after the loop are listed as source lines, not as loop lines.
TEST(Blocks, BreakLeavesTheLoop) {
  AsmFixture f;
  f.host.files["x.inc"] = " .byte 5\n";
  f.assemble(" .loop 3\n .byte 1\n .break\n .endloop\n .copy x.inc\n .byte 2\n", {"-l", "--s"});
  EXPECT_EQ("01 05 02", f.section_hex(".text"));
  EXPECT_TRUE(f.messages().empty());
  std::string lst = f.file("t.lst");
  EXPECT_NE(std::string::npos, lst.find(listing_line("        6 0002   0002", " .byte 2"))) << lst;
}

TEST(Blocks, LoopLinesAndListing) {
  AsmFixture f;
  f.assemble(" .loop 2\n .byte 1\n .word x\n .endloop\n", {"-l", "--s"});
  // The body is listed once from the look-ahead, then each iteration as
  // expansion lines; a message in an iteration names the body's line.
  std::string lst = f.file("t.lst");
  EXPECT_NE(std::string::npos, lst.find(listing_line("        2", " .byte 1")));
  EXPECT_NE(std::string::npos, lst.find(listing_line("1         0000   0001", " .byte 1")));
  const std::string undefined = "3: AN IDENTIFIER IN THE EXPRESSION IS INVALID";
  EXPECT_EQ((std::vector<std::string>{undefined, undefined}), f.messages_by_line());
}

TEST(Blocks, FalseConditionalListing) {
  const char* source = " .if 0\n .byte 1\n .endif\n .byte 2\n";
  AsmFixture shown;
  shown.assemble(source, {"-l", "--s"});
  EXPECT_NE(std::string::npos, shown.file("t.lst").find(listing_line("        2", " .byte 1")));
  AsmFixture hidden;
  hidden.assemble(std::string(" .fcnolist\n") + source, {"-l", "--s"});
  std::string h = hidden.file("t.lst");
  EXPECT_EQ(std::string::npos, h.find(".byte 1"));
  EXPECT_EQ(std::string::npos, h.find(".if 0"));
  EXPECT_NE(std::string::npos, h.find(".byte 2"));
}

}  // namespace
