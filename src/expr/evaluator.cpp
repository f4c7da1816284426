// The expression evaluator. Each primary pushes one slot onto the operand
// stack; each binary operator pops its right operand and leaves the result
// in the left operand's slot, so a finished expression is one slot. The
// constant terms (numbers, strings, reals, predefined registers) mark their
// slot constant_only and the operators keep the mark only where all their
// operands have it; every other primary leaves the fresh slot's clear mark.
//
//   expression = sum { relop sum }                      relop: < > <= >= = != (level 1)
//   sum        = product { (+ | - | & | "|" | ^) product }  (level 2)
//   product    = unary { (* | / | % | << | >>) unary }     (level 3)
//   unary      = [+ | - | ~] primary                       (one prefix at most)
//   primary    = number | string | real | symbol | $ | ( expression )
//              | [ expression , expression ] | builtin ( ... )
#include "expr/evaluator.h"

#include <array>
#include <string_view>

#include "base/fatal.h"
#include "driver/assembler.h"
#include "expr/builtins.h"
#include "sections/structures.h"

namespace {

ExprState& state(Assembler& as) { return as.expr; }

// Pushes a fresh slot; false ("EXPRESSION OUT OF BOUNDS") when the
// expression needs more pending operands than the stack holds.
bool push_slot(Assembler& as, const ExprValue& v = blank_value) {
  OperandStack& stack = state(as).stack;
  if (stack.full()) {
    report_message(as, MSG_EXPRESSION_OUT_OF_BOUNDS);
    return false;
  }
  stack.push_back(v);
  return true;
}

ExprValue pop_slot(Assembler& as) {
  OperandStack& stack = state(as).stack;
  ExprValue v = stack.back();
  stack.pop_back();
  return v;
}

bool is_abs(const ExprValue& v) { return (v.kind & EXPR_ABS) != 0; }
bool is_real(const ExprValue& v) { return v.kind == EXPR_REAL; }
bool is_reloc(const ExprValue& v) { return (v.kind & EXPR_RELOC) != 0; }
bool load_bit(const ExprValue& v) { return (v.kind & EXPR_LOAD) != 0; }

// ---- reals ----

struct RealFlagMessage {
  uint8_t flag;
  MsgCode message;
};

// Lowest flag first: it is the one reported.
constexpr std::array<RealFlagMessage, 4> real_flag_messages = {{
    {REAL_INVALID, MSG_FP_INVALID_OPERATION},
    {REAL_DIVIDE_BY_ZERO, MSG_FP_DIVIDE_BY_ZERO},
    {REAL_OVERFLOW, MSG_FP_OVERFLOW},
    {REAL_UNDERFLOW, MSG_FP_UNDERFLOW},
}};

void make_real(ExprValue& v) {
  if (is_real(v)) return;
  Real r;
  if (v.negative) {
    real_from_int(static_cast<int32_t>(v.value), r);
  } else {
    real_from_uint(v.value, r);
  }
  set_real(v, r);
}

using RealArith = bool (*)(RealFlags&, const Real&, const Real&, Real&);
using RealOrder = int (*)(RealFlags&, const Real&, const Real&);

int real_eq_op(RealFlags&, const Real& a, const Real& b) { return real_eq(a, b); }
int real_ne_op(RealFlags&, const Real& a, const Real& b) { return real_ne(a, b); }

// By operator code; null where the operator has no real form.
constexpr RealArith real_arith_for(OpCode op) {
  switch (op) {
    case OP_ADD: return real_add;
    case OP_SUB: return real_sub;
    case OP_MUL: return real_mul;
    case OP_DIV: return real_div;
    default: return nullptr;
  }
}

constexpr RealOrder real_compare_for(OpCode op) {
  switch (op) {
    case OP_LT: return real_lt;
    case OP_GT: return real_gt;
    case OP_LE: return real_le;
    case OP_GE: return real_ge;
    case OP_EQ: return real_eq_op;
    case OP_NE: return real_ne_op;
    default: return nullptr;
  }
}

// An operator of levels 1 to 3 with a real operand.
void real_operation(Assembler& as, ExprValue& left, ExprValue& right, OpCode op) {
  if (!(is_abs(left) || is_real(left)) || !(is_abs(right) || is_real(right))) {
    report_message(as, MSG_ILLEGAL_OPERATION_IN_EXPRESSION);
    return;
  }
  make_real(left);
  make_real(right);
  RealFlags& flags = state(as).real_flags;
  flags.bits = 0;
  if (RealArith arith = real_arith_for(op)) {
    Real r;
    arith(flags, left.real, right.real, r);
    set_real(left, r);
    if (op == OP_ADD || op == OP_SUB) left.defined = left.defined && right.defined;
  } else if (RealOrder compare = real_compare_for(op)) {
    left.value = static_cast<uint32_t>(compare(flags, left.real, right.real));
    left.kind = EXPR_ABS;
    left.negative = false;
  } else {
    flags.bits |= REAL_INVALID;  // %, bitwise operators and shifts have no real form
  }
  report_real_flags(as);
}

// ---- integer operators ----

// After + and -: the relocation of the result.
void merge_relocation(ExprValue& left, const ExprValue& right) {
  left.defined = left.defined && right.defined;
  if (is_abs(right)) return;
  if (is_abs(left)) {
    left.kind = right.kind;
    left.section = right.section;
    left.symbol = right.symbol;
  } else if (left.reloc_count == 0) {
    left.kind = EXPR_ABS;
    left.symbol = nullptr;
  }
}

bool same_relocatable_section(const ExprValue& left, const ExprValue& right) {
  return is_reloc(left) && is_reloc(right) && left.section == right.section;
}

void add_operation(Assembler& as, ExprValue& left, const ExprValue& right) {
  if (!is_abs(left) && !is_abs(right)) report_message(as, MSG_ILLEGAL_OPERATION_IN_EXPRESSION);
  add_values(as, left, right);
  left.reloc_count += right.reloc_count;
  merge_relocation(left, right);
}

void subtract_operation(Assembler& as, ExprValue& left, const ExprValue& right) {
  bool label_difference = same_relocatable_section(left, right);
  if (!is_abs(right) && !(label_difference && load_bit(left) == load_bit(right))) {
    report_message(as, MSG_ILLEGAL_OPERATION_IN_EXPRESSION);
  }
  subtract_values(as, left, right);
  left.reloc_count -= right.reloc_count;
  merge_relocation(left, right);
  if (label_difference) state(as).label_difference = true;
}

uint32_t magnitude(const ExprValue& v) { return v.negative ? 0u - v.value : v.value; }

void multiply_operation(ExprValue& left, const ExprValue& right) {
  left.value *= right.value;
  if (left.value == 0) {
    left.negative = false;
  } else if (right.negative) {
    left.negative = !left.negative;
  }
  classify_width(left);
}

void divide_operation(Assembler& as, ExprValue& left, const ExprValue& right) {
  if (right.value == 0) {
    report_message(as, MSG_DIVIDE_BY_ZERO);
    return;
  }
  uint32_t quotient = magnitude(left) / magnitude(right);
  bool negative = left.negative != right.negative;
  left.value = negative ? 0u - quotient : quotient;
  left.negative = negative && quotient != 0;
  classify_width(left);
}

void remainder_operation(Assembler& as, ExprValue& left, const ExprValue& right) {
  if (right.value == 0) {
    report_message(as, MSG_DIVIDE_BY_ZERO);
    return;
  }
  int32_t divisor = static_cast<int32_t>(right.value);
  // -1 divides everything; the signed remainder of INT32_MIN by it would trap.
  left.value = divisor == -1 ? 0 : static_cast<uint32_t>(static_cast<int32_t>(left.value) % divisor);
}

void bitwise_operation(ExprValue& left, const ExprValue& right, OpCode op) {
  uint32_t count = right.value & 31;
  switch (op) {
    case OP_AND: left.value &= right.value; break;
    case OP_OR: left.value |= right.value; break;
    case OP_XOR: left.value ^= right.value; break;
    case OP_SHL: left.value <<= count; break;
    case OP_SHR: left.value = static_cast<uint32_t>(static_cast<int32_t>(left.value) >> count); break;
    default: break;
  }
  left.negative = false;
}

// Pops the right operand of a binary operator and settles the operations
// that registers and reals take; returns the left operand when integer
// arithmetic is still to be done, else null.
ExprValue* integer_operands(Assembler& as, OpCode op, ExprValue& right) {
  right = pop_slot(as);
  ExprValue& left = state(as).stack.back();
  left.constant_only = left.constant_only && right.constant_only;
  if (left.is_register || right.is_register) {
    report_message(as, MSG_ILLEGAL_OPERATION_IN_EXPRESSION);
    return nullptr;
  }
  if (is_real(left) || is_real(right)) {
    real_operation(as, left, right, op);
    return nullptr;
  }
  return &left;
}

// Levels 2 and 3: pops the right operand and combines it into the left.
void binary_operation(Assembler& as, OpCode op) {
  ExprValue right;
  ExprValue* operand = integer_operands(as, op, right);
  if (!operand) return;
  ExprValue& left = *operand;
  if (op != OP_ADD && op != OP_SUB && !(is_abs(left) && is_abs(right))) {
    report_message(as, MSG_ILLEGAL_OPERATION_IN_EXPRESSION);
    return;
  }
  switch (op) {
    case OP_ADD: add_operation(as, left, right); break;
    case OP_SUB: subtract_operation(as, left, right); break;
    case OP_MUL: multiply_operation(left, right); break;
    case OP_DIV: divide_operation(as, left, right); break;
    case OP_MOD: remainder_operation(as, left, right); break;
    default: bitwise_operation(left, right, op); break;
  }
}

bool relation_holds(OpCode op, bool less, bool equal) {
  switch (op) {
    case OP_LT: return less;
    case OP_GT: return !less && !equal;
    case OP_LE: return less || equal;
    case OP_GE: return !less;
    case OP_EQ: return equal;
    default: return !equal;  // OP_NE
  }
}

// Level 1: pops the right operand; the left becomes 1 or 0.
void compare_operation(Assembler& as, OpCode op) {
  ExprValue right;
  ExprValue* operand = integer_operands(as, op, right);
  if (!operand) return;
  ExprValue& left = *operand;
  bool agree = !(left.kind & EXPR_EXTERN) && !(right.kind & EXPR_EXTERN) && is_abs(left) == is_abs(right) &&
               is_reloc(left) == is_reloc(right) && load_bit(left) == load_bit(right) &&
               (!is_reloc(left) || left.section == right.section);
  if (!agree) {
    report_message(as, MSG_ILLEGAL_OPERATION_IN_EXPRESSION);
    return;
  }
  if (is_reloc(left)) state(as).label_difference = true;
  bool is_signed = !is_reloc(left) && (left.negative || right.negative);
  bool less =
      is_signed ? static_cast<int32_t>(left.value) < static_cast<int32_t>(right.value) : left.value < right.value;
  left.value = relation_holds(op, less, left.value == right.value) ? 1 : 0;
  left.kind = EXPR_ABS;
  left.reloc_count = 0;
  left.section = nullptr;
  left.negative = false;
}

void unary_operation(Assembler& as, TokenKind token_kind, OpCode op) {
  ExprValue& v = state(as).stack.back();
  if ((!is_abs(v) && !is_real(v)) || v.is_register) report_message(as, MSG_ILLEGAL_OPERATION_IN_EXPRESSION);
  if (token_kind == TOK_TILDE) {
    if (is_real(v)) {
      report_message(as, MSG_FLOATING_POINT_NUMBER_NOT_VALID_IN_EXPRESSION);
      return;
    }
    v.value = ~v.value;
    v.negative = !v.negative;
  } else if (op == OP_SUB) {
    if (is_real(v)) {
      Real r;
      real_negate(v.real, r);
      set_real(v, r);
      return;
    }
    v.value = 0u - v.value;
    v.negative = !v.negative;
  }
}

// ---- primaries ----

// The value of a string: its first four characters, the first most
// significant, each sign-extended before it is merged.
uint32_t string_value(const std::string& text) {
  uint32_t value = 0;
  for (size_t i = 0; i < text.size() && i < 4; ++i) {
    uint32_t c = static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(text[i])));
    value = i == 0 ? c : (value << 8) | c;
  }
  return value;
}

