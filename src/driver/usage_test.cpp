#include "driver/usage.h"

#include <gtest/gtest.h>

#include "asm_fixture.h"
#include "base/banner.h"

namespace {

TEST(Usage, HelpNamesEveryOptionAndFileName) {
  const std::string help = usage_text();
  for (const char* name : {"-a ", "-b ", "-c ", "-dNAME", "-g ", "-iDIR", "-l ", "-q ", "-s ", "-tNAME", "-v ",
                           "-x ", "-z ", "-? ", "--f ", "--d ", "--s ", "--t ", "--a ", "--help ", "--version ",
                           "--deps FILE", "--deps-target NAME", "--diagnostics=gnu", "--fatal-warnings",
                           "--limit-lines=N", "source ", "object ", "listing ", "rom ", "tester ", "error ", ".asm",
                           ".obj", ".lst", ".txt", ".tst", ".err",
                           "A_DIR", "SOURCE_DATE_EPOCH", "standard input", "stdin"}) {
    EXPECT_NE(std::string::npos, help.find(name)) << name;
  }
}

// Both print what was asked for even under -q, end the run at once with
// status 0 and touch no file; what follows them is not read.
TEST(Usage, HelpAndVersionEndTheRun) {
  const std::string version = "tavasm 1.08\nTAVRIX Macro Assembler  Version 1.08 [09/96]\n"
                              "Copyright (c) 1996 TAVRIX Microsystems. All rights reserved.\n";
  struct Case {
    std::vector<std::string> args;
    std::string console;
  } cases[] = {
      {{"--help"}, usage_text()},
      {{"-q", "--help", "a", "b", "c", "d", "e", "f", "g"}, usage_text()},
      {{"--version"}, version},
      {{"x", "-q", "--version", "--help"}, version},
      {{"-?", "--help"}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.back());
    AsmFixture f;
    f.host.files["x.asm"] = " .end\n";
    EXPECT_EQ(0, f.run(c.args));
    EXPECT_EQ(c.console, f.console());
    EXPECT_EQ(1u, f.host.files.size());
  }
}

// The first line is "NAME VERSION", the number the banner shows.
TEST(Usage, VersionNumberIsTheBannersVersion) {
  EXPECT_NE(std::string::npos, std::string(BANNER_VERSION).find(std::string(" ") + VERSION_NUMBER + " "));
  EXPECT_EQ(0u, version_text().find(std::string("tavasm ") + VERSION_NUMBER + "\n"));
}

}  // namespace
