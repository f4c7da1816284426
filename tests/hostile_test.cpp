// Hostile inputs, one row each: sources that push a limit of the assembler
// (nesting, buffers, tables, 16-bit counters, real range, block structure).
// Each must end with its diagnostic or its fatal message and status 0 or 1,
// never a crash or a hang; the sizes are small so the sanitizer build runs
// the table quickly.
#include <gtest/gtest.h>

#include <map>

#include "asm_fixture.h"

namespace {

std::string repeat(const std::string& text, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += text;
  return out;
}

// n lines made by a pattern whose "#" is replaced by the line's index.
std::string numbered(const std::string& pattern, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) {
    std::string line = pattern;
    for (size_t at = line.find('#'); at != std::string::npos; at = line.find('#', at + 1)) {
      line.replace(at, 1, std::to_string(i));
    }
    out += line;
  }
  return out;
}

struct Hostile {
  const char* name;
  std::string source;
  std::map<std::string, std::string> files;  ///< further files of the run
  std::vector<std::string> args;
  int status;
  std::string first;  ///< the first diagnostic, "line: MESSAGE"; empty when none
  std::string fatal;  ///< text the console must hold; empty when none
};

std::vector<Hostile> hostile_cases() {
  const std::string chain11 = [] {
    // S0 names S1, ... S10 names S11, S11 is 7: eleven substitutions deep.
    std::string s;
    for (int i = 0; i < 11; ++i) s += " .asg \"S" + std::to_string(i + 1) + "\",S" + std::to_string(i) + "\n";
    return s + " .asg \"7\",S11\n";
  }();
  return {
      // Macro expansion and substitution.
      {"macro calls itself through a loop", "RECUR .macro\n .loop 1000\n RECUR\n .byte 1\n .endloop\n .endm\n RECUR\n",
       {}, {}, 1, "7: MAXIMUM MACRO NESTING LEVEL EXCEEDED", ""},
      {"macro calls itself twice a level", "TWICE .macro\n .byte 1\n TWICE\n TWICE\n .endm\n TWICE\n", {}, {}, 1,
       "6: MAXIMUM MACRO NESTING LEVEL EXCEEDED", ""},
      {"macro argument past the line", "M .macro A\n .byte 1\n .endm\n M " + repeat("x", 400) + "\n", {}, {}, 0,
       "4: WARNING - LINE TRUNCATED", ""},
      // Two forms fit in 200 characters, the third stays as written; the
      // first 90-digit number is already too wide.
      {"forced substitution would grow the line past 200",
       " .asg \"" + repeat("9", 90) + "\",LONG\nM .macro\n .word :LONG:+:LONG:+:LONG:\n .endm\n M\n", {}, {}, 1,
       "5: VALUE TRUNCATED", ""},
      {"substitution chain eleven deep", chain11 + " .word S0\n", {}, {}, 1,
       "13: SUBSTITUTION SYMBOL STACK OVERFLOW", ""},
      // A gives B, whose A is in progress and stays A: an undefined name.
      {"substitution alias cycle", " .asg \"B\",A\n .asg \"A\",B\n .word A\n", {}, {}, 1,
       "3: AN IDENTIFIER IN THE EXPRESSION IS INVALID", ""},
      // Substitution that grows a line to 480 characters: the value is whole,
      // only the expanded listing line stops at 200.
      {"substitution grows a line",
       " .asg \"1+1+1+1+1+1+1+1+1+1\",TEN\n .asg \"TEN+TEN+TEN+TEN\",FORTY\n"
       " .word FORTY+FORTY+FORTY+FORTY+FORTY+FORTY\n",
       {}, {}, 0, "", ""},
      // Nine levels of ten names ask for 10^9 substitutions; the line's cap of
      // 10,000 reports the stack message and leaves the rest unreplaced.
      {"substitution that grows exponentially", [] {
         std::string s = " .asg \"1\",E0\n";
         for (int i = 1; i <= 9; ++i) {
           std::string prev = "E" + std::to_string(i - 1);
           s += " .asg \"" + repeat(prev + "+", 9) + prev + "\",E" + std::to_string(i) + "\n";
         }
         return s + " .word E9\n";
       }(), {}, {}, 1, "11: SUBSTITUTION SYMBOL STACK OVERFLOW", ""},
      // Expressions: nesting and the operand stack.
      {"parentheses past the nesting limit", " .word" + repeat("(", 101) + "1" + repeat(")", 92) + "\n", {}, {}, 1,
       "1: EXPRESSION OUT OF BOUNDS", ""},
      {"operators past the operand stack", " .word " + repeat("1+(", 16) + "1" + repeat(")", 16) + "\n", {}, {}, 1,
       "1: EXPRESSION OUT OF BOUNDS", ""},
      {"long operator chain", " .word " + repeat("1+", 95) + "1\n", {}, {}, 0, "", ""},
      // Fixed-size name and line buffers.
      {"label of 1000 characters", repeat("N", 1000) + " .word 1\n", {}, {}, 0, "1: WARNING - LINE TRUNCATED", ""},
      {"name of 190 characters", repeat("N", 190) + " .word 1\n", {}, {}, 0, "1: WARNING - SYMBOL TRUNCATED", ""},
      {"line of 10000 characters", " .word 1 ;" + repeat("z", 10000) + "\n .word 2\n", {}, {}, 0,
       "1: WARNING - LINE TRUNCATED", ""},
      // Tables.
      {"relocations past the per-section limit", " .ref E\n" + repeat(" .word E\n", 6401), {}, {}, 1, "",
       "Section    .text contains too many relocation entries, aborting"},
      {"symbols past the object's table", numbered("L#: .word 1\n", 72001), {}, {"-s"}, 1, "",
       ">> Too many symbols ("},
      {"string table past its size", numbered(" .global NAME_LONGER_THAN_EIGHT_#\nNAME_LONGER_THAN_EIGHT_#:\n", 2700), {},
       {}, 1, "", ">> String table larger than PC Segment size"},
      {"functions past the function table", numbered(" .sym f#,0,36,2\n .func\n .endfunc\n", 201), {}, {}, 1, "",
       "too many function defs, Aborting"},
      {"tags past the object's table", numbered(" .stag t#,2\n .member m#,0,4,8,2\n .eos\n", 15000), {}, {}, 1, "",
       ">> Too many symbols ("},
      {"many sections", numbered(" .sect \"s#\"\n .word #\n", 300), {}, {}, 0, "", ""},
      // 16-bit counters.
      // Diagnostics count lines on past 65535; only the object's
      // line-number entries stop there.
      {"line number past 65535", repeat(" .word 1\n", 65540) + " bogus\n", {}, {}, 1, "65541: INVALID OPCODE", ""},
      // Real arithmetic at its range limits.
      {"real product past the target format", " .float 1.0e30*1.0e30\n", {}, {}, 1, "1: FP: OVERFLOW", ""},
      {"real quotient by zero", " .float 1.0/0.0\n", {}, {}, 1, "1: FP: DIVIDE BY ZERO", ""},
      {"real below the target format", " .float 1.0e-30*1.0e-30\n", {}, {}, 1, "1: FP: UNDERFLOW", ""},
      // Blocks that cross a copy file or a macro expansion, and .end.
      {"copy file inside a loop body", " .loop 2\n .copy c.asm\n .endloop\n", {{"c.asm", " .byte 1\n"}}, {}, 1,
       "2: NO INCLUDE/COPY FILES IN MACRO OR LOOP BLOCKS", ""},
      // A loop takes its body from one stream: the end of the copy file
      // ends the look-ahead, and the parent's .endloop has no loop.
      {"loop begun in a copy file, ended in its parent", " .copy c.asm\n .endloop\n .byte 2\n",
       {{"c.asm", " .loop 2\n .byte 1\n"}}, {}, 1, "2: MISSING .ENDLOOP DIRECTIVE", ""},
      // The same for a macro body; its lines do not count, so the call's line is named.
      {"loop begun in a macro, not ended there", "M .macro\n .loop 2\n .byte 1\n .endm\n M\n .endloop\n", {}, {}, 1,
       "5: MISSING .ENDLOOP DIRECTIVE", ""},
      {".end inside a loop", " .loop 3\n .byte 1\n .end\n .endloop\n", {}, {}, 1, "3: MISSING .ENDLOOP DIRECTIVE", ""},
      // The look-ahead meets .end while it is still the current statement.
      // A definition stores .end as a body line; the expansion stops the pass open.
      {".end inside a macro", "M .macro\n .byte 1\n .end\n .endm\n M\n .byte 2\n", {}, {}, 0,
       "5: WARNING - BLOCK OPEN AT END OF FILE", ""},
      {".end inside a copy file", " .copy c.asm\n .byte 2\n", {{"c.asm", " .byte 1\n .end\n"}}, {}, 0, "", ""},
      {"blocks nested 33 deep", repeat(" .if 1\n", 33) + repeat(" .endif\n", 33), {}, {}, 1,
       "33: CONDITIONAL BLOCK NESTING LEVEL EXCEEDED", ""},
      {"copy file that copies itself", " .copy c.asm\n", {{"c.asm", " .byte 1\n .copy c.asm\n"}}, {}, 1,
       "2: MAXIMUM NUMBER OF COPY FILES EXCEEDED", ""},
  };
}

