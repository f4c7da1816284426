// Building the object symbol table: named entries for symbols, the class
// rules and links of debugging entries, the section, global and external
// entries made at the end of the run, and writing both lists and the
// string table. Entries are kept as stored, little-endian.
#include "sections/object_symbols.h"

#include "base/fatal.h"
#include "base/format.h"
#include "driver/assembler.h"
#include "sections/relocations.h"

// Stored byte by byte, so the result depends neither on the host's byte order nor on alignment:
// 0x1234 becomes 34 12. The caller must keep `at + 1` inside the entry.
void put16(CoffEntry& e, size_t at, uint16_t v) {
  e[at] = static_cast<uint8_t>(v);
  e[at + 1] = static_cast<uint8_t>(v >> 8);
}

void put32(CoffEntry& e, size_t at, uint32_t v) {
  put16(e, at, static_cast<uint16_t>(v));
  put16(e, at + 2, static_cast<uint16_t>(v >> 16));
}

uint16_t get16(const CoffEntry& e, size_t at) { return static_cast<uint16_t>(e[at] | (e[at + 1] << 8)); }

// The high half is widened before the shift; as a promoted int, a value of 0x8000 or more would be
// shifted into the sign bit.
uint32_t get32(const CoffEntry& e, size_t at) { return get16(e, at) | (static_cast<uint32_t>(get16(e, at + 2)) << 16); }

