// Symbol and operation lookup with the rules of the two passes, and the
// names entered at start-up.
#include "symbols/symbol_table.h"

#include <cctype>

#include "driver/assembler.h"

std::string symbol_key(const Assembler& as, std::string_view name) {
  std::string key(name);
  if (!as.options.case_sensitive) fold_upper(key);
  return key;
}

Symbol* new_symbol(Assembler& as, std::string_view name) {
  Symbol& s = as.symbols.symbol_store.emplace_back();
  s.name = symbol_key(as, name);
  return &s;
}

namespace {

NameKey symbol_lookup_key(const Assembler& as, NameRef name) {
  return as.options.case_sensitive ? exact_key(name) : upper_key(name, as.symbols.fold_buffer);
}

// A fresh record of a name just found missing, linked in under its key.
Symbol* add_symbol(Assembler& as, NameKey key) {
  Symbol& s = as.symbols.symbol_store.emplace_back();
  s.name.assign(key.text);
  as.symbols.symbol_table.link(&s, key);
  return &s;
}

}  // namespace

void prefetch_symbol(const Assembler& as, NameRef name) {
  as.symbols.symbol_table.prefetch(symbol_lookup_key(as, name));
}

bool is_symbol_of(const Assembler& as, const Symbol& s, NameRef name) {
  if (name.text().size() > SHORT_NAME) return is_key_name(s.name, symbol_lookup_key(as, name));
  // A short name is compared by its words alone, so its hash is not worked out.
  NameKey key{name.text(), 0, name_words(name)};
  if (!as.options.case_sensitive) {
    bool lower = false;
    key.words = {fold_word(key.words.first, lower), fold_word(key.words.rest, lower)};
  }
  return is_key_name(s.name, key);
}

Symbol* find_or_add_symbol(Assembler& as, NameRef name, bool& added) {
  NameKey key = symbol_lookup_key(as, name);
  Symbol* s = as.symbols.symbol_table.find(key);
  added = s == nullptr;
  return s ? s : add_symbol(as, key);
}

namespace {

// Pass 2's work beyond marking a use: a name still unknown becomes a
// symbol referenced only, and a cross-reference record is added.
[[gnu::noinline]] Symbol* note_pass2_lookup(Assembler& as, LookupMode mode, NameRef name, Symbol* s) {
  if (!s) {
    s = add_symbol(as, symbol_lookup_key(as, name));
    s->state = SYM_REFERENCED;
    s->width = 16;
  }
  if (mode == LOOKUP_USE) s->flags |= F_USED;
  if (as.options.cross_reference && s->state != SYM_PREDEFINED) {
    Xref& x = as.symbols.xref_store.emplace_back();
    x.next = s->xrefs;
    x.file_letter = as.source.input.top().file_letter;
    x.line = as.source.input.top().line;
    x.is_definition = mode == LOOKUP_DEFINE;
    s->xrefs = &x;
  }
  return s;
}

}  // namespace

// Pass 2's rarer work is done apart, so that the common lookup stays small
// enough to be inlined where terms are read.
Symbol* find_symbol(Assembler& as, LookupMode mode, NameRef name) {
  Symbol* s = as.symbols.symbol_table.find(symbol_lookup_key(as, name));
  if (as.pass.pass_one) return s;
  if (!s || as.options.cross_reference) return note_pass2_lookup(as, mode, name, s);
  if (mode == LOOKUP_USE) s->flags |= F_USED;
  return s;
}

bool insert_symbol(Assembler& as, Symbol* symbol) {
  if (as.symbols.symbol_table.find(symbol->name)) {
    report_message(as, MSG_DUPLICATE_DEFINITION);
    return false;
  }
  as.symbols.symbol_table.link(symbol);
  return true;
}

namespace {

// The lookup in the table itself, remembered in `recent` for a short name.
[[gnu::noinline]] Operation* find_operation_in_table(const SymbolState& st, NameRef name,
                                                     RecentNames<Operation>::Entry* recent) {
  Operation* found = st.operation_table.find(upper_key(name, st.fold_buffer));
  if (recent) *recent = {name_words(name), st.operation_table.generation(), found, name.text().size()};
  return found;
}

}  // namespace

