// Section directives. Each handler runs in both passes (.sblock only in
// pass 2); diagnostics are only recorded in pass 2.
#include "sections/section_directives.h"

#include "driver/assembler.h"
#include "driver/statement_record.h"
#include "symbols/labels.h"

namespace {

bool section_is_empty(const Section& s) { return s.s_paddr == 0 && s.s_size == 0; }

// An origin operand is read only for a section that is still empty, and
// never in absolute mode, where .setsect gives the addresses.
bool origin_allowed(const Assembler& as) {
  return !as.options.absolute_mode && section_is_empty(*as.sections.current_section);
}

// Whether a comma follows, without reading it.
bool comma_follows(Assembler& as) {
  skip_blanks(as);
  return as.scan.char_class == CLASS_OTHER && as.scan.current_char == ',';
}

// origin = expression: the section starts there, at an even address.
void read_origin(Assembler& as) {
  ExprValue e;
  eval_expression(as, e, false, REAL_MODE_INTEGER);
  uint32_t address = e.value;
  if (e.negative) {
    report_message(as, MSG_ADDRESS_REQUIRED);
    return;
  }
  if (address & 1) {
    report_message(as, MSG_TARGET_ADDRESS_NOT_WORD_ALIGNED);
    if (address == 0xFFFFFFFFu) return;  // raising it would wrap to 0
    ++address;
  }
  Section& s = *as.sections.current_section;
  as.sections.location_counter = address;
  s.origin = s.s_paddr = s.s_vaddr = address;
  s.s_size += address;
}

// [, origin] after a size operand, whose terminator is the current token.
// The statement then starts at the origin.
void origin_after_comma(Assembler& as, Statement& st) {
  if (as.scan.token_kind != TOK_COMMA || !origin_allowed(as)) return;
  next_token(as);
  if (as.scan.token_kind == TOK_END) {
    report_message(as, MSG_OPERAND_MISSING);
    return;
  }
  read_origin(as);
  st.address = as.sections.location_counter;
}

// A name operand: a quoted string or an identifier, cut to 8 characters
// with a warning when `section_name` says it names a section.
bool read_name(Assembler& as, std::string& name, bool section_name) {
  const ScanState& s = as.scan;
  if (s.token_kind == TOK_STRING) {
    name = s.token_string;
  } else if (s.token_kind == TOK_IDENT) {
    name = s.token_text;
  } else {
    report_message(as, MSG_SYMBOL_REQUIRED);
    return false;
  }
  if (section_name && name.size() > SECTION_NAME_LENGTH) {
    report_message(as, MSG_W_SYMBOL_TRUNCATED);
    name.resize(SECTION_NAME_LENGTH);
  }
  return true;
}

// After .text, .data and .sect: the line shows the address, and a new
// local-label block starts with the selected section.
void begin_section_block(Assembler& as, Statement& st) {
  st.address = as.sections.location_counter;
  as.local_labels.current_block_start = as.sections.location_counter;
  st.form = FORM_ADDRESS;
}

// .text [origin] and .data [origin]
void standard_section(Assembler& as, Statement& st, SectionKind kind, const char* name) {
  close_local_block(as);
  select_section(as, kind, name);
  skip_blanks(as);
  if (as.scan.char_class != CLASS_END && origin_allowed(as)) {
    next_token(as);
    read_origin(as);
  }
  begin_section_block(as, st);
}

// Advances the location counter over a reservation. Nothing is reserved
// for a negative size, one above `limit`, or one that would carry the
// counter past the end of the address space.
void reserve(Assembler& as, const ExprValue& size, uint32_t limit) {
  uint32_t& lc = as.sections.location_counter;
  if (size.negative) {
    report_message(as, MSG_POSITIVE_VALUE_REQUIRED);
  } else if (size.value > limit || !fits_unsigned_sum(lc, size.value)) {
    report_message(as, MSG_VALUE_IS_OUT_OF_RANGE);
  } else {
    lc += size.value;
  }
}

// size = expression, through the value log; then [, origin].
ExprValue read_size(Assembler& as, Statement& st) {
  ExprValue size;
  eval_expression(as, size, false, REAL_MODE_INTEGER);
  checked_size_value(as, size, LOG_RESERVATION);
  origin_after_comma(as, st);
  return size;
}

// A reservation lists its own line, with its address and no code.
void list_reservation(Assembler& as, Statement& st) {
  st.form = FORM_ADDRESS;
  list_statement(as, st);
}

void warn_trailing(Assembler& as) {
  if (as.scan.token_kind != TOK_END) report_message(as, MSG_W_TRAILING_OPERAND_S);
}

}  // namespace

void directive_text(Assembler& as, Statement& st) { standard_section(as, st, SECTION_TEXT, ".text"); }

void directive_data(Assembler& as, Statement& st) { standard_section(as, st, SECTION_DATA, ".data"); }

