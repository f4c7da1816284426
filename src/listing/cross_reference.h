// The cross-reference table that ends the listing: every symbol but the
// register names, in name order, with its value, the place of its
// definition and the places that refer to it. The places are the Xref
// records the symbol table keeps in pass 2; the table is written through
// the listing's paging.
#pragma once

#include <vector>

struct Assembler;
struct Symbol;
struct SymbolState;

/// The symbols the table lists, in its order: all but the register names,
/// by name (character codes, a name before the longer names it begins);
/// equal names keep the order of the buckets and chains. The hash chains
/// are not changed: the object file is written from them afterwards.
std::vector<const Symbol*> cross_reference_symbols(const SymbolState& st);

/// Writes the table at the end of the listing; nothing when no listing is
/// open or there is no symbol to list.
void print_cross_reference(Assembler& as);
