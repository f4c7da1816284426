// Emit operations: bytes and words into the current section's raw data, and
// symbols into the object file's symbol table.
#include "coff/emit.h"

#include "coff/object_symbols.h"
#include "driver/assembler.h"
#include "sections/relocations.h"

namespace {

bool run_has_errors(const Assembler& as) {
  return as.diag.error_count > 0 || (as.diag.pending && (as.diag.pending_code >> 8) != 0);
}

}  // namespace

void emit_byte(Assembler& as, uint8_t b) {
  SectionState& st = as.sections;
  if (!as.pass.pass_one && st.location_counter >= section_start(as, *st.current_section)) {
    Section& s = *st.current_section;
    RawData& raw = s.object.raw;
    uint64_t offset = st.location_counter - section_start(as, s);
    if (offset < raw.size()) {
      raw.set_byte(offset, b);
    } else if (raw.size() < offset && !run_has_errors(as)) {
      // Room the counter passed over reads as zeros. Only an error can make
      // the counter jump (and then no object file is written), so a jump
      // after an error is not filled: it could span gigabytes.
      static constexpr uint8_t zeros[256] = {};
      while (raw.size() < offset) {
        raw.append(as.host, section_name(s), zeros, static_cast<size_t>(std::min<uint64_t>(256, offset - raw.size())));
      }
      raw.append(as.host, section_name(s), &b, 1);
    } else {
      raw.append(as.host, section_name(s), &b, 1);
    }
  }
  ++st.location_counter;
}

void emit_word(Assembler& as, uint16_t w) {
  emit_byte(as, static_cast<uint8_t>(w & 0xFF));
  emit_byte(as, static_cast<uint8_t>(w >> 8));
}

void emit_value(Assembler& as, const ExprValue& value) {
  if (value.width > 8) {
    if (!(value.kind & (EXPR_ABS | EXPR_REAL))) add_relocation(as, value, 0, R_RELWORD);
    emit_word(as, static_cast<uint16_t>(value.value));
  } else {
    if (!(value.kind & EXPR_ABS)) add_relocation(as, value, 0, R_RELBYTE);
    emit_byte(as, static_cast<uint8_t>(value.value));
  }
}

void enter_object_symbol(Assembler& as, Symbol& symbol, uint32_t value, int section_number, uint8_t storage_class) {
  if (as.pass.pass_one) return;
  write_named_symbol(as, symbol, value, static_cast<int16_t>(section_number), storage_class);
}
