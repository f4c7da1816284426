// Structures (.struct, .tag): member lists of structure tags and their use
// in expressions as symbol.member. The directives are not built yet, so no
// symbol carries a member list and a selection sums nothing.
#pragma once

#include <cstdint>

struct Assembler;
struct Symbol;

/// What a symbol.member.member ... reference adds to the symbol's value.
struct MemberSelection {
  uint32_t sum = 0;       ///< offsets of the members selected
  uint32_t tag_base = 0;  ///< for a structure tag, the value that stands in for the tag's own
};

/// Reads the qualifiers after `symbol`, whose member list is not empty and
/// whose name is followed by ".": each "." and member name in turn, through
/// nested structures; an unknown member ends the selection with a diagnostic.
MemberSelection select_members(Assembler& as, const Symbol& symbol);
