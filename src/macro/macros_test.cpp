#include "macro/macros.h"

#include <gtest/gtest.h>

#include "asm_fixture.h"

namespace {

void run_cases(const std::vector<AsmFixture::TextCase>& cases) { AsmFixture::check_text_cases(cases); }

TEST(Macros, ParametersAndArguments) {
  run_cases({
      {"M .macro A,B\n .byte A,B\n .endm\n M 1,2\n", "01 02", {}},
      // Surplus arguments go to the last parameter, joined by commas.
      {"M .macro A,B\n .byte A,B\n .endm\n M 3,4,5\n", "03 04 05", {}},
      // A missing argument is an empty string.
      {"M .macro A,B\n .byte A B\n .endm\n M 6\n", "06", {}},
      // Quotes group text with commas and are dropped; blanks around an
      // unquoted argument are removed.
      {"M .macro A\n .byte A\n .endm\n M \"1,2\"\n M    7   \n", "01 02 07", {}},
      // Blanks around an argument are dropped, a tab is kept.
      {"M .macro A\n .byte $symlen(A)\n .endm\n M 5\t\n M  5  \n", "02 01", {}},
      // Names are found whatever their case.
      {"Mac .macro\n .byte 8\n .endm\n MAC\n mac\n", "08 08", {}},
      // A line starting with "!" is not stored.
      {"M .macro\n!.byte 1\n .byte 2\n .endm\n M\n", "02", {}},
      // A macro used before its definition is not one at that point.
      {" NOP\nNOP .macro\n .byte 5\n .endm\n NOP\n", "03 43 05", {}},
  });
}

TEST(Macros, LabelsWithInvocationNumbers) {
  // L? becomes L.1, L.2 ...: no duplicate definition, and both passes agree.
  run_cases({
      {"M .macro\nL? .byte 1\n .word L?\n .endm\n M\n M\n", "01 00 00 00 01 00 04 00", {}},
      // After a nested call the outer expansion's labels are its own
      // again: each .word names its own call's K?, not the inner L?'s number.
      {"IN .macro\nL? .byte 2\n .endm\nOUT .macro\nK? .byte 1\n IN\n .word K?\n .endm\n OUT\n OUT\n",
       "01 02 00 00 01 02 04 00", {}},
  });
}

TEST(Macros, NestingAndExits) {
  run_cases({
      // A macro defined inside a macro is defined when the outer one expands.
      {"O .macro\nI .macro\n .byte 9\n .endm\n .endm\n O\n I\n", "09", {}},
      // A macro calling a macro.
      {"A .macro X\n .byte X\n .endm\nB .macro Y\n A Y+1\n .byte Y\n .endm\n B 1\n", "02 01", {}},
      // .mexit inside an .if: the .if's entry goes at its .endif before .endm.
      {"M .macro A\n .if A\n .mexit\n .endif\n .byte 2\n .endm\n M 1\n M 0\n .byte 3\n", "02 03", {}},
      // Unconditional recursion stops at 32 levels; the expansions then end
      // one by one at their .endm lines.
      {"R .macro\n .byte 1\n R\n .endm\n R\n .byte 2\n",
       "01 01 01 01 01 01 01 01 01 01 01 01 01 01 01 01 01 01 01 01 01 01 01 01 01 01 01 01 01 01 01 01 02",
       {"5: MAXIMUM MACRO NESTING LEVEL EXCEEDED"}},
      // A loop in a macro body repeats by seeking in the stored definition.
      {"M .macro N\n .loop N\n .byte 4\n .endloop\n .endm\n M 3\n", "04 04 04", {}},
  });
}

TEST(Macros, Diagnostics) {
  run_cases({
      {" .macro\n .byte 1\n .endm\n", "01", {"1: MISSING MACRO NAME", "3: UNEXPECTED .ENDM DIRECTIVE ENCOUNTERD"}},
      {" .mexit\n .var X\n", "", {"1: .MEXIT DIRECTIVE ENCOUNTERED OUTSIDE MACRO",
                                  "2: .VAR DIRECTIVE ENCOUNTERED OUTSIDE MACRO"}},
      {"M .macro\n .byte 1\n", "", {"2: MISSING .ENDM DIRECTIVE"}},
      {"M .macro 1\n .endm\n M 2\n", "", {"3: MACRO PARAMETER IS NOT A VALID SYMBOL"}},
      {"M .macro A B\n .byte A\n .endm\n M 1\n", "01", {"4: COMMA MISSING"}},
      {"M .macro\n .endm\n M 1\n", "", {"3: NO PARAMETERS FOR MACRO ARGUMENTS"}},
      {"M .macro\n .var 1\n .endm\n M\n", "", {"4: LOCAL MACRO VARIABLE IS NOT A VALID SYMBOL"}},
  });
  std::string many = "M .macro A\n .endm\n M 0";
  for (int i = 1; i < 33; ++i) many += "," + std::to_string(i);
  run_cases({{many, "", {"3: TOO MANY LOCAL SUBSTITUTION SYMBOLS"}}});
}

TEST(Macros, LocalsAndAliases) {
  run_cases({
      // .var makes an empty local of the expansion.
      {"M .macro\n .var X\n .asg \"3\",X\n .byte X\n .endm\n M\n", "03", {}},
      // An unquoted argument naming a substitution symbol makes the parameter
      // its alias: assigning the parameter changes the caller's symbol.
      {" .asg \"1\",S\nM .macro P\n .asg \"2\",P\n .endm\n M S\n .byte S\n", "02", {}},
      // A quoted one is a plain string.
      {" .asg \"1\",S\nM .macro P\n .asg \"2\",P\n .endm\n M \"S\"\n .byte S\n", "01", {}},
  });
}

TEST(Macros, ManyExpansionsStoreTheDefinitionOnce) {
  AsmFixture f;
  f.assemble("M .macro\n .byte 1\n .endm\n .loop 10000\n M\n .endloop\n");
  EXPECT_TRUE(f.messages().empty());
  EXPECT_EQ(10000u, f.section(".text")->object.raw.size());
  // The file holds the one definition (pass 2's copy), CR LF line ends.
  EXPECT_EQ("M .MACRO \r\n .byte 1\r\n .endm\r\n", f.as->macro.temp_contents);
}

TEST(Macros, ListingOfDefinitionAndCall) {
  AsmFixture f;
  f.assemble("M .macro A\n .byte A\n .endm\n M 5\n", {"-l", "--s"});
  auto line = [](const std::string& head, const std::string& text) {
    return head + std::string(34 - head.size(), ' ') + text + "\n";
  };
  EXPECT_EQ(line("        1", "M .macro A") + line("        2", " .byte A") + line("        3", " .endm") +
                line("        4 0000", " M 5") + line("1         0000   0005", " .byte 5") +
                "\n No Errors,  No Warnings\n",
            f.file("t.lst"));
}

}

