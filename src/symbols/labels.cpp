// Label definition in both passes.
#include "symbols/labels.h"

#include "coff/object_symbols.h"
#include "driver/assembler.h"
#include "listing/format.h"

namespace {

// Pass 2 defines the labels in the order pass 1 made their symbols, and the
// store keeps symbols one after the other in that order: the few made
// after `s` are loaded now, so that the labels that follow find them in
// the cache. A load past the end of the store's memory is only a hint.
void prefetch_following_symbols(const Symbol* s) {
  constexpr size_t AHEAD = 4;
  uintptr_t from = reinterpret_cast<uintptr_t>(s + 1);
  for (uintptr_t at = from; at < from + AHEAD * sizeof(Symbol); at += 64) {
    __builtin_prefetch(reinterpret_cast<const void*>(at));
  }
}

}  // namespace

void define_label(Assembler& as, std::string_view name, uint32_t address, Section* section) {
  if (as.pass.pass_one) {
    bool added;
    Symbol* s = find_or_add_symbol(as, name, added);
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
  Symbol* s = find_symbol(as, LOOKUP_DEFINE, name);
  prefetch_following_symbols(s);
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

void define_statement_label(Assembler& as) {
  StatementState& st = as.stmt;
  if (st.has_local_label) {
    st.has_local_label = false;
    define_local_label(as, st.label_name[1] - '0');
    return;
  }
  st.has_label = false;
  define_label(as, st.label_name, as.sections.location_counter, as.sections.current_section);
}
