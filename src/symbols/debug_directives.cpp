// The debugging directives read their operands into the entry being built
// (coff/object_symbols) and hand it to write_symbol_entry, whose class
// rules fill the location, link blocks to their ends and tags to their
// .eos. What only the directives know stays here: the open structure, the
// tag table, the automatic file entry and the lists a .sym entry goes to.
#include "symbols/debug_directives.h"

#include "base/paths.h"
#include "base/paths.h"
#include "driver/assembler.h"
#include "driver/statement_record.h"
#include "sections/emit.h"
#include "sections/object_symbols.h"

namespace {

// The operand positions of .sym and .member after the name.
enum SymOperand : int {
  OPERAND_VALUE,
  OPERAND_TYPE,
  OPERAND_CLASS,
  OPERAND_SIZE,
  OPERAND_TAG,
  OPERAND_DIM1,
  SYM_OPERAND_COUNT = OPERAND_DIM1 + ARRAY_DIMENSIONS,
};

// Classes of a .sym that describes a symbol of the source: its section
// number comes from the symbol, and its entry stands for the symbol's.
constexpr uint8_t symbol_classes[] = {C_EXT, C_STAT, C_EXTDEF, C_LABEL, C_LOAD_LABEL, C_GLOBAL_LOAD_LABEL};

struct TagKind {
  uint8_t sclass;
  uint16_t type;
};
constexpr TagKind tag_kinds[] = {{C_STRTAG, T_STRUCT}, {C_UNTAG, T_UNION}, {C_ENTAG, T_ENUM}};  // by TagVariant

struct DebugBlock {
  const char* name;
  uint8_t sclass;
};
constexpr DebugBlock debug_blocks[] = {{".bf", C_FCN}, {".ef", C_FCN}, {".bb", C_BLOCK}, {".eb", C_BLOCK}};  // by BlockVariant

bool describes_symbol(uint8_t sclass) {
  for (uint8_t c : symbol_classes) {
    if (c == sclass) return true;
  }
  return false;
}

int16_t section_number_of(const ExprValue& v) {
  if (v.kind & EXPR_RELOC) return v.section ? static_cast<int16_t>(v.section->number) : int16_t{SCN_UNDEFINED};
  if (v.kind & EXPR_ABS) return SCN_ABSOLUTE;
  return SCN_UNDEFINED;
}

ExprValue operand_value(Assembler& as) {
  ExprValue v;
  eval_expression(as, v, true, REAL_MODE_INTEGER);
  return v;
}

void store_operand(Assembler& as, int position, const ExprValue& v) {
  CoffState& c = as.coff;
  switch (position) {
    case OPERAND_VALUE:
      put32(c.entry, N_VALUE, v.value);
      put16(c.entry, N_SCNUM, static_cast<uint16_t>(section_number_of(v)));
      break;
    case OPERAND_TYPE: put16(c.entry, N_TYPE, static_cast<uint16_t>(v.value)); break;
    case OPERAND_CLASS: c.entry[N_SCLASS] = static_cast<uint8_t>(v.value); break;
    case OPERAND_SIZE: put32(c.aux, X_SIZE, v.value); break;
    default:  // a dimension
      put16(c.aux, X_DIMEN + 2 * (position - OPERAND_DIM1), static_cast<uint16_t>(v.value));
      break;
  }
}

// tag = identifier. A tag defined before gets its index now; one whose
// definition pass 2 has not reached yet is left in `forward` for a fix-up.
// An undefined tag leaves the field 0.
bool read_tag_operand(Assembler& as, DebugTag*& forward) {
  if (as.scan.token_kind != TOK_IDENT) {
    report_message(as, MSG_ILLEGAL_STRUCTURE_UNION_OR_ENUMERATION_TAG);
    return false;
  }
  DebugTag& tag = lookup_tag(as.debug.tags, symbol_key(as, as.scan.token_text));
  next_token(as);
  if (!tag.defined) return true;
  if (tag.indexed) {
    put32(as.coff.aux, X_TAGNDX, tag.coff_index);
  } else {
    forward = &tag;
  }
  return true;
}

// {"," [operand]} for value, type, class, size, tag and four dimensions; an
// empty field leaves its bytes 0, and whatever follows the fourth
// dimension is ignored.
bool read_sym_operands(Assembler& as, DebugTag*& forward) {
  ScanState& sc = as.scan;
  for (int position = 0; position < SYM_OPERAND_COUNT && sc.token_kind != TOK_END; ++position) {
    if (sc.token_kind != TOK_COMMA) report_message(as, MSG_COMMA_MISSING);
    next_token(as);
    if (sc.token_kind == TOK_COMMA) continue;
    if (position == OPERAND_TAG) {
      if (!read_tag_operand(as, forward)) return false;
      continue;
    }
    store_operand(as, position, operand_value(as));
  }
  end_scan(sc);
  return true;
}

// A .sym of a source symbol takes the symbol's section and stands for its
// entry; an external variable's goes to the second list, written last. Any
// entry of a function type opens the function with its first line-number
// entry.
void write_sym_entry(Assembler& as, bool member, std::string_view name, DebugTag* forward) {
  CoffState& c = as.coff;
  c.entry[N_NUMAUX] = 1;
  Symbol* symbol = nullptr;
  bool second_list = false;
  uint8_t sclass = c.entry[N_SCLASS];
  if (!member && describes_symbol(sclass)) {
    symbol = find_symbol(as, LOOKUP_USE, name);
    if (symbol->section) put16(c.entry, N_SCNUM, static_cast<uint16_t>(symbol->section->number));
    second_list = sclass == C_EXT && derived_type(get16(c.entry, N_TYPE)) != DT_FCN;
  }
  uint32_t index;
  if (second_list) {
    index = static_cast<uint32_t>(c.second_list.size());
    write_second_list_entry(as, symbol);
  } else {
    WrittenEntry written = write_symbol_entry(as, symbol);
    index = written.index;
    if (written.opens_function) add_function_line_entry(as, index);
  }
  if (forward) c.tag_fixups.push_back({&forward->coff_index, index, second_list});
}

// Reads the optional line operand of a block directive into the auxiliary entry.
void read_block_line(Assembler& as) {
  ScanState& sc = as.scan;
  if (sc.token_kind == TOK_END || sc.token_kind == TOK_COMMA) return;
  put16(as.coff.aux, X_LNNO, static_cast<uint16_t>(operand_value(as).value));
}

// ["," value2 ["," value3]] of .endfunc; a value not given keeps what the
// last .endfunc that gave one left.
void read_endfunc_values(Assembler& as) {
  ScanState& sc = as.scan;
  uint32_t* values[] = {&as.coff.endfunc_value2, &as.coff.endfunc_value3};
  for (uint32_t* value : values) {
    if (sc.token_kind != TOK_COMMA) return;
    next_token(as);
    if (sc.token_kind == TOK_END || sc.token_kind == TOK_COMMA) continue;
    *value = operand_value(as).value;
  }
}

}  // namespace

