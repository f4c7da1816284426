// The object file's symbol table and string table: entries made during
// pass 2 (labels under -s, .set values, .label, debugging entries) and at
// the end of the run (section symbols, globals, external references), with
// the bookkeeping that links debugging entries to each other.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "coff/format.h"

struct Assembler;
struct Section;
struct Symbol;

constexpr size_t MAX_COFF_ENTRIES = 72000;     ///< per list
constexpr size_t MAX_STRING_TABLE = 64000;     ///< string bytes stay below this
constexpr size_t MAX_FUNCTIONS = 200;

struct CoffState {
  std::vector<CoffEntry> main_list;    ///< entries and their auxiliary entries
  std::vector<CoffEntry> second_list;  ///< .sym entries of external variables, written last
  std::string strings;                 ///< long names, each ended by a NUL
  CoffEntry entry{};                   ///< the entry being built
  CoffEntry aux{};                     ///< and its auxiliary entry
  int64_t current_tag_aux = -1;        ///< auxiliary entry of the latest tag
  std::vector<std::pair<int, uint32_t>> block_stack;  ///< (kind, auxiliary entry index)
  struct Function {
    Section* section;
    uint32_t aux_index;
  };
  std::vector<Function> functions;
  struct TagFixup {
    const uint32_t* tag_index;  ///< where the tag's entry index will be known
    uint32_t index;  ///< the entry whose auxiliary entry names the tag
    bool second_list;
  };
  std::vector<TagFixup> tag_fixups;
  uint32_t endfunc_value2 = 0;  ///< operands of the latest .endfunc that gave them
  uint32_t endfunc_value3 = 0;
};

// Little-endian field access within an entry.
void put16(CoffEntry& e, size_t at, uint16_t v);
void put32(CoffEntry& e, size_t at, uint32_t v);
uint16_t get16(const CoffEntry& e, size_t at);
uint32_t get32(const CoffEntry& e, size_t at);

/// Pass 2 builds the table from nothing: no entries, names, links or fix-ups.
void begin_object_symbols_pass(CoffState& c);
/// Clears the entry being built and its auxiliary entry.
void clear_symbol_entry(CoffState& c);

/// Appends a long name and its NUL to the string table; returns its n_offset.
uint32_t add_string(Assembler& as, std::string_view name);
/// Puts a name into an entry: in n_name when it has at most 8 characters,
/// else into the string table.
void set_entry_name(Assembler& as, CoffEntry& e, std::string_view name);

/// Writes a plain entry for a symbol to the main list and records its index.
void write_named_symbol(Assembler& as, Symbol& symbol, uint32_t value, int16_t scnum, uint8_t sclass);
/// Enters a symbol into the object file's symbol table with its value, its
/// section number (-1 for an absolute value) and storage class, C_... (pass 2).
void enter_object_symbol(Assembler& as, Symbol& symbol, uint32_t value, int section_number, uint8_t storage_class);

struct WrittenEntry {
  uint32_t index = 0;          ///< the entry's index in the main list
  bool opens_function = false;  ///< an entry of a function type
};
/// Applies the class rules to the entry being built and appends it (and its
/// auxiliary entry) to the main list; stores the index in `symbol` if given.
/// An entry that opens a function leaves its first line-number entry to the
/// caller (add_function_line_entry with the entry's index, right after):
/// the symbol table does not write into sections.
WrittenEntry write_symbol_entry(Assembler& as, Symbol* symbol);
/// Appends the entry being built as it stands (and its auxiliary entry) to
/// the main list, without the class rules; returns its index.
uint32_t append_symbol_entry(Assembler& as);
/// Appends the entry being built (and its auxiliary entry) to the second
/// list; the symbol, if given, gets the index the entry has in the file.
void write_second_list_entry(Assembler& as, Symbol* symbol);

void write_section_symbols(Assembler& as);
void write_global_symbols(Assembler& as);
void write_external_symbols(Assembler& as);
void finish_symbol_table(Assembler& as);
/// Index of a symbol's entry in the file: second-list entries follow the main list.
uint32_t object_symbol_index(const Assembler& as, const Symbol& symbol);