// The tokenizer collects whatever follows an "e"; an exponent must be an
// optional "-" and at least one digit.
bool well_formed_exponent(std::string_view text) {
  size_t e = text.find_first_of("eE");
  if (e == std::string_view::npos) return true;
  size_t i = e + 1;
  if (i < text.size() && text[i] == '-') ++i;
  if (i >= text.size()) return false;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
  }
  return true;
}

bool real_primary(Assembler& as) {
  ExprValue v;
  RealFlags& flags = state(as).real_flags;
  flags.bits = 0;
  if (!well_formed_exponent(as.scan.token_real_text)) report_message(as, MSG_INVALID_FLOATING_POINT_CONSTANT);
  Real r;
  real_from_text(flags, as.scan.token_real_text, r);
  set_real(v, r);
  v.constant_only = true;
  report_real_flags(as);
  return push_slot(as, v);
}

// The last symbol of an alias chain, or null when the chain runs in a
// circle (any circle, not only one back to the first symbol).
Symbol* alias_target(Assembler& as, Symbol* s) {
  if (!s->alias) return s;
  size_t limit = as.symbols.symbol_store.size();
  for (size_t steps = 0; s->alias; ++steps) {
    if (steps >= limit) return nullptr;
    s = s->alias;
  }
  return s;
}