void begin_debug_pass(Assembler& as) {
  DebugState& d = as.debug;
  d.in_structure = false;
  if (as.pass.pass_one) {
    d.file_seen = false;
    return;
  }
  begin_object_symbols_pass(as.coff);
  begin_tags_pass(d.tags);
  if (!d.file_seen) write_file_entry(as, as.options.source_name);
}

// .sym    name [, value, type, class, size, tag, dim1, dim2, dim3, dim4]
// .member the same, inside a tag's definition
void directive_sym(Assembler& as, Statement& st) {
  CoffState& c = as.coff;
  clear_symbol_entry(c);
  bool member = st.variant == DEBUG_MEMBER;
  next_token(as);
  if (as.scan.token_kind != TOK_IDENT) {
    report_message(as, MSG_SYMBOL_REQUIRED);
    return;
  }
  if (as.debug.in_structure != member) {
    report_message(as, MSG_ILLEGAL_STRUCTURE_DEFINITION);
    return;
  }
  std::string name = as.scan.token_text.str();
  set_entry_name(as, c.entry, name);
  next_token(as);
  DebugTag* forward = nullptr;
  if (!read_sym_operands(as, forward)) return;
  write_sym_entry(as, member, name, forward);
}

// .stag name, size   (.utag and .etag alike). The tag is defined in both
// passes, so that a .sym before it knows in pass 2 that its index will come.
void directive_debug_tag(Assembler& as, Statement& st) {
  DebugState& d = as.debug;
  ScanState& sc = as.scan;
  if (d.in_structure) {
    report_message(as, MSG_ILLEGAL_STRUCTURE_DEFINITION);
    return;
  }
  d.in_structure = true;
  next_token(as);
  if (sc.token_kind != TOK_IDENT) {
    report_message(as, MSG_SYMBOL_REQUIRED);
    return;
  }
  DebugTag& tag = lookup_tag(d.tags, symbol_key(as, sc.token_text));
  tag.defined = true;
  if (as.pass.pass_one) return;
  CoffState& c = as.coff;
  tag.coff_index = static_cast<uint32_t>(c.main_list.size());
  tag.indexed = true;
  clear_symbol_entry(c);
  set_entry_name(as, c.entry, tag.name);
  next_token(as);
  if (sc.token_kind != TOK_COMMA) {
    report_message(as, MSG_OPERAND_MISSING);
    return;
  }
  next_token(as);
  if (sc.token_kind != TOK_END && sc.token_kind != TOK_COMMA) {
    ExprValue size;
    eval_expression(as, size, false, REAL_MODE_INTEGER);
    put32(c.aux, X_SIZE, size.value);
    c.entry[N_NUMAUX] = 1;
  }
  const TagKind& kind = tag_kinds[st.variant];
  c.entry[N_SCLASS] = kind.sclass;
  put16(c.entry, N_TYPE, kind.type);
  write_symbol_entry(as, nullptr);
}

