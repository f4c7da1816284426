#include "expr/builtins.h"

#include <gtest/gtest.h>

#include <set>

#include "asm_fixture.h"

namespace {

// Substitution symbols and symbols the cases below use.
const char* const PRELUDE =
    " .asg HELLO, X\n"
    " .asg \"a, b , c\", LIST\n"
    " .asg \"   \", BLANKS\n"
    " .asg \"caf\xE9\", ACCENT\n"
    " .asg 0FFh, HEXNUM\n"
    " .asg LIST, NAME\n"
    "DEF .set 1\n"
    "RX .set R9\n"
    " .word USED\n"
    "t1 nop\n";

struct Case {
  const char* text;
  int32_t value;
  uint16_t message = 0;
};

void check(const Case* begin, const Case* end, bool pass_one) {
  AsmFixture f;
  f.assemble(PRELUDE);
  for (const Case* c = begin; c != end; ++c) {
    SCOPED_TRACE(c->text);
    AsmFixture::EvalOptions options;
    options.pass_one = pass_one;
    ExprValue v = f.eval(c->text, "", options);
    EXPECT_EQ(static_cast<uint32_t>(c->value), v.value);
    EXPECT_EQ(c->value < 0, v.negative);
    EXPECT_EQ(+EXPR_ABS, +v.kind);
    EXPECT_EQ(c->message, f.eval_message);
  }
}

TEST(Builtins, StringFunctions) {
  const Case cases[] = {
      {"$SYMLEN(X)", 5},
      {"$symlen(X)", 5},  // names of operations ignore case
      {"$SYMLEN(\"\")", 0},
      {"$SYMLEN(\"a\"\"b\")", 3},
      {"$SYMLEN(BLANKS)", 3},
      {"$SYMLEN(NOPE)", 0, MSG_UNDEFINED_SUBSTITUTION_SYMBOL},
      {"$SYMLEN(1)", 0, MSG_UNDEFINED_SUBSTITUTION_SYMBOL},
      {"$SYMLEN(DEF)", 0, MSG_UNDEFINED_SUBSTITUTION_SYMBOL},  // a symbol, not a substitution symbol
      {"$SYMLEN(NAME)", 4},                                     // the string LIST, not LIST's string
      {"$ISDEFED(DEF)", 0, MSG_UNDEFINED_SUBSTITUTION_SYMBOL},  // the empty string: 0 in both passes
      {"1+$SYMLEN(\"ab\")*2", 5},
      {"$SYMCMP(\"ABC\",\"ABD\")", -1},
      {"$SYMCMP(\"ABC\",\"ABC\")", 0},
      {"$SYMCMP(\"B\",\"A\")", 1},
      {"$SYMCMP(\"AB\",\"ABC\")", -1},  // a beginning sorts first
      {"$SYMCMP(\"ABC\",\"AB\")", 1},
      {"$SYMCMP(\"\",\"\")", 0},
      {"$SYMCMP(ACCENT,\"cafe\")", 1},  // bytes compare unsigned: 0E9h after "e"
      {"$SYMCMP(X,\"HELLO\")", 0},
      {"$SYMCMP(\"A\" \"A\")", 1, MSG_COMMA_MISSING},  // the second "A" is passed over
      {"$FIRSTCH(X,'L')", 3},
      {"$LASTCH(X,'L')", 4},
      {"$FIRSTCH(X,'Z')", 0},
      {"$LASTCH(X,'Z')", 0},
      {"$FIRSTCH(X,'H')", 1},
      {"$LASTCH(X,'O')", 5},
      {"$FIRSTCH(X,76)", 3},  // any number
      {"$FIRSTCH(X,0)", 6},   // the terminating zero: the length plus one
      {"$LASTCH(\"\",0)", 1},
      {"$FIRSTCH(\"\",'A')", 0},
      {"$FIRSTCH(X,332)", 3, MSG_W_VALUE_TRUNCATED},    // 256 + 'L'
      {"$FIRSTCH(X,'LA')", 3, MSG_W_VALUE_TRUNCATED},   // the low byte is the first character
      {"$LASTCH(ACCENT,'\xE9')", 4, MSG_W_VALUE_TRUNCATED},  // negative, low 8 bits kept
      {"$FIRSTCH(X,\"L\")", 0, MSG_ARGUMENT_MUST_BE_CHARACTER_CONSTANT},
      {"$FIRSTCH(X,L)", 0, MSG_ARGUMENT_MUST_BE_CHARACTER_CONSTANT},
      {"$FIRSTCH(X 'L')", 0, MSG_COMMA_MISSING},  // 'L' passed over, ")" is no number
  };
  check(std::begin(cases), std::end(cases), false);
}

TEST(Builtins, WhatAStringSpells) {
  const Case cases[] = {
      {"$ISCONS(\"101b\")", 1},   {"$ISCONS(\"1B\")", 1},     {"$ISCONS(\"17q\")", 2},    {"$ISCONS(\"17Q\")", 2},
      {"$ISCONS(\"0FFh\")", 3},   {"$ISCONS(HEXNUM)", 3},     {"$ISCONS(\"FFh\")", 3},    {"$ISCONS(\"'A'\")", 4},
      {"$ISCONS(\"''\")", 4},     {"$ISCONS(\"'a''b'\")", 4}, {"$ISCONS(\"-42\")", 5},    {"$ISCONS(\"42\")", 5},
      {"$ISCONS(\"+7\")", 5},     {"$ISCONS(\"5\")", 5},      {"$ISCONS(\"12x\")", 0},    {"$ISCONS(\"1.5\")", 0},
      {"$ISCONS(\"B\")", 0},      {"$ISCONS(\"\")", 0},       {"$ISCONS(\"2b\")", 0},     {"$ISCONS(\"18q\")", 0},
      {"$ISCONS(\"0FGh\")", 0},   {"$ISCONS(\"'a'b'\")", 0},  {"$ISCONS(\"'\")", 0},      {"$ISCONS(\"a'\")", 0},
      {"$ISCONS(\"0x1F\")", 0},   {"$ISCONS(\"-\")", 0},      {"$ISCONS(\"+-5\")", 0},    {"$ISCONS(\"4 2\")", 0},
      {"$ISNAME(\"_lab$1\")", 1}, {"$ISNAME(\"$\")", 1},      {"$ISNAME(\"a\")", 1},      {"$ISNAME(\"1lab\")", 0},
      {"$ISNAME(\"a-b\")", 0},    {"$ISNAME(\"\")", 0},       {"$ISNAME(\"a.b\")", 0},
      {"$ISNAME(\"ABCDEFGHIJKLMNOPQRSTUVWXYZABCDEF\")", 1},   // 32 characters
      {"$ISNAME(\"ABCDEFGHIJKLMNOPQRSTUVWXYZABCDEFG\")", 0},  // 33
      {"$ISPREG()", 0},           {"$ISRREG()", 0},
      {"$ISPREG(R5)", 0, MSG_CLOSE_PAREN_MISSING},  // they read no argument
  };
  check(std::begin(cases), std::end(cases), false);
}

// Pass 1 asks the symbol table (and reports nothing); register names
// answer in any case.
TEST(Builtins, SymbolTests) {
  const Case cases[] = {
      {"$ISDEFED(\"DEF\")", 1},  {"$ISDEFED(\"t1\")", 1},   {"$ISDEFED(\"NOPE\")", 0}, {"$ISDEFED(\"USED\")", 0},
      {"$ISDEFED(\"\")", 0},     {"$ISDEFED(\"R5\")", 1},   {"$ISDEFED(\"pc\")", 1},   {"$ISDEFED(\"R16\")", 0},
      {"$ISDEFED(X)", 0},
      {"$ISREG(\"r5\")", 1},     {"$ISREG(\"R15\")", 1},    {"$ISREG(\"pc\")", 1},     {"$ISREG(\"sp\")", 1},
      {"$ISREG(\"sr\")", 1},     {"$ISREG(\"cg1\")", 1},    {"$ISREG(\"cg2\")", 1},    {"$ISREG(\"R0F\")", 1},
      {"$ISREG(\"PC\")", 1},     {"$ISREG(\"Cg2\")", 1},    {"$ISREG(\"r0f\")", 1},    {"$ISREG(\"R0\")", 1},
      {"$ISREG(\"R16\")", 0},    {"$ISREG(\"R015\")", 0},   {"$ISREG(\"R\")", 0},      {"$ISREG(\"R1A\")", 0},
      {"$ISREG(\"cg3\")", 0},    {"$ISREG(\"DEF\")", 0},    {"$ISREG(\"RX\")", 1},     {"$ISREG(\"\")", 0},
  };
  check(std::begin(cases), std::end(cases), true);
}

TEST(Builtins, RegisterNumbers) {
  struct Row {
    const char* text;
    int number;
  } rows[] = {{"pc", 0},  {"SP", 1},   {"sr", 2},   {"CG1", 2},  {"cg2", 3},   {"R0", 0},     {"r9", 9},
              {"R10", 10}, {"R15", 15}, {"R0F", 15}, {"r0a", 10}, {"R000F", 15}, {"R16", -1},   {"R015", -1},
              {"R1F", -1}, {"R", -1},   {"R-1", -1}, {"R5 ", -1}, {"RR5", -1},   {"R99999999999", -1},
              {"", -1},    {"cg", -1},  {"pcx", -1}};
  for (const Row& r : rows) EXPECT_EQ(r.number, register_number(r.text)) << r.text;
}

TEST(Builtins, Rounding) {
  const Case cases[] = {
      {"$TRUNC(-2.5)", -2},       {"$FLOOR(-2.5)", -3},      {"$CEIL(2.1)", 3},        {"$ROUND(2.4)", 2},
      {"$ROUND(2.5)", 3},         {"$ROUND(-2.5)", -3},      {"$CEIL(-2.5)", -2},      {"$FLOOR(2.5)", 2},
      {"$ROUND(-0.5)", -1},       {"$ROUND(0.5)", 1},        {"$TRUNC(7)", 7},         {"$ROUND(-7)", -7},
      {"$TRUNC(3000000000.0)", 2147483647},                  {"$TRUNC(-3000000000.0)", -2147483647},
      {"$ROUND(0.0)", 0},         {"$ROUND(0.2)", 0},        {"$ROUND(-0.3)", 0},      {"$FLOOR(0.5)", 0},
      {"$CEIL(-0.5)", 0},         {"$TRUNC(0.75)", 0},       {"$TRUNC(-0.75)", 0},     {"$FLOOR(-0.5)", -1},
      {"$TRUNC(7.0/2.0)", 3},     {"$CEIL(1.0e3+0.5)", 1001}, {"$TRUNC(t1)", 2},       {"$TRUNC(R5)", 5},
      {"2*$ROUND(1.5)+1", 5},
      {"$TRUNC()", 0, MSG_A_COMPONENT_OF_THE_EXPRESSION_IS_INVALID},
      {"$TRUNC(*)", 0, MSG_A_COMPONENT_OF_THE_EXPRESSION_IS_INVALID},
      {"$TRUNC(1.5", 1, MSG_CLOSE_PAREN_MISSING},
      {"$ROUND 1.5", 0, MSG_OPEN_PAREN_EXPECTED},
  };
  check(std::begin(cases), std::end(cases), false);
}

// Missing or extra arguments and parentheses are reported; the call still
// gives a value and the evaluation ends.
TEST(Builtins, CallSyntax) {
  const Case cases[] = {
      {"$SYMLEN()", 0, MSG_UNDEFINED_SUBSTITUTION_SYMBOL},
      {"$SYMLEN", 0, MSG_OPEN_PAREN_EXPECTED},
      {"$SYMLEN(\"abc\"", 3, MSG_CLOSE_PAREN_MISSING},
      {"$SYMLEN(\"a\",\"b\")", 0, MSG_CLOSE_PAREN_MISSING},  // then "b" ends the expression badly
      {"$SYMLEN \"abc\")", 0, MSG_OPEN_PAREN_EXPECTED},
      {"$SYMCMP(\"a\")", 1, MSG_COMMA_MISSING},
      {"$FIRSTCH(X)", 0, MSG_COMMA_MISSING},
      {"$ISMEMBER()", 0, MSG_SYMBOL_REQUIRED},
  };
  check(std::begin(cases), std::end(cases), false);
}

// A string argument holds at most 200 characters.
TEST(Builtins, StringArgumentsHoldTwoHundredCharacters) {
  AsmFixture f;
  f.assemble("");
  assign_subst(*f.as, "LONG", std::string(300, 'x') + "y");
  EXPECT_EQ(200u, f.eval("$SYMLEN(LONG)").value);
  EXPECT_EQ(0u, f.eval("$FIRSTCH(LONG,'y')").value);
  EXPECT_EQ(201u, f.eval("$FIRSTCH(LONG,0)").value);
}

// $ISMEMBER walks a list element by element.
TEST(Builtins, IsMemberWalksAList) {
  AsmFixture f;
  f.assemble(PRELUDE);
  auto value = [&](const char* name) {
    const SubstSymbol* s = lookup_subst(*f.as, name);
    return s ? subst_value(*s) : std::string("<none>");
  };
  struct Step {
    int32_t result;
    const char* elem;
    const char* rest;
  } steps[] = {{1, "a", " b , c"}, {1, "b", " c"}, {1, " c", ""}, {0, " c", ""}};
  for (const Step& s : steps) {
    EXPECT_EQ(static_cast<uint32_t>(s.result), f.eval("$ISMEMBER(E,LIST)").value);
    EXPECT_EQ(0, f.eval_message);
    EXPECT_EQ(s.elem, value("E"));
    EXPECT_EQ(s.rest, value("LIST"));
  }
  struct Case {
    const char* text;
    int32_t result;
    uint16_t message;
  } cases[] = {
      {"$ISMEMBER(E,BLANKS)", 0, 0},  // only blanks: empty
      {"$ISMEMBER(E,NOPE)", 0, 0},    // no such list
      {"$ISMEMBER(E,ONE)", 1, 0},
      {"$ISMEMBER(1,ONE)", 0, MSG_SYMBOL_REQUIRED},
      {"$ISMEMBER(E,\"a,b\")", 0, MSG_SYMBOL_REQUIRED},
      {"$ISMEMBER(E ONE)", 0, MSG_COMMA_MISSING},  // ONE passed over, ")" is no name
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    AsmFixture g;
    g.assemble(std::string(PRELUDE) + " .asg \"x,y\", ONE\n");
    EXPECT_EQ(static_cast<uint32_t>(c.result), g.eval(c.text).value);
    EXPECT_EQ(c.message, g.eval_message);
  }
  // One name for both: the element is taken, then the rest is assigned.
  f.eval("1", " .asg \"p,q\", Z\n");
  EXPECT_EQ(1u, f.eval("$ISMEMBER(Z,Z)").value);
  EXPECT_EQ("q", value("Z"));
  // An element assigned to a new name creates it.
  EXPECT_EQ("<none>", value("FRESH"));
  f.eval("$ISMEMBER(FRESH,Z)");
  EXPECT_EQ("q", value("FRESH"));
  EXPECT_EQ("", value("Z"));
}

// Pass 1 logs the answers of $ISDEFED and $ISREG; pass 2 gives what was
// logged, whatever the symbols say by then. Register names and empty
// strings answer the same in both passes.
TEST(Builtins, SymbolTestsGoThroughTheValueLog) {
  AsmFixture f;
  f.assemble("");
  Assembler& as = *f.as;
  ValueLog& log = as.sections.value_log;
  ASSERT_EQ(0u, log.size());
  AsmFixture::EvalOptions pass1;
  pass1.pass_one = true;
  EXPECT_EQ(0u, f.eval("$ISDEFED(\"LATE\")", "", pass1).value);
  EXPECT_EQ(1u, f.eval("$ISDEFED(\"R5\")", "", pass1).value);  // not logged
  EXPECT_EQ(0u, f.eval("$ISDEFED(\"\")", "", pass1).value);    // logged
  EXPECT_EQ(0u, f.eval("$ISREG(\"LATE\")", "", pass1).value);
  EXPECT_EQ(3u, log.size());
  // LATE is defined further down; pass 2 meets it already defined.
  Symbol* late = new_symbol(as, "LATE");
  late->state = SYM_DEFINED;
  late->flags = F_REGISTER;
  ASSERT_TRUE(insert_symbol(as, late));
  EXPECT_EQ(1u, f.eval("$ISDEFED(\"LATE\")", "", pass1).value);  // what pass 1 would see now
  log.rewind();
  EXPECT_EQ(0u, f.eval("$ISDEFED(\"LATE\")").value);
  EXPECT_EQ(1u, f.eval("$ISDEFED(\"R5\")").value);
  EXPECT_EQ(0u, f.eval("$ISDEFED(\"\")").value);
  EXPECT_EQ(0u, f.eval("$ISREG(\"LATE\")").value);
}

// The fifteen functions are entered at start-up as built-in entries with
// a handler and their argument style.
TEST(Builtins, Table) {
  struct Row {
    const char* name;
    uint8_t style;
  } rows[] = {{"$SYMLEN", 1}, {"$SYMCMP", 1},  {"$FIRSTCH", 1}, {"$LASTCH", 1}, {"$ISDEFED", 1},
              {"$ISMEMBER", 1}, {"$ISCONS", 1}, {"$ISNAME", 1},  {"$ISREG", 1},  {"$ISPREG", 1},
              {"$ISRREG", 1}, {"$TRUNC", 2},   {"$ROUND", 2},   {"$FLOOR", 2},  {"$CEIL", 2}};
  AsmFixture f;
  f.assemble("");
  std::set<int> numbers;
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    const Operation* op = find_operation(f.as->symbols, r.name);
    ASSERT_NE(nullptr, op);
    EXPECT_EQ(ENTRY_BUILTIN, op->entry_kind);
    EXPECT_EQ(+r.style, +op->builtin_style);
    EXPECT_NE(nullptr, builtin_handler(*op));
    EXPECT_TRUE(numbers.insert(op->builtin).second);
  }
  int entries = 0;
  for (const Operation& op : f.as->symbols.operation_store) entries += op.entry_kind == ENTRY_BUILTIN;
  EXPECT_EQ(15, entries);
}

}  // namespace
