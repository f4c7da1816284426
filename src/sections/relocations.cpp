// Recording relocation and line-number entries into the current section
// in pass 2, within the per-section limits.
#include "sections/relocations.h"

#include "driver/assembler.h"
#include "driver/fatal.h"
#include "expr/expr_value.h"
#include "listing/format.h"

void add_relocation(Assembler& as, const ExprValue& value, int16_t offset, uint16_t type) {
  if (value.kind & (EXPR_ABS | EXPR_REAL)) return;
  Section* section = as.sections.current_section;
  if (!section || as.pass.pass_one) return;
  std::vector<Relocation>& relocs = section->object.relocs;
  if (relocs.size() >= MAX_RELOCATIONS) {
    throw FatalError{
        strprintf("Section %8s contains too many relocation entries, aborting\n", section_name(*section).c_str())};
  }
  Relocation r;
  r.vaddr = as.sections.location_counter + static_cast<uint32_t>(static_cast<int32_t>(offset));
  r.type = type;
  bool by_symbol = (value.kind & (EXPR_EXTERN | EXPR_LOAD)) != 0;
  r.to_section = !by_symbol;
  r.symbol = by_symbol ? value.symbol : nullptr;
  r.section = by_symbol ? nullptr : value.section;
  relocs.push_back(r);
}

namespace {

void append_line(Assembler& as, uint32_t addr, uint16_t lnno) {
  Section* section = as.sections.current_section;
  if (!section || as.pass.pass_one) return;
  std::vector<LineEntry>& lines = section->object.lines;
  if (lines.size() >= MAX_LINE_ENTRIES) {
    throw FatalError{
        strprintf("Section %8s contains too many line number entries, aborting\n", section_name(*section).c_str())};
  }
  lines.push_back({addr, lnno});
  ++as.coff.lines_since_function;
}

}  // namespace

void add_line_entry(Assembler& as, uint32_t address, uint32_t line) {
  // The entry's line field has 16 bits; longer files keep the low bits.
  append_line(as, address, static_cast<uint16_t>(line));
}

void add_function_line_entry(Assembler& as, uint32_t symbol_index) { append_line(as, symbol_index, 0); }

uint32_t section_line_count(const Assembler& as) {
  const Section* section = as.sections.current_section;
  return section ? static_cast<uint32_t>(section->object.lines.size()) : 0;
}
