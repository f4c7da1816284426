// The directive table: every directive number with its pass-2 and pass-1
// handlers, how its line is listed and the variant its handlers read, and
// the names that select them.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "driver/directive_numbers.h"
#include "listing/listing.h"

struct Assembler;
struct Statement;

/// A directive's handler for one pass, given the statement's record.
using DirectiveHandler = void (*)(Assembler&, Statement&);

/// A row of the directive table. `listing` is how the directive's line is
/// listed; the statement loop puts it on the statement, where the handler
/// may change it. Directives that share handlers differ in `variant`, which
/// names the member of the family (the item kind of .byte, .word and
/// .string, the target format of .float and .double ...); the handler reads
/// it from the statement instead of asking for the directive number.
struct DirectiveEntry {
  DirectiveHandler pass2 = nullptr;
  DirectiveHandler pass1 = nullptr;
  ListingPolicy listing = LISTING_UNSET;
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

/// A handler that accepts the directive and does nothing.
void directive_nothing(Assembler& as, Statement& st);
