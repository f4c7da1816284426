// Script expressions: the built-in functions, what an expression may ask of
// the link (symbols, the location counter, output sections, regions), and
// the evaluation. Values are 64-bit signed numbers; addresses are numbers
// like any other.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "link/script.h"

/// What a function takes: expressions, or the name of a section, region or symbol.
enum FunctionOperand : uint8_t { ARG_EXPRESSIONS, ARG_SECTION, ARG_REGION, ARG_SYMBOL };

struct FunctionEntry {
  const char* name;
  ExprFunction function;
  uint8_t min_operands, max_operands;
  FunctionOperand operand;
};

/// The function of this name; null for none.
const FunctionEntry* find_function(std::string_view name);

/// The answers an expression needs. Each reports its own faults (an unknown
/// section, an undefined symbol) with the place of the expression it was
/// asked for and gives none.
class ExprContext {
 public:
  virtual ~ExprContext() = default;
  virtual std::optional<int64_t> symbol_value(const Expr& at) = 0;
  virtual std::optional<int64_t> location_counter(const Expr& at) = 0;
  /// Whether `name` is defined at this point of the script.
  virtual bool is_defined(const std::string& name) = 0;
  /// ADDR, LOADADDR or SIZEOF of the section `at.name`.
  virtual std::optional<int64_t> section_value(const Expr& at) = 0;
  /// ORIGIN or LENGTH of the region `at.name`.
  virtual std::optional<int64_t> region_value(const Expr& at) = 0;
  virtual void error(const ScriptPlace& place, std::string text) = 0;
};

/// The value of `e`; none after the first fault, which the context has reported.
std::optional<int64_t> evaluate(const Expr& e, ExprContext& context);

/// The symbols `e` reads (DEFINED's operand aside: asking is no reference).
void referenced_symbols(const Expr& e, std::set<std::string>& out);
