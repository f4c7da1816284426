// The object file as an assembly source: declarations, then each section
// in header order with its labels and items, so that the assembler with
// its default options makes the same sections, contents and relocations
// from it.
#pragma once

#include <string>

#include "coff/reader.h"

/// The source for `file`; `name` goes into its head comment.
std::string write_source(const ObjectFile& file, const std::string& name);
