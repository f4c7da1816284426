/*
 * Compares the error output of --diagnostics=gnu with the exact lines expected for statements,
 * user messages, macro expansions, copied files and fatal errors. A table of small sources is
 * assembled one by one, each in a new fixture whose host also holds a copy file and a library
 * built in memory. The last test runs one source with and without the switch to show that the
 * other outputs do not change.
 */
#include "listing/gnu_diagnostics.h"

#include <gtest/gtest.h>

#include "asm_fixture.h"

namespace {

// A library with the one macro LIBM (member "libm.asm/") whose body holds
// an unknown operation.
std::string library() {
  // The body is 13 + 8 + 8 = 29 bytes long, with the line ends counted as two characters each.
  std::string body = "LIBM .macro\r\n bogus\r\n .endm\r\n";
  // The fields take 16 + 12 + 6 + 6 + 8 + 10 = 58 characters and the two closing ones make 60; the
  // last place is for the terminating null.
  char header[61];
  std::snprintf(header, sizeof header, "%-16s%-12s%-6s%-6s%-8s%-10zu`\n", "libm.asm/", "0", "0", "0", "644",
                body.size());
  // Members of an ar archive start at even offsets, so the odd length of 29 calls for one newline
  // of padding, which the size in the header leaves out.
  return std::string("!<arch>\n") + header + body + (body.size() % 2 ? "\n" : "");
}

// Each case: the source t.asm (with inc/defs.inc and lib.a beside it), the
// arguments and the lines on standard error.
TEST(GnuDiagnostics, AddWhatTheFixedTextLeavesOut) {
  struct Case {
    const char* what;
    std::string source;
    std::vector<std::string> args;
    std::string lines;
  } cases[] = {
      {"unknown operation", " .word 1\n MOVE R4,R5\n", {}, "t.asm:2: error: INVALID OPCODE (operation MOVE)\n"},
      {"copy file not found", " .copy absent.inc\n", {}, "t.asm:1: error: COPY FILE OPEN ERROR (file absent.inc)\n"},
      {"library not found", " .mlib nolib.a\n", {}, "t.asm:1: error: CANNOT OPEN LIBRARY (file nolib.a)\n"},
      {"other messages add nothing", " .byte 300\n", {}, "t.asm:1: warning: WARNING - VALUE TRUNCATED\n"},
      {"a user message is a note", "\n .mmsg \"fyi\"\n", {}, "t.asm:2: note: fyi\n"},
      {"error in an expansion: the definition's line and the call",
       "; delays\nDELAY .macro n\n .word n\n bad n\n .endm\n .word 0\n DELAY 3\n", {},
       "t.asm:4: error: INVALID OPCODE (operation bad; in expansion of DELAY called at t.asm:7)\n"},
      {"a line that is no statement of the body, \"!\", is skipped in the count",
       "M .macro\n! listed only\n .byte 300\n .endm\n M\n", {},
       "t.asm:3: warning: WARNING - VALUE TRUNCATED (in expansion of M called at t.asm:5)\n"},
      {"a loop in an expansion, each time round",
       "M .macro\n .loop 2\n .byte 300\n .endloop\n .endm\n M\n", {},
       "t.asm:3: warning: WARNING - VALUE TRUNCATED (in expansion of M called at t.asm:6)\n"
       "t.asm:3: warning: WARNING - VALUE TRUNCATED (in expansion of M called at t.asm:6)\n"},
      {"nested: the inner macro, called from the outer one's definition",
       "INNER .macro\n .byte 300\n .endm\nOUTER .macro\n .word 1\n INNER\n .endm\n\n OUTER\n", {},
       "t.asm:2: warning: WARNING - VALUE TRUNCATED (in expansion of INNER called at t.asm:6)\n"},
      {"a macro defined in a copy file, called from the source",
       " .copy defs.inc\n M\n", {"-iinc"},
       "inc/defs.inc:3: error: INVALID OPCODE (operation nope; in expansion of M called at t.asm:2)\n"},
      {"a library macro has no definition line: the call's",
       " .mlib lib.a\n\n LIBM\n", {},
       "t.asm:3: error: INVALID OPCODE (operation bogus; in expansion of LIBM called at t.asm:3)\n"},
      {"a fatal error at the line being read", " .word 1\n .word 2\n .word 3\n", {"--limit-lines=2"},
       "t.asm:3: fatal error: run stopped : more than 2 source lines read\n"},
      {"a fatal error in a copy file", " .copy defs.inc\n", {"-iinc", "--limit-lines=3"},
       "inc/defs.inc:3: fatal error: run stopped : more than 3 source lines read\n"},
      {"a fatal error before any line", "", {"absent"}, "tavasm: fatal error: cannot open source file : absent.asm\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    AsmFixture f;
    f.host.files["inc/defs.inc"] = "; definitions\nM .macro\n nope\n .endm\n";
    f.host.files["lib.a"] = library();
    std::vector<std::string> args = c.args;
    // With -q the console stays quiet, but the GNU lines must still appear.
    args.insert(args.end(), {"-q", "--diagnostics=gnu"});
    // An empty source marks the case whose arguments name a missing source file, so the run starts
    // without a t.asm being assembled.
    if (c.source.empty()) {
      f.run(args);
    } else {
      f.assemble(c.source, args);
    }
    // The whole error output is compared, so an extra line fails as surely as a missing one.
    EXPECT_EQ(c.lines, f.host.error_output);
  }
}

// What the GNU lines add leaves the console, the listing and the error
// file as they are.
TEST(GnuDiagnostics, FixedTextsStayAsTheyAre) {
  const std::string source = "M .macro\n bad\n .endm\n M\n MOVE\n .copy absent\n .mmsg \"m\"\n";
  AsmFixture plain, gnu;
  plain.assemble(source, {"-l", "--f"});
  gnu.assemble(source, {"-l", "--f", "--diagnostics=gnu"});
  EXPECT_EQ("", plain.host.error_output);
  // Shows that the switch took effect; otherwise the equal outputs below would prove nothing.
  EXPECT_NE("", gnu.host.error_output);
  EXPECT_EQ(plain.console(), gnu.console());
  EXPECT_EQ(plain.file("t.lst"), gnu.file("t.lst"));
  EXPECT_EQ(plain.file("t.err"), gnu.file("t.err"));
  // For the statement in the body of M the console keeps the line of the call, 4, where the GNU
  // line gives the line of the definition, 2.
  EXPECT_NE(std::string::npos, gnu.console().find("\"t.asm\", line 4:  INVALID OPCODE\n"));
}

}  // namespace
