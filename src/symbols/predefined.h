// The names every run starts with: the directives, the instruction
// mnemonics and the register names, entered from their tables into the
// operation and symbol tables.
#pragma once

struct Assembler;
struct SymbolState;

/// Enters the directive names into the operation table.
void enter_directives(SymbolState& st);
/// Enters every mnemonic, with its ".W" and ".B" forms, into the operation table.
void enter_instructions(SymbolState& st);
/// Enters every register name in both spellings into the symbol table.
void enter_registers(Assembler& as);
