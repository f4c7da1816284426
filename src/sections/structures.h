// Structures: .struct ... .endstruct lays out a record, member by member,
// without placing anything in a section; .tag gives a symbol a tag's layout;
// symbol.member.member ... in an expression adds the members' offsets. The
// .struct handler reads the member lines itself, in both passes, with the
// statement loop's line-cycle pieces. Tag member lists live for the run.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <unordered_map>
#include <unordered_set>

struct Assembler;
struct Statement;
struct Symbol;
struct MemberList;

/// One member of a tagged structure.
struct Member {
  uint32_t offset = 0;                     ///< from the structure's start, the start offset included
  const MemberList* member_tag = nullptr;  ///< a .tag member's layout, for nested qualification
  bool seen_in_pass2 = false;              ///< its line was read in pass 2
  std::string name;
};

/// A tagged structure's members in definition order, with an index by name
/// so that neither defining nor qualifying walks the list.
struct MemberList {
  std::deque<Member> members;  ///< the deque keeps each member where it is
  std::unordered_map<std::string, Member*> by_name;

  Member* find(const std::string& name) const;
  /// Appends a member unless one of that name is there; the first stays.
  void add(const std::string& name, uint32_t offset, const MemberList* member_tag);
};

struct StructState {
  /// The member list of every tagged structure definition, in the order
  /// pass 1 read them; pass 2 reads the same definitions in the same order.
  std::deque<MemberList> definitions;
  size_t next_definition = 0;  ///< the list the next tagged .struct uses
  /// Tags whose definition has been read in this pass: only these are
  /// structure tags to .tag, so both passes see the same layouts.
  std::unordered_set<const Symbol*> complete_tags;
};

/// Each pass reads the definitions from the first, and no tag is complete yet.
void begin_struct_pass(StructState& st);

/// [tag] .struct [start]: reads the whole structure, up to its .endstruct.
void directive_struct(Assembler& as, Statement& st);
/// .endstruct outside a structure (pass 2).
void directive_endstruct(Assembler& as, Statement& st);
/// label .tag tagname: gives the label the tag's layout.
void directive_tag(Assembler& as, Statement& st);

/// What a symbol.member.member ... reference adds to the symbol's value.
struct MemberSelection {
  uint32_t sum = 0;       ///< offsets of the members selected
  uint32_t tag_base = 0;  ///< for a structure tag, the value that stands in for the tag's own
};

/// Reads the qualifiers after `symbol`, whose member list is not empty and
/// whose name is followed by ".": each "." and member name in turn, through
/// nested structures; an unknown member ends the selection with a diagnostic.
MemberSelection select_members(Assembler& as, const Symbol& symbol);