// The identifier as a term, filled in on `slot`, a fresh value. A term
// that ends with a diagnostic keeps its value, and the parse goes on.
void fill_symbol_term(Assembler& as, ExprValue& slot) {
  Symbol* s = find_symbol(as, LOOKUP_USE, as.scan.token_text);
  if (!s) {  // pass 1: not known yet
    slot.defined = false;
    return;
  }
  // A predefined register's record never changes: no directive defines
  // one again. Every other symbol may have another value in pass 2.
  if (s->state == SYM_PREDEFINED && (s->flags & F_REGISTER) && !s->alias && !s->members) slot.constant_only = true;
  if (s->flags & F_LABEL_DIFFERENCE) state(as).label_difference = true;
  MemberSelection members;
  if (s->members) members = select_members(as, *s);
  uint32_t base = (s->flags & F_STRUCT_TAG) ? members.tag_base : s->value;
  Symbol* last = s;
  if (s->state & (SYM_DEFINED | SYM_PREDEFINED)) {
    if (!as.pass.pass_one && (s->state & SYM_DEFINED)) slot.defined = (s->flags & F_DEFINED_THIS_PASS) != 0;
    slot.negative = s->negative;
    slot.width = s->width;
    last = alias_target(as, s);
    if (!last) {
      report_message(as, MSG_AN_IDENTIFIER_IN_THE_EXPRESSION_IS_INVALID);
      return;
    }
    if ((last->state & SYM_EXTERNAL) && !(last->state & SYM_DEFINED)) {
      slot.kind = EXPR_EXTERN;
    } else if (!(last->flags & F_ABSOLUTE)) {
      slot.kind = static_cast<uint8_t>(EXPR_RELOC | ((last->flags & F_LOAD_ADDRESS) ? EXPR_LOAD : 0));
    }
    slot.reloc_count = slot.kind == EXPR_ABS ? 0 : 1;
  } else {
    slot.defined = false;
    if (!as.options.absolute_mode) base = 0;
    if (!(s->state & SYM_EXTERNAL)) {
      report_message(as, MSG_AN_IDENTIFIER_IN_THE_EXPRESSION_IS_INVALID);
      return;
    }
    slot.kind = EXPR_EXTERN;
  }
  if (s->flags & F_REAL) {
    set_real(slot, s->real);
  } else {
    slot.value = base + members.sum;
  }
  slot.symbol = last;
  slot.section = last->section;
  slot.is_register = (last->flags & F_REGISTER) != 0;
  slot.aux = last->aux;
}

