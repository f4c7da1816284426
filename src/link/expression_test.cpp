/*
 * Parses expression texts and evaluates them against TableContext, which stands in for the link
 * with fixed symbols, sections, regions and a location counter. value_of() joins the parser and
 * evaluate() for the two table tests, one for values and one for the place and text of faults. The
 * last test checks the parsed tree without evaluating it.
 */
#include "link/expression.h"

#include <gtest/gtest.h>

#include <map>

#include "link/script_parser.h"

namespace {

/// Answers from tables: symbols, sections (address, load address, size) and regions.
class TableContext : public ExprContext {
 public:
  // big is the largest 64-bit value, so that big + 1 shows the wrap to INT64_MIN.
  std::map<std::string, int64_t> symbols = {{"x", 5}, {"big", 0x7FFFFFFFFFFFFFFF}};
  struct Section {
    int64_t addr, load, size;
  };
  // .data has different run and load addresses, so a mix-up of ADDR and LOADADDR shows up as 0x200
  // against 0xC020.
  std::map<std::string, Section> sections = {{".text", {0xC000, 0xC000, 0x20}}, {".data", {0x200, 0xC020, 6}}};
  std::map<std::string, std::pair<int64_t, int64_t>> regions = {{"RAM", {0x200, 0x800}}};
  // An odd address, so that ALIGN(2) has to move it, to 0x1006.
  int64_t dot = 0x1005;
  std::string fault;

  std::optional<int64_t> symbol_value(const Expr& at) override {
    auto it = symbols.find(at.name);
    if (it != symbols.end()) return it->second;
    error(at.place, "undefined symbol '" + at.name + "'");
    return std::nullopt;
  }
  std::optional<int64_t> location_counter(const Expr&) override { return dot; }
  bool is_defined(const std::string& name) override { return symbols.count(name) != 0; }
  std::optional<int64_t> section_value(const Expr& at) override {
    auto it = sections.find(at.name);
    if (it == sections.end()) {
      error(at.place, "unknown section '" + at.name + "'");
      return std::nullopt;
    }
    // ADDR and LOADADDR are picked out by name; the remaining function that gets here is SIZEOF.
    return at.function == FN_ADDR ? it->second.addr : at.function == FN_LOADADDR ? it->second.load : it->second.size;
  }
  std::optional<int64_t> region_value(const Expr& at) override {
    auto it = regions.find(at.name);
    // An unknown region gives no value and, unlike symbols and sections, leaves no fault text.
    if (it == regions.end()) return std::nullopt;
    return at.function == FN_ORIGIN ? it->second.first : it->second.second;
  }
  void error(const ScriptPlace& place, std::string text) override {
    // Only the first fault is kept, so a later one cannot hide the one a test expects.
    if (fault.empty()) fault = describe_place(place) + ": " + text;
  }
};

// A text that does not parse fails the test here and also returns nothing. It uses EXPECT because
// ASSERT cannot be used in a function that returns a value.
std::optional<int64_t> value_of(const std::string& text, TableContext& c) {
  LinkDiagnostics diag;
  ExprPtr e = parse_expression_text(text, "e", diag);
  EXPECT_TRUE(e) << text;
  if (!e) return std::nullopt;
  return evaluate(*e, c);
}

// Besides each operator, the cases fix grouping (7 - 2 - 1 is 4, so minus groups from the left),
// division toward zero (-17 / 5 is -3) and skipped operands: 0 && undefined gives 0 though the
// symbol does not exist.
TEST(Expression, Values) {
  struct Case {
    const char* text;
    int64_t value;
  } cases[] = {
      {"1 + 2 * 3", 7},
      {"(1 + 2) * 3", 9},
      {"7 - 2 - 1", 4},
      {"17 / 5", 3},
      {"17 % 5", 2},
      {"-17 / 5", -3},
      {"1 << 4 >> 2", 4},
      {"-8 >> 1", -4},
      {"3 < 4", 1},
      {"4 <= 3", 0},
      {"5 > 5", 0},
      {"5 >= 5", 1},
      {"2 == 2", 1},
      {"2 != 2", 0},
      {"0xF0 & 0x3C", 0x30},
      {"0xF0 ^ 0x3C", 0xCC},
      {"0xF0 | 0x0F", 0xFF},
      {"2 && 3", 1},
      {"0 && 3", 0},
      {"0 || 0", 0},
      {"0 || 7", 1},
      {"-x", -5},
      {"~0", -1},
      {"!0", 1},
      {"!7", 0},
      {"+x", 5},
      {"1 ? 2 : 3", 2},
      {"0 ? 2 : 0 ? 3 : 4", 4},
      {"x * 2 + 1", 11},
      {".", 0x1005},
      {". + 3", 0x1008},
      {"ALIGN(2)", 0x1006},
      {"ALIGN(0x100)", 0x1100},
      {"ALIGN(0x1000, 0x100)", 0x1000},
      {"ALIGN(5, 4)", 8},
      {"ALIGN(-3, 4)", 0},
      {"ADDR(.data)", 0x200},
      {"LOADADDR(.data)", 0xC020},
      {"SIZEOF(.text)", 0x20},
      {"ORIGIN(RAM) + LENGTH(RAM)", 0xA00},
      {"DEFINED(x)", 1},
      {"DEFINED(nothing)", 0},
      {"ABSOLUTE(-2)", -2},
      {"MIN(3, -4)", -4},
      {"MAX(3, -4)", 3},
      {"2K + 1M", 2048 + 1048576},
      {"big + 1", INT64_MIN},
      {"0 && undefined", 0},
      {"1 || undefined", 1},
      {"(-9223372036854775807 - 1) / -1", INT64_MIN},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // A new context for each case keeps a fault from one out of the next.
    TableContext context;
    std::optional<int64_t> v = value_of(c.text, context);
    ASSERT_TRUE(v) << context.fault;
    EXPECT_EQ(c.value, *v);
  }
}

// The column is that of the operator or function name, not of the operand at fault: in 1 + 5 % (x
// - 5), x is 5, and the fault is at the % in column 7.
TEST(Expression, FaultsAtTheirOperator) {
  struct Case {
    const char* text;
    const char* fault;
  } cases[] = {
      {"1 / 0", "e:1:3: division by zero"},
      {"1 + 5 % (x - 5)", "e:1:7: division by zero"},
      {"1 << 64", "e:1:3: shift count out of range"},
      {"1 >> -1", "e:1:3: shift count out of range"},
      {"ALIGN(0)", "e:1:1: alignment must be positive"},
      {"ALIGN(8, -2)", "e:1:1: alignment must be positive"},
      {"2 + nothing", "e:1:5: undefined symbol 'nothing'"},
      {"SIZEOF(.nope)", "e:1:1: unknown section '.nope'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    TableContext context;
    EXPECT_FALSE(value_of(c.text, context));
    EXPECT_EQ(c.fault, context.fault);
  }
}

TEST(Expression, ReferencedSymbolsLeaveDefinedOut) {
  LinkDiagnostics diag;
  ExprPtr e = parse_expression_text("a + b * ADDR(.text) + (DEFINED(c) ? d : 0)", "e", diag);
  ASSERT_TRUE(e);
  std::set<std::string> refs;
  referenced_symbols(*e, refs);
  // d counts although it stands in a branch that may not be taken; c is only asked about by
  // DEFINED.
  EXPECT_EQ(std::set<std::string>({"a", "b", "d"}), refs);
  EXPECT_NE(nullptr, find_function("LOADADDR"));
  EXPECT_EQ(nullptr, find_function("loadaddr"));
}

}  // namespace
