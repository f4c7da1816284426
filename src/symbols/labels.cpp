// Label definition in both passes.
#include "symbols/labels.h"

#include "base/format.h"
#include "base/format.h"
#include "driver/assembler.h"
#include "driver/statement_record.h"
#include "sections/object_symbols.h"

namespace {

// Pass 2's symbol of a label: the next one of pass 1's trail when it is
// the record of the name (the passes define the same labels in the same
// order, unless conditional assembly or a changed copy file makes them
// differ), else the one a lookup finds. The trail's symbol a few labels on
// is loaded now, so that its label finds it in the cache. With a
// cross-reference every definition is looked up, which records it.
Symbol* pass2_label_symbol(Assembler& as, std::string_view name) {
  SymbolState& st = as.symbols;
  if (st.label_trail_next < st.label_trail.size() && !as.options.cross_reference) {
    constexpr size_t AHEAD = 4;
    if (st.label_trail_next + AHEAD < st.label_trail.size()) {
      const Symbol* ahead = st.label_trail[st.label_trail_next + AHEAD];
      __builtin_prefetch(ahead);
      __builtin_prefetch(reinterpret_cast<const char*>(ahead) + sizeof(Symbol) - 1);
    }
    Symbol* s = st.label_trail[st.label_trail_next];
    if (is_symbol_of(as, *s, name)) {
      ++st.label_trail_next;
      return s;
    }
  }
  return find_symbol(as, LOOKUP_DEFINE, name);
}

}  // namespace

void define_label(Assembler& as, std::string_view name, uint32_t address, Section* section) {
  if (as.pass.pass_one) {
    bool added;
    Symbol* s = find_or_add_symbol(as, name, added);
    as.symbols.label_trail.push_back(s);
    if (added) {
      s->state = SYM_DEFINED;
      s->width = 16;
    } else if ((s->state & ~SYM_EXTERNAL) == SYM_REFERENCED) {
      s->state = static_cast<uint8_t>((s->state & SYM_EXTERNAL) | SYM_DEFINED);
    } else {
      return;  // the first definition stands; pass 2 reports the conflict
    }
    s->value = address;
    s->negative = false;
    s->section = section;
    s->flags |= F_DEFINED_THIS_PASS;
    return;
  }
  Symbol* s = pass2_label_symbol(as, name);
  if (!(s->state & SYM_DEFINED)) {
    report_message(as, MSG_SYMBOL_USED_IN_BOTH_REF_AND_DEF);
    return;
  }
  if (s->flags & F_DEFINED_THIS_PASS) {
    report_message(as, MSG_DUPLICATE_DEFINITION);
    return;
  }
  if (as.options.coff_local_symbols && !(s->flags & F_IN_OBJECT) && !(s->state & SYM_EXTERNAL)) {
    enter_object_symbol(as, *s, address, section->number, C_LABEL);
  }
  if (s->value != address || s->section != section) {
    if (as.options.debug_mode) {
      as.say(strprintf("pass conflict, p1=%ld, p2=%ld\n", static_cast<long>(s->value), static_cast<long>(address)));
    }
    report_message(as, MSG_PASS1_PASS2_OPERAND_CONFLICT);
  }
  s->flags |= F_DEFINED_THIS_PASS;
}

void define_statement_label(Assembler& as, Statement& st) {
  if (st.has_local_label) {
    st.has_local_label = false;
    define_local_label(as, st.label_name[1] - '0');
    return;
  }
  st.has_label = false;
  define_label(as, st.label_name, as.sections.location_counter, as.sections.current_section);
}