// .nolist, .list and .option N in a macro body carry on past the end of
// the expansion, as the list counter does after a loop; which of the two
// NOPs after the call appear in the listing shows it.
TEST(Macros, ListingSwitchesInTheBodyOutlastTheExpansion) {
  struct Case {
    const char* what;
    const char* source;
    bool first_listed, second_listed;
  } cases[] = {
      {".nolist in the body", "M .macro\n .nolist\n .endm\n M\n nop ; one\n .list\n nop ; two\n", false, true},
      {".list in the body", " .nolist\nM .macro\n .list\n .endm\n M\n nop ; one\n .nolist\n nop ; two\n", true,
       false},
      {".option N in the body", "M .macro\n .option N\n .endm\n M\n nop ; one\n .list\n nop ; two\n", false, true},
      {"a body without switches", "M .macro\n .byte 1\n .endm\n M\n nop ; one\n nop ; two\n", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    AsmFixture f;
    f.assemble(c.source, {"-l", "--s"});
    std::string listing = f.file("t.lst");
    EXPECT_EQ(c.first_listed, listing.find("nop ; one") != std::string::npos) << listing;
    EXPECT_EQ(c.second_listed, listing.find("nop ; two") != std::string::npos) << listing;
  }
}  // namespace

namespace {

// Leaving an expansion from inside one of its loops ends the loop with it:
// afterwards copy files open and lines list as source lines again.
TEST(Macros, MexitInALoopEndsTheLoopToo) {
  AsmFixture f;
  f.host.files["x.inc"] = " .byte 9\n";
  f.assemble("M .macro\n .loop 3\n .byte 1\n .mexit\n .endloop\n .endm\n M\n .copy x.inc\n .byte 2\n", {"-l", "--s"});
  EXPECT_EQ("01 09 02", f.section_hex(".text"));
  EXPECT_EQ(-1, f.as->cond.loop_depth);
  std::string lst = f.file("t.lst");
  EXPECT_NE(std::string::npos, lst.find("        9 0002   0002"));
}

// Invocation numbers count in 32 bits: the 65,537th call's labels do not
// repeat the first call's.
TEST(Macros, InvocationNumbersDoNotWrap) {
  AsmFixture f;
  f.assemble("M .macro\nL? .set 1\n .endm\n .loop 65537\n M\n .endloop\n");
  EXPECT_TRUE(f.messages().empty());
  EXPECT_NE(nullptr, f.symbol("L.65537"));
  EXPECT_NE(nullptr, f.symbol("L.1"));
}

}  // namespace
