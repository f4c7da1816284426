// Symbols, operations and cross-reference records, with the lookup and
// insertion rules of the two passes and the names entered at start-up.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "driver/directive_numbers.h"
#include "expr/real.h"
#include "isa/instruction_table.h"
#include "symbols/chunk_store.h"
#include "symbols/hash_table.h"

struct Assembler;
struct Section;

enum SymState : uint8_t {
  SYM_REFERENCED = 0x01,
  SYM_DEFINED = 0x02,
  SYM_EXTERNAL = 0x04,
  SYM_PREDEFINED = 0x08,
};

enum SymFlag : uint16_t {
  F_REGISTER = 0x0001,
  F_DEFINED_THIS_PASS = 0x0002,
  F_IN_OBJECT = 0x0004,
  F_USED = 0x0008,
  F_STRUCT_TAG = 0x0010,
  F_ABSOLUTE = 0x0020,
  F_REAL = 0x0040,
  F_LOAD_ADDRESS = 0x0100,
  F_LABEL_DIFFERENCE = 0x0200,
};

enum LookupMode : uint8_t { LOOKUP_DEFINE = 0, LOOKUP_USE = 1, LOOKUP_DECLARE = 2 };

/// One reference to a symbol, kept only while cross-referencing.
struct Xref {
  Xref* next = nullptr;  ///< the older record
  char file_letter = ' ';
  uint32_t line = 0;
  bool is_definition = false;
};

struct MemberList;  // structure members, owned by the structure subsystem

struct Symbol {
  // The chain link, state and flags come first, together: the walks over
  // the whole table at the end of a run read only these.
  Symbol* next = nullptr;
  uint8_t state = 0;
  uint8_t width = 16;
  uint16_t flags = 0;
  bool negative = false;
  bool coff_second_list = false;  ///< coff_index counts from the end of the main list
  Real real{};  ///< the value when F_REAL is set; here, where it leaves no gap
  uint32_t value = 0;
  uint32_t aux = 0;  ///< for a register, its register class
  uint32_t coff_index = 0;
  Section* section = nullptr;  ///< null for an absolute value
  Xref* xrefs = nullptr;       ///< newest first
  const MemberList* members = nullptr;  ///< a tag's layout, or the layout .tag gave the symbol
  Symbol* alias = nullptr;
  std::string name;
};

enum EntryKind : uint8_t {
  ENTRY_NONE = 0,
  ENTRY_INSTRUCTION = 1,
  ENTRY_DIRECTIVE = 2,
  ENTRY_MACRO = 4,
  ENTRY_LIBRARY_MACRO = 8,
  ENTRY_BUILTIN = 16,
};

struct Operation {
  Operation* next = nullptr;
  EntryKind entry_kind = ENTRY_NONE;
  InstrClass iclass = CLASS_DOUBLE_OPERAND;  ///< instruction format class
  uint16_t opcode = 0;
  DirectiveNumber directive{};  ///< directive number
  int builtin = 0;            ///< built-in function number
  uint8_t builtin_style = 0;  ///< built-in argument style
  uint64_t macro_position = 0;  ///< macro: header position in the temporary macro file
  int library = -1;             ///< library macro: archive index
  std::string name;             ///< upper case
};

struct SymbolState {
  ChainedTable<Symbol> symbol_table;
  /// Every statement looks its operation up: a small table, kept sparse.
  ChainedTable<Operation, 8> operation_table;
  /// The last lookups of short operation names, by spelling.
  mutable RecentNames<Operation> recent_operations;
  ChunkStore<Symbol> symbol_store;  // owns every symbol, in the order they were made; addresses stay stable
  std::deque<Operation> operation_store;
  std::deque<Xref> xref_store;
  /// The symbol of each label pass 1 defined, in order, and how many of
  /// them pass 2 has met: pass 2 takes a label's symbol from here when the
  /// name is the one recorded, without a lookup (a name finds the same
  /// record for the whole run).
  std::vector<Symbol*> label_trail;
  size_t label_trail_next = 0;
  /// Where a name being looked up is folded to upper case (upper_key): one
  /// buffer for every lookup, so that none builds and frees a string.
  mutable std::string fold_buffer;
};

/// Calls `fn` for each symbol of the table for which `keep` holds, in the
/// order of the bucket chains (the order of the outputs); `fn` may change
/// only the symbol it is given.
template <typename Pred, typename Fn>
void for_each_symbol_in_bucket_order(SymbolState& st, Pred keep, Fn fn) {
  st.symbol_table.for_each_in_chain_order(keep, fn);
}

/// `name` folded as the symbol table stores it (upper case under -c).
std::string symbol_key(const Assembler& as, std::string_view name);

/// Starts loading what a lookup of `name` reads first, for a lookup that
/// comes a while later. With many symbols the name index is far larger
/// than the cache, and that first read is most of a lookup's time.
void prefetch_symbol(const Assembler& as, NameRef name);
/// Whether `s` is the record `name` finds: its name is the name's key.
bool is_symbol_of(const Assembler& as, const Symbol& s, NameRef name);
/// Looks a symbol up under the pass rules: in pass 2 an unknown name is
/// created referenced-only, a use marks F_USED, and a cross-reference
/// record is added when cross-referencing.
Symbol* find_symbol(Assembler& as, LookupMode mode, NameRef name);
/// A fresh symbol record owned by the table store, not yet linked.
Symbol* new_symbol(Assembler& as, std::string_view name);
/// Pass 1: the symbol of `name`, or when there is none a fresh record linked
/// in under it (`added` tells which): one lookup, whose folded name and hash
/// also serve the new record.
Symbol* find_or_add_symbol(Assembler& as, NameRef name, bool& added);
/// Links the symbol unless its name is present ("DUPLICATE DEFINITION").
bool insert_symbol(Assembler& as, Symbol* symbol);

/// Finds an operation by name, whatever its case.
Operation* find_operation(const SymbolState& st, NameRef name);
void insert_operation(SymbolState& st, Operation* record);
Operation* new_operation(SymbolState& st, std::string_view name, EntryKind kind);

void add_directive(SymbolState& st, std::string_view name, DirectiveNumber number);
void add_instruction(SymbolState& st, std::string_view name, InstrClass iclass, uint16_t opcode);
void add_builtin(SymbolState& st, std::string_view name, int handler, uint8_t style);
void add_register(Assembler& as, std::string_view name, uint32_t number, uint32_t reg_class);

/// Defines the -d symbols; called at the start of each pass.
void define_predefinitions(Assembler& as);
/// Pass 2 checks every definition again, so no symbol counts as defined in
/// it yet; both passes start with the -d symbols defined.
void begin_symbols_pass(Assembler& as);