// .sect "name"[, origin]
void directive_sect(Assembler& as, Statement& st) {
  close_local_block(as);
  next_token(as);
  if (as.scan.token_kind != TOK_STRING) {
    report_message(as, MSG_STRING_REQUIRED);
    return;
  }
  std::string name;
  read_name(as, name, true);
  select_section(as, SECTION_NAMED, name);
  if (origin_allowed(as) && comma_follows(as)) {
    next_token(as);
    next_token(as);
    if (as.scan.token_kind == TOK_END) {
      report_message(as, MSG_OPERAND_MISSING);
    } else {
      read_origin(as);
    }
  }
  begin_section_block(as, st);
}

// label .usect name, size[, origin]
void directive_usect(Assembler& as, Statement& st) {
  SectionState& sec = as.sections;
  std::string name;
  next_token(as);
  if (!read_name(as, name, true)) return;
  Section* previous = sec.current_section;
  select_section(as, SECTION_UNINIT, name);
  st.address = sec.location_counter;
  next_token(as);
  if (next_operand(as)) {
    ExprValue size = read_size(as, st);
    if (st.has_label) {
      define_statement_label(as, st);
    } else {
      report_message(as, MSG_LABEL_REQUIRED);
    }
    list_reservation(as, st);
    reserve(as, size, 0xFFFFFFFFu);
  }
  restore_section(as, previous);
  warn_trailing(as);
}

// [label] .bss symbol[, size[, origin]]
// The labels are defined where the reservation starts (after an origin).
void directive_bss(Assembler& as, Statement& st) {
  SectionState& sec = as.sections;
  next_token(as);
  if (as.scan.token_kind != TOK_IDENT) {
    report_message(as, MSG_SYMBOL_REQUIRED);
    return;
  }
  std::string symbol = as.scan.token_text.str();
  Section* previous = sec.current_section;
  select_section(as, SECTION_UNINIT, ".bss");
  st.address = sec.location_counter;
  next_token(as);
  if (as.scan.token_kind == TOK_END) {
    ExprValue one;
    one.value = 1;
    reserve(as, one, 0xFFFF);
  } else if (next_operand(as)) {
    ExprValue size = read_size(as, st);
    reserve(as, size, 0xFFFF);
  }
  uint32_t end = sec.location_counter;
  sec.location_counter = st.address;
  if (st.has_label) define_statement_label(as, st);
  define_label(as, symbol, sec.location_counter, sec.current_section);
  list_reservation(as, st);
  sec.location_counter = end;
  restore_section(as, previous);
  warn_trailing(as);
}

// .sblock name[, name ...]
void directive_sblock_pass2(Assembler& as, Statement&) {
  next_token(as);
  for (;;) {
    std::string name;
    if (!read_name(as, name, false)) return;
    Section* s = find_section(as.sections, name);
    if (!s) {
      report_message(as, MSG_SECTION_NOT_FOUND);
      return;
    }
    s->s_flags |= SECTION_FLAG_BLOCK;
    if (!comma_follows(as)) return;
    next_token(as);
    next_token(as);
  }
}

// .setsect name, address
void directive_setsect(Assembler& as, Statement& st) {
  if (!as.options.absolute_mode) {
    report_message(as, MSG_DIRECTIVE_ONLY_VALID_IF_A_OPTION_USED);
    return;
  }
  st.form = FORM_PLAIN;
  std::string name;
  next_token(as);
  if (!read_name(as, name, false)) return;
  next_token(as);
  if (!next_operand(as)) return;
  ExprValue address;
  eval_expression(as, address, false, REAL_MODE_INTEGER);
  if (!(address.kind & EXPR_ABS)) {
    report_message(as, MSG_ABSOLUTE_VALUE_REQUIRED);
    return;
  }
  if (address.negative) {
    report_message(as, MSG_POSITIVE_VALUE_REQUIRED);
    return;
  }
  if (!as.pass.pass_one) return;
  SectionState& sec = as.sections;
  for (Section& s : sec.sections) {
    if (section_name(s) != name) continue;
    s.origin = address.value;
    s.s_size += address.value;
    if (&s == sec.current_section) sec.location_counter += address.value;
    return;
  }
  sec.pending_origins.emplace_back(name, address.value);
}

// label .setsym value
void directive_setsym(Assembler& as, Statement& st) {
  if (!as.options.absolute_mode) {
    report_message(as, MSG_DIRECTIVE_ONLY_VALID_IF_A_OPTION_USED);
    return;
  }
  if (!st.has_label) {
    report_message(as, MSG_LABEL_REQUIRED);
    return;
  }
  st.has_label = false;  // the label names the value; it is not defined here
  next_token(as);
  ExprValue value;
  eval_expression(as, value, false, REAL_MODE_INTEGER);
  if (!(value.kind & EXPR_ABS)) {
    report_message(as, MSG_ABSOLUTE_VALUE_REQUIRED);
    return;
  }
  if (value.negative) {
    report_message(as, MSG_POSITIVE_VALUE_REQUIRED);
    return;
  }
  if (as.pass.pass_one) as.sections.absolute_symbols.emplace_back(symbol_key(as, st.label_name), value.value);
}
