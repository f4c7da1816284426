// Runs where pass 2 would read other text than pass 1: a copied file that
// changes between the passes, and the run's own outputs named as inputs.
// Values pass 1 logged must then never be taken for more than the
// statement reading them can be, and the run ends quickly with its
// diagnostics.
#include <gtest/gtest.h>

#include <set>

#include "asm_fixture.h"

namespace {

constexpr const char* CONFLICT = "PASS1/PASS2 OPERAND CONFLICT";

struct ChangedCopy {
  const char* name;
  std::string source;
  std::string pass1, pass2;  ///< c.inc as each pass reads it
  std::vector<std::string> messages;  ///< "line: MESSAGE"
};

TEST(PassText, CopyFileChangedBetweenThePasses) {
  const ChangedCopy cases[] = {
      {"space takes a reservation's size",
       " .copy c.inc\nx .usect \"big\",0FFFF0000h\n", "", " .space 1\n",
       {"1: " + std::string(CONFLICT), "2: VALUE TRUNCATED"}},
      {"invalid instruction takes a reservation's size",
       " .copy c.inc\nx .usect \"big\",0FFFF0000h\n", "", " MOV R5,#3\n",
       {"1: " + std::string(CONFLICT), "2: VALUE TRUNCATED"}},
      {"space of the same kind beyond its range",
       " .copy c.inc\n", " .space 8000h*4\n", " .space 1\n",
       {"1: EXPR CHANGED VALUES DUE TO JUMP EXPANSION"}},
      {"condition read past the end of the log",
       " .copy c.inc\n", "", " .if 1\n .endif\n", {"1: " + std::string(CONFLICT)}},
      {"loop count read past the end of the log",
       " .copy c.inc\n", "", " .loop 1000\n .space 100\n .endloop\n", {"1: " + std::string(CONFLICT)}},
  };
  for (const ChangedCopy& c : cases) {
    SCOPED_TRACE(c.name);
    AsmFixture f;
    f.host.files["c.inc"] = c.pass1;
    f.host.changes_after_read["c.inc"] = c.pass2;
    f.assemble(c.source);
    EXPECT_EQ(1, f.status) << f.console();
    EXPECT_EQ(c.messages, f.messages_by_line());
    EXPECT_TRUE(f.host.changes_after_read.empty());  // pass 2 read the changed text
    for (const char* name : {".text", "big"}) {
      const Section* s = f.section(name);
      if (s) {
        EXPECT_LE(s->object.raw.size(), 16u) << name;
      }
    }
    EXPECT_FALSE(f.host.has("t.obj"));
  }
}

// An instruction pass 1 encoded for pass 2 to take as it is stands in a
// file that changes between the passes: pass 2 encodes what it reads, as
// an assembly of the changed text alone does, and not what pass 1 read.
TEST(PassText, ChangedInstructionsAreEncodedAsPass2ReadsThem) {
  struct Case {
    const char* name;
    std::string pass1, pass2;  ///< c.inc as each pass reads it
  } cases[] = {
      {"other registers", " MOV R4,R5\n", " MOV R6,R7\n"},
      {"a statement shorter than eight characters", " INV R5\n", " INV R6\n"},
      {"another constant", " MOV #1,R5\n ADD 2(R4),R6\n", " MOV #2,R5\n ADD 4(R4),R6\n"},
      {"another operation", " ADD R4,R5\n", " SUB R4,R5\n"},
      {"a quoted semicolon", " MOV #';',R5 ; one\n", " MOV #';',R6 ; one\n"},
      {"a comment moved into the statement", " MOV #1,R5 ;,R6\n", " MOV #1,R5 ,R6\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AsmFixture changed;
    changed.host.files["c.inc"] = c.pass1;
    changed.host.changes_after_read["c.inc"] = c.pass2;
    changed.assemble(" .copy c.inc\n");
    EXPECT_TRUE(changed.host.changes_after_read.empty());  // pass 2 read the changed text
    AsmFixture alone;
    alone.host.files["c.inc"] = c.pass2;
    alone.assemble(" .copy c.inc\n");
    EXPECT_EQ(0, alone.status) << alone.console();
    EXPECT_EQ(0, changed.status) << changed.console();
    EXPECT_EQ(alone.messages_by_line(), changed.messages_by_line());
    EXPECT_FALSE(alone.section_hex(".text").empty());
    EXPECT_EQ(alone.section_hex(".text"), changed.section_hex(".text"));
  }
}

// A line that reads the same in both passes but names a symbol is encoded
// again in pass 2 with the symbol as pass 2 has it: here K, whose .set
// changed between the passes and is no longer defined in this pass, so
// that #K takes an extension word (pass 1 had folded #1 into the
// constant generator).
TEST(PassText, SymbolOperandsAreEncodedAgainInPass2) {
  AsmFixture f;
  f.host.files["c.inc"] = "K .set 1\n";
  f.host.changes_after_read["c.inc"] = "K .set 2\n";
  f.assemble(" .copy c.inc\n MOV #K,R5\n");
  EXPECT_EQ((std::vector<std::string>{"1: " + std::string(CONFLICT),
                                      "2: WARNING - SYMBOL DEFINED AFTER USE - NO OPTIMIZATION"}),
            f.messages_by_line());
  EXPECT_EQ("35 40 01 00", f.section_hex(".text"));
}

// Pass 2 takes a label's symbol from pass 1's list of label symbols when
// the label is the one listed next. Labels that come in another order, or
// are added, dropped or renamed between the passes, must be defined as a
// lookup of each name defines them: a run with a cross-reference, which
// looks every definition up, gives the same messages, bytes and values.
TEST(PassText, LabelsThatChangeBetweenThePassesAreLookedUp) {
  struct Case {
    const char* name;
    std::string pass1, pass2;  ///< c.inc as each pass reads it
    std::vector<std::string> options;
  } cases[] = {
      {"same labels", "A: NOP\nB: NOP\n", "A: NOP\nB: NOP\n", {}},
      {"swapped", "A: NOP\nB: NOP\n NOP\n", "B: NOP\n NOP\nA: NOP\n", {}},
      {"one added before", "A: NOP\nB: NOP\n", "X: NOP\nA: NOP\nB: NOP\n", {}},
      {"first one dropped", "X: NOP\nA: NOP\nB: NOP\n", "A: NOP\nB: NOP\n", {}},
      {"renamed", "A: NOP\nB: NOP\n", "Q: NOP\nB: NOP\n", {}},
      {"other case", "A: NOP\nB: NOP\n", "A: NOP\nb: NOP\n", {}},
      {"other case, folded under -c", "a: NOP\nB: NOP\n", "A: NOP\nb: NOP\n", {"-c"}},
      {"long names", "LONG_LABEL_NAME_1: NOP\nLONG_LABEL_NAME_2: NOP\n",
       "LONG_LABEL_NAME_2: NOP\nLONG_LABEL_NAME_1: NOP\n", {}},
  };
  const std::string source = " .copy c.inc\n JMP A\n JMP B\n .word a,b,LONG_LABEL_NAME_1,LONG_LABEL_NAME_2\n";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AsmFixture runs[2];
    for (int cross_reference = 0; cross_reference < 2; ++cross_reference) {
      AsmFixture& f = runs[cross_reference];
      f.host.files["c.inc"] = c.pass1;
      f.host.changes_after_read["c.inc"] = c.pass2;
      std::vector<std::string> options = c.options;
      if (cross_reference) options.push_back("-x");
      f.assemble(source, options);
      EXPECT_TRUE(f.host.changes_after_read.empty());  // pass 2 read the changed text
    }
    EXPECT_EQ(runs[1].status, runs[0].status);
    EXPECT_EQ(runs[1].messages_by_line(), runs[0].messages_by_line());
    EXPECT_FALSE(runs[0].section_hex(".text").empty());
    EXPECT_EQ(runs[1].section_hex(".text"), runs[0].section_hex(".text"));
    for (const char* name : {"A", "B", "X", "Q", "a", "b", "LONG_LABEL_NAME_1", "LONG_LABEL_NAME_2"}) {
      Symbol* with = runs[1].symbol(name);
      Symbol* without = runs[0].symbol(name);
      ASSERT_EQ(with == nullptr, without == nullptr) << name;
      if (!with) continue;
      EXPECT_EQ(with->value, without->value) << name;
      EXPECT_EQ(with->state, without->state) << name;
      EXPECT_EQ(with->flags, without->flags) << name;
    }
  }
}

// The run's own outputs read as missing files, in both passes, so the two
// passes read the same text. A file of the object's name is no output
// under -a or when the object has another name, and is read.
TEST(PassText, OutputsOfTheRunAreNotInputs) {
  struct Case {
    const char* name;
    std::vector<std::string> args;  ///< after the source name
    std::string source;
    std::vector<std::string> messages;
  } cases[] = {
      {"listing", {"-l"}, " .copy t.lst\n", {"1: COPY FILE OPEN ERROR"}},
      {"error file", {"--f"}, " .copy t.err\n", {"1: COPY FILE OPEN ERROR"}},
      {"tester file", {"--t"}, " .copy t.tst\n", {"1: COPY FILE OPEN ERROR"}},
      {"temporary macro file", {"-tmc.tmp"}, " .include mc.tmp\n", {"1: COPY FILE OPEN ERROR"}},
      {"listing as a library", {"-l"}, " .mlib t.lst\n", {"1: CANNOT OPEN LIBRARY"}},
      {"dependency file", {"--deps", "t.d"}, " .copy t.d\n", {"1: COPY FILE OPEN ERROR"}},
      {"old object under -a", {"-a"}, " .copy t.obj\n", {}},
      {"object of another name", {"o.obj"}, " .copy t.obj\n", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AsmFixture f;
    // An earlier run's outputs, each a valid source.
    for (const char* name : {"t.lst", "t.tst", "t.obj", "t.err", "mc.tmp", "t.d"}) f.host.files[name] = " .word 1\n";
    f.assemble(c.source, c.args);
    EXPECT_EQ(c.messages, f.messages_by_line());
    EXPECT_EQ(c.messages.empty() ? 0 : 1, f.status) << f.console();
  }
}

// A run whose outputs would replace or remove its source, its response
// file or one another stops before it touches a file. The later of the two
// in the order source, response, object, listing, ROM image, tester, error,
// dependency and temporary macro file is named, and the part of the other.
TEST(PassText, SharedNamesStopTheRun) {
  struct Case {
    std::vector<std::string> args;
    const char* message;
  } cases[] = {
      // over the source
      {{"p.obj"}, "output file p.obj is also the source file"},
      {{"p.asm", "p.asm"}, "output file p.asm is also the source file"},
      {{"p.lst", "-l"}, "output file p.lst is also the source file"},
      {{"p.asm", "-tp.asm"}, "output file p.asm is also the source file"},
      {{"p.err", "--f"}, "output file p.err is also the source file"},
      {{"p.asm", "--deps", "p.asm"}, "output file p.asm is also the source file"},
      {{"p.asm", "o.obj", "l.lst", "p.asm"}, "output file p.asm is also the source file"},
      {{"p.asm", "o.obj", "l.lst", "r.txt", "p.asm"}, "output file p.asm is also the source file"},
      // over one another
      {{"p.asm", "o.obj", "l.lst", "o.obj"}, "output file o.obj is also the object file"},
      {{"p.asm", "o.obj", "o.obj"}, "output file o.obj is also the object file"},
      {{"p.asm", "o.obj", "l.lst", "r.txt", "l.lst"}, "output file l.lst is also the listing file"},
      {{"p.asm", "o.obj", "l.lst", "r.txt", "r.txt"}, "output file r.txt is also the ROM image file"},
      {{"p.asm", "o.err", "--f"}, "output file o.err is also the object file"},  // the error file is named after it
      {{"p.asm", "-l", "--deps", "p.lst"}, "output file p.lst is also the listing file"},
      {{"p.asm", "--t", "-tp.tst"}, "output file p.tst is also the tester file"},
      {{"p.asm", "--deps", "mac.tmp", "-tmac.tmp"}, "output file mac.tmp is also the dependency file"},
      {{"p.asm", "-a", "o.obj", "x.lst", "x.lst"}, "output file x.lst is also the listing file"},
      {{"p.asm", "o.obj", "l.lst", "r.txt", "x.err", "x.err", "--f"}, "output file x.err is also the tester file"},
      // over the response file, whose words are the command line
      {{"--a", "p.obj"}, "output file p.obj is also the response file"},
  };
  for (const Case& c : cases) {
    std::string trace;
    for (const std::string& a : c.args) trace += a + " ";
    SCOPED_TRACE(trace);
    AsmFixture f;
    f.host.files["p.asm"] = " .word 1\n";
    f.host.files["p.obj"] = c.args[0] == "--a" ? "p.asm p.obj" : "an earlier object";
    std::string earlier = f.host.files["p.obj"];
    EXPECT_EQ(1, f.run(c.args));
    EXPECT_NE(std::string::npos, f.console().find(std::string("\n>> ") + c.message)) << f.console();
    // Nothing written, nothing removed.
    EXPECT_EQ((std::set<std::string>{"p.asm", "p.obj"}), f.host.file_names());
    EXPECT_EQ(" .word 1\n", f.file("p.asm"));
    EXPECT_EQ(earlier, f.file("p.obj"));
  }
}

// A name shared with an output that is not written, or with a name that is
// no file of the run, is no clash.
TEST(PassText, NamesOfFilesNotWrittenMayMeet) {
  struct Case {
    std::vector<std::string> args;
    std::set<std::string> files;  ///< after the run
  } cases[] = {
      {{"p.asm", "p.asm", "-a"}, {"p.asm", "p.lst", "p.obj"}},  // -a writes no object
      {{"p.asm", "-a", "x.lst", "x.lst"}, {"p.asm", "p.obj", "x.lst"}},
      {{"p.asm", "-l", "-tp.tst"}, {"p.asm", "p.lst", "p.obj"}},  // no tester file, and no macro file either
      {{"p.asm", "--deps", "p.d", "--deps-target", "p.asm"}, {"p.asm", "p.obj", "p.d"}},
  };
  for (const Case& c : cases) {
    std::string trace;
    for (const std::string& a : c.args) trace += a + " ";
    SCOPED_TRACE(trace);
    AsmFixture f;
    f.host.files["p.asm"] = " .word 1\n";
    f.host.files["p.obj"] = "an earlier object";
    EXPECT_EQ(0, f.run(c.args)) << f.console();
    EXPECT_EQ(c.files, f.host.file_names());
    EXPECT_EQ(" .word 1\n", f.file("p.asm"));
  }
}

}  // namespace
