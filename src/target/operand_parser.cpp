// Parsing one instruction operand into an addressing mode, with the
// constant-generator folding of immediates and registers.
#include "target/operand_parser.h"

#include "driver/assembler.h"
#include "isa/instruction_table.h"

namespace {

bool operand_ends(const ScanState& s) { return (s.token_kind & (TOK_COMMA | TOK_END)) != 0; }

// Sets every field of `v`, an operand's value or index.
void evaluate(Assembler& as, ExprValue& v) { eval_expression(as, v, true, REAL_MODE_INTEGER); }

uint16_t fail(Assembler& as, Operand& op, MsgCode code) {
  report_message(as, code);
  op.mode = MODE_INVALID;
  return op.mode;
}

void set_constant(Operand& op, uint16_t mode, uint8_t as_bits) {
  op.mode = mode;
  op.value.value = as_bits;
  op.value.negative = false;
}

// A symbol seen only as a use: never defined nor declared.
bool referenced_only(const ExprValue& v) { return v.symbol && v.symbol->state == SYM_REFERENCED; }

// "@" expr ["+"]: the current token is the "@".
uint16_t parse_indirect(Assembler& as, Operand& op) {
  ScanState& s = as.scan;
  next_token(as);
  op.mode = MODE_INDIRECT;
  evaluate(as, op.value);
  if (s.token_kind == TOK_POSTINC) {
    next_token(as);
    op.mode = MODE_AUTOINC;
  }
  const ExprValue& v = op.value;
  if (v.defined) {
    uint8_t as_bits = op.mode == MODE_AUTOINC ? AS_3 : AS_2;
    if (!v.is_register) {
      report_message(as, MSG_BAD_INDIRECT_ADDRESS);
    } else if (v.aux == REG_STATUS) {
      set_constant(op, MODE_CONST_R2, as_bits);
    } else if (v.aux == REG_CONST2) {
      set_constant(op, MODE_CONST_R3, as_bits);
    }
  }
  if (!operand_ends(s)) report_message(as, MSG_BAD_INDIRECT_ADDRESS);
  return op.mode;
}

// A register operand by its register class.
uint16_t register_mode(Assembler& as, Operand& op, bool paren) {
  if (as.expr.label_difference) return fail(as, op, MSG_SUBTRACTION_OF_LABELS_NOT_ALLOWED);
  if (paren) return fail(as, op, MSG_INVALID_OPERAND_OR_OPERAND_COMBINATION);
  switch (op.value.aux) {
    case REG_STATUS: op.mode = MODE_STATUS_REG; break;
    case REG_CONST2: set_constant(op, MODE_CONST_R3, AS_0); break;
    default: op.mode = MODE_REG; break;
  }
  return op.mode;
}

struct FoldRow {
  uint32_t value;
  uint16_t mode;
  uint8_t as_bits;
  bool single_operand_too;  ///< folded in class-1 instructions while cg_push_restricted is set
};

// Immediates that the constant generators supply.
constexpr FoldRow fold_rows[] = {
    {0, MODE_CONST_R3, AS_0, true},      {1, MODE_CONST_R3, AS_1, true},
    {2, MODE_CONST_R3, AS_2, true},      {0xFFFFFFFF, MODE_CONST_R3, AS_3, true},
    {0xFFFF, MODE_CONST_R3, AS_3, true}, {4, MODE_CONST_R2, AS_2, false},
    {8, MODE_CONST_R2, AS_3, false},
};

void fold_immediate(Assembler& as, Operand& op) {
  const Operation* operation = as.target.instruction;
  bool restricted = as.options.cg_push_restricted && operation && operation->iclass == CLASS_SINGLE_OPERAND;
  for (const FoldRow& row : fold_rows) {
    if (row.value != op.value.value || (restricted && !row.single_operand_too)) continue;
    if (op.value.defined) {
      set_constant(op, row.mode, row.as_bits);
    } else {
      // Pass 1 could not know the value and sized the extension word.
      report_message(as, MSG_W_SYMBOL_DEFINED_AFTER_USE_NO_OPTIMIZATION);
    }
    return;
  }
}

// "(" expr ")" after the displacement: the current token is the "(".
uint16_t parse_index(Assembler& as, Operand& op, uint16_t prefix) {
  ScanState& s = as.scan;
  if (prefix) return fail(as, op, MSG_INVALID_OPERAND_OR_OPERAND_COMBINATION);
  next_token(as);
  evaluate(as, op.index);
  op.has_index = true;
  if (s.token_kind != TOK_RPAREN) return fail(as, op, MSG_EXPRESSION_NOT_TERMINATED_PROPERLY);
  next_token(as);
  if (!operand_ends(s)) return fail(as, op, MSG_EXPRESSION_NOT_TERMINATED_PROPERLY);
  const ExprValue& x = op.index;
  if (!(x.kind & EXPR_ABS)) {
    // A label is never a register. Only pass 1 lets a forward reference
    // through, as it may still turn out to be one; pass 2 knows it is not.
    if (x.defined || !as.pass.pass_one) return fail(as, op, MSG_INVALID_OPERAND_OR_OPERAND_COMBINATION);
    op.mode = MODE_INDEXED;
    return op.mode;
  }
  if (!x.is_register) {
    if (!as.pass.pass_one) report_message(as, MSG_INVALID_SUBSCRIPT_OR_INDEX);
    op.mode = MODE_INDEXED;
    return op.mode;
  }
  switch (x.aux) {
    // Indexed on the status register is how the hardware addresses an
    // absolute location: x becomes the address in the extension word.
    case REG_STATUS: op.mode = MODE_ABSOLUTE; break;
    // The second constant generator has no indexed form that keeps x.
    case REG_CONST2: return fail(as, op, MSG_INVALID_OPERAND_OR_OPERAND_COMBINATION);
    default: op.mode = MODE_INDEXED; break;
  }
  return op.mode;
}

}  // namespace

