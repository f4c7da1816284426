// .set/.equ, .label and the .global family.
#include "symbols/symbol_directives.h"

#include "driver/assembler.h"
#include "driver/statement_record.h"
#include "sections/object_symbols.h"

namespace {

void set_flag(Symbol& s, uint16_t flag, bool on) {
  // Both bit operations work in int, so the cast narrows the result back to 16 bits. With flags
  // 0x0021, clearing F_ABSOLUTE (0x0020) leaves 0x0001.
  s.flags = static_cast<uint16_t>(on ? (s.flags | flag) : (s.flags & ~flag));
}

// Masking out SYM_EXTERNAL lets both 0x01 and 0x05 pass, so a name declared .global before its
// definition still counts as undefined. States 0x02 and 0x08 fail.
bool referenced_only(const Symbol& s) { return (s.state & ~SYM_EXTERNAL) == SYM_REFERENCED; }

// The external mark survives and the referenced bit goes: 0x05 becomes 0x06. After that
// referenced_only no longer holds for the symbol.
void make_defined(Symbol& s) { s.state = static_cast<uint8_t>((s.state & SYM_EXTERNAL) | SYM_DEFINED); }

// Callers come here only after find_symbol returned null in pass 1, so the result of the insert is
// not looked at.
Symbol* create_symbol(Assembler& as, std::string_view name, uint8_t state) {
  Symbol* s = new_symbol(as, name);
  s->state = state;
  s->width = 16;
  insert_symbol(as, s);
  return s;
}

// In absolute mode a newly entered symbol takes its .setsym value.
void take_absolute_value(Assembler& as, Symbol& s) {
  if (!as.options.absolute_mode) return;
  if (const uint32_t* v = absolute_symbol_value(as.sections, s.name)) s.value = *v;
}

bool is_real_value(const ExprValue& v) { return v.kind == EXPR_REAL; }

// The symbol's value as .set left it in pass 1 against the pass-2 result.
bool same_value(const Symbol& s, const ExprValue& v) {
  bool real = (s.flags & F_REAL) != 0;
  if (real != is_real_value(v)) return false;
  // The sign is compared as well because the same 32 bits can stand for two values: 0xFFFFFFFF
  // with negative set is not the same as without it.
  if (!real) return s.value == v.value && s.negative == v.negative;
  return s.real.mantissa == v.real.mantissa && s.real.exponent == v.real.exponent && s.real.sign == v.real.sign;
}

// Lists a .set line with its value, unless the statement processor would
// not list it at all.
void list_equate(Assembler& as, Statement& st, const ExprValue& value) {
  st.form = FORM_VALUE;
  list_statement(as, st, &value);
}

}  // namespace

// label .set expression
void directive_set_pass1(Assembler& as, Statement& st) {
  if (!st.has_label) return;  // pass 2 reports it
  next_token(as);
  ExprValue result;
  eval_expression(as, result, true, REAL_MODE_ANY);
  Symbol* s = find_symbol(as, LOOKUP_DEFINE, st.label_name);
  st.has_label = false;
  if (!s) {
    s = create_symbol(as, st.label_name, SYM_DEFINED);
  } else if (referenced_only(*s)) {
    make_defined(*s);
  }
  // Registers have state 0x08, without SYM_DEFINED, so their record must not be overwritten here.
  // Pass 2 tests the same bit and reports it.
  if (!(s->state & SYM_DEFINED)) return;  // a register name
  // A symbol may be set again in pass 1; the last value wins, marks included.
  bool real = is_real_value(result);
  s->value = result.value;
  s->real = result.real;
  s->negative = result.negative;
  s->width = result.width;
  // A real value carries no section, so it is marked absolute along with integer constants.
  set_flag(*s, F_ABSOLUTE, real || (result.kind & EXPR_ABS));
  set_flag(*s, F_LOAD_ADDRESS, (result.kind & EXPR_LOAD) != 0);
  set_flag(*s, F_REAL, real);
  set_flag(*s, F_REGISTER, result.is_register);
  s->aux = result.aux;
  bool difference = as.expr.label_difference;
  set_flag(*s, F_LABEL_DIFFERENCE, difference);
  if (!difference) s->section = result.section;
  s->alias = nullptr;
  if (result.kind & (EXPR_EXTERN | EXPR_LOAD)) {
    // An expression that leads back to the name being set must not make the symbol its own alias,
    // so it is marked absolute instead.
    if (result.symbol == s) {
      s->flags |= F_ABSOLUTE;
      s->flags &= static_cast<uint16_t>(~F_REGISTER);
      s->aux = 0;
    } else {
      s->alias = result.symbol;
    }
  }
}

