// Sections and their location counters. The location counter of the
// current section lives in SectionState and is saved into the section's
// s_size field whenever another section is selected.
#include "sections/section.h"

#include <algorithm>
#include <cstring>

#include "driver/assembler.h"
#include "sections/emit.h"

namespace {

// The flags a new section receives, by kind.
constexpr uint16_t kind_flags[] = {SECTION_FLAG_TEXT, SECTION_FLAG_DATA, SECTION_FLAG_DATA, SECTION_FLAG_BSS};

// The array starts zeroed, so short names are padded, and longer ones are cut: "abcdefghij" and
// "abcdefghXY" both become "abcdefgh".
std::array<char, SECTION_NAME_LENGTH> padded_name(std::string_view name) {
  std::array<char, SECTION_NAME_LENGTH> out{};
  std::copy_n(name.begin(), std::min(name.size(), out.size()), out.begin());
  return out;
}

// name_key copies the whole name field into one integer, so equal keys mean equal names. The
// number depends on the host's byte order and serves for lookup in memory.
static_assert(SECTION_NAME_LENGTH == sizeof(uint64_t));
uint64_t name_key(const std::array<char, SECTION_NAME_LENGTH>& name) {
  uint64_t key = 0;
  std::memcpy(&key, name.data(), sizeof key);
  return key;
}

Section* create_section(Assembler& as, SectionKind kind, std::string_view name) {
  SectionState& st = as.sections;
  // A deque keeps its elements in place when it grows at the back, which keeps the pointers in
  // by_name and current_section valid.
  Section& s = st.sections.emplace_back();
  s.kind = kind;
  s.number = static_cast<uint16_t>(st.sections.size());
  s.s_flags = kind_flags[kind];
  s.s_name = padded_name(name);
  st.by_name.emplace(name_key(s.s_name), &s);
  if (as.options.absolute_mode) {
    // Searching from the back lets the newest .setsect for a name win.
    for (auto it = st.pending_origins.rbegin(); it != st.pending_origins.rend(); ++it) {
      if (it->first == name) {
        s.origin = it->second;
        break;
      }
    }
  }
  return &s;
}

// Makes `target` current; a section created by this selection starts at
// its absolute-mode origin.
void switch_to(Assembler& as, Section* target, bool created) {
  SectionState& st = as.sections;
  // Saving comes before loading, so selecting the section that is already current writes its
  // counter out and reads the same value back.
  if (st.current_section) save_section_state(as);
  st.location_counter = target->s_size;
  // A new section has s_size 0 and still needs its origin. For an existing one s_size already
  // includes it, and adding it again would count it twice.
  if (created && as.options.absolute_mode) st.location_counter += target->origin;
  st.current_section = target;
}

}  // namespace

std::string section_name(const Section& s) { return std::string(section_name_view(s)); }

std::string_view section_name_view(const Section& s) {
  const char* begin = s.s_name.data();
  // A name of 8 characters has no terminating zero, so the search must stop at the field's size.
  return std::string_view(begin, strnlen(begin, s.s_name.size()));
}

bool section_name_matches(const Section& s, std::string_view name) { return s.s_name == padded_name(name); }

Section* find_section(SectionState& st, std::string_view name) {
  auto it = st.by_name.find(name_key(padded_name(name)));
  return it == st.by_name.end() ? nullptr : it->second;
}

uint32_t section_start(const Assembler& as, const Section& s) {
  return as.options.absolute_mode ? s.origin : s.s_paddr;
}

void select_section(Assembler& as, SectionKind kind, std::string_view name) {
  SectionState& st = as.sections;
  if (kind == SECTION_TEXT || (kind == SECTION_NAMED && name == ".text")) {
    // .text is always the first section; only the first call of pass 1 makes it.
    bool created = st.sections.empty();
    Section* text = created ? create_section(as, SECTION_TEXT, name) : &st.sections.front();
    switch_to(as, text, created);
    return;
  }
  // With the kind changed, .sect ".data" matches the existing section and reports no conflict;
  // .usect ".data" still does.
  if (kind == SECTION_NAMED && name == ".data") kind = SECTION_DATA;
  Section* target = find_section(st, name);
  bool created = target == nullptr;
  if (created) {
    target = create_section(as, kind, name);
  } else if (target->kind != kind) {
    report_message(as, MSG_CONFLICTS_WITH_PREVIOUS_SECTION_DEFINITION);
  }
  switch_to(as, target, created);
}

