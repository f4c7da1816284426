// The object file as an assembly source: declarations, then each section
// in header order with its labels and items, so that the assembler with
// its default options makes the same sections, contents and relocations
// from it. What no source can make again is left out of it and named.
#pragma once

#include <string>
#include <vector>

#include "coff/reader.h"

/// The source for `file`; `name` goes into its head comment. Each name no
/// source can spell and each relocation no expression makes again (the
/// rest of the source is written without it) gets a line in `unwritten`.
std::string write_source(const ObjectFile& file, const std::string& name, std::vector<std::string>& unwritten);
