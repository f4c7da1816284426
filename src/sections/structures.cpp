// Structures. A definition is read whole by its .struct handler: each line
// is fetched, split and ended as the statement loop does it, but only
// member directives, the block directives, .asg, .eval and .end are taken;
// anything else is an illegal member. Members move an offset, never the
// location counter. A tagged structure's members go into its member list,
// an untagged structure's members into the symbol table.
//
// Pass 1 lays out and defines; pass 2 reads the same lines again, checks
// the definitions and lists each line with its offset. Every count goes
// through the value log, and a tag counts as one only from the end of its
// definition in the current pass, so pass 2 places every member where
// pass 1 did.
#include "sections/structures.h"

#include "driver/assembler.h"
#include "driver/statement.h"
#include "driver/statement_record.h"
#include "sections/object_symbols.h"

Member* MemberList::find(const std::string& name) const {
  auto it = by_name.find(name);
  return it == by_name.end() ? nullptr : it->second;
}

void MemberList::add(const std::string& name, uint32_t offset, const MemberList* member_tag) {
  if (by_name.count(name)) return;
  Member& m = members.emplace_back();
  m.offset = offset;
  m.member_tag = member_tag;
  m.name = name;
  by_name.emplace(name, &m);
}

void begin_struct_pass(StructState& st) {
  st.next_definition = 0;
  st.complete_tags.clear();
}