void restore_section(Assembler& as, Section* target) { switch_to(as, target, false); }

// Needs a current section. Until this runs, that section's s_size and counts can lag behind the
// live state.
void save_section_state(Assembler& as) {
  Section* s = as.sections.current_section;
  s->s_size = as.sections.location_counter;
  s->s_nreloc = static_cast<uint16_t>(s->object.relocs.size());
  s->s_nlnno = static_cast<uint16_t>(s->object.lines.size());
}

void flush_field(Assembler& as) {
  Section* s = as.sections.current_section;
  if (s->field_bits == 0) return;
  bool one_byte = s->field_bits <= 8;
  // Pass 1 counts the bytes that pass 2 emits, so labels get the same addresses: 5 pending bits
  // take one byte, 12 take two.
  if (as.pass.pass_one) {
    as.sections.location_counter += one_byte ? 1 : 2;
  } else if (one_byte) {
    emit_byte(as, static_cast<uint8_t>(s->field_word));
  } else {
    emit_word(as, s->field_word);
  }
  s->field_word = 0;
  s->field_bits = 0;
}

void align_even(Assembler& as) {
  // The flush can change the parity, so it comes first: 12 pending bits at 1005h move the counter
  // to 1007h, and one zero byte brings it to 1008h.
  flush_field(as);
  if ((as.sections.location_counter & 1) == 0) return;
  if (as.pass.pass_one) {
    ++as.sections.location_counter;
  } else {
    emit_byte(as, 0);
  }
}

namespace {

void begin_pass1_sections(Assembler& as) {
  as.sections.location_counter = 0;
  select_section(as, SECTION_TEXT, ".text");
  select_section(as, SECTION_DATA, ".data");
  select_section(as, SECTION_UNINIT, ".bss");
  select_section(as, SECTION_TEXT, ".text");
}

void begin_pass2_sections(Assembler& as) {
  SectionState& st = as.sections;
  for (Section& s : st.sections) {
    s.field_bits = 0;
    s.field_word = 0;
    s.s_paddr = s.s_vaddr = 0;
    // .setsect stores origins in pass 1 only, so the reset has to put them back here.
    s.s_size = as.options.absolute_mode ? s.origin : 0;
  }
  // The select_section below saves the counter into the section being left. Without this reload it
  // would write the end address of pass 1 over the s_size just reset.
  st.location_counter = st.current_section ? st.current_section->s_size : 0;
  st.value_log.rewind();
  select_section(as, SECTION_TEXT, ".text");
}

}  // namespace

void begin_sections_pass(Assembler& as) {
  if (as.pass.pass_one) {
    begin_pass1_sections(as);
  } else {
    begin_pass2_sections(as);
  }
}

// Each counter is reloaded from s_size, so the current section's must have been saved before the
// call.
void finish_sections(Assembler& as) {
  SectionState& st = as.sections;
  Section* current = st.current_section;
  for (Section& s : st.sections) {
    if (s.kind == SECTION_UNINIT) continue;
    // A .field word still pending goes into its own section.
    st.current_section = &s;
    st.location_counter = s.s_size;
    flush_field(as);
    save_section_state(as);
  }
  st.current_section = current;
  // The flush may have advanced this section too, so its counter is read back from s_size.
  if (current) st.location_counter = current->s_size;
}

uint8_t section_byte(const Assembler& as, uint32_t address) {
  const Section* s = as.sections.current_section;
  if (!s) return 0;
  uint32_t offset = address - section_start(as, *s);
  // Below the start the subtraction has wrapped: 0FFFh - 1000h gives FFFFFFFFh, which must not
  // reach byte_at.
  if (address < section_start(as, *s)) return 0;
  return s->object.raw.byte_at(offset);
}

// The newest .setsym for a name wins. The pointer refers into the vector, so adding another entry
// can invalidate it.
const uint32_t* absolute_symbol_value(const SectionState& st, std::string_view name) {
  for (auto it = st.absolute_symbols.rbegin(); it != st.absolute_symbols.rend(); ++it) {
    if (it->first == name) return &it->second;
  }
  return nullptr;
}
