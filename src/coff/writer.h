// Writes an object file from its records: file header, section headers,
// raw data, relocation entries, line numbers, symbol table and string
// table, in that order, each field little-endian at its offset.
#pragma once

#include "coff/object_file.h"

class HostFile;

/// Works out where each part goes and how many entries it has: the
/// section count, each section's raw-data, relocation and line-number
/// offsets (0 for a part that is empty) and counts, each symbol's index,
/// the symbol table's offset and entry count, and the optional header's size.
void lay_out_object_file(ObjectFile& file);

/// Writes the file, laid out as lay_out_object_file lays it out whatever
/// offsets and counts the records hold. False when a write failed, or when
/// the records cannot be written as they are: more sections, relocations
/// or line-number entries than a count field holds, or a name of more than
/// 8 characters with no place in the string table.
bool write_object_file(const ObjectFile& file, HostFile& out);
