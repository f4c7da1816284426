// Test mode: every test_* routine of a code section, in address order, on
// a fresh machine; each outcome reported on stdout, the status says whether
// all passed.
#include <gtest/gtest.h>

#include "sim_fixture.h"

namespace {

const char* const TESTS =
    "        .text   0F000h\n"
    "        .def    test_b, test_a, test_exit0, test_exit3, test_fault, test_halt, test_limit\n"
    "        .def    test_sp, test_dirty, test_fresh, test_print, test_data\n"
    "test_b  RET\n"  // before test_a in address order
    "test_a  RET\n"
    "test_exit0 MOV  #0,&01F4h\n"
    "        .word   0\n"  // never reached: EXIT ends the test once the MOV completes
    "test_exit3 MOV  #3,&01F4h\n"
    "test_fault MOV  &0A00h,R5\n"
    "test_halt JMP   $\n"
    "test_limit JMP  test_limit+2\n"
    "        JMP     test_limit\n"
    "test_sp MOV     SP,&01F4h\n"
    "test_dirty MOV  #5,&X\n"
    "        MOV     #7,R5\n"
    "        RET\n"
    "test_fresh CMP  #0,R5\n"  // registers 0 and the image reloaded: X is 1 again
    "        JNE     BAD\n"
    "        CMP     #1,&X\n"
    "        JNE     BAD\n"
    "        RET\n"
    "BAD     MOV     #1,&01F4h\n"
    "test_print MOV.B #'t',&01F0h\n"
    "        RET\n"
    "        .sect   \"ram\",0200h\n"
    "X       .word   1\n"
    "test_data .word 0\n";  // in a data section: not a test

const char* const RESULTS =
    "PASS test_b\n"
    "PASS test_a\n"
    "PASS test_exit0\n"
    "FAIL test_exit3: exit value 3\n"
    "FAIL test_fault: fault at F010: access outside memory at 0A00\n"
    "FAIL test_halt: halted at F014\n"
    "FAIL test_limit: cycle limit reached at F016\n"
    "FAIL test_sp: exit value %u\n"
    "PASS test_dirty\n"
    "PASS test_fresh\n"
    "tPASS test_print\n"
    "tests: 6 passed, 5 failed\n";

TEST(SimTestMode, RunsEachTestOnAFreshMachine) {
  struct Case {
    std::vector<std::string> args;
    unsigned sp;
  } cases[] = {
      {{"--test", "--max-cycles", "1000", "t.obj"}, 0x09FE},  // one past the first RAM range, less the return address
      {{"--test", "--max-cycles", "1000", "--stack", "0x0400", "t.obj"}, 0x03FE},
  };
  for (const Case& c : cases) {
    SimFixture f;
    ASSERT_TRUE(f.load_source(TESTS)) << f.load_error;
    EXPECT_EQ(1, f.run(c.args));
    char expected[1024];
    std::snprintf(expected, sizeof expected, RESULTS, c.sp);
    EXPECT_EQ(expected, f.out());
    EXPECT_EQ("", f.err());
  }
}

TEST(SimTestMode, AllPassingGivesStatusZero) {
  SimFixture f;
  ASSERT_TRUE(f.load_source("        .text   0F000h\n        .def    test_one\ntest_one RET\n")) << f.load_error;
  EXPECT_EQ(0, f.run({"--test", "t.obj"}));
  EXPECT_EQ("PASS test_one\ntests: 1 passed, 0 failed\n", f.out());
}

TEST(SimTestMode, NeedsACoffFile) {
  SimFixture f;
  ASSERT_TRUE(f.load_source("        .text   0F000h\ntest_one RET\n", {"-z", "-q"})) << f.load_error;
  EXPECT_EQ(104, f.run({"--test", "t.txt"}));
  EXPECT_EQ("tavsim: t.txt: --test needs a COFF file\n", f.err());
}

TEST(SimTestMode, TraceNamesEachTest) {
  SimFixture f;
  ASSERT_TRUE(f.load_source("        .text   0F000h\n        .def    test_one, test_two\ntest_one RET\n"
                            "test_two MOV    #2,&01F4h\n"))
      << f.load_error;
  EXPECT_EQ(1, f.run({"--test", "--trace=t.trace", "t.obj"}));
  EXPECT_EQ("test test_one\nF000  RET                          SP=0A00\n"
            "test test_two\nF002  MOV     #2,&01F4h            [01F4]=0002\n",
            f.as.file("t.trace"));
}

}  // namespace
