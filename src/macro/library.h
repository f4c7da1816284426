// Macro libraries: archives in the common "ar" layout whose members are
// macro sources named NAME.asm. .mlib enters every such member as a library
// macro without reading it; the first call copies the definition into the
// temporary macro file, after which it is an ordinary macro.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct Assembler;
struct Statement;
struct Operation;

struct LibraryState {
  /// The archives opened in this pass, read whole; entries refer to them by index.
  std::vector<std::shared_ptr<const std::string>> archives;
};

/// Each pass opens its libraries anew.
void begin_library_pass(LibraryState& st);

/// Enters the archive's macro members into the operation table.
void load_library_index(Assembler& as, const std::string& name);
/// Copies the definition of a library macro into the temporary macro file
/// and makes the entry an ordinary macro; false after "BAD MACRO LIBRARY
/// FORMAT" (or another diagnostic), when the call is not expanded.
bool load_library_macro(Assembler& as, Operation& entry);

void directive_mlib(Assembler& as, Statement& st);
