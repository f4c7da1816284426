// A reader of object files for the tests, written apart from the writer:
// every field is taken from its documented offset.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct CoffFile {
  struct Reloc {
    uint32_t vaddr;
    uint16_t symndx;
    uint16_t disp;
    uint16_t type;
  };
  struct Line {
    uint32_t addr;
    uint16_t lnno;
  };
  struct Section {
    std::string name;
    uint32_t paddr, vaddr, size, scnptr, relptr, lnnoptr;
    uint16_t nreloc, nlnno, flags;
    uint8_t reserved, page;
    std::string data;
    std::vector<Reloc> relocs;
    std::vector<Line> lines;
  };
  struct Symbol {
    std::string name;  ///< resolved through the string table for long names
    bool long_name;
    uint32_t name_offset;
    uint32_t value;
    int16_t scnum;
    uint16_t type;
    uint8_t sclass;
    uint8_t numaux;
    std::string raw;  ///< the 18 bytes as stored
  };

  uint16_t magic = 0, nscns = 0, opthdr = 0, flags = 0;
  uint32_t timdat = 0, symptr = 0, nsyms = 0;
  std::vector<Section> sections;
  std::vector<Symbol> symbols;  ///< every entry, auxiliary entries included
  bool has_string_table = false;
  uint32_t string_table_length = 0;
  std::string strings;  ///< the bytes after the length word

  /// Index of the first entry with this name (not auxiliary), or -1.
  int find_symbol(const std::string& name) const;
};

/// Parses `bytes`; on a malformed file fills `error` and returns false.
bool read_coff(const std::string& bytes, CoffFile& out, std::string& error);
