#include "target/replay.h"

#include <gtest/gtest.h>

#include "asm_fixture.h"

namespace {

// Whether pass 1 kept any instruction's words for pass 2.
bool kept_any(Assembler& as) {
  ReplayStore& store = as.target.replay;
  store.rewind();
  return store.peek(1) != nullptr;
}

// What a run leaves that the replay could change.
struct RunOutputs {
  std::string text, listing, object, console;
  int status;
};

RunOutputs assemble(AsmFixture& f, const std::string& source) {
  f.assemble(source, {"t.obj", "t.lst", "-l"});
  return {f.section_hex(".text"), f.file("t.lst"), f.file("t.obj"), f.console(), f.status};
}

void expect_same(const RunOutputs& replayed, const RunOutputs& plain) {
  EXPECT_EQ(plain.text, replayed.text);
  EXPECT_EQ(plain.listing, replayed.listing);
  EXPECT_EQ(plain.object, replayed.object);
  EXPECT_EQ(plain.console, replayed.console);
  EXPECT_EQ(plain.status, replayed.status);
}

// Each statement is assembled after a few definitions, with the replay and
// without it: the outputs are the same either way, and pass 1 keeps the
// words exactly of the instructions whose operands are registers and
// constants, that raise no message and read no term whose value may change.
TEST(Replay, KeepsOnlyConstantInstructionsAndMatchesThePlainPath) {
  const std::string prelude =
      "K .set 5\n"
      "S .asg \"R4\"\n"
      "VAR .usect \".bss\",2\n";
  struct Case {
    const char* statement;
    bool kept;
  } cases[] = {
      {" MOV R4,R5", true},
      {" MOV.B R4,R5 ; a comment", true},
      {" MOV #5,R5", true},
      {" MOV #1,R5", true},    // the constant generator
      {" MOV #~0,R5", true},   // and its -1
      {" MOV #-300,R5", true},
      {" ADD @R4+,R5", true},
      {" MOV @R4,2(R5)", true},
      {" MOV 2(R4),6(R5)", true},
      {" MOV &200h,R5", true},
      {" MOV 1+2*3,R5", true},  // a bare absolute address
      {" MOV #'AB',R5", true},
      {" MOV #\"AB\",R5", true},
      {" MOV #(3<4)+[0,7],R5", true},
      {" RLA @R5", true},        // the implied destination
      {" RLC @R5+", true},
      {" BR #100h", true},       // the implied program counter
      {" CLR 4(R6)", true},
      {" MOV #K,R5", false},     // a symbol
      {" MOV #K-K,R5", false},
      {" MOV #2+K,R5", false},
      {" MOV #$,R5", false},     // the location counter
      {" MOV VAR,R5", false},
      {" MOV #VAR,R5", false},
      {" MOV #$SYMLEN(\"abc\"),R5", false},  // a built-in
      {" MOV #$TRUNC(2.5),R5", false},  // whatever its arguments
      {" MOV #UNDEF,R5", false},
      {" MOV S,R5", false},      // substitution may happen
      {" MOV #100000,R5", false},  // a message in pass 1: pass 2 must report it again
      {" MOV #65536,R5", false},
      {" MOV #1/0,R5", false},
      {" MOV R4,R5,R6", false},  // the statement does not end with the operands
      {" MOV R4", false},
      {" JMP $", false},
      {" MOV #1.5,R5", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.statement);
    std::string source = prelude + c.statement + "\n NOP\nLATER .set 1\n";
    AsmFixture replayed;
    RunOutputs with_replay = assemble(replayed, source);
    AsmFixture plain;
    plain.replay = false;
    RunOutputs without = assemble(plain, source);
    EXPECT_FALSE(without.text.empty());
    expect_same(with_replay, without);
    EXPECT_EQ(c.kept, kept_any(*replayed.as));
    EXPECT_FALSE(kept_any(*plain.as));
  }
}

// Pass 2 takes a kept record only for the line that pass 1 kept it for:
// lines that read otherwise in pass 2 (a conditional block, a substitution
// symbol defined between the passes' reading, a loop body read again with
// other text) are parsed again, and every record is taken in its place.
TEST(Replay, TakesRecordsOnlyForTheLinesTheyWereKeptFor) {
  const char* sources[] = {
      // Pass 1 and pass 2 assemble different instructions under one line number.
      " .if $ISDEFED(LATER)\n MOV R6,R7\n .else\n MOV R4,R5\n .endif\nLATER .set 1\n NOP\n",
      // The same text kept twice, and records read in order past a skipped one.
      " MOV R4,R5\n MOV #K,R5\n MOV R4,R5\nK .set 3\n MOV #2,R6\n",
      // A loop body repeated, each iteration its own record.
      "N .set 0\n .loop 3\n MOV #2,R6\n ADD R4,R5\nN .set N+1\n .endloop\n",
      // A substitution symbol defined later in the pass: only the lines before it are kept.
      " MOV R4,R5\nX .asg \"R7\"\n MOV X,R5\n MOV R4,R5\n",
  };
  for (const char* source : sources) {
    SCOPED_TRACE(source);
    AsmFixture replayed;
    RunOutputs with_replay = assemble(replayed, source);
    AsmFixture plain;
    plain.replay = false;
    expect_same(with_replay, assemble(plain, source));
    EXPECT_TRUE(kept_any(*replayed.as));
  }
}

}  // namespace