// .eos: ends the open tag's definition; the class rules copy the tag's
// index, size and type into its entry.
void directive_eos(Assembler& as, Statement&) {
  DebugState& d = as.debug;
  if (!d.in_structure) {
    report_message(as, MSG_ILLEGAL_STRUCTURE_DEFINITION);
    return;
  }
  d.in_structure = false;
  if (as.pass.pass_one) return;
  CoffState& c = as.coff;
  clear_symbol_entry(c);
  set_entry_name(as, c.entry, ".eos");
  c.entry[N_SCLASS] = C_EOS;
  write_symbol_entry(as, nullptr);
}

// .func [line]   .endfunc [line [, value2 [, value3]]]   .block [line]   .endblock [line]
void directive_debug_block(Assembler& as, Statement& st) {
  CoffState& c = as.coff;
  clear_symbol_entry(c);
  if (as.debug.in_structure) {
    report_message(as, MSG_ILLEGAL_STRUCTURE_DEFINITION);
    return;
  }
  uint8_t variant = st.variant;
  const DebugBlock& kind = debug_blocks[variant];
  set_entry_name(as, c.entry, kind.name);
  c.entry[N_SCLASS] = kind.sclass;
  next_token(as);
  read_block_line(as);
  if (variant == DEBUG_ENDFUNC) read_endfunc_values(as);
  write_symbol_entry(as, nullptr);
}

void directive_file_pass1(Assembler& as, Statement&) { as.debug.file_seen = true; }

// .file "name"
void directive_file_pass2(Assembler& as, Statement&) {
  if (as.debug.in_structure) {
    report_message(as, MSG_ILLEGAL_STRUCTURE_DEFINITION);
    return;
  }
  next_token(as);
  if (as.scan.token_kind != TOK_STRING) {
    report_message(as, MSG_STRING_REQUIRED);
    return;
  }
  write_file_entry(as, as.scan.token_string);
}

void write_file_entry(Assembler& as, std::string_view path) {
  CoffState& c = as.coff;
  clear_symbol_entry(c);
  set_entry_name(as, c.entry, ".file");
  put16(c.entry, N_SCNUM, static_cast<uint16_t>(SCN_DEBUG));
  c.entry[N_SCLASS] = C_FILE;
  c.entry[N_NUMAUX] = 1;
  std::string_view name = path.substr(split_path(path).dir.size()).substr(0, FILE_NAME_LENGTH);
  for (size_t i = 0; i < name.size(); ++i) c.aux[X_FNAME + i] = static_cast<uint8_t>(name[i]);
  append_symbol_entry(as);
}

// .line line [, address]: a line-number entry at the location counter or
// at the address given. Line 0 would read as a function's start, so it is
// refused as a negative line is; a line above 65535 gets no entry.
void directive_line(Assembler& as, Statement&) {
  next_token(as);
  ExprValue line = operand_value(as);
  if (!(line.kind & EXPR_ABS)) {
    report_message(as, MSG_ABSOLUTE_VALUE_REQUIRED);
    return;
  }
  if (line.negative || line.value == 0) {
    report_message(as, MSG_POSITIVE_VALUE_REQUIRED);
    return;
  }
  uint32_t address = as.sections.location_counter;
  if (as.scan.token_kind == TOK_COMMA) {
    next_token(as);
    address = operand_value(as).value;
  }
  add_line_entry(as, address, line.value);
}
