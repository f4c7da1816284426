// The directive table: every directive number with its pass-2 and pass-1
// handlers and the variant they read, and the names that select them.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "driver/directive_numbers.h"

struct Assembler;

using DirectiveHandler = void (*)(Assembler&);

/// A row of the directive table. Directives that share handlers differ in
/// `variant`, which names the member of the family (the item kind of .byte,
/// .word and .string, the target format of .float and .double ...); the
/// handler reads it instead of asking for the directive number.
struct DirectiveEntry {
  DirectiveHandler pass2 = nullptr;
  DirectiveHandler pass1 = nullptr;
  uint8_t variant = 0;
};

struct DirectiveName {
  const char* name;
  DirectiveNumber number;
};

/// Handlers by directive number; an empty slot gives "INVALID OPCODE".
const std::array<DirectiveEntry, DIRECTIVE_COUNT>& directive_table();
/// Every directive name with its number.
std::span<const DirectiveName> directive_names();

/// The variant in the row of the statement's directive (current_operation).
uint8_t directive_variant(const Assembler& as);

/// A handler that accepts the directive and does nothing.
void directive_nothing(Assembler& as);
