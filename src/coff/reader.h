// Reads an object file's bytes back into plain records: the file header,
// each section with its raw data, relocation and line-number entries, the
// symbol table with auxiliary entries, and the string table, long names
// resolved. For the steps that read back the file just written (the ROM
// image) and for dumping one. Any bytes may come in: every offset and count
// is checked against the bytes before it is followed or allocated for.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "coff/object_file.h"

/// Parses an object file. Truncated or inconsistent bytes give false and
/// say what is wrong in `error`; `file` is then partly filled. Sections'
/// raw data and entries together, and long names together, may not take
/// more bytes than there are: each part is stored once, so a file whose
/// pointers share bytes over and over cannot make the copy grow past them.
bool read_object_file(std::string_view bytes, ObjectFile& file, std::string& error);

/// Checks what parsing alone does not: every relocation has a known type
/// and names a symbol entry (or its own section), and no two parts of the
/// file (headers, each section's raw data and entries, the symbol and
/// string tables) share bytes. False with the first fault in `error`.
bool check_object_file(const ObjectFile& file, std::string& error);

/// Whether the entry is the symbol of section `scnum`, the one the writer
/// adds for each section: C_STAT, the section's name, one auxiliary entry.
bool is_section_symbol(const ObjectFile& file, const ObjectSymbol& s);

/// The symbol whose entry has this index in the file; null for an
/// auxiliary entry's index or one past the table.
const ObjectSymbol* object_symbol_at(const ObjectFile& file, uint32_t index);
