// Reads an object file's bytes back into plain records: the file header,
// each section with its raw data, relocation and line-number entries, the
// symbol table with auxiliary entries, and the string table, long names
// resolved. For the steps that read back the file just written (the ROM
// image) and for dumping one. Any bytes may come in: every offset and count
// is checked against the bytes before it is followed or allocated for.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "coff/format.h"

struct ObjectRelocation {
  uint32_t vaddr = 0;
  uint16_t symndx = 0;  ///< symbol index, SYMNDX_OWN_SECTION for the section itself
  uint16_t reserved = 0;
  uint16_t type = 0;    ///< R_RELBYTE, R_RELWORD or R_PCREL
};

struct ObjectLine {
  uint32_t addr = 0;  ///< address, or the function symbol's index when lnno is 0
  uint16_t lnno = 0;
};

struct ObjectSection {
  std::string name;
  uint32_t paddr = 0, vaddr = 0, size = 0;
  uint32_t scnptr = 0, relptr = 0, lnnoptr = 0;
  uint16_t nreloc = 0, nlnno = 0, flags = 0;
  uint8_t reserved = 0, page = 0;
  std::string data;  ///< `size` bytes from scnptr; none when scnptr is 0 (uninitialized)
  std::vector<ObjectRelocation> relocs;
  std::vector<ObjectLine> lines;
};

struct ObjectSymbol {
  uint32_t index = 0;  ///< position in the file's table, auxiliary entries counted
  std::string name;    ///< a long name taken from the string table
  uint32_t value = 0;
  int16_t scnum = 0;
  uint16_t type = 0;
  uint8_t sclass = 0;
  std::vector<CoffEntry> aux;  ///< the auxiliary entries that follow, as stored
};

struct ObjectFile {
  uint16_t magic = 0, nscns = 0, opthdr = 0, flags = 0;
  uint32_t timdat = 0, symptr = 0, nsyms = 0;
  std::vector<ObjectSection> sections;
  std::vector<ObjectSymbol> symbols;  ///< in file order; auxiliary entries go with their symbol
  std::string strings;                ///< string table after its length word; empty when there is none
};

/// Parses an object file. Truncated or inconsistent bytes give false and
/// say what is wrong in `error`; `file` is then partly filled. Sections'
/// raw data and entries together, and long names together, may not take
/// more bytes than there are: each part is stored once, so a file whose
/// pointers share bytes over and over cannot make the copy grow past them.
bool read_object_file(std::string_view bytes, ObjectFile& file, std::string& error);

/// Checks what parsing alone does not: every relocation has a known type
/// and names a symbol entry (or its own section), and no two parts of the
/// file (headers, each section's raw data and entries, the symbol and
/// string tables) share bytes. False with the first fault in `error`.
bool check_object_file(const ObjectFile& file, std::string& error);

/// Whether the entry is the symbol of section `scnum`, the one the writer
/// adds for each section: C_STAT, the section's name, one auxiliary entry.
bool is_section_symbol(const ObjectFile& file, const ObjectSymbol& s);

/// The symbol whose entry has this index in the file; null for an
/// auxiliary entry's index or one past the table.
const ObjectSymbol* object_symbol_at(const ObjectFile& file, uint32_t index);