uint16_t parse_operand(Assembler& as, int i) {
  ScanState& s = as.scan;
  Operand& op = as.target.operand[static_cast<size_t>(i)];
  // The value is set by evaluate or here; the index only where has_index
  // is set.
  op.has_index = false;
  op.mode = 0;
  if (s.token_kind == TOK_END) {
    op.value = blank_value;
    op.mode = MODE_NO_OPERAND;
    return op.mode;
  }
  if (i >= 2) {
    if (s.token_kind == TOK_COMMA) {
      next_token(as);
    } else {
      report_message(as, MSG_COMMA_MISSING);
    }
  }
  if (s.token_kind == TOK_AT) return parse_indirect(as, op);
  if (s.token_kind == TOK_LOCAL) {
    op.mode = MODE_LOCAL_LABEL;
    op.value = blank_value;
    op.value.value = static_cast<uint32_t>(s.token_text[1] - '0');
    next_token(as);
    if (s.token_kind != TOK_END) report_message(as, MSG_ILLEGAL_USE_OF_LOCAL_LABEL);
    return op.mode;
  }
  uint16_t prefix = 0;
  if (s.token_kind == TOK_HASH) prefix = MODE_IMMEDIATE;
  if (s.token_kind == TOK_BITOP && s.token_op == OP_AND) prefix = MODE_ABSOLUTE;
  if (prefix) next_token(as);
  op.mode = prefix;
  evaluate(as, op.value);
  const ExprValue& v = op.value;
  if (v.is_register && prefix) return fail(as, op, MSG_INVALID_OPERAND_OR_OPERAND_COMBINATION);
  bool paren = s.token_kind == TOK_LPAREN;
  // An absolute register, the usual operand: whatever else holds, its class decides.
  if (v.is_register && (v.kind & EXPR_ABS)) return register_mode(as, op, paren);
  bool forward = as.pass.pass_one && !v.defined;
  bool unknown = !as.pass.pass_one && referenced_only(v);
  if (v.kind & (EXPR_RELOC | EXPR_EXTERN)) {
    if (v.is_register) {
      op.mode = MODE_REG;
    } else if (forward || unknown) {
      op.mode = MODE_UNRESOLVED;  // even after "#" or "&"
    } else if (!prefix) {
      op.mode = MODE_SYMBOLIC;
    }
  } else if (v.kind & EXPR_ABS) {
    if (forward) op.mode = MODE_UNRESOLVED;
    if (!forward) {
      if (unknown) {
        op.mode = MODE_UNRESOLVED;
      } else if (!prefix && !paren) {
        op.mode = MODE_ABSOLUTE;
      }
    }
  }
  if (paren) return parse_index(as, op, prefix);
  if (op.mode == MODE_IMMEDIATE && (v.kind & EXPR_ABS)) fold_immediate(as, op);
  return op.mode;
}
