/*
 * Assembles small sources in a fresh AsmFixture and checks what the symbol directives report and
 * what they leave in the symbol table. Table tests pass a source and its expected messages to
 * check_messages; the others read values, flags, aliases and sections after the run. Both passes
 * are over by then, so a symbol shows its final state, and a message may stand on a line ahead of
 * the one that caused it.
 */
#include "symbols/symbol_directives.h"

#include <gtest/gtest.h>

#include "asm_fixture.h"

namespace {

using Lines = std::vector<std::string>;

// The name labels failures through SCOPED_TRACE; PassTwoChecks also uses it to pick the row that
// needs a command-line argument.
struct SourceCase {
  const char* name;
  const char* source;
  Lines messages;  // "line: text" in order
};

// Compares the whole list, so an extra message fails just as a missing one does, and an empty list
// means that no message may appear. Each call has its own fixture, so no symbol carries over
// between rows.
void check_messages(const SourceCase& c, std::vector<std::string> args = {}) {
  SCOPED_TRACE(c.name);
  AsmFixture f;
  f.assemble(c.source, std::move(args));
  EXPECT_EQ(c.messages, f.messages_by_line()) << f.console();
}

// In the register row, pass 1 leaves r5 without SYM_DEFINED, which pass 2 reports as an invalid
// expression. In "local to external", loc becomes an alias of e2 with offset 4, allowed because
// loc itself is not external.
TEST(SetDirective, PassTwoChecks) {
  const SourceCase cases[] = {
      // Pass 2 compares every .set with what pass 1 left: the last value.
      {"set twice", "N .set 5\nN .set 6\n", {"1: PASS1/PASS2 OPERAND CONFLICT"}},
      {"set twice alike", "N .set 5\nN .set 5\n", {}},
      {"forward reference", "A .set B\nB .set 1\n", {"1: AN IDENTIFIER IN THE EXPRESSION IS INVALID"}},
      // Only + and - carry the defined flag of the right operand: fwd*2 is
      // caught as a forward reference, 2*fwd only by its changed value.
      {"forward product", "a .set fwd*2\nb .set 2*fwd\nfwd .set 4\n",
       {"1: AN IDENTIFIER IN THE EXPRESSION IS INVALID", "2: PASS1/PASS2 OPERAND CONFLICT"}},
      {"no label", " .set 5\n", {"1: LABEL REQUIRED"}},
      {"no operand", "X .equ\n", {"1: OPERAND MISSING"}},
      {"bad expression", "X .set 1+*2\n", {"1: A COMPONENT OF THE EXPRESSION IS INVALID"}},
      {"register name", "r5 .set 3\n", {"1: INVALID EXPRESSION"}},
      {"external to external", " .global e1, e2\ne1 .set e2\n", {"2: CANNOT EQUATE AN EXTERNAL TO AN EXTERNAL"}},
      {"local to external", " .global e2\nloc .set e2+4\n", {}},
      {"real set twice", "R .set 1.5\nR .set 2.5\n", {"1: PASS1/PASS2 OPERAND CONFLICT"}},
      {"real then integer", "R .set 1.5\nR .set 1\n", {"1: PASS1/PASS2 OPERAND CONFLICT"}},
      {"relocatable", " .data 10h\nd:\np .set d+2\n", {}},
      // A symbol moved by a later origin: the label conflicts, the .set
      // that follows it does not.
      {"origin after use", " .data fwd\nL1:\nfwd .set 100h\n", {"2: PASS1/PASS2 OPERAND CONFLICT"}},
      {"local label on set", "$1 .set 5\n", {"1: ILLEGAL USE OF LOCAL LABEL"}},
      {"label after set", "X .set 1\nX:\n", {"2: DUPLICATE DEFINITION"}},
      {"predefined and set", "X .set 5\n", {"1: PASS1/PASS2 OPERAND CONFLICT"}},
  };
  for (const SourceCase& c : cases) {
    std::vector<std::string> args;
    // The argument is tied to the row's name, so renaming the row means changing this string too.
    if (std::string(c.name) == "predefined and set") args = {"-dX=40"};
    check_messages(c, args);
  }
}

TEST(SetDirective, StoresValueAndMarks) {
  // Nothing in this source emits code into .text, so t stays at 100h and the expected addresses
  // follow from it.
  AsmFixture f;
  f.assemble(
      " .text 100h\n"
      "t:\n"
      " .global ext\n"
      "n .set -5\n"
      "r .set 2.5\n"
      "reg .set r6\n"
      "rel .set t+4\n"
      "dif .set rel-t\n"
      "al .set ext+1\n"
      "N .set 5\n"
      "N .set 7\n");
  EXPECT_EQ((Lines{"10: PASS1/PASS2 OPERAND CONFLICT"}), f.messages_by_line());
  Symbol* n = f.symbol("n");
  // This is -5 in 32-bit two's complement; the negative mark records the sign apart from the bits.
  EXPECT_EQ(0xFFFFFFFBu, n->value);
  EXPECT_TRUE(n->negative);
  EXPECT_EQ(5, n->width);
  EXPECT_EQ(F_ABSOLUTE | F_DEFINED_THIS_PASS, n->flags);
  EXPECT_EQ(nullptr, n->section);

  Symbol* r = f.symbol("r");
  EXPECT_TRUE(r->flags & F_REAL);
  EXPECT_TRUE(r->flags & F_ABSOLUTE);
  RealFlags flags;
  Real two_and_a_half;
  // The expected real is made from the same text, so the comparison needs no hand-written
  // encoding.
  real_from_text(flags, "2.5", two_and_a_half);
  EXPECT_EQ(1, real_eq(two_and_a_half, r->real));
  EXPECT_EQ(0x80000002u, r->value);  // the first four bytes of the real

  Symbol* reg = f.symbol("reg");
  EXPECT_TRUE(reg->flags & F_REGISTER);
  EXPECT_EQ(6u, reg->value);
  EXPECT_EQ(f.symbol("r6")->aux, reg->aux);

  // 100h + 4 stays relocatable: it keeps the section of t and is not absolute.
  Symbol* rel = f.symbol("rel");
  EXPECT_EQ(0x104u, rel->value);
  EXPECT_EQ(f.section(".text"), rel->section);
  EXPECT_FALSE(rel->flags & F_ABSOLUTE);

  // 104h - 100h is 4; both labels lie in .text, so the difference is absolute and has no section.
  Symbol* dif = f.symbol("dif");
  EXPECT_EQ(4u, dif->value);
  EXPECT_TRUE(dif->flags & F_LABEL_DIFFERENCE);
  EXPECT_TRUE(dif->flags & F_ABSOLUTE);
  EXPECT_EQ(nullptr, dif->section);

  Symbol* al = f.symbol("al");
  // The base stays with the alias, and value holds only the offset 1.
  EXPECT_EQ(f.symbol("ext"), al->alias);
  EXPECT_EQ(1u, al->value);

  Symbol* last = f.symbol("N");
  EXPECT_EQ(7u, last->value);
}

// An external equated to itself becomes an absolute definition, not an
// alias of itself; pass 2 then reads it ahead of its own line.
TEST(SetDirective, ExternalEquatedToItself) {
  AsmFixture f;
  f.assemble(" .global ext\next .set ext\n");
  Symbol* ext = f.symbol("ext");
  EXPECT_EQ(nullptr, ext->alias);
  EXPECT_TRUE(ext->flags & F_ABSOLUTE);
  // The definition replaces SYM_REFERENCED, while the external bit from .global survives.
  EXPECT_EQ(SYM_DEFINED | SYM_EXTERNAL, ext->state);
  EXPECT_EQ((Lines{"2: AN IDENTIFIER IN THE EXPRESSION IS INVALID"}), f.messages_by_line());
}

TEST(SetDirective, LastValueWinsIncludingMarks) {
  // x goes from an external to a label, y from a register to a number. The second .set must leave
  // no alias, register mark or aux from the first.
  AsmFixture f;
  f.assemble(" .text 10h\nt:\n .global ext\nx .set ext\nx .set t\ny .set r5\ny .set 3\n");
  Symbol* x = f.symbol("x");
  EXPECT_EQ(nullptr, x->alias);
  EXPECT_FALSE(x->flags & F_ABSOLUTE);
  EXPECT_EQ(f.section(".text"), x->section);
  Symbol* y = f.symbol("y");
  EXPECT_FALSE(y->flags & F_REGISTER);
  EXPECT_EQ(0u, y->aux);
}

TEST(SetDirective, ObjectSymbolsUnderDashS) {
  AsmFixture f;
  f.assemble(" .global g\nx .set 5\nl:\n .label ld\ng:\n", {"-s"});
  EXPECT_TRUE(f.symbol("x")->flags & F_IN_OBJECT);
  EXPECT_TRUE(f.symbol("l")->flags & F_IN_OBJECT);
  EXPECT_TRUE(f.symbol("ld")->flags & F_IN_OBJECT);
  // A global is entered at the end of the run, after the section symbols.
  Symbol* g = f.symbol("g");
  // Fatal on failure, since coff_index is used as an index below.
  ASSERT_TRUE(g->flags & F_IN_OBJECT);
  EXPECT_GT(g->coff_index, f.symbol("l")->coff_index);
  // Byte 16 of a COFF symbol entry is its storage class, after 8 bytes of name, 4 of value, 2 of
  // section number and 2 of type.
  EXPECT_EQ(C_EXT, f.as->coff.main_list[g->coff_index][16]);
  AsmFixture plain;
  plain.assemble("x .set 5\nl:\n .label ld\n");
  EXPECT_FALSE(plain.symbol("x")->flags & F_IN_OBJECT);
  EXPECT_FALSE(plain.symbol("l")->flags & F_IN_OBJECT);
  EXPECT_TRUE(plain.symbol("ld")->flags & F_IN_OBJECT);  // .label enters it whatever -s says
}

TEST(GlobalDirectives, Checks) {
  const SourceCase cases[] = {
      {"ref and def", " .ref X\nX:\n", {"1: SYMBOL USED IN BOTH REF AND DEF"}},
      {"def undefined", " .def Y\n", {"1: UNDEFINED SYMBOL"}},
      {"global undefined is a reference", " .global Y\n", {}},
      {"def defined", "Y:\n .def Y\n", {}},
      {"register", " .global r5\n", {"1: UNDEFINED SYMBOL"}},
      {"globreg of a register equate", "x .set r5\n .globreg x\n", {}},
      {"globreg of a number", " .globreg x\nx .set 5\n", {"1: SYMBOL NOT DEFINED AS A REGISTER"}},
      {"no name", " .global\n", {"1: SYMBOL REQUIRED"}},
      {"number", " .global 5\n", {"1: SYMBOL REQUIRED"}},
      {"comma missing", " .global a b\n", {"1: COMMA MISSING"}},
      {"list", " .globl a, b,c\n", {}},
  };
  for (const SourceCase& c : cases) check_messages(c);
}

TEST(GlobalDirectives, StatesAndMarks) {
  AsmFixture f;
  f.assemble(" .global a, b\n .ref c\n .globreg g\na:\n", {});
  EXPECT_EQ(SYM_DEFINED | SYM_EXTERNAL, f.symbol("a")->state);  // a global definition
  EXPECT_EQ(SYM_REFERENCED | SYM_EXTERNAL, f.symbol("b")->state);  // an external reference
  EXPECT_TRUE(f.symbol("b")->flags & F_DEFINED_THIS_PASS);
  EXPECT_TRUE(f.symbol("c")->flags & F_USED);
  // g is never defined, so its register mark comes from .globreg alone.
  EXPECT_TRUE(f.symbol("g")->flags & F_REGISTER);
  // Declared names are not undefined symbols.
  EXPECT_EQ(std::string::npos, f.console().find("undefined"));
  EXPECT_EQ(0, f.status);
}

TEST(GlobalDirectives, AbsoluteModeTakesSetsymValues) {
  AsmFixture f;
  // The -a argument selects absolute mode; without it .label would give Y the location counter.
  f.assemble("X .setsym 1234h\nY .setsym 10h\n .global X\n .label Y\n", {"-a"});
  EXPECT_EQ(0x1234u, f.symbol("X")->value);
  EXPECT_EQ(0x10u, f.symbol("Y")->value);  // .label keeps the .setsym value in absolute mode
  EXPECT_TRUE(f.messages().empty()) << f.console();
}

TEST(LabelDirective, DefinesLoadAddress) {
  AsmFixture f;
  // X is an ordinary label on the directive's line and Y is its operand. Both get 40h, but only Y
  // is a load address.
  f.assemble(" .data 40h\nX .label Y\n");
  ASSERT_EQ(0, f.status) << f.console();
  Symbol* y = f.symbol("Y");
  EXPECT_EQ(0x40u, y->value);
  EXPECT_EQ(f.section(".data"), y->section);
  EXPECT_TRUE(y->flags & F_LOAD_ADDRESS);
  Symbol* x = f.symbol("X");
  EXPECT_EQ(0x40u, x->value);
  EXPECT_FALSE(x->flags & F_LOAD_ADDRESS);
  EXPECT_EQ(f.section(".data"), x->section);
}

TEST(LabelDirective, Checks) {
  const SourceCase cases[] = {
      {"twice", " .label Y\n .label Y\n", {"2: DUPLICATE DEFINITION"}},
      {"number", " .label 5\n", {"1: SYMBOL REQUIRED"}},
      {"label then label directive", "Y:\n .label Y\n", {"2: DUPLICATE DEFINITION"}},
      {"moved by origin", " .data fwd\n .label Y\nfwd .set 10h\n", {"2: PASS1/PASS2 OPERAND CONFLICT"}},
  };
  for (const SourceCase& c : cases) check_messages(c);
}

}  // namespace