namespace {

// Kinds on the block stack. A function symbol pushes BLOCK_FUNCTION and its .bf pushes BLOCK_BODY
// above it, so .ef finds the body on top and the function just below.
enum BlockKind : int { BLOCK_FUNCTION = 1, BLOCK_BODY = 3 };

// Makes room for `needed` more entries in a list, or ends the run.
void reserve_entries(Assembler& as, const std::vector<CoffEntry>& list, size_t needed) {
  size_t total = list.size() + needed;
  // Exactly 72,000 entries are allowed. An entry and its auxiliary entry are counted together: at
  // 71,999 a pair is refused although one slot is left, so no entry is stored without its
  // auxiliary one.
  if (total <= MAX_COFF_ENTRIES) return;
  std::string text = strprintf(">> Too many symbols (%zu), aborting", total);
  if (as.options.coff_local_symbols) text += "  (Assemble without the -s option)\n";
  throw FatalError{text};
}

uint8_t numaux(const CoffEntry& e) { return e[N_NUMAUX]; }

// Appends the entry being built and, when it has one, its auxiliary entry.
uint32_t append_built(Assembler& as, std::vector<CoffEntry>& list) {
  CoffState& c = as.coff;
  reserve_entries(as, list, 1 + numaux(c.entry));
  uint32_t index = static_cast<uint32_t>(list.size());
  list.push_back(c.entry);
  // Only one auxiliary entry exists to append, so the count byte must be 0 or 1: symbol_records
  // steps through the list by that count.
  if (numaux(c.entry)) list.push_back(c.aux);
  return index;
}

int16_t current_section_number(const Assembler& as) {
  return as.sections.current_section ? static_cast<int16_t>(as.sections.current_section->number) : 0;
}

// Block entries stand at the current location and carry one auxiliary entry, which the closing
// entry's index arithmetic relies on.
void set_location(Assembler& as) {
  CoffEntry& e = as.coff.entry;
  put32(e, N_VALUE, as.sections.location_counter);
  put16(e, N_SCNUM, static_cast<uint16_t>(current_section_number(as)));
  e[N_NUMAUX] = 1;
}

bool top_is(const CoffState& c, int kind) { return !c.block_stack.empty() && c.block_stack.back().first == kind; }

// ".bb" and ".eb": a body block opens and closes.
void block_entry(Assembler& as, uint32_t count) {
  CoffState& c = as.coff;
  set_location(as);
  // The second character of the name tells .bb from .eb, so the name must already be in the entry;
  // anything but 'b' is taken as a close.
  if (c.entry[1] == 'b') {
    // The entry itself is appended at index `count` only after this returns, so its auxiliary
    // entry will be at count + 1.
    c.block_stack.emplace_back(BLOCK_BODY, count + 1);
    return;
  }
  if (!top_is(c, BLOCK_BODY)) {
    report_message(as, MSG_UNBALANCED_SYMBOL_TABLE_ENTRIES);
    return;
  }
  // The end index is that of the entry after the closing pair. With .bb at 4 and .eb at 6,
  // auxiliary entry 5 receives 8.
  put32(c.main_list[c.block_stack.back().second], X_ENDNDX, count + 2);
  c.block_stack.pop_back();
}

// ".bf" opens a function's body; ".ef" closes it and the function.
void function_block_entry(Assembler& as, uint32_t count) {
  CoffState& c = as.coff;
  set_location(as);
  if (c.entry[1] == 'b') {
    // Only a warning: the body is pushed all the same, so that the matching .ef still finds
    // something to close.
    if (!top_is(c, BLOCK_FUNCTION)) report_message(as, MSG_W_FUNCTION_SYM_REQUIRED_BEFORE_FUNC);
    c.block_stack.emplace_back(BLOCK_BODY, count + 1);
    return;
  }
  if (!top_is(c, BLOCK_BODY)) {
    report_message(as, MSG_UNBALANCED_SYMBOL_TABLE_ENTRIES);
    return;
  }
  // The reference stays valid because nothing is appended to the main list until this function has
  // returned.
  CoffEntry& bf = c.main_list[c.block_stack.back().second];
  put32(bf, X_ENDNDX, count + 2);
  // The .endfunc operands go into the .bf's auxiliary entry, so they must be stored before the .ef
  // entry is written.
  put32(bf, X_TAGNDX, c.endfunc_value2);
  put16(bf, X_NLINNO, static_cast<uint16_t>(as.sections.lines_since_function));
  put32(bf, X_LNNOPTR, c.endfunc_value3);
  c.block_stack.pop_back();
  // A .bf that came without a function symbol has no function beneath it; then only the body is
  // closed.
  if (top_is(c, BLOCK_FUNCTION)) {
    CoffEntry& fn = c.main_list[c.block_stack.back().second];
    put32(fn, X_ENDNDX, count + 2);
    // X_FSIZE has held the start address since function_entry: a start of 0x10 and a counter of
    // 0x30 leave a size of 0x20.
    put32(fn, X_FSIZE, as.sections.location_counter - get32(fn, X_FSIZE));
    c.block_stack.pop_back();
  }
}

// A symbol whose type is "function": it opens a function. Its auxiliary
// entry keeps the start address, replaced by the size at .ef, and the index
// its first line-number entry will have in the section (the caller adds
// that entry next), made a file offset when the layout is known.
void function_entry(Assembler& as, uint32_t count) {
  CoffState& c = as.coff;
  if (c.functions.size() >= MAX_FUNCTIONS) throw FatalError{"too many function defs, Aborting\n"};
  c.block_stack.emplace_back(BLOCK_FUNCTION, count + 1);
  c.entry[N_NUMAUX] = 1;
  put32(c.aux, X_FSIZE, as.sections.location_counter);
  put32(c.aux, X_LNNOPTR, section_line_count(as));
  // The section is kept by pointer and read again in finish_symbol_table, so sections must not
  // move in memory before then.
  c.functions.push_back({as.sections.current_section, count + 1});
}

void eos_entry(Assembler& as, uint32_t count) {
  CoffState& c = as.coff;
  put16(c.entry, N_SCNUM, static_cast<uint16_t>(SCN_DEBUG));
  c.entry[N_NUMAUX] = 1;
  // With no tag seen in this pass there is nothing to link to, and the entry goes out without tag
  // index, size or type from one.
  if (c.current_tag_aux < 0) return;
  CoffEntry& tag_aux = c.main_list[static_cast<size_t>(c.current_tag_aux)];
  put32(tag_aux, X_ENDNDX, count + 2);
  // The tag's own entry is just before its auxiliary entry. For a tag at 0 with its .eos at 2, the
  // tag's end index becomes 4 and the .eos names index 0.
  put32(c.aux, X_TAGNDX, static_cast<uint32_t>(c.current_tag_aux - 1));
  put32(c.aux, X_FSIZE, get32(tag_aux, X_FSIZE));
  put16(c.entry, N_TYPE, get16(c.main_list[static_cast<size_t>(c.current_tag_aux - 1)], N_TYPE));
}

}  // namespace

void begin_object_symbols_pass(CoffState& c) { c = CoffState{}; }

void clear_symbol_entry(CoffState& c) {
  c.entry = CoffEntry{};
  c.aux = CoffEntry{};
}

