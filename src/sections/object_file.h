// The object file of a run: after an error-free pass 2 the sections and
// the object symbol table are turned into plain object-file records in one
// step, and those are written.
#pragma once

#include <memory>
#include <vector>

#include "coff/object_file.h"

struct Assembler;

/// The run's object file as records, laid out: section headers from the
/// sections (their saved counters become sizes), each section's raw data
/// (held where the section keeps it, not copied), relocation entries and
/// the line-number entries (taken over from the section, which keeps
/// none), then the section symbols, globals and external
/// references entered into the symbol table and the table completed with
/// what the layout settles. `keep` receives what the records' raw data is
/// read from; it must outlive them.
ObjectFile make_object_file(Assembler& as, std::vector<std::unique_ptr<ObjectBytes>>& keep);

/// Writes the object file. Every write is checked: on failure the partial
/// file is removed and the run ends with a fatal error.
void output_object_file(Assembler& as);