// An identifier as a term on a slot of its own.
bool symbol_term(Assembler& as) {
  if (!push_slot(as)) return false;
  fill_symbol_term(as, state(as).stack.back());
  return true;
}

// [ high , low ]: one 32-bit value from two 16-bit halves.
bool word_pair(Assembler& as) {
  next_token(as);
  bool first = parse_expression(as);
  if (first && as.scan.token_kind != TOK_COMMA) {
    report_message(as, MSG_COMMA_MISSING);
    return false;
  }
  next_token(as);
  bool second = parse_expression(as);
  if (!first || !second) return false;
  if (as.scan.token_kind != TOK_RBRACKET) report_message(as, MSG_CLOSE_BRACKET_MISSING);
  ExprValue low = pop_slot(as);
  ExprValue& high = state(as).stack.back();
  high.constant_only = high.constant_only && low.constant_only;
  classify_width(high);
  classify_width(low);
  if (high.width > 16 || low.width > 16) report_message(as, MSG_W_VALUE_OUT_OF_RANGE);
  high.value = (high.value << 16) | (low.value & 0xFFFF);
  high.width = 32;
  high.negative = false;
  return true;
}

// builtin ( arguments ): the handler runs with the result slot on top. The
// slot is no constant term, whatever the arguments: a call may give
// another value in pass 2.
bool builtin_call(Assembler& as) {
  const Operation* fn = as.scan.token_builtin;
  next_token(as);
  if (as.scan.token_kind != TOK_LPAREN) report_message(as, MSG_OPEN_PAREN_EXPECTED);
  if (!push_slot(as)) return false;
  size_t slot = state(as).stack.size() - 1;
  BuiltinHandler handler = builtin_handler(*fn);
  if (!handler) {
    report_message(as, MSG_A_COMPONENT_OF_THE_EXPRESSION_IS_INVALID);
    return false;
  }
  int32_t result = handler(as);
  ExprValue& v = state(as).stack[slot];
  v.value = static_cast<uint32_t>(result);
  v.negative = result < 0;
  if (fn->builtin_style == 1) next_token(as);  // symbolic handlers stop on their last argument
  if (as.scan.token_kind != TOK_RPAREN) report_message(as, MSG_CLOSE_PAREN_MISSING);
  return true;
}

