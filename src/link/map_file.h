// The link map (-Map) and the memory usage table (--print-memory-usage).
// The map gives one item a line: each region with its origin, length, used
// and free bytes; each output section with its run and load addresses and
// size, followed by its pieces, fills, data and assignments in address
// order; then every global symbol by address and by name, with what
// defines it. Addresses are written "0x%04x".
#pragma once

#include <cstdint>
#include <string>

#include "link/inputs.h"
#include "link/layout.h"
#include "link/symbols.h"

/// The bytes of `region` that some output section's run or load range covers.
int64_t region_used(const LinkLayout& layout, const RegionInfo& region);

std::string map_text(const LinkInputs& inputs, const SymbolTable& symbols, const LinkLayout& layout);

/// "Memory region         Used Size  Region Size  %age Used", then a line per region.
std::string memory_usage_text(const LinkLayout& layout);
