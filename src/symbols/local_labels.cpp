// Local-label records, blocks and lookups.
#include "symbols/local_labels.h"

#include "driver/assembler.h"

namespace {

uint16_t current_section_number(const Assembler& as) {
  return as.sections.current_section ? as.sections.current_section->number : 0;
}

}  // namespace

void define_local_label(Assembler& as, int digit) {
  std::vector<LocalLabel>& list = as.local_labels.lists[static_cast<size_t>(digit)];
  uint16_t section = current_section_number(as);
  uint32_t lc = as.sections.location_counter;
  if (as.pass.pass_one) {
    list.push_back({section, as.local_labels.current_block_start, 0, lc});
    return;
  }
  for (size_t i = list.size(); i-- > 0;) {
    const LocalLabel& r = list[i];
    if (r.section_number != section || r.value != lc) continue;
    if (i > 0) {
      // A digit may be defined once per block; an empty block cannot
      // hold two definitions that a reference could tell apart anyway.
      const LocalLabel& older = list[i - 1];
      if (older.block_start == r.block_start && older.block_end == r.block_end &&
          older.section_number == r.section_number && r.block_start != r.block_end) {
        report_message(as, MSG_LOCAL_LABEL_MULTIPLY_DEFINED_IN_BLOCK);
      }
    }
    return;
  }
  report_message(as, MSG_PASS1_PASS2_OPERAND_CONFLICT);
}

uint32_t local_label_value(Assembler& as, int digit) {
  if (as.pass.pass_one) return 0;
  const std::vector<LocalLabel>& list = as.local_labels.lists[static_cast<size_t>(digit)];
  uint16_t section = current_section_number(as);
  uint32_t lc = as.sections.location_counter;
  for (size_t i = list.size(); i-- > 0;) {
    const LocalLabel& r = list[i];
    if (r.section_number == section && r.block_start <= lc && lc < r.block_end) return r.value;
  }
  report_message(as, MSG_LOCAL_LABEL_NOT_DEFINED_IN_BLOCK);
  return 0;
}

void close_local_block(Assembler& as) {
  if (!as.pass.pass_one) return;
  LocalLabelState& st = as.local_labels;
  uint16_t section = current_section_number(as);
  uint32_t lc = as.sections.location_counter;
  for (std::vector<LocalLabel>& list : st.lists) {
    // The records of the open block are the newest of each list.
    for (size_t i = list.size(); i-- > 0 && list[i].block_start == st.current_block_start;) {
      if (list[i].section_number == section) list[i].block_end = lc;
    }
  }
  st.current_block_start = lc;
}

void directive_newblock_pass1(Assembler& as) { close_local_block(as); }