bool parse_primary(Assembler& as) {
  ScanState& s = as.scan;
  bool ok = true;
  switch (s.token_kind) {
    // A term is filled in on its slot: a value put together on the side
    // and then copied in is read back before its stores have settled.
    case TOK_NUMBER:
      ok = push_slot(as);
      if (ok) {
        ExprValue& v = state(as).stack.back();
        v.value = s.token_value;
        v.constant_only = true;
      }
      break;
    case TOK_STRING:
      ok = push_slot(as);
      if (ok) {
        ExprValue& v = state(as).stack.back();
        v.value = string_value(s.token_string);
        v.constant_only = true;
      }
      break;
    case TOK_REAL: ok = real_primary(as); break;
    case TOK_IDENT: ok = symbol_term(as); break;
    case TOK_DOLLAR:
      ok = push_slot(as);
      if (ok) {
        ExprValue& v = state(as).stack.back();
        v.value = as.sections.location_counter;
        v.kind = EXPR_RELOC;
        v.section = as.sections.current_section;
        v.reloc_count = 1;
      }
      break;
    case TOK_LOCAL:
      report_message(as, MSG_ILLEGAL_USE_OF_LOCAL_LABEL);  // only accepted as a whole expression
      return false;
    case TOK_LPAREN:
      next_token(as);
      if (!parse_expression(as)) return false;
      if (s.token_kind != TOK_RPAREN) {
        report_message(as, MSG_CLOSE_PAREN_MISSING);
        return false;
      }
      break;
    case TOK_LBRACKET: ok = word_pair(as); break;
    case TOK_BUILTIN: ok = builtin_call(as); break;
    default: report_message(as, MSG_A_COMPONENT_OF_THE_EXPRESSION_IS_INVALID); return false;
  }
  if (ok) next_token(as);
  return ok;
}

