// The debug-tag table: the structure, union and enumeration tags of the
// debugging directives, a hash table of its own beside the symbol table.
// A tag's record keeps the index its entry has in the object symbol table,
// so that a .sym naming the tag gets it, at once or, when the .sym comes
// first, through a fix-up at the end of the run.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>

#include "symbols/hash_table.h"

struct DebugTag {
  DebugTag* next = nullptr;
  std::string name;
  uint32_t coff_index = 0;  ///< index of the tag's entry in the main list, once `indexed`
  bool defined = false;     ///< a .stag, .utag or .etag named it, in either pass
  bool indexed = false;     ///< pass 2 has reached its definition
};

struct TagTable {
  ChainedTable<DebugTag> table;
  std::deque<DebugTag> store;  ///< owns the records; fix-ups point into them
};

/// The tag of this name; a name met for the first time gets an empty record.
DebugTag& lookup_tag(TagTable& tags, std::string_view name);
/// Pass 2 writes every tag's entry again, so no index is known at its start.
void begin_tags_pass(TagTable& tags);
