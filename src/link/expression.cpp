// Arithmetic is done in 64 bits and wraps rather than overflowing; a
// division by zero or a shift past 63 bits is a fault at the operator.
#include "link/expression.h"

#include <algorithm>

namespace {

// One row per built-in: its name, its code, the least and most operands, and what the operands
// are. Only ALIGN has a range, since its one-operand form works on the location counter.
constexpr FunctionEntry functions[] = {
    {"ADDR", FN_ADDR, 1, 1, ARG_SECTION},      {"LOADADDR", FN_LOADADDR, 1, 1, ARG_SECTION},
    {"SIZEOF", FN_SIZEOF, 1, 1, ARG_SECTION},  {"ORIGIN", FN_ORIGIN, 1, 1, ARG_REGION},
    {"LENGTH", FN_LENGTH, 1, 1, ARG_REGION},   {"ALIGN", FN_ALIGN, 1, 2, ARG_EXPRESSIONS},
    {"DEFINED", FN_DEFINED, 1, 1, ARG_SYMBOL}, {"ABSOLUTE", FN_ABSOLUTE, 1, 1, ARG_EXPRESSIONS},
    {"MIN", FN_MIN, 2, 2, ARG_EXPRESSIONS},    {"MAX", FN_MAX, 2, 2, ARG_EXPRESSIONS},
};

// Sums, differences and products are formed unsigned, where overflow is defined to wrap modulo
// 2^64, and come back to signed here.
int64_t wrap(uint64_t v) { return static_cast<int64_t>(v); }

// `value` rounded up to a multiple of `alignment`, which is positive.
int64_t aligned(int64_t value, int64_t alignment) {
  // The remainder takes the sign of the value, so a negative one is moved into range first: for -3
  // and 4 it is -3, then 1, and adding 4 - 1 gives 0.
  int64_t rest = value % alignment;
  if (rest < 0) rest += alignment;
  return rest == 0 ? value : wrap(static_cast<uint64_t>(value) + static_cast<uint64_t>(alignment - rest));
}

// Applies an operator to two values already computed. && and || do not get here, because
// evaluate() settles them itself.
std::optional<int64_t> binary(const Expr& e, int64_t a, int64_t b, ExprContext& c) {
  auto ua = static_cast<uint64_t>(a), ub = static_cast<uint64_t>(b);
  switch (e.op) {
    case SOP_MUL: return wrap(ua * ub);
    case SOP_DIV:
    case SOP_MOD:
      if (b == 0) {
        c.error(e.place, "division by zero");
        return std::nullopt;
      }
      // The remainder by -1 is answered without dividing too, as INT64_MIN % -1 is just as
      // undefined as the quotient.
      if (b == -1) return e.op == SOP_DIV ? wrap(0 - ua) : 0;  // INT64_MIN / -1 overflows
      return e.op == SOP_DIV ? a / b : a % b;
    case SOP_ADD: return wrap(ua + ub);
    case SOP_SUB: return wrap(ua - ub);
    case SOP_SHL:
    case SOP_SHR:
      if (b < 0 || b > 63) {
        c.error(e.place, "shift count out of range");
        return std::nullopt;
      }
      // The left shift works on the unsigned bits; the right shift keeps the sign, so -8 >> 1 is
      // -4.
      return e.op == SOP_SHL ? wrap(ua << b) : a >> b;
    case SOP_LT: return a < b;
    case SOP_LE: return a <= b;
    case SOP_GT: return a > b;
    case SOP_GE: return a >= b;
    case SOP_EQ: return a == b;
    case SOP_NE: return a != b;
    case SOP_BITAND: return a & b;
    case SOP_BITXOR: return a ^ b;
    case SOP_BITOR: return a | b;
    default: return std::nullopt;
  }
}

// Functions that take a name are answered by the context from the node itself, before any operand
// is evaluated. The others evaluate their operands in order and stop at the first fault.
std::optional<int64_t> call(const Expr& e, ExprContext& c) {
  switch (e.function) {
    case FN_ADDR:
    case FN_LOADADDR:
    case FN_SIZEOF: return c.section_value(e);
    case FN_ORIGIN:
    case FN_LENGTH: return c.region_value(e);
    case FN_DEFINED: return c.is_defined(e.name) ? 1 : 0;
    default: break;
  }
  int64_t v[2] = {0, 0};
  for (size_t i = 0; i < e.operands.size() && i < 2; ++i) {
    std::optional<int64_t> x = evaluate(*e.operands[i], c);
    if (!x) return std::nullopt;
    v[i] = *x;
  }
  switch (e.function) {
    case FN_ABSOLUTE: return v[0];
    case FN_MIN: return std::min(v[0], v[1]);
    case FN_MAX: return std::max(v[0], v[1]);
    case FN_ALIGN: {
      // ALIGN(value, alignment) has the alignment second; ALIGN(alignment) has it first and rounds
      // the location counter instead.
      int64_t alignment = e.operands.size() == 2 ? v[1] : v[0];
      // This must come before aligned(), which divides by the alignment.
      if (alignment <= 0) {
        c.error(e.place, "alignment must be positive");
        return std::nullopt;
      }
      if (e.operands.size() == 2) return aligned(v[0], alignment);
      std::optional<int64_t> dot = c.location_counter(e);
      if (!dot) return std::nullopt;
      return aligned(*dot, alignment);
    }
    default: return std::nullopt;
  }
}

}  // namespace

