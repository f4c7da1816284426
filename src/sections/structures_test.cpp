/*
 * Assembles small sources through AsmFixture and checks what the structure directives leave
 * behind: member offsets and sizes, symbols, messages by line, listing text, section contents and
 * object symbols. A case usually builds its source, runs both passes and then evaluates qualified
 * names such as T.B in the same fixture, so an expected number covers both the layout and the
 * member lookup. Many sources begin with the four-line POINT structure, which shifts the line
 * numbers of what follows. The last cases stress nesting depth, list length and random input,
 * where ending properly matters more than the values.
 */
#include "sections/structures.h"

#include <gtest/gtest.h>

#include <random>

#include "asm_fixture.h"
#include "coff_reader.h"

namespace {

using Lines = std::vector<std::string>;

// A tag used by the cases that nest one structure in another.
const char* const point_tag =
    "POINT .struct\n"
    "X     .word\n"
    "Y     .word\n"
    "      .endstruct\n";

// The expected offset of one member. The name is what follows "T.", so it may itself be qualified:
// "P.Y" is looked up as T.P.Y and its offset is the sum of both steps.
struct Offset {
  const char* member;
  uint32_t offset;
};

// The value of `text` evaluated after the run, with the message it drew.
struct Evaluated {
  uint32_t value;
  uint16_t message;
};

// The expression has to be evaluated before the message is read, because the fixture keeps the
// message of the evaluation just done. Callers expect 0 there when nothing was reported.
Evaluated evaluate(AsmFixture& f, const std::string& text) {
  ExprValue v = f.eval(text);
  return {v.value, f.eval_message};
}

// Each body is wrapped in "T .struct" and "SZ .endstruct", so one run yields three views of the
// layout: the members' offsets, the size and the tag's value. Size and tag value differ when there
// is a start offset: from 10, a .word at 10 and a .byte at 12 end at 13, so T is 13 while SZ is 13
// - 10 = 3.
TEST(Structures, MemberOffsetsAndSizes) {
  struct Case {
    const char* name;
    const char* start;  // the .struct operand
    const char* body;
    std::vector<Offset> members;
    uint32_t size;       // of the size label
    uint32_t tag_value;  // the end offset
    Lines absent;        // members that take no room: not defined
  } cases[] = {
      {"byte counts", "", "A .byte\nB .byte 3\nC .byte\n", {{"A", 0}, {"B", 1}, {"C", 4}}, 5, 5, {}},
      {"word, int, long", "", "A .word\nB .int 2\nC .long 3\nD .byte\n", {{"A", 0}, {"B", 2}, {"C", 6}, {"D", 12}},
       13, 13, {}},
      {"float, double", "", "A .float\nB .float 2\nC .double\nD .double 2\nE .byte\n",
       {{"A", 0}, {"B", 4}, {"C", 12}, {"D", 18}, {"E", 30}}, 31, 31, {}},
      {".space and .string round up", "", "A .space 3\nB .string 5\nC .space 4\nD .string 0\nE .byte\n",
       {{"A", 0}, {"B", 4}, {"C", 10}, {"E", 14}}, 15, 15, {"D"}},
      {"two fields in one byte", "", "A .field 4\nB .field 4\nC .byte\n", {{"A", 0}, {"B", 0}, {"C", 1}}, 2, 2, {}},
      {"a field of 1 bit by default", "", "A .field\nB .field\nC .byte\n", {{"A", 0}, {"B", 0}, {"C", 1}}, 2, 2, {}},
      // 4 bits stay pending after A; B's 12 bits end exactly at 16.
      {"fields up to 16 bits", "", "A .field 12\nB .field 12\nC .byte\n", {{"A", 0}, {"B", 1}, {"C", 3}}, 4, 4, {}},
      // 4 + 13 bits would pass 16: the byte is closed first.
      {"field past 16 bits", "", "A .field 12\nB .field 13\nC .byte\n", {{"A", 0}, {"B", 2}, {"C", 4}}, 5, 5, {}},
      {"field wider than 16", "", "A .field 20\nB .byte\n", {{"A", 0}, {"B", 3}}, 4, 4, {}},
      {"empty field on pending bits", "", "A .field 3\nB .field 0\nC .byte\n", {{"A", 0}, {"B", 0}, {"C", 1}}, 2, 2,
       {}},
      {".even only closes a byte", "", "A .byte\nE .even\nB .byte\n", {{"A", 0}, {"B", 1}}, 2, 2, {"E"}},
      {"zero size places nothing", "", "A .byte\nZ .space 0\nW .word 0\nB .byte\n", {{"A", 0}, {"B", 1}}, 2, 2,
       {"Z", "W"}},
      {"unnamed members take space", "", " .word\nA .byte\n .space 2\nB .byte\n", {{"A", 2}, {"B", 5}}, 6, 6, {}},
      {"count expression", "", "A .word 1+2\nB .byte\n", {{"A", 0}, {"B", 6}}, 7, 7, {}},
      {"start offset", "10", "A .word\nB .byte\n", {{"A", 10}, {"B", 12}}, 3, 13, {}},
      {"start expression", "2*4", "A .byte\n", {{"A", 8}}, 1, 9, {}},
      {"tag members", "", "A .byte\nP .tag POINT\nQ .tag POINT, 3\nB .byte\n",
       {{"A", 0}, {"P", 1}, {"P.Y", 3}, {"Q", 5}, {"Q.X", 5}, {"Q.Y", 7}, {"B", 17}}, 18, 18, {}},
      {"tag member closes a byte", "", "F .field 3\nP .tag POINT\n", {{"F", 0}, {"P", 1}, {"P.Y", 3}}, 5, 5, {}},
      {"blank and comment lines", "", "A .byte\n\n; note\n* note\n \nB .byte\n", {{"A", 0}, {"B", 1}}, 2, 2, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AsmFixture f;
    // POINT goes in front in every case, used or not. It must precede T, since .tag accepts a tag
    // only after its definition has been read in the pass.
    f.assemble(std::string(point_tag) + "T .struct " + c.start + "\n" + c.body + "SZ .endstruct\n");
    // A message would mean the layout was not read as written, so the test stops here rather than
    // comparing offsets that mean nothing.
    ASSERT_EQ(Lines{}, f.messages()) << f.console();
    for (const Offset& m : c.members) {
      SCOPED_TRACE(m.member);
      // For "Q.Y" in the tag case this gives 5 for Q plus 2 for Y, which is 7. The count of 3 on Q
      // changes where B goes (5 + 3 * 4 = 17), not how Q's members are reached.
      Evaluated e = evaluate(f, std::string("T.") + m.member);
      EXPECT_EQ(m.offset, e.value);
      EXPECT_EQ(0, e.message);
    }
    // A line whose size is 0 with no bits pending never reaches define_member, so its label is
    // unknown afterwards. A zero-size .field on pending bits is different: it is defined, as the
    // case with B .field 0 shows.
    for (const std::string& name : c.absent) {
      EXPECT_EQ(MSG_UNDEFINED_STRUCTURE_MEMBER, evaluate(f, "T." + name).message) << name;
    }
    ASSERT_NE(nullptr, f.symbol("SZ"));
    // The size is taken after the last partly filled byte is closed, so a structure ending in a
    // .field counts that byte in full.
    EXPECT_EQ(c.size, f.symbol("SZ")->value);
    Symbol* tag = f.symbol("T");
    ASSERT_NE(nullptr, tag);
    // The tag holds the end offset, start included. A .tag member multiplies this value by its
    // count to get its size.
    EXPECT_EQ(c.tag_value, tag->value);
    EXPECT_TRUE(tag->flags & F_STRUCT_TAG);
    EXPECT_TRUE(tag->flags & F_ABSOLUTE);
    // Members are the tag's; they do not enter the symbol table.
    EXPECT_EQ(nullptr, f.symbol("A"));
  }
}

// Every sized member but .field starts on a whole byte after a pending
// .field; a .double did not, and overlapped the field's byte.
TEST(Structures, SizedMembersCloseAPartlyFilledByte) {
  // .tag is not in this list because it needs an operand naming a structure; the table of offsets
  // covers it. .even has no size and is tried separately below.
  const char* directives[] = {".byte", ".word", ".int", ".long", ".float", ".double", ".space 2", ".string 2"};
  for (const char* d : directives) {
    SCOPED_TRACE(d);
    AsmFixture f;
    f.assemble(std::string("T .struct\nF .field 3\nM ") + d + "\nN .field 3\n .endstruct\n");
    ASSERT_EQ(Lines{}, f.messages());
    // F leaves 3 bits pending at offset 0. Closing the byte adds (3 + 7) / 8 = 1, so M starts at 1
    // whatever its directive.
    EXPECT_EQ(1u, evaluate(f, "T.M").value);
    // F fills no whole byte, so its size is 0, yet it is defined because bits are pending.
    EXPECT_EQ(0u, evaluate(f, "T.F").value);
  }
  AsmFixture f;
  // F and G share byte 0 with 6 bits pending. The .even closes it, H opens byte 1, and .endstruct
  // closes that one too, which makes the size 2.
  f.assemble("T .struct\nF .field 3\nG .field 3\n .even\nH .field 1\nSZ .endstruct\n");
  EXPECT_EQ(0u, evaluate(f, "T.G").value);  // .field itself packs on
  EXPECT_EQ(1u, evaluate(f, "T.H").value);
  EXPECT_EQ(2u, f.symbol("SZ")->value);
}

TEST(Structures, DoubleAfterFieldDoesNotOverlap) {
  AsmFixture f;
  // The .double takes 6 bytes from offset 1 to 6, so N lands on 7 and the structure ends at 8. The
  // listing is requested as well, because pass 2 works out the offsets again and must show D at
  // 01.
  f.assemble("T .struct\nF .field 3\nD .double\nN .byte\nSZ .endstruct\n", {"-l"});
  EXPECT_EQ(1u, evaluate(f, "T.D").value);
  EXPECT_EQ(7u, evaluate(f, "T.N").value);
  EXPECT_EQ(8u, f.symbol("SZ")->value);
  EXPECT_NE(std::string::npos, f.file("t.lst").find("  01               D .double\n"));
}

TEST(Structures, UntaggedMembersAreAbsoluteSymbols) {
  AsmFixture f;
  // The start of 4 is part of each member's value but not of the size. UA is at 4, UB at 6, and
  // POINT's 4 bytes put UC at 10. UC's 2 bits close to one byte, so the end is 11 and US is 11 - 4
  // = 7.
  f.assemble(std::string(point_tag) +
             " .struct 4\n"
             "UA .word\n"
             "UB .tag POINT\n"
             "UC .field 2\n"
             "US .endstruct\n");
  ASSERT_EQ(Lines{}, f.messages());
  struct Expected {
    const char* name;
    uint32_t value;
  } expected[] = {{"UA", 4}, {"UB", 6}, {"UC", 10}, {"US", 7}};
  for (const Expected& e : expected) {
    SCOPED_TRACE(e.name);
    Symbol* s = f.symbol(e.name);
    ASSERT_NE(nullptr, s);
    EXPECT_EQ(e.value, s->value);
    EXPECT_EQ(SYM_DEFINED, s->state);
    EXPECT_TRUE(s->flags & F_ABSOLUTE);
    EXPECT_EQ(nullptr, s->section);
  }
  // A .tag member carries the nested layout.
  EXPECT_EQ(f.symbol("POINT")->members, f.symbol("UB")->members);
  EXPECT_EQ(8u, evaluate(f, "UB.Y").value);
  // A member made by a directive other than .tag is given no layout, so a name after "UA." would
  // have nowhere to be looked up.
  EXPECT_EQ(nullptr, f.symbol("UA")->members);
}

TEST(Structures, QualifiedReferencesInExpressions) {
  AsmFixture f;
  f.assemble(std::string(point_tag) +
             "LINE  .struct\n"
             "FROM  .tag POINT\n"
             "TO    .tag POINT\n"
             "      .endstruct\n"
             "      .bss P, 4\n"
             "P     .tag POINT\n"
             "      .bss L, 8\n"
             "L     .tag LINE\n"
             "      .data\n"
             "      .word P.Y, L.TO.Y, LINE.TO.X, POINT.Y+1, 1+L.FROM.Y\n");
  ASSERT_EQ(0, f.status) << f.console();
  CoffFile obj;
  std::string error;
  ASSERT_TRUE(read_coff(f.file("t.obj"), obj, error)) << error;
  // P at 0 and L at 4 in .bss: the references to them are relocatable.
  EXPECT_EQ(std::string("\x02\x00\x0a\x00\x04\x00\x03\x00\x07\x00", 10), obj.sections[1].data);
  // The three are P.Y, L.TO.Y and 1+L.FROM.Y. References through LINE and POINT are absolute and
  // need no relocation.
  EXPECT_EQ(3u, obj.sections[1].relocs.size());

  ExprValue v = f.eval("L.TO.Y");
  EXPECT_EQ(10u, v.value);
  EXPECT_EQ(EXPR_RELOC, v.kind);
  EXPECT_EQ(f.section(".bss"), v.section);
  // The tag's own value of 8 must not enter the result: TO at 4 plus Y at 2 gives 6.
  v = f.eval("LINE.TO.Y");
  EXPECT_EQ(6u, v.value);
  EXPECT_EQ(EXPR_ABS, v.kind);

  // A name that is not a member ends the selection; what was summed stays.
  struct Case {
    const char* text;
    uint32_t value;
  } bad[] = {{"P.Z", 0}, {"L.TO.Q", 8}, {"P.Y.X", 2}, {"P.5", 0}, {"LINE.FROM.", 0}};
  // L.TO.Q keeps L's 4 and TO's 4, giving 8. In P.Y.X the first step succeeds with 2, but Y is a
  // .word with no layout of its own, so X cannot be found. The last text ends in a period, which
  // leaves no name to look up.
  for (const Case& c : bad) {
    SCOPED_TRACE(c.text);
    Evaluated e = evaluate(f, c.text);
    EXPECT_EQ(MSG_UNDEFINED_STRUCTURE_MEMBER, e.message);
    EXPECT_EQ(c.value, e.value);
  }
}

// The selection gives a tag that no qualifier follows its first member's
// offset as its base; qualified, the tag adds nothing of its own.
TEST(Structures, TagBaseIsTheFirstMembersOffset) {
  AsmFixture f;
  f.assemble("T .struct 10\nA .word\nB .word\n .endstruct\n");
  // select_members expects the symbol's name to be the token just read and looks at the character
  // after it. The line must therefore be set, the scanner reset and one token read, in that order.
  // The "+" after T then stops the selection before any qualifier.
  set_source_line(f.as->source, " T+1\n");
  reset_scanner(*f.as);
  next_token(*f.as);
  MemberSelection alone = select_members(*f.as, *f.symbol("T"));
  // The tag's own value is 14, the end offset; the base is where A lies, 10.
  EXPECT_EQ(10u, alone.tag_base);
  EXPECT_EQ(0u, alone.sum);
  // With B selected the sum is 12, which is not zero, so no base is given and nothing is added to
  // the 12.
  EXPECT_EQ(12u, evaluate(f, "T.B").value);
}

TEST(Structures, TagDirectiveSharesTheLayout) {
  AsmFixture f;
  // For P, .tag comes first and enters the name as merely referenced, with the layout attached;
  // the later .bss must define that same symbol and keep the layout. Q already exists when its
  // .tag is read, so the layout is just set on it.
  f.assemble(std::string(point_tag) +
             "P .tag POINT\n"  // before the label's definition
             "  .bss P, 4\n"
             "  .bss Q, 4\n"
             "Q .tag POINT\n"  // after it
             "  .text\n"
             "  .word P.Y, Q.Y\n");
  ASSERT_EQ(Lines{}, f.messages()) << f.console();
  // The comparison is by pointer: labels refer to the tag's one member list and get no copy, so
  // that list has to outlive them.
  const MemberList* layout = f.symbol("POINT")->members;
  ASSERT_NE(nullptr, layout);
  EXPECT_EQ(layout, f.symbol("P")->members);
  EXPECT_EQ(layout, f.symbol("Q")->members);
  // .tag defines nothing: .bss gave the labels their addresses.
  EXPECT_EQ(0u, f.symbol("P")->value);
  // P takes the first 4 bytes of .bss, so Q starts at 4 and Q.Y is 4 + 2 = 6.
  EXPECT_EQ(4u, f.symbol("Q")->value);
  EXPECT_EQ(6u, f.eval("Q.Y").value);

  // A label that nothing defines stays undefined.
  AsmFixture g;
  // Pass 1 only enters R as referenced. Pass 2 still finds it in that state and reports it on the
  // .tag line, the fifth after POINT's four. The symbol also has to show up in the console's list
  // of undefined names.
  g.assemble(std::string(point_tag) + "R .tag POINT\n");
  EXPECT_EQ((Lines{"5: UNDEFINED SYMBOL"}), g.messages_by_line());
  EXPECT_EQ(SYM_REFERENCED, g.symbol("R")->state);
  EXPECT_NE(std::string::npos, g.console().find("The following symbols are undefined:\n  R\n"));
}

// One source with the messages it must draw. An empty list demands that none is reported, which
// matters for the cases that look wrong but are accepted.
struct SourceCase {
  const char* name;
  const char* source;
  Lines messages;  // "line: text" in order
};

// The whole list is compared, so a missing message, an extra one or a changed order fails. A
// failed case does not stop the others.
void check_messages(const SourceCase& c) {
  SCOPED_TRACE(c.name);
  AsmFixture f;
  f.assemble(std::string(point_tag) + c.source);
  EXPECT_EQ(c.messages, f.messages_by_line()) << f.console();
}

// Line numbers count the four lines of POINT first.
TEST(Structures, Diagnostics) {
  // A body is read in both passes, yet each message is expected once. Some cases depend on where a
  // name is kept: in "tag name as member and size", T .word goes into the member list and is
  // accepted, while T .endstruct goes into the symbol table and meets the tag. An empty structure
  // never becomes a tag, so .tag refuses E although E is defined. Labels such as "P:" are defined
  // after the .tag to avoid an undefined symbol message on top.
  const SourceCase cases[] = {
      {"relocatable start", "L:\nT .struct L\nA .word\n .endstruct\n", {"6: WARNING - IMMEDIATE OPERAND NOT ABSOLUTE"}},
      {"start defined later", "T .struct N\n .endstruct\nN .set 2\n", {"5: WARNING - IMMEDIATE OPERAND NOT ABSOLUTE"}},
      {"start with trailing operand", "T .struct 2, 3\n .endstruct\n", {"5: WARNING - TRAILING OPERAND(S)"}},
      {"instruction", "T .struct\n mov r4,r5\n .endstruct\n", {"6: ILLEGAL STRUCTURE MEMBER"}},
      {"other directive", "T .struct\n .align\n .text\n .endstruct\n",
       {"6: ILLEGAL STRUCTURE MEMBER", "7: ILLEGAL STRUCTURE MEMBER"}},
      {"nested .struct", "T .struct\n .struct\n .endstruct\n", {"6: ILLEGAL STRUCTURE MEMBER"}},
      {"label alone", "T .struct\nA\nB:\n .endstruct\n",
       {"6: ILLEGAL STRUCTURE MEMBER", "7: ILLEGAL STRUCTURE MEMBER"}},
      {"unknown operation", "T .struct\n nonsense 1\n .endstruct\n", {"6: ILLEGAL STRUCTURE MEMBER"}},
      {"tag of a label", "L:\nT .struct\nA .tag L\n .endstruct\n", {"7: ILLEGAL STRUCTURE MEMBER"}},
      {"tag of a number", "T .struct\nA .tag 5\n .endstruct\n", {"6: ILLEGAL STRUCTURE MEMBER"}},
      {"tag without name", "T .struct\nA .tag\n .endstruct\n", {"6: ILLEGAL STRUCTURE MEMBER"}},
      {"junk after the tag", "T .struct\nA .tag POINT junk, 2\n .endstruct\n", {"6: SYNTAX ERROR"}},
      {"relocatable count", "L:\nT .struct\nA .word L\n .endstruct\n", {"7: ABSOLUTE VALUE REQUIRED"}},
      {"external count", " .ref E\nT .struct\nA .byte E\n .endstruct\n", {"7: ABSOLUTE VALUE REQUIRED"}},
      {"count defined later", "T .struct\nA .space N\n .endstruct\nN .set 4\n",
       {"6: AN IDENTIFIER IN THE EXPRESSION IS INVALID"}},
      {"real count", "T .struct\nA .word 1.5\n .endstruct\n", {"6: FLOATING POINT EXPRESSION NOT ALLOWED"}},
      {"trailing operand", "T .struct\nA .word 3, 4\n .endstruct\n", {"6: WARNING - TRAILING OPERAND(S)"}},
      {"operand of .even", "T .struct\nA .byte\n .even 2\n .endstruct\n", {"7: WARNING - TRAILING OPERAND(S)"}},
      {"operand of .endstruct", "T .struct\nA .byte\n .endstruct 2\n", {"7: WARNING - TRAILING OPERAND(S)"}},
      {"local label member", "T .struct\n$1 .word\n .endstruct\n", {"6: ILLEGAL USE OF LOCAL LABEL"}},
      {"member twice", "T .struct\nA .word\nA .byte\n .endstruct\n",
       {"7: DUPLICATE DEFINITION OF A STRUCTURE COMPONENT"}},
      {"untagged member twice", " .struct\nA .word\nA .byte\n .endstruct\n",
       {"7: DUPLICATE DEFINITION OF A STRUCTURE COMPONENT"}},
      {"untagged member over a label", "A:\n .struct\nA .word\n .endstruct\n",
       {"7: DUPLICATE DEFINITION OF A STRUCTURE COMPONENT"}},
      {"label over an untagged member", " .struct\nA .word\n .endstruct\nA:\n", {"8: DUPLICATE DEFINITION"}},
      {"size label twice", "T .struct\nA .word\nS .endstruct\nU .struct\nB .word\nS .endstruct\n",
       {"10: DUPLICATE DEFINITION OF A STRUCTURE COMPONENT"}},
      {"tag twice", "T .struct\nA .word\n .endstruct\nT .struct\nB .word\n .endstruct\n",
       {"8: DUPLICATE DEFINITION OF A STRUCTURE COMPONENT"}},
      {"tag over a label", "T:\nT .struct\nA .word\n .endstruct\n",
       {"6: DUPLICATE DEFINITION OF A STRUCTURE COMPONENT"}},
      {"tag over an external", " .global T\nT .struct\nA .word\n .endstruct\n",
       {"6: DUPLICATE DEFINITION OF A STRUCTURE COMPONENT"}},
      {"tag name as member and size", "T .struct\nT .word\nT .endstruct\n",
       {"7: DUPLICATE DEFINITION OF A STRUCTURE COMPONENT"}},
      {"empty structure", "T .struct\nS .endstruct\n", {"6: EMPTY STRUCTURE"}},
      {"empty structure without size label", "T .struct\n .endstruct\n", {}},
      {"fields of no bits", "T .struct\nA .field 0\nS .endstruct\n", {"7: EMPTY STRUCTURE"}},
      {"tag without operand", "P .tag\n", {"5: MISSING STRUCTURE TAG"}},
      {"tag of an unknown name", "P .tag NOTHING\n", {"5: UNDEFINED STRUCTURE TAG"}},
      {"tag of a label", "L:\nP .tag L\n", {"6: UNDEFINED STRUCTURE TAG"}},
      {"tag of an empty structure", "E .struct\n .endstruct\nP .tag E\nP:\n", {"7: UNDEFINED STRUCTURE TAG"}},
      {"tag without label", " .tag POINT\n", {"5: LABEL REQUIRED"}},
      {"tag with trailing operand", "P .tag POINT, 2\nP:\n", {"5: WARNING - TRAILING OPERAND(S)"}},
      {"tag label never defined", "P .tag POINT\n", {"5: UNDEFINED SYMBOL"}},
      {"tag label external", " .ref P\nP .tag POINT\n", {}},
      {"stray .endstruct", " .endstruct\n", {"5: UNEXPECTED .ENDSTRUCT DIRECTIVE ENCOUNTERED"}},
      {"bad member in expression", " .word POINT.Z\n", {"5: UNDEFINED STRUCTURE MEMBER"}},
  };
  for (const SourceCase& c : cases) check_messages(c);
}

// A tag counts as one only once its definition has been read in the pass.
// Pass 1 refuses a tag defined later, or the structure being defined;
// pass 2 used to take them, placed members where pass 1 had none and
// shifted the members after them.
TEST(Structures, IncompleteTagIsNoTagInEitherPass) {
  AsmFixture f;
  // The refused lines N and S take no room, so M1, M2 and M3 are at 0, 2 and 4 and the size is 6.
  // A pass 2 that accepted B would add 2 bytes before M2 and move everything after it.
  f.assemble(
      "A    .struct\n"
      "M1   .word\n"
      "N    .tag B\n"  // B is defined further down
      "M2   .word\n"
      "S    .tag A, 2\n"  // A is being defined
      "M3   .word\n"
      "ASZ  .endstruct\n"
      "B    .struct\n"
      "Q    .word\n"
      "     .endstruct\n"
      "     .struct\n"
      "U1   .tag LATER\n"
      "U2   .word\n"
      "     .endstruct\n"
      "P    .tag LATER\n"
      "     .bss P, 2\n"
      "LATER .struct\n"
      "L1   .word\n"
      "     .endstruct\n",
      {"-l"});
  EXPECT_EQ((Lines{"3: ILLEGAL STRUCTURE MEMBER", "5: ILLEGAL STRUCTURE MEMBER", "12: ILLEGAL STRUCTURE MEMBER",
                   "15: UNDEFINED STRUCTURE TAG"}),
            f.messages_by_line());
  EXPECT_EQ(2u, evaluate(f, "A.M2").value);
  EXPECT_EQ(4u, evaluate(f, "A.M3").value);
  EXPECT_EQ(6u, f.symbol("ASZ")->value);
  EXPECT_EQ(MSG_UNDEFINED_STRUCTURE_MEMBER, evaluate(f, "A.N").message);
  EXPECT_EQ(MSG_UNDEFINED_STRUCTURE_MEMBER, evaluate(f, "A.S").message);
  // U1 gets no size from the unknown tag, so U2 is the first member placed.
  EXPECT_EQ(0u, f.symbol("U2")->value);
  Symbol* u1 = f.symbol("U1");
  // The refused member may be absent from the table or present without a definition; both are
  // accepted here.
  EXPECT_TRUE(!u1 || !(u1->state & SYM_DEFINED));
  // P is defined by .bss, but its .tag was read before LATER was complete and leaves it without a
  // layout.
  EXPECT_EQ(nullptr, f.symbol("P")->members);
  // Pass 2 lists the members where pass 1 placed them.
  const std::string listing = f.file("t.lst");
  // These offsets are worked out again in pass 2, so they fail if the two passes disagree about
  // which tags are complete.
  EXPECT_NE(std::string::npos, listing.find("  02               M2   .word\n"));
  EXPECT_NE(std::string::npos, listing.find("  04               M3   .word\n"));
  EXPECT_NE(std::string::npos, listing.find("  00               U2   .word\n"));
}

TEST(Structures, BlockDirectivesInsideAStructure) {
  AsmFixture f;
  // The false .if skips A .word, so A is the one-byte member at 0. Three repeated bytes fill 1 to
  // 3, and B takes 4 and 5. The .break leaves the second loop in its first round, so C is defined
  // once, at 6; another round would define it again and draw a duplicate message. D at 8 makes the
  // size 9.
  f.assemble(
      "T .struct\n"
      " .if 0\n"
      "A .word\n"
      " .else\n"
      "A .byte\n"
      " .endif\n"
      " .loop 3\n"
      " .byte\n"
      " .endloop\n"
      "B .word\n"
      " .loop\n"
      "C .word\n"
      " .break\n"
      " .endloop\n"
      "D .byte\n"
      "SZ .endstruct\n");
  ASSERT_EQ(Lines{}, f.messages()) << f.console();
  struct Expected {
    const char* text;
    uint32_t value;
  } expected[] = {{"T.A", 0}, {"T.B", 4}, {"T.C", 6}, {"T.D", 8}, {"SZ", 9}};
  for (const Expected& e : expected) {
    SCOPED_TRACE(e.text);
    EXPECT_EQ(e.value, evaluate(f, e.text).value);
  }
}

// The definition is finished however its body stops, so T still becomes a tag with the end offset
// 4. After .end nothing more is read, neither C inside the structure nor D behind it.
TEST(Structures, EndOfInputEndsAStructure) {
  struct Case {
    const char* name;
    const char* source;
  } cases[] = {
      {"end of input", "T .struct\nA .word\nB .word\n"},
      {"end of input without line feed", "T .struct\nA .word\nB .word"},
      {".end", "T .struct\nA .word\nB .word\n .end\nC .word\n .endstruct\nD .word 1\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AsmFixture f;
    EXPECT_EQ(0, f.assemble(c.source, {"-l"})) << f.console();
    EXPECT_EQ(2u, evaluate(f, "T.B").value);
    EXPECT_EQ(4u, f.symbol("T")->value);
    EXPECT_EQ(MSG_UNDEFINED_STRUCTURE_MEMBER, evaluate(f, "T.C").message);
    EXPECT_EQ(nullptr, f.symbol("D"));
  }
}

TEST(Structures, ObjectSymbolsUnderDashS) {
  AsmFixture f;
  // UA, UB and US come from an untagged structure and are symbols of their own, unlike X and Y,
  // which live in POINT's member list. POINT's value is its end offset of 4; US is 2 + 1 = 3.
  f.assemble(std::string(point_tag) +
             " .struct\n"
             "UA .word\n"
             "UB .byte\n"
             "US .endstruct\n"
             " .word 0\n",
             {"-s"});
  ASSERT_EQ(0, f.status) << f.console();
  CoffFile obj;
  std::string error;
  ASSERT_TRUE(read_coff(f.file("t.obj"), obj, error)) << error;
  struct Expected {
    const char* name;
    uint32_t value;
  } expected[] = {{"POINT", 4}, {"UA", 0}, {"UB", 2}, {"US", 3}};
  for (const Expected& e : expected) {
    SCOPED_TRACE(e.name);
    int i = obj.find_symbol(e.name);
    ASSERT_GE(i, 0);
    EXPECT_EQ(e.value, obj.symbols[i].value);
    // In COFF a section number of -1 marks an absolute symbol, one that belongs to no section.
    EXPECT_EQ(-1, obj.symbols[i].scnum);
    EXPECT_EQ(C_STAT, obj.symbols[i].sclass);
  }
  // A tag's members are no symbols.
  EXPECT_EQ(-1, obj.find_symbol("X"));
  EXPECT_EQ(-1, obj.find_symbol("Y"));
}

// The location counter stays where it was, whatever the structure holds.
TEST(Structures, NothingGoesIntoASection) {
  AsmFixture f;
  // T covers 41 bytes, 40 for A and one for B's bits. None of them may reach .text, where L
  // follows the first byte at 1 and the raw data is just the two .byte values.
  f.assemble(" .byte 1\nT .struct\nA .word 20\nB .field 3\n .endstruct\nL .byte 2\n");
  ASSERT_EQ(Lines{}, f.messages());
  EXPECT_EQ(1u, f.symbol("L")->value);
  EXPECT_EQ(2u, f.section(".text")->object.raw.size());
}

// Long chains of nested tags and long member lists: the work stays linear.
TEST(Structures, DeepNestingAndLongMemberLists) {
  // S0 is 2 bytes long and each further structure puts one byte before the previous one, so
  // structure i ends at i + 2 and the last at 3002. Each definition names the one just completed,
  // as .tag requires.
  constexpr int depth = 3000;
  auto numbered = [](const char* prefix, int i) {
    std::string name(prefix);
    name += std::to_string(i);
    return name;
  };
  std::string source = "S0 .struct\nM .word\n .endstruct\n";
  for (int i = 1; i <= depth; ++i) {
    source += numbered("S", i);
    source += " .struct\nP .byte\nM .tag ";
    source += numbered("S", i - 1);
    source += "\n .endstruct\n";
  }
  // Looking names up by walking the list would make both the definitions and the references below
  // quadratic. Two bytes per member put the last one at 2 * 19999 = 39998.
  constexpr int members = 20000;
  source += "BIG .struct\n";
  for (int i = 0; i < members; ++i) source += numbered("F", i) + " .word\n";
  source += " .endstruct\n .data\n";
  for (int i = 0; i < members; i += 7) source += numbered(" .word BIG.F", i) + "\n";
  std::string chain = numbered("S", depth);
  // Each M lies at offset 1 and leads into the structure one level down, so 90 steps add up to 90
  // and end far above S0, whose own M lies at 0.
  for (int i = 0; i < 90; ++i) chain += ".M";
  source += " .word " + chain + "\n";
  AsmFixture f;
  f.assemble(source);
  ASSERT_EQ(Lines{}, f.messages());
  EXPECT_EQ(static_cast<uint32_t>(depth + 2), f.symbol(numbered("S", depth))->value);
  EXPECT_EQ(90u, evaluate(f, chain).value);  // one byte P before each M
  EXPECT_EQ(2u * (members - 1), evaluate(f, numbered("BIG.F", members - 1)).value);
}

// Hostile sources built from structure fragments end with a status, never
// a crash, a hang or a sanitizer report.
TEST(Structures, RandomStructureSourcesEndCleanly) {
  const char* const fragments[] = {
      "T .struct", " .struct ", " .endstruct", "SZ .endstruct", " .tag ", "P .tag ", "T", "P", ".", "X", "T.X",
      "P.X.X", " .field ", " .double", " .word ", " .byte ", " .space ", " .string ", " .even", " .if ", " .else",
      " .endif", " .loop ", " .endloop", " .break", " .end", " .bss P,", "X .word", "Y .tag T", ",", "1", "-1",
      "0FFFFh", "100", "$", "\"s\"", ";", "\n", "\n", "\n", " ", "L:", " mov r4,r5", "$1 .word", ".struct",
  };
  // The seed is fixed, so with the same standard library a run draws the same sources again and a
  // failure can be repeated.
  std::mt19937 rng(5303);
  // Both bounds are inclusive, hence the - 1. The line feed stands three times among the fragments
  // and is drawn three times as often as one listed once, which breaks the text into more lines.
  std::uniform_int_distribution<size_t> pick(0, std::size(fragments) - 1);
  std::uniform_int_distribution<int> length(1, 300);
  for (int i = 0; i < 300; ++i) {
    std::string source;
    // Fragments are joined with nothing between them, so names, operands and directives also run
    // together into forms that no written case covers.
    for (int n = length(rng); n > 0; --n) source += fragments[pick(rng)];
    SCOPED_TRACE(source);
    AsmFixture f;
    int status = f.assemble(source, {"-l", "-x", "-s"});
    // Errors are expected, so either status passes and the messages are not looked at. The source
    // is in the trace for a case that returns another status.
    EXPECT_TRUE(status == 0 || status == 1);
  }
}

}  // namespace

namespace {

// A tag alone stands for its first member's offset, as the start of its
// layout; qualified, it adds the members' offsets.
TEST(Structures, TagAloneInAnExpression) {
  // A is at 4 and B at 5, so the tag's stored value is 6, the end offset. T alone must still give
  // 4, where its first member lies, and T.B must give 5 with neither the 4 nor the 6 added.
  AsmFixture f;
  const std::string prelude = "T .struct 4\nA .byte 1\nB .byte 1\n .endstruct\n";
  EXPECT_EQ(4u, f.eval("T", prelude).value);
  EXPECT_EQ(5u, f.eval("T.B", prelude).value);
}

}  // namespace
