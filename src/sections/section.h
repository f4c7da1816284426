// Sections and the location counter: the section table in creation order,
// the current section, selecting and creating sections, word alignment,
// the absolute-mode tables and the pass-1 value log.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "coff/format.h"
#include "sections/relocations.h"
#include "sections/value_log.h"

struct Assembler;

enum SectionKind : uint8_t {
  SECTION_TEXT = 0,
  SECTION_DATA = 1,
  SECTION_NAMED = 2,   ///< initialized, made by .sect
  SECTION_UNINIT = 3,  ///< .bss and .usect: no raw data
};

struct Section {
  // The 40-byte COFF section header, in file order.
  std::array<char, SECTION_NAME_LENGTH> s_name{};  ///< zero-padded, unterminated at 8 characters
  uint32_t s_paddr = 0;                            ///< origin given by an origin operand
  uint32_t s_vaddr = 0;
  /// While assembling, the section's saved location counter (an address
  /// from s_paddr on); after pass 2, turned into the size by the object writer.
  uint32_t s_size = 0;
  uint32_t s_scnptr = 0;
  uint32_t s_relptr = 0;
  uint32_t s_lnnoptr = 0;
  uint16_t s_nreloc = 0;
  uint16_t s_nlnno = 0;
  uint16_t s_flags = 0;
  uint8_t s_reserved = 0;
  uint8_t s_page = 0;

  uint32_t symbol_index = 0;  ///< the section's own entry in the object symbol table
  SectionKind kind = SECTION_TEXT;
  uint16_t number = 0;        ///< 1, 2, 3 ... in creation order
  uint32_t origin = 0;        ///< set by an origin operand, or by .setsect in absolute mode
  uint16_t field_word = 0;    ///< .field bits not yet emitted
  uint8_t field_bits = 0;     ///< bits used in field_word; 0 when none are pending
  SectionData object;         ///< raw data, relocations and line numbers for the object file
};

struct SectionState {
  uint32_t location_counter = 0;   ///< next byte of the current section
  uint32_t statement_size = 0;     ///< bytes of the current statement in pass 1
  uint32_t lines_since_function = 0;  ///< line-number entries since the latest function's first
  Section* current_section = nullptr;
  std::deque<Section> sections;  ///< creation order; .text first
  /// The sections by their 8 name characters (packed into a number), so
  /// that selecting one costs the same however many there are.
  std::unordered_map<uint64_t, Section*> by_name;
  /// Absolute mode: .setsect addresses of sections not yet created, and the
  /// .setsym values; newest at the back.
  std::vector<std::pair<std::string, uint32_t>> pending_origins;
  std::vector<std::pair<std::string, uint32_t>> absolute_symbols;
  ValueLog value_log;
};

/// The section's name as text.
std::string section_name(const Section& s);
/// The same as a view of the section's own name field.
std::string_view section_name_view(const Section& s);
/// Whether `name` names the section: the first 8 characters decide.
bool section_name_matches(const Section& s, std::string_view name);
/// The section named so in its first 8 characters, or null.
Section* find_section(SectionState& st, std::string_view name);
/// The address of the section's first byte.
uint32_t section_start(const Assembler& as, const Section& s);

/// Makes the named section current, creating it if needed; kinds as
/// SectionKind. A section found with another kind keeps it and is
/// reported ("CONFLICTS WITH PREVIOUS SECTION DEFINITION").
void select_section(Assembler& as, SectionKind kind, std::string_view name);
/// Makes an existing section current.
void restore_section(Assembler& as, Section* target);
/// Stores the location counter and the entry counts into the current section.
void save_section_state(Assembler& as);

/// Emits a pending .field word (one byte for up to 8 bits).
void flush_field(Assembler& as);
/// flush_field, then pads the location counter to an even address.
void align_even(Assembler& as);

/// Pass set-up: pass 1 creates the default sections, pass 2 starts every
/// section over and reads the value log from its start; both end in .text.
void begin_sections_pass(Assembler& as);
/// Flushes the pending .field word of every section at the end of pass 2.
void finish_sections(Assembler& as);

/// The byte emitted at `address` in the current section (0 where none was).
uint8_t section_byte(const Assembler& as, uint32_t address);
/// Absolute mode: the .setsym value given for a symbol name, if any.
const uint32_t* absolute_symbol_value(const SectionState& st, std::string_view name);