void directive_set_pass2(Assembler& as, Statement& st) {
  st.form = FORM_PLAIN;
  if (!st.has_label) {
    report_message(as, MSG_LABEL_REQUIRED);
    return;
  }
  st.has_label = false;
  next_token(as);
  if (as.scan.token_kind == TOK_END) {
    report_message(as, MSG_OPERAND_MISSING);
    return;
  }
  ExprValue result;
  eval_expression(as, result, true, REAL_MODE_ANY);
  // In pass 2 find_symbol creates an unknown name as referenced only, so the pointer is never
  // null. Such a name then fails the SYM_DEFINED test below.
  Symbol* s = find_symbol(as, LOOKUP_DEFINE, st.label_name);
  bool forward = (result.kind & (EXPR_ABS | EXPR_RELOC)) && !result.defined;
  bool external = (result.kind & EXPR_EXTERN) != 0;
  // The alias left by pass 1 must match this line's symbol. If X is set to external A and later to
  // external B, pass 1 ends with alias B, and the first line is refused here.
  if (forward || (external && s->alias != result.symbol) || (s->alias && s->alias != result.symbol)) {
    report_message(as, MSG_AN_IDENTIFIER_IN_THE_EXPRESSION_IS_INVALID);
    return;
  }
  if (s->alias) {
    if (s->state & SYM_EXTERNAL) {
      report_message(as, MSG_CANNOT_EQUATE_AN_EXTERNAL_TO_AN_EXTERNAL);
      return;
    }
    if (s->alias == s) {
      report_message(as, MSG_AN_IDENTIFIER_IN_THE_EXPRESSION_IS_INVALID);
      return;
    }
  }
  if (!(s->state & SYM_DEFINED)) {
    report_message(as, MSG_INVALID_EXPRESSION);
    return;
  }
  if (as.options.coff_local_symbols && !(s->flags & F_IN_OBJECT) && !(s->state & SYM_EXTERNAL)) {
    if (s->alias) {
      report_message(as, MSG_INVALID_EXPRESSION);
    } else {
      bool absolute = (result.kind & EXPR_ABS) || is_real_value(result);
      // COFF gives absolute symbols section number -1. A relocatable value passes the number of
      // its own section.
      int section = absolute || !result.section ? -1 : result.section->number;
      uint8_t storage = (result.kind & EXPR_LOAD) ? C_LOAD_LABEL : C_STAT;
      enter_object_symbol(as, *s, result.value, section, storage);
    }
  }
  bool relocatable = (result.kind & EXPR_RELOC) != 0;
  // The symbol holds the last value pass 1 gave it. With X set to 1 and then to 2, the first line
  // compares 2 with 1 and is reported, while the second matches. The line is listed either way.
  if (!same_value(*s, result) || (relocatable && s->section != result.section)) {
    report_message(as, MSG_PASS1_PASS2_OPERAND_CONFLICT);
  } else {
    s->flags |= F_DEFINED_THIS_PASS;
  }
  list_equate(as, st, result);
}

// .global name[, name ...]
void directive_global_pass1(Assembler& as, Statement& st) {
  ScanState& sc = as.scan;
  bool globreg = st.variant == GLOBAL_REGISTER;
  next_token(as);
  // The list ends silently at the first token that is not a name, and commas may be absent: "A B"
  // declares both. Pass 2 reports the missing comma.
  while (sc.token_kind == TOK_IDENT) {
    Symbol* s = find_symbol(as, LOOKUP_USE, sc.token_text);
    if (!s) {
      s = create_symbol(as, sc.token_text, SYM_REFERENCED);
      take_absolute_value(as, *s);
    }
    if (globreg) s->flags |= F_REGISTER;
    // A predefined name keeps its state, so pass 2 finds neither SYM_REFERENCED nor SYM_DEFINED in
    // it and reports it.
    if (!(s->state & SYM_PREDEFINED)) s->state |= SYM_EXTERNAL;
    // An external name counts as known from its declaration on.
    s->flags |= F_DEFINED_THIS_PASS;
    next_token(as);
    if (sc.token_kind == TOK_COMMA) next_token(as);
  }
}