bool is_unary_operator(const ScanState& s) {
  return s.token_kind == TOK_TILDE || (s.token_kind == TOK_ADDOP && (s.token_op == OP_ADD || s.token_op == OP_SUB));
}

// unary = [+ | - | ~] primary
bool parse_unary(Assembler& as) {
  ScanState& s = as.scan;
  if (!is_unary_operator(s)) return parse_primary(as);
  TokenKind kind = s.token_kind;
  OpCode op = s.token_op;
  next_token(as);
  if (!parse_primary(as)) return false;
  unary_operation(as, kind, op);
  return true;
}

// The tokens that may end a whole expression; none is a binary operator.
constexpr uint32_t TERMINATORS = TOK_COMMA | TOK_LPAREN | TOK_RPAREN | TOK_END | TOK_POSTINC;

// The precedence level of a binary operator: 1 for a relop, 2 for the
// operators of a sum, 3 for those of a product; 0 for any other token.
int binary_level(const ScanState& s) {
  if (s.token_kind & TOK_RELOP) return 1;
  if (s.token_kind & (TOK_ADDOP | TOK_BITOP)) return 2;
  if (s.token_kind & (TOK_MULOP | TOK_SHIFT)) return 3;
  return 0;
}

bool parse_binary(Assembler& as, int min_level);

// The operators from `min_level` up that follow a left operand already on
// the stack, each with its right operand, by precedence climbing: the right
// operand of an operator is what binds tighter than the operator itself, so
// the operators of one level combine left to right.
bool parse_operators(Assembler& as, int min_level) {
  ScanState& s = as.scan;
  for (int level = binary_level(s); level >= min_level; level = binary_level(s)) {
    OpCode op = s.token_op;
    next_token(as);
    if (!parse_binary(as, level + 1)) return false;
    if (level == 1) {
      compare_operation(as, op);
    } else {
      binary_operation(as, op);
    }
  }
  return true;
}

// The levels from `min_level` up: an operand and the operators after it.
// This parses as the grammar above reads, level by level, but a lone
// primary costs one call here instead of one per level.
bool parse_binary(Assembler& as, int min_level) { return parse_unary(as) && parse_operators(as, min_level); }

// The state eval_expression leaves a result in when it fails: a fresh
// value that is not defined.
void clear_result(ExprValue& result) {
  result = blank_value;
  result.defined = false;
}

// Reports why an evaluation failed and leaves its result cleared.
void fail_evaluation(Assembler& as, ExprValue& result, MsgCode code) {
  clear_result(result);
  report_message(as, code);
}

// A number or a symbol as the first term of a whole expression, read on
// `result` itself (the usual operand is that term alone), and the token
// after it. The term is what parse_primary would push for it.
void first_term(Assembler& as, ExprValue& result) {
  ScanState& s = as.scan;
  ExprState& ex = state(as);
  result = blank_value;
  ex.nesting = 1;  // as within parse_expression
  if (s.token_kind == TOK_NUMBER) {
    result.value = s.token_value;
    result.constant_only = true;
  } else {
    fill_symbol_term(as, result);
  }
  next_token(as);
  ex.nesting = 0;
}