Operation* find_operation(const SymbolState& st, NameRef name) {
  size_t size = name.text().size();
  if (size > SHORT_NAME) return find_operation_in_table(st, name, nullptr);
  NameWords words = name_words(name);
  RecentNames<Operation>::Entry& recent = st.recent_operations.entry(words, size);
  if (recent.holds(words, size, st.operation_table.generation())) return recent.record;
  return find_operation_in_table(st, name, &recent);
}

void insert_operation(SymbolState& st, Operation* record) { st.operation_table.link(record); }

Operation* new_operation(SymbolState& st, std::string_view name, EntryKind kind) {
  Operation& op = st.operation_store.emplace_back();
  op.name = std::string(name);
  fold_upper(op.name);
  op.entry_kind = kind;
  return &op;
}

void add_directive(SymbolState& st, std::string_view name, DirectiveNumber number) {
  Operation* op = new_operation(st, name, ENTRY_DIRECTIVE);
  op->directive = number;
  insert_operation(st, op);
}

void add_instruction(SymbolState& st, std::string_view name, InstrClass iclass, uint16_t opcode) {
  Operation* op = new_operation(st, name, ENTRY_INSTRUCTION);
  op->iclass = iclass;
  op->opcode = opcode;
  insert_operation(st, op);
}

void add_builtin(SymbolState& st, std::string_view name, int handler, uint8_t style) {
  Operation* op = new_operation(st, name, ENTRY_BUILTIN);
  op->builtin = handler;
  op->builtin_style = style;
  insert_operation(st, op);
}

void add_register(Assembler& as, std::string_view name, uint32_t number, uint32_t reg_class) {
  std::string upper(name);
  fold_upper(upper);
  for (const std::string& spelling : {std::string(name), upper}) {
    Symbol& s = as.symbols.symbol_store.emplace_back();
    s.name = spelling;  // registers are entered before -c is read, so never folded
    s.state = SYM_PREDEFINED;
    s.flags = F_REGISTER | F_ABSOLUTE;
    s.value = number;
    s.aux = reg_class;
    s.width = 0;
    if (as.symbols.symbol_table.find(s.name)) {
      as.symbols.symbol_store.pop_back();  // a name already upper case: one record
      continue;
    }
    as.symbols.symbol_table.link(&s);
  }
}

namespace {

// "name", "name=value" or "name:value"; a value that does not start with a
// digit counts as 1. The number is taken as a 16-bit signed value.
void split_predefinition(std::string_view text, std::string_view& name, uint32_t& value) {
  size_t sep = text.find('=');
  if (sep == std::string_view::npos) sep = text.find(':');
  value = 1;
  if (sep == std::string_view::npos) {
    name = text;
    return;
  }
  name = text.substr(0, sep);
  std::string_view rest = text.substr(sep + 1);
  if (rest.empty() || !std::isdigit(static_cast<unsigned char>(rest[0]))) return;
  uint32_t n = 0;
  for (char c : rest) {
    if (!std::isdigit(static_cast<unsigned char>(c))) break;
    n = n * 10 + static_cast<uint32_t>(c - '0');
  }
  value = static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(n & 0xFFFF)));
}

}  // namespace

void begin_symbols_pass(Assembler& as) {
  as.symbols.label_trail_next = 0;
  if (as.pass.pass_one) as.symbols.label_trail.clear();
  if (!as.pass.pass_one) {
    for (Symbol& s : as.symbols.symbol_store) {
      if (s.state & SYM_DEFINED) s.flags &= static_cast<uint16_t>(~F_DEFINED_THIS_PASS);
    }
  }
  define_predefinitions(as);
}

void define_predefinitions(Assembler& as) {
  for (const std::string& text : as.options.predefines) {
    std::string_view name;
    uint32_t value;
    split_predefinition(text, name, value);
    Symbol* s = find_symbol(as, LOOKUP_DEFINE, name);
    if (!s) {
      s = new_symbol(as, name);
      s->state = SYM_DEFINED;
      s->width = 16;
      s->flags |= F_ABSOLUTE;
      insert_symbol(as, s);
    }
    s->value = value;
    s->negative = static_cast<int32_t>(value) < 0;
    s->flags |= F_DEFINED_THIS_PASS;
  }
}
