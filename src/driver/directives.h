// The directive table: every directive number with its pass-2 and pass-1
// handlers, and the names that select them.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "driver/directive_numbers.h"

struct Assembler;
struct SymbolState;

using DirectiveHandler = void (*)(Assembler&);

struct DirectiveEntry {
  DirectiveHandler pass2 = nullptr;
  DirectiveHandler pass1 = nullptr;
};

struct DirectiveName {
  const char* name;
  DirectiveNumber number;
};

/// Handlers by directive number; an empty slot gives "INVALID OPCODE".
const std::array<DirectiveEntry, DIRECTIVE_COUNT>& directive_table();
/// Every directive name with its number.
std::span<const DirectiveName> directive_names();
/// The named numbers that have no handlers yet, beside .LONG and .ASECT,
/// which have none by design; their statements get "INVALID OPCODE".
std::span<const DirectiveNumber> unbuilt_directives();
/// Enters the directive names into the operation table.
void enter_directives(SymbolState& st);

/// A handler that accepts the directive and does nothing.
void directive_nothing(Assembler& as);