uint32_t add_string(Assembler& as, std::string_view name) {
  std::string& strings = as.coff.strings;
  // Tested before appending, NUL included, so the stored bytes never exceed 63,999.
  if (strings.size() + name.size() + 1 >= MAX_STRING_TABLE) {
    throw FatalError{">> String table larger than PC Segment size\n"};
  }
  // `strings` leaves out the length field, yet offsets count it: the first name gets 4, and after
  // a nine-character name the next gets 14. Equal names are not merged.
  uint32_t offset = static_cast<uint32_t>(strings.size() + STRING_TABLE_LENGTH_SIZE);
  strings.append(name);
  strings.push_back('\0');
  return offset;
}

void set_entry_name(Assembler& as, CoffEntry& e, std::string_view name) {
  if (name.size() <= SYMBOL_NAME_LENGTH) {
    for (size_t i = 0; i < SYMBOL_NAME_LENGTH; ++i) {
      // Shorter names are padded with NULs; one of exactly 8 characters has no terminator, so
      // readers must stop at 8.
      e[N_NAME + i] = i < name.size() ? static_cast<uint8_t>(name[i]) : 0;
    }
    return;
  }
  // Four zero bytes here tell a reader such as entry_name to take the name from the string table.
  put32(e, N_NAME, 0);
  put32(e, N_OFFSET, add_string(as, name));
}

void write_named_symbol(Assembler& as, Symbol& symbol, uint32_t value, int16_t scnum, uint8_t sclass) {
  // Built in a local, so an entry being put together in the shared `entry` and `aux` is left
  // alone.
  CoffEntry e{};
  set_entry_name(as, e, symbol.name);
  put32(e, N_VALUE, value);
  put16(e, N_SCNUM, static_cast<uint16_t>(scnum));
  put16(e, N_TYPE, scnum == SCN_ABSOLUTE ? T_INT : T_NULL);
  e[N_SCLASS] = sclass;
  std::vector<CoffEntry>& list = as.coff.main_list;
  // Checked before the symbol is touched, so a full list never leaves it with an index that has no
  // entry.
  reserve_entries(as, list, 1);
  symbol.coff_index = static_cast<uint32_t>(list.size());
  symbol.coff_second_list = false;
  // The end-of-run walks skip symbols with this flag, which keeps a label entered under -s from
  // getting a second entry.
  symbol.flags |= F_IN_OBJECT;
  list.push_back(e);
}

void enter_object_symbol(Assembler& as, Symbol& symbol, uint32_t value, int section_number, uint8_t storage_class) {
  if (as.pass.pass_one) return;
  write_named_symbol(as, symbol, value, static_cast<int16_t>(section_number), storage_class);
}

WrittenEntry write_symbol_entry(Assembler& as, Symbol* symbol) {
  CoffState& c = as.coff;
  // The index the new entry will get. The class rules use it to link earlier entries before this
  // one is appended.
  uint32_t count = static_cast<uint32_t>(c.main_list.size());
  uint8_t sclass = c.entry[N_SCLASS];
  bool opens_function = false;
  switch (sclass) {
    case C_STRTAG:
    case C_UNTAG:
    case C_ENTAG:
      put16(c.entry, N_SCNUM, static_cast<uint16_t>(SCN_DEBUG));
      c.entry[N_NUMAUX] = 1;
      c.current_tag_aux = count + 1;
      break;
    case C_TPDEF:
    case C_FILE: put16(c.entry, N_SCNUM, static_cast<uint16_t>(SCN_DEBUG)); break;
    case C_EOS: eos_entry(as, count); break;
    case C_BLOCK: block_entry(as, count); break;
    case C_FCN: function_block_entry(as, count); break;
    default:
      opens_function = derived_type(get16(c.entry, N_TYPE)) == DT_FCN;
      if (opens_function) function_entry(as, count);
      break;
  }
  // Appended last because the class rules still change both `entry` and `aux`, which are copied
  // here.
  uint32_t index = append_built(as, c.main_list);
  if (symbol) {
    symbol->coff_index = index;
    symbol->coff_second_list = false;
    symbol->flags |= F_IN_OBJECT;
  }
  return {index, opens_function};
}

uint32_t append_symbol_entry(Assembler& as) { return append_built(as, as.coff.main_list); }

