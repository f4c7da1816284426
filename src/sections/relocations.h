// What a section collects in pass 2 for the object file besides its bytes:
// relocation entries and line-number entries.
#pragma once

#include <cstdint>
#include <vector>

#include "coff/format.h"
#include "sections/raw_data.h"

struct Assembler;
struct ExprValue;
struct Section;
struct Symbol;

constexpr size_t MAX_RELOCATIONS = 6400;  ///< per section
constexpr size_t MAX_LINE_ENTRIES = 65535;  ///< per section: the count is a 16-bit field

struct Relocation {
  uint32_t vaddr = 0;
  uint16_t type = 0;
  bool to_section = false;     ///< refers to `section`, not to `symbol`
  Symbol* symbol = nullptr;
  Section* section = nullptr;
};

struct LineEntry {
  uint32_t addr = 0;  ///< address, or symbol index when lnno is 0 (a function start)
  uint16_t lnno = 0;
};

/// The object data of one section, kept from pass-2 emission to the end of the run.
struct SectionData {
  RawData raw;
  std::vector<Relocation> relocs;
  std::vector<LineEntry> lines;
};

/// Records a relocation entry for a relocatable value at location counter +
/// offset; absolute values get none. Ends the run past 6400 entries.
void add_relocation(Assembler& as, const ExprValue& value, int16_t offset, uint16_t type);
/// Records the statement's line-number entry (address and line).
void add_line_entry(Assembler& as, uint32_t address, uint32_t line);
/// Records the entry that starts a function: its symbol index and line 0.
void add_function_line_entry(Assembler& as, uint32_t symbol_index);
/// Line-number entries of the current section so far.
uint32_t section_line_count(const Assembler& as);
