// The seam between the assembling subsystems and the object file: bytes and
// words go into the current section, and symbols are entered into the
// object file's symbol table.
#pragma once

#include <cstdint>

#include "coff/format.h"

struct Assembler;
struct Symbol;
struct ExprValue;

/// Emits one byte at the location counter (kept in pass 2) and advances it.
void emit_byte(Assembler& as, uint8_t b);
/// Emits a 16-bit word, low byte first, and advances the location counter by 2.
void emit_word(Assembler& as, uint16_t w);
/// Emits one data item of `value.width` bits (a word above 8, else a byte),
/// with a relocation entry when the value is relocatable.
void emit_value(Assembler& as, const ExprValue& value);

/// Enters a symbol into the object file's symbol table with its value, its
/// section number (-1 for an absolute value) and storage class, C_... (pass 2).
void enter_object_symbol(Assembler& as, Symbol& symbol, uint32_t value, int section_number, uint8_t storage_class);
