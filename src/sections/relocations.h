// What a section collects in pass 2 for the object file besides its bytes:
// relocation entries and line-number entries, each list within its limit.
// The emit operations fill them; the object writer reads them.
#pragma once

#include <cstdint>
#include <vector>

#include "coff/format.h"
#include "coff/object_file.h"
#include "sections/raw_data.h"

struct Assembler;
struct Section;
struct Symbol;

constexpr size_t MAX_RELOCATIONS = 6400;  ///< per section
constexpr size_t MAX_LINE_ENTRIES = 65535;  ///< per section: the count is a 16-bit field

struct Relocation {
  uint32_t vaddr = 0;
  uint16_t type = 0;           ///< R_RELBYTE, R_RELWORD or R_PCREL
  bool to_section = false;     ///< refers to `section`, not to `symbol`
  Symbol* symbol = nullptr;
  Section* section = nullptr;
};

/// A line-number entry as the object file holds it: the address, or the
/// function symbol's index when lnno is 0 (a function start).
using LineEntry = ObjectLine;

/// The highest line an entry can hold; line 0 is a function's start.
constexpr uint32_t MAX_LINE_NUMBER = 65535;

/// The object data of one section, kept from pass-2 emission to the end of the run.
struct SectionData {
  RawData raw;
  std::vector<Relocation> relocs;
  std::vector<LineEntry> lines;
};

/// Appends a relocation entry to the section; ends the run past MAX_RELOCATIONS.
void append_relocation(Section& s, const Relocation& r);
/// Appends a line-number entry to the section; ends the run past MAX_LINE_ENTRIES.
void append_line_entry(Section& s, const LineEntry& l);
/// Line-number entries of the current section so far.
uint32_t section_line_count(const Assembler& as);
