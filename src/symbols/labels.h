// Label definition: a name given an address in a section, with the rules
// of the two passes (pass 1 defines, pass 2 checks against pass 1).
#pragma once

#include <cstdint>
#include <string_view>

struct Assembler;
struct Section;
struct Statement;

/// Defines `name` at `address` in `section`. Pass 1: a new or only
/// referenced symbol is defined, an already defined one keeps its first
/// definition. Pass 2: reports a name used before as a reference only, a
/// second definition, or an address that differs from pass 1.
void define_label(Assembler& as, std::string_view name, uint32_t address, Section* section);
/// Defines the statement's pending label (ordinary or local) at the
/// location counter in the current section, and clears it.
void define_statement_label(Assembler& as, Statement& st);
