// The expression evaluator: a precedence-climbing parser over three binary
// levels and a unary prefix, working on a small operand stack, with the
// relocation rules of each operator. Reals are computed by expr/real;
// built-in functions and structure members are primaries whose work is
// done behind expr/builtins.h and sections/structures.h.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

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

/// The operand stack: MAX_OPERANDS slots held in place, so that a push is
/// a copy and a count, with no growth to check for. The caller checks
/// full() before a push_back.
class OperandStack {
 public:
  size_t size() const { return size_; }
  bool full() const { return size_ >= MAX_OPERANDS; }
  void clear() { size_ = 0; }
  void push_back(const ExprValue& v) { slots_[size_++] = v; }
  void pop_back() { --size_; }
  /// Drops the slots from `n` on (n <= size()).
  void resize(size_t n) { size_ = n; }
  ExprValue& back() { return slots_[size_ - 1]; }
  ExprValue& front() { return slots_[0]; }
  ExprValue& operator[](size_t i) { return slots_[i]; }

 private:
  std::array<ExprValue, MAX_OPERANDS> slots_{};
  size_t size_ = 0;
};

struct ExprState {
  OperandStack stack;  ///< top is back()
  /// The last value depended on the distance between two labels of one
  /// section; readable until the next evaluation.
  bool label_difference = false;
  RealFlags real_flags;  ///< the run's real exception flags
  int nesting = 0;       ///< parse_expression calls in progress
  bool in_use = false;   ///< an eval_expression is in progress: the stack holds its operands
};

/// Evaluates one expression starting at the current token and leaves the
/// token that ended it current. Every field of `result` is set: on failure
/// (reported) it is a blank value that is not defined. Not re-entrant: code
/// that runs inside an evaluation (a built-in function) uses parse_expression;
/// a nested call would empty the stack under the pending operands, so it is
/// an internal fatal error.
void eval_expression(Assembler& as, ExprValue& result, bool allow_label_difference, RealMode real_mode);
/// The grammar alone: pushes the value of one expression onto the operand
/// stack; false after a syntax failure (reported).
bool parse_expression(Assembler& as);
/// Reports the message of the lowest real exception flag set, if any.
void report_real_flags(Assembler& as);
