/*
 * Keeps the symbols in the order first named, with an index from name to position, and classifies
 * object entries by storage class and section number.
 */
#include "link/symbols.h"

LinkSymbol* SymbolTable::find(const std::string& name) {
  auto it = index_.find(name);
  return it == index_.end() ? nullptr : &symbols_[it->second];
}

const LinkSymbol* SymbolTable::find(const std::string& name) const {
  auto it = index_.find(name);
  return it == index_.end() ? nullptr : &symbols_[it->second];
}

LinkSymbol& SymbolTable::get(const std::string& name) {
  // emplace leaves a known name's position alone; a new name gets the current size, which is where
  // push_back then puts its symbol.
  auto [it, added] = index_.emplace(name, symbols_.size());
  if (added) symbols_.push_back(LinkSymbol{name});
  return symbols_[it->second];
}

bool SymbolTable::is_undefined(const std::string& name) const {
  const LinkSymbol* s = find(name);
  // A name the table does not hold gives false.
  return s && s->referenced && s->origin == ORIGIN_NONE;
}

bool defines_global(const ObjectSymbol& s) {
  if (s.sclass == C_GLOBAL_LOAD_LABEL) return s.scnum > 0 || s.scnum == SCN_ABSOLUTE;
  return s.sclass == C_EXT && (s.scnum > 0 || s.scnum == SCN_ABSOLUTE);
}

bool refers_to_global(const ObjectSymbol& s) { return s.sclass == C_EXT && s.scnum == SCN_UNDEFINED; }

bool is_load_label(const ObjectSymbol& s) { return s.sclass == C_LOAD_LABEL || s.sclass == C_GLOBAL_LOAD_LABEL; }
