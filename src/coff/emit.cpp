// Emit operations into the current section's byte buffer.
#include "coff/emit.h"

#include "driver/assembler.h"

void emit_byte(Assembler& as, uint8_t b) {
  SectionState& st = as.sections;
  if (!as.pass.pass_one) {
    Section& s = *st.current_section;
    uint32_t offset = st.location_counter - section_start(as, s);
    if (offset < s.data.size()) {
      s.data[offset] = b;
    } else {
      s.data.push_back(b);
    }
  }
  ++st.location_counter;
}

void emit_word(Assembler& as, uint16_t w) {
  emit_byte(as, static_cast<uint8_t>(w & 0xFF));
  emit_byte(as, static_cast<uint8_t>(w >> 8));
}

void enter_object_symbol(Assembler&, Symbol& symbol, uint32_t, int, uint8_t) { symbol.flags |= F_IN_OBJECT; }
