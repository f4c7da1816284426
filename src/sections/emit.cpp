// Emit operations: bytes and words into the current section's raw data,
// relocation and line-number entries into its stores. Only pass 2 keeps
// anything; pass 1 only moves the location counter.
#include "sections/emit.h"

#include <algorithm>

#include "driver/assembler.h"
#include "expr/expr_value.h"
#include "sections/relocations.h"

namespace {

bool run_has_errors(const Assembler& as) {
  return as.diag.error_count > 0 || (as.diag.pending && (as.diag.pending_code >> 8) != 0);
}

// The section that takes relocation and line-number entries now: the
// current one in pass 2, else none.
Section* recording_section(Assembler& as) { return as.pass.pass_one ? nullptr : as.sections.current_section; }

void record_line(Assembler& as, uint32_t addr, uint16_t lnno) {
  Section* section = recording_section(as);
  if (!section) return;
  append_line_entry(*section, {addr, lnno});
  ++as.sections.lines_since_function;
}

// Pass 2: the current section's data ends at the location counter, so
// what is emitted now is appended.
bool appends(const Assembler& as, const Section& s) {
  uint32_t start = section_start(as, s);
  uint32_t counter = as.sections.location_counter;
  return counter >= start && counter - start == s.object.raw.size();
}

}  // namespace

void emit_byte(Assembler& as, uint8_t b) {
  SectionState& st = as.sections;
  if (!as.pass.pass_one) {
    Section& s = *st.current_section;
    uint32_t start = section_start(as, s);
    if (st.location_counter >= start) {
      RawData& raw = s.object.raw;
      uint64_t offset = st.location_counter - start;
      if (offset < raw.size()) {
        raw.set_byte(offset, b);
      } else {
        if (raw.size() < offset && !run_has_errors(as)) {
          // Room the counter passed over reads as zeros. Only an error can
          // make the counter jump (and then no object file is written), so a
          // jump after an error is not filled: it could span gigabytes.
          static constexpr uint8_t zeros[256] = {};
          while (raw.size() < offset) {
            raw.append(as.host, section_name_view(s), zeros,
                       static_cast<size_t>(std::min<uint64_t>(256, offset - raw.size())));
          }
        }
        raw.append_byte(as.host, [&s] { return section_name_view(s); }, b);
      }
    }
  }
  ++st.location_counter;
}

void emit_zeros(Assembler& as, uint32_t count) {
  static constexpr uint8_t zeros[4096] = {};
  SectionState& st = as.sections;
  if (as.pass.pass_one) {
    st.location_counter += count;
    return;
  }
  while (count > 0) {
    Section& s = *st.current_section;
    if (appends(as, s)) {
      auto n = static_cast<uint32_t>(std::min<uint64_t>(count, sizeof zeros));
      s.object.raw.append(as.host, section_name_view(s), zeros, n);
      st.location_counter += n;
      count -= n;
    } else {
      // Below the section's start, over bytes already held or after a gap.
      emit_byte(as, 0);
      --count;
    }
  }
}

void emit_words(Assembler& as, const uint16_t* words, int count) {
  SectionState& st = as.sections;
  if (!as.pass.pass_one && appends(as, *st.current_section)) {
    // The usual case, settled once for every byte.
    Section& s = *st.current_section;
    s.object.raw.append_words(as.host, [&s] { return section_name_view(s); }, words, static_cast<size_t>(count));
    st.location_counter += 2 * static_cast<uint32_t>(count);
    return;
  }
  for (int k = 0; k < count; ++k) {
    emit_byte(as, static_cast<uint8_t>(words[k] & 0xFF));
    emit_byte(as, static_cast<uint8_t>(words[k] >> 8));
  }
}

void emit_word(Assembler& as, uint16_t w) { emit_words(as, &w, 1); }

void emit_value(Assembler& as, const ExprValue& value) {
  if (value.width > 8) {
    if (!(value.kind & (EXPR_ABS | EXPR_REAL))) add_relocation(as, value, 0, R_RELWORD);
    emit_word(as, static_cast<uint16_t>(value.value));
  } else {
    if (!(value.kind & EXPR_ABS)) add_relocation(as, value, 0, R_RELBYTE);
    emit_byte(as, static_cast<uint8_t>(value.value));
  }
}

void add_relocation(Assembler& as, const ExprValue& value, int16_t offset, uint16_t type) {
  if (value.kind & (EXPR_ABS | EXPR_REAL)) return;
  Section* section = recording_section(as);
  if (!section) return;
  Relocation r;
  r.vaddr = as.sections.location_counter + static_cast<uint32_t>(static_cast<int32_t>(offset));
  r.type = type;
  bool by_symbol = (value.kind & (EXPR_EXTERN | EXPR_LOAD)) != 0;
  r.to_section = !by_symbol;
  r.symbol = by_symbol ? value.symbol : nullptr;
  r.section = by_symbol ? nullptr : value.section;
  append_relocation(*section, r);
}

void add_line_entry(Assembler& as, uint32_t address, uint32_t line) {
  // The line field has 16 bits and 0 in it marks a function's start, so a
  // line outside 1 to 65535 gets no entry: cut to 16 bits it would read as
  // another line, or as a function start (70000 would be 4464, 65536 would
  // be 0).
  if (line == 0 || line > MAX_LINE_NUMBER) return;
  record_line(as, address, static_cast<uint16_t>(line));
}

void add_function_line_entry(Assembler& as, uint32_t symbol_index) {
  as.sections.lines_since_function = 0;
  record_line(as, symbol_index, 0);
}