namespace {

/// How a member directive sizes its member.
enum MemberSize : uint8_t {
  SIZE_UNITS,  ///< `unit` bytes per count
  SIZE_EVEN,   ///< count bytes, rounded up to an even number
  SIZE_BITS,   ///< count bits, packed after the pending ones
  SIZE_TAG,    ///< the tag's value per count
  SIZE_NONE,   ///< no member
};

struct MemberDirective {
  DirectiveNumber number;
  MemberSize size;
  uint8_t unit;
  bool takes_count;
  bool closes_byte;  ///< a partly filled byte is closed before the member is placed
};

constexpr MemberDirective member_directives[] = {
    {DIR_BYTE, SIZE_UNITS, 1, true, true},
    {DIR_WORD, SIZE_UNITS, 2, true, true},  // .word and .int
    {DIR_LONG, SIZE_UNITS, 2, true, true},
    {DIR_FLOAT, SIZE_UNITS, 4, true, true},
    // Left open, a pending .field would share its first byte with the
    // .double after it.
    {DIR_DOUBLE, SIZE_UNITS, 6, true, true},
    {DIR_SPACE, SIZE_EVEN, 0, true, true},
    {DIR_STRING, SIZE_EVEN, 0, true, true},
    {DIR_FIELD, SIZE_BITS, 0, true, false},
    {DIR_TAG, SIZE_TAG, 0, true, true},
    {DIR_EVEN, SIZE_NONE, 0, false, true},
};

/// Directives carried out inside a structure as anywhere else.
constexpr DirectiveNumber carried_out[] = {
    DIR_IF, DIR_ELSEIF, DIR_ELSE, DIR_ENDIF, DIR_LOOP, DIR_ENDLOOP, DIR_BREAK, DIR_ASG, DIR_EVAL, DIR_END,
};

const MemberDirective* member_directive(DirectiveNumber n) {
  for (const MemberDirective& md : member_directives) {
    if (md.number == n) return &md;
  }
  return nullptr;
}

bool is_carried_out(DirectiveNumber n) {
  for (DirectiveNumber c : carried_out) {
    if (c == n) return true;
  }
  return false;
}

/// One structure definition while its lines are read.
struct Definition {
  Symbol* tag = nullptr;        ///< the tag this definition makes, if it makes one
  MemberList* list = nullptr;   ///< a tagged structure's members; null when untagged
  uint32_t start = 0;           ///< the first offset
  uint32_t offset = 0;          ///< where the next member goes
  uint32_t bit_offset = 0;      ///< bits of a partly filled byte, 0 to 7
};

// Members only move to a whole byte.
void close_byte(Definition& d) {
  d.offset += (d.bit_offset + 7) / 8;
  d.bit_offset = 0;
}

// .field: the count's bits follow the pending ones unless they would run
// past 16; the whole bytes filled are the member's size, the rest stays
// pending.
uint32_t field_size(Definition& d, uint32_t count) {
  if (d.bit_offset + uint64_t{count} > 16) close_byte(d);
  uint64_t bits = d.bit_offset + uint64_t{count};
  d.bit_offset = static_cast<uint32_t>(bits % 8);
  return static_cast<uint32_t>(bits / 8);
}

// An offset as the listing shows it: in the fewest digits its width allows.
ExprValue offset_value(uint32_t offset) {
  ExprValue v;
  v.value = offset;
  classify_width(v);
  return v;
}

// A tag is one for .tag only once its definition has been read in this
// pass. Pass 1 knows a tag from its .endstruct on; were pass 2 to know it
// any earlier (a tag defined further down, or the structure being defined),
// it would lay out members that pass 1 never placed.
bool complete_tag(const Assembler& as, const Symbol* s) {
  return s && (s->flags & F_STRUCT_TAG) && as.structs.complete_tags.count(s);
}

bool may_enter_object(const Assembler& as, const Symbol& s) {
  return as.options.coff_local_symbols && !(s.flags & F_IN_OBJECT) && !(s.state & SYM_EXTERNAL);
}

// A structure's tag, or one of its components in the symbol table (an
// untagged structure's member, a size label), in pass 2: defined once in
// this pass, by pass 1. False after "DUPLICATE DEFINITION OF A STRUCTURE
// COMPONENT".
bool check_definition(Assembler& as, Symbol& s, uint32_t value) {
  if ((s.flags & F_DEFINED_THIS_PASS) || s.state != SYM_DEFINED) {
    report_message(as, MSG_DUPLICATE_DEFINITION_OF_A_STRUCTURE_COMPONENT);
    return false;
  }
  if (may_enter_object(as, s)) enter_object_symbol(as, s, value, -1, C_STAT);
  s.flags |= F_DEFINED_THIS_PASS;
  return true;
}

// An absolute symbol for a structure component. Pass 1 enters it unless
// the name is taken (the first definition stands); pass 2 checks it.
void define_component(Assembler& as, const std::string& name, uint32_t value, const MemberList* layout) {
  Symbol* s = find_symbol(as, LOOKUP_DEFINE, name);
  if (!as.pass.pass_one) {
    check_definition(as, *s, value);
    return;
  }
  if (s) return;
  s = new_symbol(as, name);
  s->state = SYM_DEFINED;
  s->flags = F_ABSOLUTE | F_DEFINED_THIS_PASS;
  s->width = 16;
  s->value = value;
  s->members = layout;
  insert_symbol(as, s);
}

// A member named `name` at `offset`: a tagged structure keeps it in its
// member list, an untagged one makes it a symbol.
void define_member(Assembler& as, Definition& d, const std::string& name, uint32_t offset,
                   const MemberList* layout) {
  if (!d.list) {
    define_component(as, name, offset, layout);
    return;
  }
  if (as.pass.pass_one) {
    d.list->add(name, offset, layout);
    return;
  }
  Member* m = d.list->find(name);
  if (!m) return;
  if (m->seen_in_pass2) report_message(as, MSG_DUPLICATE_DEFINITION_OF_A_STRUCTURE_COMPONENT);
  m->seen_in_pass2 = true;
}

// [count], 1 when absent. Counts decide the layout, so they go through the
// value log: pass 2 takes pass 1's, and reports one that is not absolute
// or not defined where it stands.
uint32_t member_count(Assembler& as) {
  if (as.scan.token_kind == TOK_END) return 1;
  ExprValue e;
  eval_expression(as, e, false, REAL_MODE_INTEGER);
  checked_size_value(as, e, LOG_MEMBER_COUNT);
  return e.value;
}

// .tag tagname[, count]: the tag, when the name is one that is complete.
const Symbol* tag_operand(Assembler& as) {
  ScanState& s = as.scan;
  next_token(as);
  const Symbol* tag = nullptr;
  if (s.token_kind == TOK_IDENT) {
    Symbol* found = find_symbol(as, LOOKUP_USE, s.token_text);
    if (complete_tag(as, found)) tag = found;
    next_token(as);
  }
  if (!tag) report_message(as, MSG_ILLEGAL_STRUCTURE_MEMBER);
  skip_to_separator(as);
  if (s.token_kind == TOK_COMMA) next_token(as);
  return tag;
}

// [member] directive [count]
void member_line(Assembler& as, Statement& st, Definition& d, const MemberDirective& md) {
  const Symbol* tag = nullptr;
  uint32_t count = 1;
  if (md.size == SIZE_TAG) {
    tag = tag_operand(as);
    count = member_count(as);
  } else if (md.takes_count) {
    next_token(as);
    count = member_count(as);
  }
  if (md.closes_byte) close_byte(d);
  uint32_t size = 0;
  switch (md.size) {
    case SIZE_UNITS: size = md.unit * count; break;
    case SIZE_EVEN: size = count + (count & 1); break;
    case SIZE_BITS: size = field_size(d, count); break;
    case SIZE_TAG: size = tag ? tag->value * count : 0; break;
    case SIZE_NONE: break;
  }
  uint32_t placed = d.offset;
  if (size != 0 || d.bit_offset != 0) {
    if (st.has_label) define_member(as, d, st.label_name.str(), placed, tag ? tag->members : nullptr);
    d.offset += size;
  }
  st.has_label = false;
  ExprValue shown = offset_value(placed);
  st.form = FORM_VALUE;
  list_statement(as, st, &shown);
}

// [size] .endstruct: the size label takes the structure's size.
void end_line(Assembler& as, Statement& st, Definition& d) {
  close_byte(d);
  uint32_t size = d.offset - d.start;
  if (st.has_label) {
    if (size == 0) report_message(as, MSG_EMPTY_STRUCTURE);
    define_component(as, st.label_name.str(), size, nullptr);
    st.has_label = false;
  }
  ExprValue shown = offset_value(d.offset);
  st.form = FORM_VALUE;
  list_statement(as, st, &shown);
}

// The rest of a line that is no member is not read.
void illegal_member(Assembler& as, Statement& st) {
  report_message(as, MSG_ILLEGAL_STRUCTURE_MEMBER);
  st.has_label = false;
  end_scan(as.scan);
}

// One line of the body, from its operation on; true at the .endstruct.
bool body_statement(Assembler& as, Statement& st, Definition& d) {
  ScanState& s = as.scan;
  if (s.token_kind == TOK_END) {
    if (st.has_label || st.has_local_label) illegal_member(as, st);  // a label alone
    return false;
  }
  Operation* op = s.token_kind == TOK_IDENT ? find_operation(as.symbols, s.token_text) : nullptr;
  st.operation = op;
  DirectiveNumber n = op && op->entry_kind == ENTRY_DIRECTIVE ? op->directive : DIR_NONE;
  const MemberDirective* md = member_directive(n);
  if (is_carried_out(n)) {
    dispatch_operation(as, st);
  } else if (md || n == DIR_ENDSTRUCT) {
    if (st.has_local_label) report_message(as, MSG_ILLEGAL_USE_OF_LOCAL_LABEL);
    if (!md) {
      end_line(as, st, d);
      return true;
    }
    member_line(as, st, d, *md);
  } else {
    illegal_member(as, st);
  }
  return false;
}

// Reads the body up to its .endstruct, a .end or the end of the input. Each
// line is a whole statement of its own, with a record of its own, listed
// as it ends.
void read_body(Assembler& as, Definition& d) {
  for (;;) {
    fetch_line(as);
    if (as.pass.end_of_source) return;
    Statement st = begin_statement(as);
    bool ended = false;
    if (line_has_statement(as)) {
      read_label_field(as, st);
      ended = body_statement(as, st, d);
      check_trailing_operands(as);
    }
    end_statement(as, st);
    if (ended || as.pass.end_seen) return;
  }
}

// [start]: absolute, and in pass 2 also defined where it stands, or 0.
uint32_t start_offset(Assembler& as) {
  next_token(as);
  if (as.scan.token_kind == TOK_END) return 0;
  ExprValue e;
  eval_expression(as, e, false, REAL_MODE_INTEGER);
  if ((e.kind & EXPR_ABS) && (as.pass.pass_one || e.defined)) return e.value;
  report_message(as, MSG_W_IMMEDIATE_OPERAND_NOT_ABSOLUTE);
  return 0;
}

// The tag on the .struct line. Pass 1 enters it as an absolute symbol; a
// name already taken leaves the structure without a tag symbol, and pass 2
// reports it. Pass 2 checks the symbol it finds.
Symbol* begin_tag(Assembler& as, const std::string& name) {
  if (as.pass.pass_one) {
    Symbol* s = new_symbol(as, name);
    s->state = SYM_DEFINED;
    s->flags = F_ABSOLUTE | F_DEFINED_THIS_PASS;
    s->width = 16;
    return insert_symbol(as, s) ? s : nullptr;
  }
  Symbol* s = find_symbol(as, LOOKUP_DEFINE, name);
  return check_definition(as, *s, s->value) ? s : nullptr;
}

// A tagged definition's member list: pass 1 starts one, pass 2 takes the
// one pass 1 made for the same definition.
MemberList* definition_list(StructState& st, bool pass_one) {
  if (pass_one || st.next_definition >= st.definitions.size()) {
    st.definitions.emplace_back();
    st.next_definition = st.definitions.size();
    return &st.definitions.back();
  }
  return &st.definitions[st.next_definition++];
}

// The structure ends: pass 1 makes a tag of a structure that ends past
// offset 0; in either pass the tag is complete from here on.
void end_definition(Assembler& as, const Definition& d) {
  Symbol* tag = d.tag;
  if (!tag) return;
  if (as.pass.pass_one && d.offset != 0) {
    tag->flags |= F_STRUCT_TAG;
    tag->value = d.offset;
    tag->members = d.list->members.empty() ? nullptr : d.list;
  }
  if (tag->flags & F_STRUCT_TAG) as.structs.complete_tags.insert(tag);
}

}  // namespace

