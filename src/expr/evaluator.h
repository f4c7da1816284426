// The expression evaluator: a recursive-descent parser over four precedence
// levels working on a small operand stack, with the relocation rules of
// each operator. Reals are computed by expr/real; built-in functions and
// structure members are primaries whose work is done behind
// expr/builtins.h and sections/structures.h.
#pragma once

#include <cstdint>
#include <vector>

#include "expr/expr_value.h"
#include "expr/real.h"

struct Assembler;

/// Operands pending at once (operators waiting for their right operand,
/// word pairs, built-in calls). One more is "EXPRESSION OUT OF BOUNDS".
constexpr size_t MAX_OPERANDS = 15;
/// Nested parentheses, brackets and built-in calls. Deeper nesting is
/// "EXPRESSION OUT OF BOUNDS", so no text can exhaust the machine stack.
constexpr int MAX_EXPR_NESTING = 100;

/// What accepts a real (eval_expression's real_mode).
enum RealMode : uint8_t {
  REAL_MODE_INTEGER = 0,  ///< only an integer
  REAL_MODE_ANY = 1,      ///< integer or real, as computed
  REAL_MODE_REAL = 2,     ///< a real; an absolute integer is converted
};

struct ExprState {
  std::vector<ExprValue> stack;  ///< the operand stack; top is back()
  /// The last value depended on the distance between two labels of one
  /// section; readable until the next evaluation.
  bool label_difference = false;
  RealFlags real_flags;  ///< the run's real exception flags
  int nesting = 0;       ///< parse_expression calls in progress
  bool in_use = false;   ///< an eval_expression is in progress: the stack holds its operands
};

/// Evaluates one expression starting at the current token and leaves the
/// token that ended it current. On failure reports and leaves `result` in
/// its entry state (value 0, absolute, not defined). Not re-entrant: code
/// that runs inside an evaluation (a built-in function) uses parse_expression;
/// a nested call would empty the stack under the pending operands, so it is
/// an internal fatal error.
void eval_expression(Assembler& as, ExprValue& result, bool allow_label_difference, RealMode real_mode);
/// The grammar alone: pushes the value of one expression onto the operand
/// stack; false after a syntax failure (reported).
bool parse_expression(Assembler& as);
/// Reports the message of the lowest real exception flag set, if any.
void report_real_flags(Assembler& as);
