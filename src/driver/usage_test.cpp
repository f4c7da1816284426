/*
 * Tests the help and version texts in two ways. The first test searches the help string for each
 * name it must mention. The second runs the whole assembler on the fixture's host and compares the
 * exit status, the console output and the number of files left.
 */
#include "driver/usage.h"

#include <gtest/gtest.h>

#include "asm_fixture.h"

namespace {

TEST(Usage, HelpNamesEveryOptionAndFileName) {
  const std::string help = usage_text();
  // The blank after a short option is part of the search, so "-a " is not satisfied by a longer
  // word that merely begins with -a.
  for (const char* name : {"-a ", "-b ", "-c ", "-dNAME", "-g ", "-iDIR", "-l ", "-q ", "-s ", "-tNAME", "-v ",
                           "-x ", "-z ", "-? ", "--f ", "--d ", "--s ", "--t ", "--a ", "--help ", "--version ",
                           "--deps FILE", "--diagnostics=gnu", "--fatal-warnings", "source ", "object ",
                           "listing ", "rom ", "tester ", "error ", ".asm", ".obj", ".lst", ".txt", ".tst", ".err",
                           "A_DIR", "standard input", "stdin"}) {
    EXPECT_NE(std::string::npos, help.find(name)) << name;
  }
}

// Both print what was asked for even under -q, end the run at once with
// status 0 and touch no file; what follows them is not read.
TEST(Usage, HelpAndVersionEndTheRun) {
  struct Case {
    std::vector<std::string> args;
    std::string console;
  } cases[] = {
      {{"--help"}, usage_text()},
      {{"-q", "--help", "a", "b", "c", "d", "e", "f", "g"}, usage_text()},
      {{"--version"}, "TAVRIX Macro Assembler  Version 1.08 [09/96]\n"},
      {{"x", "-q", "--version", "--help"}, "TAVRIX Macro Assembler  Version 1.08 [09/96]\n"},
      {{"-?", "--help"}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.back());
    AsmFixture f;
    f.host.files["x.asm"] = " .end\n";
    EXPECT_EQ(0, f.run(c.args));
    EXPECT_EQ(c.console, f.console());
    // The one file is x.asm, put there above; an object, listing or error file written by the run
    // would raise the count.
    EXPECT_EQ(1u, f.host.files.size());
  }
}

}  // namespace