void directive_global_pass2(Assembler& as, Statement& st) {
  ScanState& sc = as.scan;
  auto kind = static_cast<GlobalKind>(st.variant);
  next_token(as);
  if (sc.token_kind != TOK_IDENT) {
    report_message(as, MSG_SYMBOL_REQUIRED);
    return;
  }
  while (sc.token_kind == TOK_IDENT) {
    // LOOKUP_DECLARE does not mark a use, so .global leaves F_USED alone and .ref sets it itself.
    Symbol* s = find_symbol(as, LOOKUP_DECLARE, sc.token_text);
    if (s->flags & F_STRUCT_TAG) {
      report_message(as, MSG_DUPLICATE_DEFINITION);
      // A structure tag ends the whole directive, so names after it in the list are not checked.
      return;
    }
    next_token(as);
    bool defined = (s->state & SYM_DEFINED) != 0;
    if (kind == GLOBAL_DEF) {
      if (!defined) report_message(as, MSG_UNDEFINED_SYMBOL);
    } else if (kind == GLOBAL_REF) {
      if (defined) report_message(as, MSG_SYMBOL_USED_IN_BOTH_REF_AND_DEF);
      s->flags |= F_USED;
    } else {
      // .global, .globl, .globreg: a register name cannot be exported.
      if (!(s->state & (SYM_REFERENCED | SYM_DEFINED))) report_message(as, MSG_UNDEFINED_SYMBOL);
      if (kind == GLOBAL_REGISTER && defined && !(s->flags & F_REGISTER)) {
        report_message(as, MSG_SYMBOL_NOT_DEFINED_AS_A_REGISTER);
      }
    }
    if (sc.token_kind == TOK_COMMA) {
      next_token(as);
    } else if (sc.token_kind == TOK_END) {
      return;
    } else {
      // The loop goes on after the message: in "A B" the missing comma is reported once and B is
      // still checked.
      report_message(as, MSG_COMMA_MISSING);
    }
  }
}

// .label name
void directive_label_pass1(Assembler& as, Statement&) {
  ScanState& sc = as.scan;
  next_token(as);
  if (sc.token_kind != TOK_IDENT) return;
  Symbol* s = find_symbol(as, LOOKUP_DEFINE, sc.token_text);
  if (!s) {
    s = create_symbol(as, sc.token_text, SYM_DEFINED);
    take_absolute_value(as, *s);
  } else if (referenced_only(*s)) {
    make_defined(*s);
  } else {
    // A second .label of a name leaves the first value in place, and pass 2 reports the duplicate.
    // Register names also end here.
    return;
  }
  // In absolute mode the value stays as it was: a symbol first entered by .label or .global has
  // already taken its .setsym value.
  if (!as.options.absolute_mode) s->value = as.sections.location_counter;
  s->section = as.sections.current_section;
  s->flags |= F_LOAD_ADDRESS;
}

void directive_label_pass2(Assembler& as, Statement& st) {
  ScanState& sc = as.scan;
  SectionState& sections = as.sections;
  st.form = FORM_ADDRESS;
  next_token(as);
  if (sc.token_kind != TOK_IDENT) {
    next_token(as);
    report_message(as, MSG_SYMBOL_REQUIRED);
    return;
  }
  Symbol* s = find_symbol(as, LOOKUP_DEFINE, sc.token_text);
  next_token(as);
  if (!(s->state & SYM_DEFINED)) {
    report_message(as, MSG_SYMBOL_USED_IN_BOTH_REF_AND_DEF);
    return;
  }
  // begin_symbols_pass cleared F_DEFINED_THIS_PASS on defined symbols, so finding it set means the
  // name was already defined or declared in this pass. The first of two .label lines sets it at
  // the end, and the second stops here.
  if ((s->flags & (F_DEFINED_THIS_PASS | F_STRUCT_TAG))) {
    report_message(as, MSG_DUPLICATE_DEFINITION);
    return;
  }
  if (!(s->flags & F_IN_OBJECT) && !(s->state & SYM_EXTERNAL)) {
    enter_object_symbol(as, *s, sections.location_counter, sections.current_section->number, C_LOAD_LABEL);
  }
  // In absolute mode the value need not follow the location counter, so only the section is
  // compared. Otherwise a label at 0x10 in pass 1 and 0x12 in pass 2 is a conflict.
  bool value_differs = !as.options.absolute_mode && s->value != sections.location_counter;
  if (value_differs || s->section != sections.current_section) report_message(as, MSG_PASS1_PASS2_OPERAND_CONFLICT);
  // The address comes from the symbol, not the location counter, so after a conflict it is still
  // pass 1's value.
  st.address = s->value;
  s->flags |= F_DEFINED_THIS_PASS;
}