void write_second_list_entry(Assembler& as, Symbol* symbol) {
  uint32_t index = append_built(as, as.coff.second_list);
  if (symbol) {
    symbol->coff_index = index;
    // The index is only a position within the second list for now; this flag makes
    // object_symbol_index add the main list's length.
    symbol->coff_second_list = true;
    symbol->flags |= F_IN_OBJECT;
  }
}

uint32_t object_symbol_index(const Assembler& as, const Symbol& symbol) {
  // Final only once the main list has stopped growing. Position 0 reads as 2 while the main list
  // has two entries and as 5 when it has five.
  if (symbol.coff_second_list) return static_cast<uint32_t>(as.coff.main_list.size()) + symbol.coff_index;
  return symbol.coff_index;
}

// Runs once per object: s_size is changed in place, so a second call would subtract the start
// address again. The relocation and line counts must be set beforehand, as they are copied into
// the auxiliary entry.
void write_section_symbols(Assembler& as) {
  CoffState& c = as.coff;
  for (Section& s : as.sections.sections) {
    s.s_size -= s.s_paddr;  // the end address becomes the length
    clear_symbol_entry(c);
    set_entry_name(as, c.entry, section_name(s));
    put32(c.entry, N_VALUE, s.s_paddr);
    put16(c.entry, N_SCNUM, s.number);
    c.entry[N_SCLASS] = C_STAT;
    c.entry[N_NUMAUX] = 1;
    put32(c.aux, X_SCNLEN, s.s_size);
    put16(c.aux, X_NRELOC, s.s_nreloc);
    put16(c.aux, X_NLINNO, s.s_nlnno);
    // Relocations against another section use this index, so it must be known before the section
    // records are made.
    s.symbol_index = append_built(as, c.main_list);
  }
}

void write_global_symbols(Assembler& as) {
  for_each_symbol_in_bucket_order(
      as.symbols,
      [](const Symbol& s) {
        // A global already entered during pass 2 is passed over through F_IN_OBJECT.
        return (s.state & SYM_DEFINED) && (s.state & SYM_EXTERNAL) && !(s.flags & F_IN_OBJECT);
      },
      [&](Symbol& s) {
        // A symbol without a section counts as absolute even when F_ABSOLUTE is not set.
        int16_t scnum = (s.flags & F_ABSOLUTE) || !s.section ? int16_t{SCN_ABSOLUTE}
                                                             : static_cast<int16_t>(s.section->number);
        write_named_symbol(as, s, s.value, scnum, (s.flags & F_LOAD_ADDRESS) ? C_GLOBAL_LOAD_LABEL : C_EXT);
      });
}

// Symbols that are declared but never used lack F_USED and get no entry. As this runs after
// write_global_symbols, undefined references follow the global definitions.
void write_external_symbols(Assembler& as) {
  for_each_symbol_in_bucket_order(
      as.symbols,
      [](const Symbol& s) { return (s.state & SYM_REFERENCED) && (s.flags & F_USED) && !(s.flags & F_IN_OBJECT); },
      [&](Symbol& s) { write_named_symbol(as, s, s.value, SCN_UNDEFINED, C_EXT); });
}

// Needs each section's s_lnnoptr, so a layout has to come first. It must run only once, since the
// line field is rewritten in place.
void finish_symbol_table(Assembler& as) {
  CoffState& c = as.coff;
  for (const CoffState::Function& f : c.functions) {
    CoffEntry& aux = c.main_list[f.aux_index];
    uint32_t lnnoptr = f.section ? f.section->s_lnnoptr : 0;
    // Turns a line index into a file offset: index 3 becomes the section's s_lnnoptr plus 3 *
    // LINE_ENTRY_SIZE.
    put32(aux, X_LNNOPTR, get32(aux, X_LNNOPTR) * LINE_ENTRY_SIZE + lnnoptr);
  }
  for (const CoffState::TagFixup& fix : c.tag_fixups) {
    std::vector<CoffEntry>& list = fix.second_list ? c.second_list : c.main_list;
    // The tag's index is read through the pointer only now, so its target must live until this
    // point. An entry at the very end of its list has no auxiliary entry to patch and is skipped.
    if (fix.index + 1 < list.size()) put32(list[fix.index + 1], X_TAGNDX, *fix.tag_index);
  }
}
