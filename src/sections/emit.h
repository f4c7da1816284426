// The emit operations: the one way code and data reach a section. Bytes and
// words go into the current section's raw data at the location counter,
// and relocation and line-number entries into its stores (pass 2). The
// object writer reads the finished sections afterwards.
#pragma once

#include <cstdint>

#include "coff/format.h"

struct Assembler;
struct ExprValue;

/// Emits one byte at the location counter (kept in pass 2) and advances it.
void emit_byte(Assembler& as, uint8_t b);
/// `count` zero bytes, as emit_byte would place them one by one, appended
/// in blocks.
void emit_zeros(Assembler& as, uint32_t count);
/// Emits a 16-bit word, low byte first, and advances the location counter by 2.
void emit_word(Assembler& as, uint16_t w);
/// Emits `count` words in order, as emit_word would one by one.
void emit_words(Assembler& as, const uint16_t* words, int count);
/// Emits one data item of `value.width` bits (a word above 8, else a byte),
/// with a relocation entry when the value is relocatable.
void emit_value(Assembler& as, const ExprValue& value);

/// Records a relocation entry (R_RELBYTE, R_RELWORD or R_PCREL) for a
/// relocatable value at location counter + offset; absolute values get
/// none. Ends the run past 6400 entries.
void add_relocation(Assembler& as, const ExprValue& value, int16_t offset, uint16_t type);
/// Records the statement's line-number entry (address and line). A line
/// of 0 or above 65535 gets none: the field cannot hold it, and 0 there
/// marks a function's start.
void add_line_entry(Assembler& as, uint32_t address, uint32_t line);
/// Records the entry that starts a function: its symbol index and line 0.
/// The function's line count starts again from this entry.
void add_function_line_entry(Assembler& as, uint32_t symbol_index);
