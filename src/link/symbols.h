// The link's global symbols: each name with what defines it (an object's
// entry, the script or --defsym) and whether an object refers to it. The
// input step fills it as objects come in, archive members are taken for
// the names it still lacks, and the layout gives each its final value.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <unordered_map>
#include <vector>

#include "coff/object_file.h"

enum SymbolOrigin : uint8_t {
  ORIGIN_NONE,    ///< referred to only, so far
  ORIGIN_OBJECT,  ///< an object's external definition
  ORIGIN_SCRIPT,  ///< an assignment of the script
  ORIGIN_DEFSYM,  ///< --defsym
};

struct LinkSymbol {
  std::string name;
  SymbolOrigin origin = ORIGIN_NONE;
  uint32_t object = 0;      ///< the defining object
  uint32_t entry = 0;       ///< the defining entry's position in that object's symbols
  bool referenced = false;  ///< an object refers to it
};

class SymbolTable {
 public:
  /// The symbol of this name, null when no object or script has named it.
  LinkSymbol* find(const std::string& name);
  const LinkSymbol* find(const std::string& name) const;
  /// The symbol of this name, made when it is new.
  LinkSymbol& get(const std::string& name);
  /// Whether some object refers to `name` and nothing defines it yet.
  bool is_undefined(const std::string& name) const;
  /// Every symbol in the order first named.
  const std::deque<LinkSymbol>& all() const { return symbols_; }

 private:
  std::deque<LinkSymbol> symbols_;
  std::unordered_map<std::string, size_t> index_;
};

/// Whether an entry defines an external symbol: C_EXT in a section or
/// absolute, or a global .label.
bool defines_global(const ObjectSymbol& s);
/// Whether an entry refers to an external symbol that the object lacks.
bool refers_to_global(const ObjectSymbol& s);
/// Whether an entry stands for a load address (a .label).
bool is_load_label(const ObjectSymbol& s);
