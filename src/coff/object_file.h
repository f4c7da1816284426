// An object file as plain records: the file header, each section with its
// raw data, relocation and line-number entries, the symbol table with its
// auxiliary entries, and the string table. The reader fills them from a
// file's bytes, the writer lays them out and writes them; the assembler
// and the tools that read or combine objects all work on these records.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "coff/format.h"

class HostFile;

struct ObjectRelocation {
  uint32_t vaddr = 0;
  uint16_t symndx = 0;  ///< symbol index, SYMNDX_OWN_SECTION for the section itself
  uint16_t reserved = 0;
  uint16_t type = 0;    ///< R_RELBYTE, R_RELWORD or R_PCREL
  bool operator==(const ObjectRelocation&) const = default;
};

struct ObjectLine {
  uint32_t addr = 0;  ///< address, or the function symbol's index when lnno is 0
  uint16_t lnno = 0;
  bool operator==(const ObjectLine&) const = default;
};

/// Raw data kept elsewhere than in the record, written from where it is:
/// a section of any size is then written without a copy of its bytes.
class ObjectBytes {
 public:
  virtual ~ObjectBytes() = default;
  virtual uint64_t size() const = 0;
  /// Writes every byte in order; false when a write failed.
  virtual bool write_to(HostFile& out) const = 0;
};

struct ObjectSection {
  std::string name;  ///< up to 8 characters
  uint32_t paddr = 0, vaddr = 0, size = 0;
  /// File offsets and entry counts: the reader takes them from the file,
  /// lay_out_object_file works them out from the rest.
  uint32_t scnptr = 0, relptr = 0, lnnoptr = 0;
  uint16_t nreloc = 0, nlnno = 0, flags = 0;
  uint8_t reserved = 0, page = 0;
  std::string data;  ///< `size` bytes from scnptr; none when scnptr is 0 (uninitialized)
  /// When set, the raw data to write instead of `data`.
  const ObjectBytes* bytes = nullptr;
  std::vector<ObjectRelocation> relocs;
  std::vector<ObjectLine> lines;
  bool operator==(const ObjectSection&) const = default;

  /// Bytes of raw data the file holds for the section.
  uint64_t data_size() const { return bytes ? bytes->size() : data.size(); }
};

struct ObjectSymbol {
  uint32_t index = 0;  ///< position in the file's table, auxiliary entries counted
  std::string name;
  /// Where the name stands in the string table (counted from its length
  /// word); 0 for a name held in the entry itself, at most 8 characters.
  uint32_t name_offset = 0;
  uint32_t value = 0;
  int16_t scnum = 0;
  uint16_t type = 0;
  uint8_t sclass = 0;
  std::vector<CoffEntry> aux;  ///< the auxiliary entries that follow, as stored
  bool operator==(const ObjectSymbol&) const = default;
};

struct ObjectFile {
  uint16_t magic = 0, nscns = 0, opthdr = 0, flags = 0;
  uint32_t timdat = 0, symptr = 0, nsyms = 0;
  /// The optional header's bytes, `opthdr` of them after the file header
  /// (an executable's; objects have none).
  std::string optional_header;
  std::vector<ObjectSection> sections;
  std::vector<ObjectSymbol> symbols;  ///< in file order; auxiliary entries go with their symbol
  std::string strings;                ///< string table after its length word; empty when there is none
  bool operator==(const ObjectFile&) const = default;
};

/// Appends `name` to the string table and points the symbol at it, or
/// keeps it in the entry when it has at most 8 characters.
void set_symbol_name(ObjectFile& file, ObjectSymbol& symbol, std::string name);
