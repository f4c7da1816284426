#include "expr/evaluator.h"

#include <gtest/gtest.h>

#include <string>

#include "asm_fixture.h"
#include "base/fatal.h"

namespace {

constexpr uint16_t NONE = 0;

struct IntCase {
  const char* text;
  uint32_t value;
  bool negative;
  uint8_t width;
  uint16_t message;
};

void check_int_cases(const IntCase* begin, const IntCase* end) {
  for (const IntCase* c = begin; c != end; ++c) {
    SCOPED_TRACE(c->text);
    AsmFixture f;
    ExprValue v = f.eval(c->text);
    EXPECT_EQ(c->value, v.value);
    EXPECT_EQ(c->negative, v.negative);
    EXPECT_EQ(c->width, v.width);
    EXPECT_EQ(EXPR_ABS, v.kind);
    EXPECT_EQ(c->message, f.eval_message);
  }
}

TEST(Evaluator, PrecedenceAndAssociativity) {
  const IntCase cases[] = {
      {"1+2*3", 7, false, 5, NONE},
      {"(1+2)*3", 9, false, 5, NONE},
      {"1+2&3", 3, false, 5, NONE},  // + and & share a level: (1+2)&3
      {"2+2&1", 0, false, 5, NONE},
      {"3-1&2", 2, false, 5, NONE},
      {"1|2*3", 7, false, 5, NONE},
      {"1^3+1", 3, false, 5, NONE},
      {"6&3|8", 10, false, 5, NONE},
      {"1|2^3", 0, false, 5, NONE},
      {"2*3<<1", 12, false, 5, NONE},  // * and << share a level
      {"1+1<<2", 5, false, 5, NONE},   // << binds tighter than +
      {"2<<1+1", 5, false, 5, NONE},
      {"8>>1<<2", 16, false, 5, NONE},
      {"10-2-3", 5, false, 5, NONE},
      {"64/4/2", 8, false, 5, NONE},
      {"1<2+3", 1, false, 5, NONE},
      {"3>2>1", 0, false, 5, NONE},  // (3>2)>1
      {"2+3*4-1", 13, false, 5, NONE},
      // A product inside a sum inside a comparison, and back out: each
      // level resumes left to right after a tighter one has ended.
      {"8-2*3-1", 1, false, 5, NONE},
      {"2*3+4*5", 26, false, 5, NONE},
      {"1<1+1*2=1", 1, false, 5, NONE},  // ((1<(1+(1*2)))=1)
      {"2=1+1*1<2", 1, false, 5, NONE},  // ((2=(1+(1*1)))<2)
      {"((((7))))", 7, false, 5, NONE},
      {"1 +2", 3, false, 5, NONE},   // "+" before a digit is an operator
      {"1 - 2", 0xFFFFFFFF, true, 5, NONE},
  };
  check_int_cases(std::begin(cases), std::end(cases));
}

TEST(Evaluator, SignFlagAndOverflow) {
  const IntCase cases[] = {
      {"5-7", 0xFFFFFFFE, true, 5, NONE},
      {"7-5", 2, false, 5, NONE},
      {"(0FFFFh<<16)+65536", 0, false, 5, MSG_W_VALUE_TRUNCATED},
      {"-1+1", 0, false, 5, NONE},
      {"~0+1", 0, false, 5, NONE},
      {"-5", 0xFFFFFFFB, true, 5, NONE},
      {"~0", 0xFFFFFFFF, true, 5, NONE},
      {"-0", 0, true, 5, NONE},
      {"-(-1)", 1, false, 5, NONE},
      {"5-(-7)", 12, false, 5, NONE},
      {"-5-7", 0xFFFFFFF4, true, 5, NONE},
      // Sums that leave the range warn and wrap.
      {"(0FFFFh<<16|0FFFFh)+1", 0, false, 5, MSG_W_VALUE_TRUNCATED},
      {"-(1<<31)-1", 0x7FFFFFFF, true, 32, MSG_W_VALUE_TRUNCATED},
      {"0-(0FFFFh<<16|0FFFFh)", 1, true, 32, NONE},
      {"-8>>1", 0xFFFFFFFC, false, 32, NONE},  // shifts clear the flag
      {"1<<33", 2, false, 5, NONE},             // the count is taken modulo 32
      {"-(-(1))", 1, false, 5, NONE},
      // The edges of the range: 0 ... 2^32-1 unflagged, down to -2^31+1 flagged.
      {"(0FFFFh<<16|0FFFEh)+1", 0xFFFFFFFF, false, 32, NONE},
      {"(0FFFFh<<16|0FFFEh)-(-1)", 0xFFFFFFFF, false, 32, NONE},
      {"(0FFFFh<<16|0FFFFh)-(-1)", 0, false, 5, MSG_W_VALUE_TRUNCATED},
      {"-(7FFFh<<16|0FFFEh)-1", 0x80000001, true, 32, NONE},
      {"-(7FFFh<<16|0FFFFh)-1", 0x80000000, true, 32, MSG_W_VALUE_TRUNCATED},
      {"-1+-(7FFFh<<16|0FFFFh)", 0x80000000, true, 32, MSG_W_VALUE_TRUNCATED},
      {"-1+-(7FFFh<<16|0FFFEh)", 0x80000001, true, 32, NONE},
  };
  check_int_cases(std::begin(cases), std::end(cases));
}

TEST(Evaluator, FitsUnsignedSum) {
  EXPECT_TRUE(fits_unsigned_sum(0xFFFFFFFF, 0));
  EXPECT_TRUE(fits_unsigned_sum(0, 0xFFFFFFFF));
  EXPECT_TRUE(fits_unsigned_sum(0x80000000, 0x7FFFFFFF));
  EXPECT_FALSE(fits_unsigned_sum(0xFFFFFFFF, 1));
  EXPECT_FALSE(fits_unsigned_sum(1, 0xFFFFFFFF));
  EXPECT_FALSE(fits_unsigned_sum(0x80000000, 0x80000000));
}

TEST(Evaluator, MultiplyDivideRemainder) {
  const IntCase cases[] = {
      {"-2*3", 0xFFFFFFFA, true, 5, NONE},
      {"2*-3", 0xFFFFFFFA, true, 5, NONE},
      {"-2*-3", 6, false, 5, NONE},
      {"-3*0", 0, false, 5, NONE},
      {"(1<<16)*(1<<16)", 0, false, 5, NONE},  // low 32 bits, no warning
      {"7/0", 7, false, 5, MSG_DIVIDE_BY_ZERO},
      {"5/-0", 5, false, 5, MSG_DIVIDE_BY_ZERO},
      {"-7/2", 0xFFFFFFFD, true, 5, NONE},
      {"7/-2", 0xFFFFFFFD, true, 5, NONE},
      {"-7/-2", 3, false, 5, NONE},
      {"-1/2", 0, false, 5, NONE},  // a quotient of 0 is not negative
      {"(0FFFFh<<16)/(1<<16)", 0xFFFF, false, 16, NONE},  // unsigned dividend
      {"-7%2", 0xFFFFFFFF, true, 5, NONE},
      {"7%-2", 1, false, 5, NONE},
      {"7%0", 7, false, 5, MSG_DIVIDE_BY_ZERO},
      {"-(1<<31)%-1", 0, true, 5, NONE},  // must not trap
      {"-(1<<31)/-1", 0x80000000, false, 32, NONE},
  };
  check_int_cases(std::begin(cases), std::end(cases));
}

TEST(Evaluator, Comparisons) {
  const IntCase cases[] = {
      {"3=3", 1, false, 5, NONE},      {"3==3", 1, false, 5, NONE},  {"3<>3", 0, false, 5, NONE},
      {"3!=3", 0, false, 5, NONE},     {"2>=2", 1, false, 5, NONE},  {"1<=0", 0, false, 5, NONE},
      {"2>1", 1, false, 5, NONE},      {"1>2", 0, false, 5, NONE},   {"-1<1", 1, false, 5, NONE},
      {"(0FFFFh<<16)<1", 0, false, 5, NONE},  // no flag: unsigned, although the bits are -65536
      {"-2<-1", 1, false, 5, NONE},
  };
  check_int_cases(std::begin(cases), std::end(cases));
}

TEST(Evaluator, WidthClasses) {
  const IntCase cases[] = {
      {"31", 31, false, 5, NONE},
      {"32", 32, false, 8, NONE},
      {"255", 255, false, 8, NONE},
      {"256", 256, false, 16, NONE},
      {"65535", 65535, false, 16, NONE},
      {"65536", 65536, false, 24, NONE},
      {"0FFh<<16|0FFFFh", 0xFFFFFF, false, 24, NONE},
      {"1<<24", 0x1000000, false, 32, NONE},
      {"-32", 0xFFFFFFE0, true, 5, NONE},
      {"-33", 0xFFFFFFDF, true, 8, NONE},
      {"-256", 0xFFFFFF00, true, 8, NONE},  // a negative fits 8 bits down to -256
      {"-257", 0xFFFFFEFF, true, 16, NONE},
      {"-65535-1", 0xFFFF0000, true, 16, NONE},
      {"-65535-2", 0xFFFEFFFF, true, 24, NONE},
      {"-(128<<16)", 0xFF800000, true, 24, NONE},
      {"-(128<<16)-1", 0xFF7FFFFF, true, 32, NONE},
  };
  check_int_cases(std::begin(cases), std::end(cases));
}

TEST(Evaluator, ConstantsAndWordPairs) {
  const IntCase cases[] = {
      {"'A'", 65, false, 8, NONE},
      {"\"AB\"", 0x4142, false, 16, NONE},
      {"\"ABCDE\"", 0x41424344, false, 32, NONE},  // the fifth character is ignored
      {"\"A\xC1\"", 0xFFFFFFC1, false, 32, NONE},  // each character is sign-extended
      {"\"\"", 0, false, 5, NONE},
      // A word pair is classified like any other finished value.
      {"[1,2]", 0x00010002, false, 24, NONE},
      {"[65537,1]", 0x00010001, false, 24, MSG_W_VALUE_OUT_OF_RANGE},
      {"[1,-1]", 0x0001FFFF, false, 24, NONE},
      {"[-1,0]", 0xFFFF0000, false, 32, NONE},
      {"[1,2", 0x00010002, false, 24, MSG_CLOSE_BRACKET_MISSING},
  };
  check_int_cases(std::begin(cases), std::end(cases));
}

// Failures leave the result in its entry state: 0, absolute, not defined.
TEST(Evaluator, SyntaxDiagnostics) {
  struct Case {
    const char* text;
    uint16_t message;
  } cases[] = {
      {"--1", MSG_A_COMPONENT_OF_THE_EXPRESSION_IS_INVALID},
      {"1*", MSG_A_COMPONENT_OF_THE_EXPRESSION_IS_INVALID},
      {"+ 1", MSG_A_COMPONENT_OF_THE_EXPRESSION_IS_INVALID},
      {"!1", MSG_A_COMPONENT_OF_THE_EXPRESSION_IS_INVALID},
      {"1||2", MSG_EXPRESSION_NOT_TERMINATED_PROPERLY},
      {"(1+2", MSG_CLOSE_PAREN_MISSING},
      {"[1 2]", MSG_COMMA_MISSING},
      {"1 2", MSG_EXPRESSION_NOT_TERMINATED_PROPERLY},
      {"2+$1", MSG_ILLEGAL_USE_OF_LOCAL_LABEL},
      {"", MSG_A_COMPONENT_OF_THE_EXPRESSION_IS_INVALID},
      {"1.5", MSG_FLOATING_POINT_EXPRESSION_NOT_ALLOWED},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    AsmFixture f;
    ExprValue v = f.eval(c.text, "", {true, REAL_MODE_INTEGER, false});
    EXPECT_EQ(c.message, f.eval_message);
    EXPECT_EQ(0u, v.value);
    EXPECT_EQ(EXPR_ABS, v.kind);
    EXPECT_FALSE(v.defined);
  }
}

// The expression stops at the first token that cannot continue it and
// leaves that token for the caller.
TEST(Evaluator, Terminators) {
  struct Case {
    const char* text;
    uint32_t value;
    uint32_t token;
  } cases[] = {
      {"4(r5)", 4, TOK_LPAREN},   {"4+ 2", 4, TOK_POSTINC}, {"4+,r6", 4, TOK_POSTINC},
      {"4+", 4, TOK_POSTINC},     {"4, 5", 4, TOK_COMMA},    {"4)", 4, TOK_RPAREN},
      {"4 ; comment", 4, TOK_END},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    AsmFixture f;
    ExprValue v = f.eval(c.text);
    EXPECT_EQ(NONE, f.eval_message);
    EXPECT_EQ(c.value, v.value);
    EXPECT_EQ(c.token, f.eval_token);
  }
}

// Labels in three sections at distinct addresses, a second .text address
// from a .set, an external, a load address and a label difference.
const char* const RELOC_PRELUDE =
    " .text 100h\n"
    "t1:\n"
    "t2 .set t1+6\n"
    " .data 200h\n"
    "d1:\n"
    " .label ld\n"
    " .sect \"s\", 300h\n"
    "s1:\n"
    " .global ext\n"
    "abs .set 5\n"
    "diff .set t2-t1\n"
    " .text\n";

struct RelocCase {
  const char* text;
  uint32_t value;
  uint8_t kind;
  const char* section;  // null: none
  const char* symbol;   // null: none
  uint16_t message;
  bool label_difference;
};

TEST(Evaluator, RelocationRules) {
  const RelocCase cases[] = {
      {"t1", 0x100, EXPR_RELOC, ".text", "t1", NONE, false},
      {"t1+2", 0x102, EXPR_RELOC, ".text", "t1", NONE, false},
      {"2+t1", 0x102, EXPR_RELOC, ".text", "t1", NONE, false},
      {"t1-2", 0xFE, EXPR_RELOC, ".text", "t1", NONE, false},
      {"t2-t1", 6, EXPR_ABS, ".text", nullptr, NONE, true},
      {"t2-t1+d1", 0x206, EXPR_RELOC, ".data", "d1", NONE, true},
      {"$", 0x100, EXPR_RELOC, ".text", nullptr, NONE, false},
      {"$-t1", 0, EXPR_ABS, ".text", nullptr, NONE, true},
      {"t1+t2", 0x206, EXPR_RELOC, ".text", "t1", MSG_ILLEGAL_OPERATION_IN_EXPRESSION, false},
      {"2-t1", 0xFFFFFF02, EXPR_RELOC, ".text", "t1", MSG_ILLEGAL_OPERATION_IN_EXPRESSION, false},
      {"d1-t1", 0x100, EXPR_ABS, ".data", nullptr, MSG_ILLEGAL_OPERATION_IN_EXPRESSION, false},
      {"t1*2", 0x100, EXPR_RELOC, ".text", "t1", MSG_ILLEGAL_OPERATION_IN_EXPRESSION, false},
      {"-t1", 0xFFFFFF00, EXPR_RELOC, ".text", "t1", MSG_ILLEGAL_OPERATION_IN_EXPRESSION, false},
      {"ext", 0, EXPR_EXTERN, nullptr, "ext", NONE, false},
      {"ext+1", 1, EXPR_EXTERN, nullptr, "ext", NONE, false},
      {"1+ext", 1, EXPR_EXTERN, nullptr, "ext", NONE, false},
      {"ext-1", 0xFFFFFFFF, EXPR_EXTERN, nullptr, "ext", NONE, false},
      {"ext-ext", 0, EXPR_ABS, nullptr, nullptr, MSG_ILLEGAL_OPERATION_IN_EXPRESSION, false},
      {"ext&1", 0, EXPR_EXTERN, nullptr, "ext", MSG_ILLEGAL_OPERATION_IN_EXPRESSION, false},
      {"ld", 0x200, EXPR_RELOC | EXPR_LOAD, ".data", "ld", NONE, false},
      {"ld+2", 0x202, EXPR_RELOC | EXPR_LOAD, ".data", "ld", NONE, false},
      {"ld-d1", 0, EXPR_ABS, ".data", nullptr, MSG_ILLEGAL_OPERATION_IN_EXPRESSION, true},
      {"abs*2", 10, EXPR_ABS, nullptr, "abs", NONE, false},
      {"diff+1", 7, EXPR_ABS, nullptr, "diff", NONE, true},  // inherits the dependency
      // Comparisons: operands must agree; two labels of one section compare
      // as a label difference.
      {"t1<t2", 1, EXPR_ABS, nullptr, "t1", NONE, true},
      {"t2<=t1", 0, EXPR_ABS, nullptr, "t2", NONE, true},
      {"t1<d1", 0x100, EXPR_RELOC, ".text", "t1", MSG_ILLEGAL_OPERATION_IN_EXPRESSION, false},
      {"t1<5", 0x100, EXPR_RELOC, ".text", "t1", MSG_ILLEGAL_OPERATION_IN_EXPRESSION, false},
      {"ext=0", 0, EXPR_EXTERN, nullptr, "ext", MSG_ILLEGAL_OPERATION_IN_EXPRESSION, false},
      {"ld=d1", 0x200, EXPR_RELOC | EXPR_LOAD, ".data", "ld", MSG_ILLEGAL_OPERATION_IN_EXPRESSION, false},
  };
  for (const RelocCase& c : cases) {
    SCOPED_TRACE(c.text);
    AsmFixture f;
    ExprValue v = f.eval(c.text, RELOC_PRELUDE);
    ASSERT_EQ(0, f.status) << f.console();
    EXPECT_EQ(c.message, f.eval_message);
    EXPECT_EQ(c.value, v.value);
    EXPECT_EQ(c.kind, v.kind);
    EXPECT_EQ(c.section ? f.section(c.section) : nullptr, v.section);
    EXPECT_EQ(c.symbol ? f.symbol(c.symbol) : nullptr, v.symbol);
    EXPECT_EQ(c.label_difference, f.as->expr.label_difference);
  }
}

TEST(Evaluator, RelocCountTracksTerms) {
  struct Case {
    const char* text;
    int32_t reloc_count;
    uint8_t kind;
  } cases[] = {
      {"t1", 1, EXPR_RELOC},         {"t2-t1", 0, EXPR_ABS},          {"t2-t1+t1", 1, EXPR_RELOC},
      {"t1+t2-t1", 1, EXPR_RELOC},   {"5", 0, EXPR_ABS},              {"t1-t2-t1", -1, EXPR_RELOC},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    AsmFixture f;
    ExprValue v = f.eval(c.text, RELOC_PRELUDE);
    EXPECT_EQ(c.reloc_count, v.reloc_count);
    EXPECT_EQ(c.kind, v.kind);
  }
}

TEST(Evaluator, LabelDifferenceRefusedWhereNotAllowed) {
  for (const char* text : {"t2-t1", "diff", "t1<t2"}) {
    SCOPED_TRACE(text);
    AsmFixture f;
    ExprValue v = f.eval(text, RELOC_PRELUDE, {false, REAL_MODE_ANY, false});
    EXPECT_EQ(MSG_SUBTRACTION_OF_LABELS_NOT_ALLOWED, f.eval_message);
    EXPECT_EQ(0u, v.value);
    EXPECT_FALSE(v.defined);
  }
  AsmFixture f;
  EXPECT_EQ(0x106u, f.eval("t2", RELOC_PRELUDE, {false, REAL_MODE_ANY, false}).value);
  EXPECT_EQ(NONE, f.eval_message);
}

// Evaluates `text` into `v`, a result that may hold a value already, as
// an operand slot that is evaluated again does; returns the diagnostic.
uint16_t eval_into(AsmFixture& f, const std::string& text, ExprValue& v, AsmFixture::EvalOptions options) {
  Assembler& as = *f.as;
  as.diag.pending = false;
  set_source_line(as.source, " " + text + "\n");
  reset_scanner(as);
  next_token(as);
  eval_expression(as, v, options.allow_label_difference, options.real_mode);
  uint16_t message = as.diag.pending ? as.diag.pending_code : 0;
  as.diag.pending = false;
  return message;
}

// A failed evaluation leaves every field of its result blank and the value
// not defined, whatever the result held before: failures after a lone
// term, after the operators that follow one, and in the general parse.
TEST(Evaluator, FailureBlanksAResultInUse) {
  const std::string prelude = std::string(RELOC_PRELUDE) + "rf .set 1.5\n";
  const AsmFixture::EvalOptions any{true, REAL_MODE_ANY, false};
  const AsmFixture::EvalOptions no_difference{false, REAL_MODE_ANY, false};
  struct Case {
    const char* text;
    AsmFixture::EvalOptions options;
    uint16_t message;
  } cases[] = {
      {"t1 2", any, MSG_EXPRESSION_NOT_TERMINATED_PROPERLY},
      {"diff", no_difference, MSG_SUBTRACTION_OF_LABELS_NOT_ALLOWED},
      {"rf", {true, REAL_MODE_INTEGER, false}, MSG_FLOATING_POINT_EXPRESSION_NOT_ALLOWED},
      {"t1", {true, REAL_MODE_REAL, false}, MSG_ABSOLUTE_VALUE_REQUIRED},
      {"t2-t1", no_difference, MSG_SUBTRACTION_OF_LABELS_NOT_ALLOWED},
      {"t1+)", any, MSG_A_COMPONENT_OF_THE_EXPRESSION_IS_INVALID},
      {"(t1", any, MSG_CLOSE_PAREN_MISSING},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    AsmFixture f;
    ExprValue v = f.eval("t2", prelude);
    ASSERT_NE(nullptr, v.section);
    v.aux = 1;
    v.is_register = true;
    v.negative = true;
    v.real.mantissa[0] = 0x8000;
    v.real.exponent = 1;
    EXPECT_EQ(c.message, eval_into(f, c.text, v, c.options));
    EXPECT_EQ(0u, v.value);
    EXPECT_EQ(0u, v.aux);
    EXPECT_EQ(0, v.reloc_count);
    EXPECT_EQ(Real{}.mantissa, v.real.mantissa);
    EXPECT_EQ(REAL_ZERO_EXPONENT, v.real.exponent);
    EXPECT_FALSE(v.negative);
    EXPECT_EQ(16, v.width);
    EXPECT_EQ(EXPR_ABS, v.kind);
    EXPECT_FALSE(v.is_register);
    EXPECT_FALSE(v.defined);
    EXPECT_EQ(nullptr, v.symbol);
    EXPECT_EQ(nullptr, v.section);
  }
}

TEST(Evaluator, SymbolTermsAndDefinedFlag) {
  AsmFixture f;
  ExprValue v = f.eval("nosuch+1", " .text\n");
  EXPECT_EQ(MSG_AN_IDENTIFIER_IN_THE_EXPRESSION_IS_INVALID, f.eval_message);
  EXPECT_EQ(1u, v.value);  // the term keeps its 0 and the parse goes on
  EXPECT_FALSE(v.defined);
  ASSERT_NE(nullptr, f.symbol("nosuch"));  // pass 2 enters the name referenced-only
  EXPECT_EQ(SYM_REFERENCED, f.symbol("nosuch")->state);

  // Pass 1: an unknown name is 0 and not defined, and nothing is reported.
  // Only + and - combine the defined flags of both operands.
  struct Case {
    const char* text;
    uint32_t value;
    bool defined;
  } pass1[] = {{"later+1", 1, false}, {"later*2", 0, false}, {"2*later", 0, true}, {"1-later", 1, false}};
  for (const Case& c : pass1) {
    SCOPED_TRACE(c.text);
    AsmFixture p;
    ExprValue r = p.eval(c.text, "", {true, REAL_MODE_ANY, true});
    EXPECT_EQ(NONE, p.eval_message);
    EXPECT_EQ(c.value, r.value);
    EXPECT_EQ(c.defined, r.defined);
    EXPECT_EQ(EXPR_ABS, r.kind);
    EXPECT_EQ(nullptr, p.symbol("later"));
  }

  // Pass 2, ahead of the definition's line: the symbol's value is known but
  // it is not defined yet at this point of the pass.
  AsmFixture g;
  g.eval("0", "fwd .set 4\n");
  g.symbol("fwd")->flags &= static_cast<uint16_t>(~F_DEFINED_THIS_PASS);
  ExprValue a = g.eval("fwd*2");
  EXPECT_EQ(8u, a.value);
  EXPECT_FALSE(a.defined);
  ExprValue b = g.eval("2*fwd");
  EXPECT_EQ(8u, b.value);
  EXPECT_TRUE(b.defined);
}

TEST(Evaluator, RegisterTerms) {
  AsmFixture f;
  ExprValue r = f.eval("r5");
  EXPECT_EQ(NONE, f.eval_message);
  EXPECT_TRUE(r.is_register);
  EXPECT_EQ(5u, r.value);
  EXPECT_EQ(EXPR_ABS, r.kind);
  EXPECT_TRUE(r.defined);
  EXPECT_EQ(f.symbol("r5")->aux, r.aux);
  for (const char* text : {"R5+1", "1+r5", "r5*2", "-r5", "r5<1", "r5+1.5"}) {
    SCOPED_TRACE(text);
    f.eval(text);
    EXPECT_EQ(MSG_ILLEGAL_OPERATION_IN_EXPRESSION, f.eval_message);
  }
}

// Only numbers, strings, reals and predefined registers are constant
// terms; an operator's result is one when all its operands are; any other
// term leaves the fact clear. Each kind is read both as a lone first term
// and inside an expression, where other code reads it.
TEST(Evaluator, ConstantTermsOnly) {
  const std::string prelude =
      " .text\n"
      "lab: nop\n"
      "K .set 5\n"
      "RX .set r5\n"  // a register by .set: redefinable
      " .global ext\n"
      "al .set ext\n";
  struct Case {
    const char* text;
    bool constant_only;
    bool pass_one = false;
  } cases[] = {
      {"5", true},
      {"(5)", true},
      {"'AB'", true},
      {"(\"AB\")", true},
      {"1.5", true},
      {"(1.5)*2", true},
      {"r5", true},
      {"(R5)", true},
      {"-5", true},
      {"~5", true},
      {"1+2*3", true},
      {"(1<2)-3", true},
      {"[1,2]", true},
      {"K", false},  // symbols
      {"(K)", false},
      {"1+K", false},
      {"K+1", false},
      {"K<2", false},
      {"1.5*K", false},
      {"[1,K]", false},
      {"[K,1]", false},
      {"-K", false},
      {"RX", false},
      {"lab", false},
      {"lab-lab", false},
      {"al", false},
      {"ext", false},
      {"nosuch", false},
      {"later+1", false, true},  // not known yet in pass 1
      {"$", false},
      {"$+2", false},
      {"$SYMLEN(\"abc\")", false},  // built-ins
      {"2*$SYMLEN(\"abc\")", false},
      {"$1", false},  // local labels, none defined here
      {"`", false},   // no term at all
      {"1*", false},  // a failed evaluation
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    AsmFixture f;
    AsmFixture::EvalOptions options;
    options.pass_one = c.pass_one;
    ExprValue v = f.eval(c.text, prelude, options);
    EXPECT_EQ(c.constant_only, v.constant_only);
  }
  // A fresh value, the slot any other term starts from, has it clear.
  EXPECT_FALSE(ExprValue{}.constant_only);
  EXPECT_FALSE(blank_value.constant_only);
}

TEST(Evaluator, AliasChains) {
  AsmFixture f;
  ExprValue v = f.eval("al+2", " .global ext\nal .set ext\n");
  EXPECT_EQ(NONE, f.eval_message);
  EXPECT_EQ(EXPR_EXTERN, v.kind);
  EXPECT_EQ(f.symbol("ext"), v.symbol);  // the last symbol of the chain
  EXPECT_EQ(2u, v.value);

  // Circular chains end the term with a diagnostic instead of looping,
  // whether or not the circle passes through the first symbol.
  AsmFixture g;
  g.eval("0", "a .set 1\nb .set 2\nc .set 3\n");
  Symbol* a = g.symbol("a");
  Symbol* b = g.symbol("b");
  Symbol* c = g.symbol("c");
  a->alias = b;
  b->alias = a;
  g.eval("a");
  EXPECT_EQ(MSG_AN_IDENTIFIER_IN_THE_EXPRESSION_IS_INVALID, g.eval_message);
  a->alias = b;
  b->alias = c;
  c->alias = b;
  g.eval("a+1");
  EXPECT_EQ(MSG_AN_IDENTIFIER_IN_THE_EXPRESSION_IS_INVALID, g.eval_message);
}

TEST(Evaluator, AbsoluteModeKeepsValuesOfUndefinedSymbols) {
  AsmFixture f;
  f.assemble("X .setsym 100h\n .global X\n", {"-a"});
  ExprValue v = f.eval("X+1");
  EXPECT_EQ(NONE, f.eval_message);
  EXPECT_EQ(0x101u, v.value);
  EXPECT_EQ(EXPR_EXTERN, v.kind);
  EXPECT_FALSE(v.defined);
}

TEST(Evaluator, LocalLabelIsAWholeExpression) {
  AsmFixture f;
  f.assemble(" .text 100h\n$1:\n .newblock\n");
  // Place the location counter inside the block [100h, 104h) that $1 opens.
  LocalLabel& record = f.as->local_labels.lists[1].back();
  record.block_end = 0x104;
  f.as->local_labels.indexed = false;  // pass 2's index is rebuilt from the edited list
  f.as->sections.location_counter = 0x102;
  ExprValue v = f.eval("$1");
  EXPECT_EQ(NONE, f.eval_message);
  EXPECT_EQ(0x100u, v.value);
  EXPECT_EQ(EXPR_RELOC, v.kind);
  EXPECT_EQ(f.section(".text"), v.section);
  EXPECT_EQ(1, v.reloc_count);
  f.eval("$1+2");
  EXPECT_EQ(MSG_EXPRESSION_NOT_TERMINATED_PROPERLY, f.eval_message);
  f.eval("$2");
  EXPECT_EQ(MSG_LOCAL_LABEL_NOT_DEFINED_IN_BLOCK, f.eval_message);
  f.as->sections.location_counter = 0x104;  // past the block
  EXPECT_EQ(0u, f.eval("$1").value);
  EXPECT_EQ(MSG_LOCAL_LABEL_NOT_DEFINED_IN_BLOCK, f.eval_message);
}

bool same_real(const Real& a, const Real& b) { return real_eq(a, b) == 1; }

Real real_of(const char* text) {
  RealFlags flags;
  Real r;
  real_from_text(flags, text, r);
  return r;
}

TEST(Evaluator, RealArithmetic) {
  struct Case {
    const char* text;
    const char* expected;  // the real it equals
  } cases[] = {
      {"1.5", "1.5"},          {"1.5+1", "2.5"},       {"1+1.5", "2.5"},      {"1.5*2", "3.0"},
      {"3.0/2", "1.5"},        {"0.5-1", "-0.5"},      {"-1.5", "-1.5"},      {"-1+0.5", "-0.5"},
      {"(0FFFFh<<16)+0.5", "4294901760.5"},  // no sign flag: converted unsigned
      {"-(1.5)", "-1.5"},      {"+2.5", "2.5"},        {"1.5e+3", "1500.0"},  {"1.5e-1", "0.15"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    AsmFixture f;
    ExprValue v = f.eval(c.text);
    EXPECT_EQ(NONE, f.eval_message);
    EXPECT_EQ(EXPR_REAL, v.kind);
    EXPECT_TRUE(same_real(real_of(c.expected), v.real));
  }
}

TEST(Evaluator, ExponentWithoutDigits) {
  // Diagnosed; the value reads as if the exponent were absent.
  for (const char* text : {"1.5e", "1.5e-", "1.5ex3", "1.5E+"}) {
    SCOPED_TRACE(text);
    AsmFixture f;
    ExprValue v = f.eval(text);
    EXPECT_EQ(MSG_INVALID_FLOATING_POINT_CONSTANT, f.eval_message);
    EXPECT_EQ(EXPR_REAL, v.kind);
    EXPECT_TRUE(same_real(real_of("1.5"), v.real));
  }
}

// A real shares its storage with the integer: the integer of a real value
// is its first two mantissa words, and its width is classified from them.
TEST(Evaluator, RealSharesStorageWithTheInteger) {
  AsmFixture f;
  ExprValue v = f.eval("1.5");  // mantissa 0001 8000 0000 0000 0000, exponent 16
  EXPECT_EQ(0x80000001u, v.value);
  EXPECT_EQ(32, v.width);
  v = f.eval("0.5*1");  // mantissa 8000 0000 ..., exponent 0
  EXPECT_EQ(0x00008000u, v.value);
  EXPECT_EQ(16, v.width);
  v = f.eval("-(3)", "", {true, REAL_MODE_REAL, false});
  EXPECT_EQ(0x00000003u, v.value);
  EXPECT_EQ(1, v.real.sign);
}

TEST(Evaluator, RealComparisonsAndDiagnostics) {
  struct Case {
    const char* text;
    uint8_t kind;
    uint32_t value;  // for integer results
    uint16_t message;
  } cases[] = {
      {"1.5<2", EXPR_ABS, 1, NONE},
      {"2.0=2", EXPR_ABS, 1, NONE},
      {"1.5>2", EXPR_ABS, 0, NONE},
      {"-1.5<=-1.5", EXPR_ABS, 1, NONE},
      {"2.5!=2.5", EXPR_ABS, 0, NONE},
      {"1.5%2", EXPR_REAL, 0, MSG_FP_INVALID_OPERATION},
      {"1.5&1", EXPR_REAL, 0, MSG_FP_INVALID_OPERATION},
      {"1.5<<1", EXPR_REAL, 0, MSG_FP_INVALID_OPERATION},
      {"~1.5", EXPR_REAL, 0, MSG_FLOATING_POINT_NUMBER_NOT_VALID_IN_EXPRESSION},
      {"1.0/0", EXPR_REAL, 0, MSG_FP_DIVIDE_BY_ZERO},
      {"0.0/0", EXPR_REAL, 0, MSG_FP_INVALID_OPERATION},
      {"1.0e99999", EXPR_REAL, 0, MSG_FP_OVERFLOW},
      {"1.0e-99999", EXPR_REAL, 0, MSG_FP_UNDERFLOW},
      {"1.0e4000*1.0e4000*1.0e4000", EXPR_REAL, 0, MSG_FP_OVERFLOW},
      {"1.0e-4000*1.0e-4000*1.0e-4000", EXPR_REAL, 0, MSG_FP_UNDERFLOW},
      {"99999999999999999999999999999999999999.0", EXPR_REAL, 0, NONE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    AsmFixture f;
    ExprValue v = f.eval(c.text);
    EXPECT_EQ(c.message, f.eval_message);
    EXPECT_EQ(c.kind, v.kind);
    if (c.kind == EXPR_ABS) {
      EXPECT_EQ(c.value, v.value);
      EXPECT_FALSE(v.negative);
    }
  }
}

TEST(Evaluator, RealModes) {
  AsmFixture f;
  ExprValue three = f.eval("3", RELOC_PRELUDE, {true, REAL_MODE_REAL, false});
  EXPECT_EQ(NONE, f.eval_message);
  EXPECT_EQ(EXPR_REAL, three.kind);
  EXPECT_TRUE(same_real(real_of("3.0"), three.real));
  ExprValue minus = f.eval("-3", "", {true, REAL_MODE_REAL, false});
  EXPECT_TRUE(same_real(real_of("-3.0"), minus.real));

  f.eval("t1", "", {true, REAL_MODE_REAL, false});
  EXPECT_EQ(MSG_ABSOLUTE_VALUE_REQUIRED, f.eval_message);
  f.eval("t1+1.5", "", {true, REAL_MODE_ANY, false});
  EXPECT_EQ(MSG_ILLEGAL_OPERATION_IN_EXPRESSION, f.eval_message);
  f.eval("ext<1.5", "", {true, REAL_MODE_ANY, false});
  EXPECT_EQ(MSG_ILLEGAL_OPERATION_IN_EXPRESSION, f.eval_message);
  ExprValue integer = f.eval("1.5<2", "", {true, REAL_MODE_INTEGER, false});
  EXPECT_EQ(NONE, f.eval_message);  // a real comparison gives an integer
  EXPECT_EQ(1u, integer.value);
}

std::string repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

TEST(Evaluator, OperandStackBound) {
  // k pending "1+(" hold k slots; the innermost 1 needs one more.
  AsmFixture f;
  ExprValue v = f.eval(repeat("1+(", 14) + "1" + repeat(")", 14));
  EXPECT_EQ(NONE, f.eval_message);
  EXPECT_EQ(15u, v.value);
  v = f.eval(repeat("1+(", 15) + "1" + repeat(")", 15));
  EXPECT_EQ(MSG_EXPRESSION_OUT_OF_BOUNDS, f.eval_message);
  EXPECT_EQ(0u, v.value);
  EXPECT_LE(f.as->expr.stack.size(), MAX_OPERANDS);
  v = f.eval(repeat("[0,", 14) + "1" + repeat("]", 14));
  EXPECT_EQ(NONE, f.eval_message);
  EXPECT_EQ(1u, v.value);
  f.eval(repeat("[0,", 15) + "1" + repeat("]", 15));
  EXPECT_EQ(MSG_EXPRESSION_OUT_OF_BOUNDS, f.eval_message);
}

TEST(Evaluator, DeepNestingIsBounded) {
  AsmFixture f;
  ExprValue v = f.eval(repeat("(", MAX_EXPR_NESTING - 1) + "1" + repeat(")", MAX_EXPR_NESTING - 1));
  EXPECT_EQ(NONE, f.eval_message);
  EXPECT_EQ(1u, v.value);
  f.eval(repeat("(", MAX_EXPR_NESTING) + "1" + repeat(")", MAX_EXPR_NESTING));
  EXPECT_EQ(MSG_EXPRESSION_OUT_OF_BOUNDS, f.eval_message);
  for (const std::string& text : {repeat("(", 5000) + "1" + repeat(")", 5000), repeat("-(", 5000) + "1",
                                  repeat("[", 5000) + "1", repeat("(", 100000)}) {
    SCOPED_TRACE(text.substr(0, 8));
    v = f.eval(text);
    EXPECT_EQ(MSG_EXPRESSION_OUT_OF_BOUNDS, f.eval_message);
    EXPECT_EQ(0u, v.value);
  }
}

TEST(Evaluator, LongExpressions) {
  AsmFixture f;
  ExprValue v = f.eval(std::string("1") + repeat("+1", 999));
  EXPECT_EQ(NONE, f.eval_message);
  EXPECT_EQ(1000u, v.value);
  v = f.eval(std::string("0") + repeat("-1", 1000));
  EXPECT_EQ(static_cast<uint32_t>(-1000), v.value);
  EXPECT_TRUE(v.negative);
  // 500 label differences: the relocatable terms cancel pairwise.
  AsmFixture g;
  v = g.eval("t2-t1" + repeat("+t2-t1", 499), RELOC_PRELUDE);
  EXPECT_EQ(NONE, g.eval_message);
  EXPECT_EQ(3000u, v.value);
  EXPECT_EQ(EXPR_ABS, v.kind);
  EXPECT_EQ(0, v.reloc_count);
  v = f.eval(std::string("1") + repeat("*2", 40));  // wraps silently: only + and - warn
  EXPECT_EQ(0u, v.value);
  EXPECT_EQ(NONE, f.eval_message);
  v = f.eval(std::string("1") + repeat("/0", 1000));
  EXPECT_EQ(MSG_DIVIDE_BY_ZERO, f.eval_message);
  EXPECT_EQ(1u, v.value);
}

TEST(Evaluator, BuiltinWithoutHandlerIsInvalidComponent) {
  AsmFixture f;
  f.assemble("");
  add_builtin(f.as->symbols, "$TESTFN", 0, 1);
  ExprValue v = f.eval("1+$TESTFN(\"x\")");
  EXPECT_EQ(MSG_A_COMPONENT_OF_THE_EXPRESSION_IS_INVALID, f.eval_message);
  EXPECT_EQ(0u, v.value);
  f.eval("$TESTFN");
  EXPECT_EQ(MSG_OPEN_PAREN_EXPECTED, f.eval_message);
}

// Whichever way an evaluation ends, it releases the operand stack, so the
// next one may run.
TEST(Evaluator, EveryExitReleasesTheStack) {
  struct Case {
    const char* text;
    AsmFixture::EvalOptions options;
    uint16_t message;
  } cases[] = {
      {"1+2", {}, NONE},
      {"1*", {}, MSG_A_COMPONENT_OF_THE_EXPRESSION_IS_INVALID},  // the parse fails
      {"1 2", {}, MSG_EXPRESSION_NOT_TERMINATED_PROPERLY},
      {"t2-t1", {false, REAL_MODE_ANY, false}, MSG_SUBTRACTION_OF_LABELS_NOT_ALLOWED},
      {"1.5", {true, REAL_MODE_INTEGER, false}, MSG_FLOATING_POINT_EXPRESSION_NOT_ALLOWED},
      {"t1", {true, REAL_MODE_REAL, false}, MSG_ABSOLUTE_VALUE_REQUIRED},
  };
  AsmFixture f;
  f.assemble(RELOC_PRELUDE);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    f.eval(c.text, "", c.options);
    EXPECT_EQ(c.message, f.eval_message);
    EXPECT_FALSE(f.as->expr.in_use);
    EXPECT_EQ(7u, f.eval("7").value);
  }
}

// Code that runs inside an evaluation (a built-in function) must use
// parse_expression: a nested eval_expression would empty the stack under
// the pending operands, so it stops the run and leaves them as they were.
TEST(Evaluator, RefusesReentry) {
  AsmFixture f;
  f.assemble("");
  ExprState& ex = f.as->expr;
  ExprValue pending;  // an outer evaluation with one operand on the stack
  pending.value = 77;
  ex.stack.clear();
  ex.stack.push_back(pending);
  ex.in_use = true;
  std::string fatal;
  try {
    f.eval("1+2");
  } catch (const FatalError& e) {
    fatal = e.text;
  }
  EXPECT_EQ(">> INTERNAL ERROR: expression evaluation re-entered\n", fatal);
  ASSERT_EQ(1u, ex.stack.size());
  EXPECT_EQ(77u, ex.stack[0].value);
  EXPECT_TRUE(ex.in_use);  // still the outer evaluation's
}

}  // namespace

namespace {

// The same limits through the statement loop, on source lines.
TEST(Evaluator, BadOperandsInSource) {
  AsmFixture f;
  f.assemble("X .set " + repeat("(", 90) + "1" + repeat(")", 90) + "\n" +  // deep but within bounds
             "Y .set " + repeat("(", 190) + "\n" +                        // past the bound
             "Z .set 7/0\n" +                                             //
             "W .set 1.0e99999\n" +                                       //
             "V .set 1.0e-99999\n");
  EXPECT_EQ((std::vector<std::string>{"2: EXPRESSION OUT OF BOUNDS", "3: DIVIDE BY ZERO", "4: FP: OVERFLOW",
                                      "5: FP: UNDERFLOW"}),
            f.messages_by_line());
  EXPECT_EQ(1u, f.symbol("X")->value);
  EXPECT_EQ(7u, f.symbol("Z")->value);
}

}  // namespace