// The match is exact and case-sensitive: "LOADADDR" is found, "loadaddr" is not.
const FunctionEntry* find_function(std::string_view name) {
  for (const FunctionEntry& f : functions) {
    if (name == f.name) return &f;
  }
  return nullptr;
}

std::optional<int64_t> evaluate(const Expr& e, ExprContext& c) {
  switch (e.kind) {
    case NODE_NUMBER: return e.number;
    case NODE_SYMBOL: return c.symbol_value(e);
    case NODE_DOT: return c.location_counter(e);
    case NODE_CALL: return call(e, c);
    case NODE_UNARY: {
      std::optional<int64_t> v = evaluate(*e.operands[0], c);
      if (!v) return std::nullopt;
      switch (e.op) {
        case SOP_NEG: return wrap(0 - static_cast<uint64_t>(*v));
        case SOP_NOT: return *v == 0;
        case SOP_COMPLEMENT: return ~*v;
        default: return *v;
      }
    }
    case NODE_CONDITIONAL: {
      std::optional<int64_t> v = evaluate(*e.operands[0], c);
      if (!v) return std::nullopt;
      // Only the chosen branch is evaluated, so 0 ? 1 / 0 : 4 gives 4 and reports nothing.
      return evaluate(*e.operands[*v != 0 ? 1 : 2], c);
    }
    case NODE_BINARY: {
      std::optional<int64_t> a = evaluate(*e.operands[0], c);
      if (!a) return std::nullopt;
      // && and || do not evaluate their right side when the left decides.
      if (e.op == SOP_AND && *a == 0) return 0;
      if (e.op == SOP_OR && *a != 0) return 1;
      std::optional<int64_t> b = evaluate(*e.operands[1], c);
      if (!b) return std::nullopt;
      // The result is 0 or 1, not the operand's value: 2 && 3 gives 1.
      if (e.op == SOP_AND || e.op == SOP_OR) return *b != 0;
      return binary(e, *a, *b, c);
    }
  }
  return std::nullopt;
}

// Walks the whole tree, including branches that evaluate() would skip. Names are added to what
// `out` already holds, and a name held by a call node is not taken.
void referenced_symbols(const Expr& e, std::set<std::string>& out) {
  if (e.kind == NODE_SYMBOL) out.insert(e.name);
  for (const ExprPtr& o : e.operands) referenced_symbols(*o, out);
}
