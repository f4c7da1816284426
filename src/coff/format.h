// The object file's format, in one place: record sizes and field offsets,
// the magic number and file flags, relocation types, storage classes,
// section numbers and flags, symbol types. The writer, the object symbol
// table, the sections and the reader take every such number from here.
//
// The file, little-endian throughout: file header, section headers, each
// initialized section's raw data, relocation entries, line-number entries,
// symbol table, and a string table when some name is longer than 8.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

constexpr uint16_t COFF_MAGIC = 0x0091;
constexpr uint16_t COFF_FILE_FLAGS = 0x0120;  ///< what every object file's header flags hold
/// Header flags of an executable, beside COFF_FILE_FLAGS: its relocation
/// entries are gone and it is placed for running.
constexpr uint16_t F_RELFLG = 0x0001;
constexpr uint16_t F_EXEC = 0x0002;

// Record sizes in bytes.
constexpr size_t FILE_HEADER_SIZE = 20;
constexpr size_t SECTION_HEADER_SIZE = 40;
constexpr size_t RELOCATION_ENTRY_SIZE = 10;
constexpr size_t LINE_ENTRY_SIZE = 6;
constexpr size_t SYMBOL_ENTRY_SIZE = 18;        ///< a symbol entry, and each auxiliary entry
constexpr size_t STRING_TABLE_LENGTH_SIZE = 4;  ///< the length word that opens the string table counts itself
constexpr size_t SECTION_NAME_LENGTH = 8;       ///< zero-padded, unterminated at 8 characters
constexpr size_t SYMBOL_NAME_LENGTH = 8;        ///< longer names go to the string table

/// One symbol-table entry (or auxiliary entry) as stored.
using CoffEntry = std::array<uint8_t, SYMBOL_ENTRY_SIZE>;

enum FileHeaderField : uint8_t {
  FH_MAGIC = 0,
  FH_NSCNS = 2,    ///< section count
  FH_TIMDAT = 4,   ///< time stamp
  FH_SYMPTR = 8,   ///< file offset of the symbol table
  FH_NSYMS = 12,   ///< symbol-table entries, auxiliary entries included
  FH_OPTHDR = 16,  ///< bytes of optional header after the file header
  FH_FLAGS = 18,
};

/// An executable's optional header: sizes, the entry address and where
/// code and data start.
constexpr uint16_t EXEC_HEADER_MAGIC = 0x0108;
constexpr size_t EXEC_HEADER_SIZE = 28;
enum ExecHeaderField : uint8_t {
  AH_MAGIC = 0,
  AH_VSTAMP = 2,
  AH_TSIZE = 4,   ///< bytes of code sections
  AH_DSIZE = 8,   ///< bytes of the other initialized sections
  AH_BSIZE = 12,  ///< bytes of uninitialized sections
  AH_ENTRY = 16,
  AH_TEXT_START = 20,
  AH_DATA_START = 24,
};

enum SectionHeaderField : uint8_t {
  SH_NAME = 0,
  SH_PADDR = 8,
  SH_VADDR = 12,
  SH_SIZE = 16,
  SH_SCNPTR = 20,   ///< file offset of the raw data; 0 when there is none
  SH_RELPTR = 24,   ///< file offset of the relocation entries; 0 when there are none
  SH_LNNOPTR = 28,  ///< file offset of the line-number entries; 0 when there are none
  SH_NRELOC = 32,
  SH_NLNNO = 34,
  SH_FLAGS = 36,
  SH_RESERVED = 38,
  SH_PAGE = 39,
};

enum RelocationField : uint8_t { RE_VADDR = 0, RE_SYMNDX = 4, RE_RESERVED = 6, RE_TYPE = 8 };

enum RelocType : uint16_t {
  R_RELBYTE = 0x0F,  ///< an 8-bit field holding the low 8 bits of a relocatable value
  R_RELWORD = 0x10,  ///< a 16-bit field holding a relocatable value
  R_PCREL = 0x13,    ///< a 16-bit program-counter-relative field
};

/// The symbol index of a relocation against the section that holds it.
constexpr uint16_t SYMNDX_OWN_SECTION = 0xFFFF;

/// A line-number entry whose line is 0 starts a function: its address
/// field holds the function symbol's index instead.
enum LineEntryField : uint8_t { LN_ADDR = 0, LN_LNNO = 4 };

enum SymbolEntryField : uint8_t {
  N_NAME = 0,    ///< 8 characters; or, for a longer name, zeros ...
  N_OFFSET = 4,  ///< ... and the name's offset in the string table
  N_VALUE = 8,
  N_SCNUM = 12,
  N_TYPE = 14,
  N_SCLASS = 16,
  N_NUMAUX = 17,  ///< auxiliary entries that follow
};

/// Fields of auxiliary entries. A section symbol's holds the length and the
/// entry counts; the debugging entries' link entries to each other.
enum AuxEntryField : uint8_t {
  X_SCNLEN = 0,
  X_TAGNDX = 0,
  X_FNAME = 0,  ///< a file entry's name, FILE_NAME_LENGTH characters
  X_NRELOC = 4,
  X_FSIZE = 4,
  X_SIZE = 4,  ///< the size of a variable, member or tag
  X_LNNO = 4,  ///< the source line of a block's start or end (16 bits)
  X_NLINNO = 6,
  X_LNNOPTR = 8,
  X_DIMEN = 8,  ///< four 16-bit array dimensions
  X_ENDNDX = 12,
};

constexpr size_t FILE_NAME_LENGTH = 14;  ///< unterminated when it has 14 characters
constexpr size_t ARRAY_DIMENSIONS = 4;

enum StorageClass : uint8_t {
  C_EXT = 2,
  C_STAT = 3,   ///< section symbols, and .set/.equ values under -s
  C_EXTDEF = 5,
  C_LABEL = 6,  ///< statement labels under -s
  C_STRTAG = 10,
  C_UNTAG = 12,
  C_TPDEF = 13,
  C_ENTAG = 15,
  C_LOAD_LABEL = 20,         ///< a .label symbol that is not global
  C_GLOBAL_LOAD_LABEL = 21,  ///< a .label symbol that is global
  C_BLOCK = 100,
  C_FCN = 101,
  C_EOS = 102,
  C_FILE = 103,
};

enum ScnNum : int16_t { SCN_UNDEFINED = 0, SCN_ABSOLUTE = -1, SCN_DEBUG = -2 };

enum SectionFlag : uint16_t {
  SECTION_FLAG_TEXT = 0x0020,
  SECTION_FLAG_DATA = 0x0040,
  SECTION_FLAG_BSS = 0x0080,
  SECTION_FLAG_BLOCK = 0x1000,  ///< named by .sblock
};

/// A symbol's type: the basic type in the low 4 bits, then 2-bit derived types.
enum SymbolType : uint16_t { T_NULL = 0, T_INT = 4, T_STRUCT = 8, T_UNION = 9, T_ENUM = 10 };
enum DerivedType : uint16_t { DT_NON = 0, DT_FCN = 2 };

/// The first derived type of a symbol type (DT_FCN for a function).
constexpr uint16_t derived_type(uint16_t type) { return (type >> 4) & 3; }
