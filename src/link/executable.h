// The executable: the object file format with the executable's header
// flags and optional header (sizes, the entry, where code and data start),
// one section per output section that is not empty (s_paddr its load
// address, s_vaddr its run address), no relocation entries, line numbers
// at their final addresses, and a symbol table of the section symbols and
// every global at its final address. Its time stamp is 0, so that two
// links of the same inputs give the same bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "coff/object_file.h"
#include "link/inputs.h"
#include "link/layout.h"
#include "link/symbols.h"

ObjectFile build_executable(const LinkInputs& inputs, const SymbolTable& symbols, const LinkLayout& layout,
                            std::vector<std::string> bytes, uint32_t entry);
