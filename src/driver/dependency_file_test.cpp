#include "driver/dependency_file.h"

#include <gtest/gtest.h>

#include <set>

#include "asm_fixture.h"

namespace {

TEST(DependencyFile, RulesAndEscaping) {
  struct Case {
    const char* what;
    std::vector<std::string> targets;
    std::vector<std::string> prerequisites;
    size_t phony_from;
    const char* rules;
  } cases[] = {
      {"source alone", {"a.obj"}, {"a.asm"}, 1, "a.obj: \\\n  a.asm\n"},
      {"several targets", {"a.obj", "a.lst", "a.txt"}, {"a.asm"}, 1, "a.obj a.lst a.txt: \\\n  a.asm\n"},
      {"phony rules after the source", {"a.obj"}, {"a.asm", "inc/x", "m.lib"}, 1,
       "a.obj: \\\n  a.asm \\\n  inc/x \\\n  m.lib\n\ninc/x:\n\nm.lib:\n"},
      {"no source (standard input)", {"stdin.obj"}, {"x"}, 0, "stdin.obj: \\\n  x\n\nx:\n"},
      {"nothing read", {"stdin.obj"}, {}, 0, "stdin.obj:\n"},
      {"blank, tab, dollar and hash", {"my obj", "$o#"}, {"a b.asm", "t\tab", "$x#y"}, 1,
       "my\\ obj $$o\\#: \\\n  a\\ b.asm \\\n  t\\\tab \\\n  $$x\\#y\n\nt\\\tab:\n\n$$x\\#y:\n"},
      // make reads "\\" before a blank as one backslash, so one before a blank is doubled.
      {"backslashes", {"o"}, {"dir\\x", "dir\\ y"}, 1, "o: \\\n  dir\\x \\\n  dir\\\\\\ y\n\ndir\\\\\\ y:\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.rules, dependency_rules(c.targets, c.prerequisites, c.phony_from));
  }
}

// A library with the one macro M1 (member "m1.asm/", 29 bytes of data and a pad byte).
const std::string LIBRARY = "!<arch>\nm1.asm/         0           0     0     644     29        `\n"
                            "M1 .macro\r\n .word 1\r\n .endm\r\n\n";

// main.asm copies defs.inc, found along -iinc, which copies more.inc, found
// in its own directory first; it includes sub/regs.inc as written and reads
// the library from -ilib. defs.inc is copied twice.
void add_tree(FakeHost& host) {
  host.files["main.asm"] = " .copy defs.inc\n .include sub/regs.inc\n .mlib mac.lib\n M1\n .copy \"defs.inc\"\n .end\n";
  host.files["inc/defs.inc"] = " .copy more.inc\n";
  host.files["inc/more.inc"] = "; shared definitions\n";
  host.files["lib/more.inc"] = "; never read: inc/ comes first\n";
  host.files["sub/regs.inc"] = "R .equ 1\n";
  host.files["lib/mac.lib"] = LIBRARY;
}

const char* const TREE_RULES =
    "main.obj: \\\n  main.asm \\\n  inc/defs.inc \\\n  inc/more.inc \\\n  sub/regs.inc \\\n  lib/mac.lib\n"
    "\ninc/defs.inc:\n\ninc/more.inc:\n\nsub/regs.inc:\n\nlib/mac.lib:\n";

TEST(DependencyFile, NamesEveryFileReadOnceByThePathOpened) {
  AsmFixture f;
  add_tree(f.host);
  EXPECT_EQ(0, f.run({"main", "-iinc", "-ilib", "--deps", "main.d", "-q"}));
  EXPECT_EQ(TREE_RULES, f.file("main.d"));
  EXPECT_EQ("01 00", f.section_hex(".text"));  // M1 came from the library
  // Written under a temporary name and renamed: nothing else is left.
  std::set<std::string> expected = {"main.asm", "inc/defs.inc", "inc/more.inc", "lib/more.inc",
                                    "sub/regs.inc", "lib/mac.lib", "main.obj", "main.d"};
  EXPECT_EQ(expected, f.host.file_names());
  EXPECT_TRUE(f.host.signal_removals.empty());
}

TEST(DependencyFile, TargetIsTheListingInAbsoluteMode) {
  AsmFixture f;
  add_tree(f.host);
  EXPECT_EQ(0, f.run({"main", "x.obj", "out.lst", "-a", "-iinc", "-ilib", "--deps", "main.d", "-q"}));
  std::string rules = f.file("main.d");
  EXPECT_EQ(0u, rules.rfind("out.lst: \\\n  main.asm \\\n", 0)) << rules;
  EXPECT_FALSE(f.host.has("x.obj"));
}

// The rule's targets are every output the run wrote, in the order of the
// positional names, so that a changed copy file makes each of them again;
// --deps-target replaces them, given once per target.
TEST(DependencyFile, TargetsAreEveryOutputWritten) {
  struct Case {
    std::vector<std::string> args;
    const char* targets;
  } cases[] = {
      {{}, "main.obj"},
      {{"-l"}, "main.obj main.lst"},
      {{"-x", "-z", "--t", "--f"}, "main.obj main.lst main.txt main.tst main.err"},
      {{"o.obj", "l.lst", "r.txt", "t.tst", "e.log"}, "o.obj l.lst r.txt t.tst"},  // e.log without --f: not written
      {{"o.obj", "--f"}, "o.obj o.err"},
      {{"-a", "--t"}, "main.lst main.tst"},
      {{"-l", "--deps-target", "all"}, "all"},
      {{"-l", "--deps-target", "a b", "--deps-target", "$(OBJ)"}, "a\\ b $$(OBJ)"},
  };
  for (const Case& c : cases) {
    std::string trace;
    for (const std::string& a : c.args) trace += a + " ";
    SCOPED_TRACE(trace);
    AsmFixture f;
    add_tree(f.host);
    std::vector<std::string> args = {"main"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    args.insert(args.end(), {"-iinc", "-ilib", "--deps", "main.d", "-q"});
    EXPECT_EQ(0, f.run(args));
    const std::string prerequisites = TREE_RULES;  // the rules of the tree, after their target
    EXPECT_EQ(c.targets + prerequisites.substr(prerequisites.find(':')), f.file("main.d"));
  }

  AsmFixture no_name;
  no_name.host.files["x.asm"] = "";
  EXPECT_EQ(1, no_name.run({"x", "--deps", "x.d", "--deps-target"}));
  EXPECT_EQ("\n>>>ERROR - Target name missing after --deps-target", no_name.console());
}

TEST(DependencyFile, FailedRunWritesNone) {
  struct Case {
    const char* what;
    std::string source;
    std::vector<std::string> args;
    std::set<std::string> left;
  } cases[] = {
      {"error in the source", " nonsense\n", {}, {"t.asm", "t.d"}},
      {"warning under --fatal-warnings", " .byte 300\n", {"--fatal-warnings"}, {"t.asm", "t.d"}},
      {"ROM image that cannot be made", " .end\n", {"-a", "-z"}, {"t.asm", "t.d", "t.lst"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    AsmFixture f;
    f.host.files["t.d"] = "t.obj: t.asm old.inc\n";  // an earlier run's file stays as it was
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"--deps", "t.d", "-q"});
    EXPECT_EQ(1, f.assemble(c.source, args));
    EXPECT_EQ("t.obj: t.asm old.inc\n", f.file("t.d"));
    EXPECT_EQ(c.left, f.host.file_names());
  }
}

// A dependency file that cannot be made fails the run and takes the object
// and image with it: an object newer than its sources but without its
// rules would look up to date to make after an include file changed.
TEST(DependencyFile, UnwritableFileFailsTheRun) {
  struct Case {
    const char* what;
    bool unwritable;
    size_t write_limit;
    bool close_fails;
    const char* message;
  } cases[] = {
      {"cannot be created", true, 0, false, "\n>> cannot open dependency file : t.d\n"},
      {"disk full", false, 4, false, "\n>> cannot write dependency file : t.d\n"},
      {"lost at the close", false, 0, true, "\n>> cannot write dependency file : t.d\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    AsmFixture f;
    if (c.unwritable) f.host.unwritable.insert("t.d");
    if (c.write_limit) f.host.write_limit["t.d"] = c.write_limit;
    if (c.close_fails) f.host.close_fails.insert("t.d");
    EXPECT_EQ(1, f.assemble(" .word 1\n", {"-z", "--deps", "t.d"}));
    EXPECT_NE(std::string::npos, f.console().find(c.message)) << f.console();
    EXPECT_EQ(std::string::npos, f.console().find("Assembler run completed"));
    EXPECT_EQ((std::set<std::string>{"t.asm"}), f.host.file_names());
    EXPECT_TRUE(f.host.signal_removals.empty());
  }
}

TEST(DependencyFile, StandardInputIsNoPrerequisite) {
  AsmFixture f;
  f.host.stdin_text = " .copy defs\n";
  f.host.files["defs"] = "X .equ 1\n";
  EXPECT_EQ(0, f.run({"-", "--deps", "out.d", "-q"}));
  EXPECT_EQ("stdin.obj: \\\n  defs\n\ndefs:\n", f.file("out.d"));
}

}  // namespace