// Marks the operand stack in use for the length of one evaluation, however
// it returns, and refuses a second evaluation inside the first.
class StackInUse {
 public:
  explicit StackInUse(ExprState& ex) : ex_(ex) {
    if (ex_.in_use) throw FatalError{">> INTERNAL ERROR: expression evaluation re-entered\n"};
    ex_.in_use = true;
  }
  ~StackInUse() { ex_.in_use = false; }
  StackInUse(const StackInUse&) = delete;
  StackInUse& operator=(const StackInUse&) = delete;

 private:
  ExprState& ex_;
};

}  // namespace

void report_real_flags(Assembler& as) {
  uint8_t bits = state(as).real_flags.bits;
  for (const RealFlagMessage& m : real_flag_messages) {
    if (bits & m.flag) {
      report_message(as, m.message);
      return;
    }
  }
}

bool parse_expression(Assembler& as) {
  ExprState& ex = state(as);
  if (ex.nesting >= MAX_EXPR_NESTING) {
    report_message(as, MSG_EXPRESSION_OUT_OF_BOUNDS);
    return false;
  }
  ++ex.nesting;
  bool ok = parse_binary(as, 1);
  --ex.nesting;
  return ok;
}

void eval_expression(Assembler& as, ExprValue& result, bool allow_label_difference, RealMode real_mode) {
  ExprState& ex = state(as);
  StackInUse in_use(ex);
  ex.stack.clear();
  ex.label_difference = false;
  ex.nesting = 0;
  ScanState& s = as.scan;
  // The value is finished on the stack, or for a lone term on `result`.
  ExprValue* value = &ex.stack.front();
  if (s.token_kind == TOK_LOCAL) {
    // A local label is accepted only as the whole expression.
    clear_result(result);
    ExprValue v = result;
    v.value = local_label_value(as, s.token_text[1] - '0');
    v.kind = EXPR_RELOC;
    v.section = as.sections.current_section;
    v.reloc_count = 1;
    ex.stack.push_back(v);
    next_token(as);
  } else if (s.token_kind == TOK_NUMBER || s.token_kind == TOK_IDENT) {
    first_term(as, result);
    if (s.token_kind & TERMINATORS) {
      value = &result;
    } else {
      // Operators follow: the term is their left operand.
      ex.stack.push_back(result);
      ex.nesting = 1;
      bool ok = parse_operators(as, 1);
      ex.nesting = 0;
      if (!ok || ex.stack.size() != 1) return fail_evaluation(as, result, MSG_INVALID_EXPRESSION);
    }
  } else if (!parse_expression(as) || ex.stack.size() != 1) {
    return fail_evaluation(as, result, MSG_INVALID_EXPRESSION);
  }
  if (!(s.token_kind & TERMINATORS)) return fail_evaluation(as, result, MSG_EXPRESSION_NOT_TERMINATED_PROPERLY);
  if (!allow_label_difference && ex.label_difference) {
    return fail_evaluation(as, result, MSG_SUBTRACTION_OF_LABELS_NOT_ALLOWED);
  }
  ExprValue& v = *value;
  if (real_mode == REAL_MODE_INTEGER && is_real(v)) {
    return fail_evaluation(as, result, MSG_FLOATING_POINT_EXPRESSION_NOT_ALLOWED);
  }
  if (real_mode == REAL_MODE_REAL) {
    if (v.kind == EXPR_ABS) make_real(v);
    if (!is_real(v)) return fail_evaluation(as, result, MSG_ABSOLUTE_VALUE_REQUIRED);
  }
  if (&v != &result) take_value(result, v);
  classify_width(result);
}