void directive_struct(Assembler& as, Statement& st) {
  Definition d;
  d.start = start_offset(as);
  d.offset = d.start;
  if (st.has_label) {
    st.has_label = false;
    d.list = definition_list(as.structs, as.pass.pass_one);
    d.tag = begin_tag(as, st.label_name.str());
  }
  check_trailing_operands(as);
  ExprValue shown = offset_value(d.start);
  st.form = FORM_VALUE;
  list_statement(as, st, &shown);
  end_statement(as, st);
  read_body(as, d);
  end_definition(as, d);
  // The statement loop ends the last line read as well: it is done with,
  // its listing and its message included.
  end_scan(as.scan);
}

void directive_endstruct(Assembler& as, Statement&) {
  report_message(as, MSG_UNEXPECTED_ENDSTRUCT_DIRECTIVE_ENCOUNTERED);
}

// label .tag tagname: pass 1 gives the label the tag's layout (the label is
// defined elsewhere, by .bss for instance); pass 2 reports what is wrong.
void directive_tag(Assembler& as, Statement& st) {
  ScanState& s = as.scan;
  bool pass_one = as.pass.pass_one;
  bool labelled = st.has_label;
  st.has_label = false;
  next_token(as);
  if (s.token_kind == TOK_END) {
    if (!pass_one) report_message(as, MSG_MISSING_STRUCTURE_TAG);
    return;
  }
  const Symbol* tag = s.token_kind == TOK_IDENT ? find_symbol(as, LOOKUP_USE, s.token_text) : nullptr;
  if (!complete_tag(as, tag)) {
    if (!pass_one) report_message(as, MSG_UNDEFINED_STRUCTURE_TAG);
    return;
  }
  if (!labelled) {
    if (!pass_one) report_message(as, MSG_LABEL_REQUIRED);
    return;
  }
  Symbol* label = find_symbol(as, LOOKUP_USE, st.label_name);
  if (!pass_one) {
    if (label->state == SYM_REFERENCED) report_message(as, MSG_UNDEFINED_SYMBOL);
    return;
  }
  if (!label) {
    label = new_symbol(as, st.label_name);
    label->state = SYM_REFERENCED;
    label->width = 16;
    insert_symbol(as, label);
  }
  label->members = tag->members;
}

// symbol.member.member ...: each name is looked up in the layout the one
// before it selected. A tag alone stands for its first member's offset.
MemberSelection select_members(Assembler& as, const Symbol& symbol) {
  ScanState& s = as.scan;
  MemberSelection sel;
  const MemberList* layout = symbol.members;
  while (s.current_char == '.' && s.char_class == CLASS_OTHER) {
    next_char(as);
    next_token(as);
    const Member* m = s.token_kind == TOK_IDENT && layout ? layout->find(s.token_text.str()) : nullptr;
    if (!m) {
      report_message(as, MSG_UNDEFINED_STRUCTURE_MEMBER);
      break;
    }
    sel.sum += m->offset;
    layout = m->member_tag;
  }
  const MemberList* own = symbol.members;
  bool tag_alone = (symbol.flags & F_STRUCT_TAG) && sel.sum == 0 && own && !own->members.empty();
  if (tag_alone) sel.tag_base = own->members.front().offset;
  return sel;
}