TEST(Hostile, EachEndsWithItsMessage) {
  for (const Hostile& c : hostile_cases()) {
    SCOPED_TRACE(c.name);
    AsmFixture f;
    for (const auto& [name, text] : c.files) f.host.files[name] = text;
    int status = f.assemble(c.source, c.args);
    EXPECT_EQ(c.status, status);
    std::vector<std::string> messages = f.messages_by_line();
    if (c.first.empty()) {
      if (c.fatal.empty()) {
        EXPECT_TRUE(messages.empty()) << messages.front();
      }
    } else {
      ASSERT_FALSE(messages.empty());
      EXPECT_EQ(c.first, messages.front());
    }
    if (!c.fatal.empty()) {
      EXPECT_NE(std::string::npos, f.console().find(c.fatal)) << f.console();
    }
    // A run that fails leaves no object file, also when the fatal comes
    // while the file is being written.
    EXPECT_EQ(status == 0, f.host.has("t.obj"));
  }
}

// Sources of a few lines that ask for billions of lines of work. With a
// bound on the lines read the run ends with a fatal error, leaves no object
// and no temporary file, and what it read up to the bound counts exactly.
TEST(Hostile, LineBoundEndsAskedForWork) {
  struct Case {
    const char* name;
    std::string source;
    std::map<std::string, std::string> files;
  };
  const std::vector<Case> cases = {
      {"loops nested four deep", repeat(" .loop 65535\n", 4) + " .word 1\n" + repeat(" .endloop\n", 4), {}},
      {"string count near 2^31", " .loop \"sect\"\n .eval 1,X\n .endloop\n", {}},
      {"file copying itself four times a level", " .copy c.asm\n",
       {{"c.asm", " .byte 1\n .copy c.asm\n .copy c.asm\n .copy c.asm\n .copy c.asm\n"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AsmFixture f;
    f.limits.max_lines = 100000;
    for (const auto& [name, text] : c.files) f.host.files[name] = text;
    EXPECT_EQ(1, f.assemble(c.source, {"t.obj", "t.lst", "-tmac.tmp"}));
    EXPECT_NE(std::string::npos, f.console().find(">> run stopped : more than 100000 source lines read"))
        << f.console();
    EXPECT_EQ(100001u, f.as->limits.lines_read);
    EXPECT_FALSE(f.host.has("t.obj"));
    EXPECT_EQ(0, f.host.scratch_files_open);
    // Only the inputs and the record of the failure are left.
    for (const auto& [name, text] : f.host.files) {
      EXPECT_TRUE(name == "t.asm" || c.files.count(name) || name == "t.lst") << name;
    }
  }
}

}  // namespace
