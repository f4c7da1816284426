// Writes the object file after an error-free pass 2: file header, section
// headers, raw data, relocation entries, line numbers, symbol table and
// string table.
#pragma once

struct Assembler;

/// Writes the object file. Every write is checked: on failure the partial
/// file is removed and the run ends with a fatal error.
void write_object_file(Assembler& as);
