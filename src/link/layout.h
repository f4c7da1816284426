// Placement: where every output section, input section and script symbol
// ends up, on the plan of link/matching. The script's statements are
// walked in order with the location counter, the
// regions' next free addresses and the fill; a walk that used a value it
// had not reached yet (a symbol assigned further down, the size of a later
// section) is repeated with what the previous walk found, until two walks
// agree. Only the last walk's faults are reported. Then the checks that
// need the whole picture: regions, overlaps, the address space.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "link/command_line.h"
#include "link/diagnostics.h"
#include "link/inputs.h"
#include "link/matching.h"
#include "link/script.h"
#include "link/symbols.h"

/// Where an input section went.
struct Placement {
  int32_t output = -1;       ///< the output section; -1 when it is in no output section
  bool discarded = false;    ///< by /DISCARD/ or --gc-sections
  int64_t vma = 0, lma = 0;  ///< its first byte's run and load addresses
};

/// A line of the map, in the order the layout met it.
enum MapItemKind : uint8_t { MAP_INPUT, MAP_FILL, MAP_ASSIGNMENT, MAP_DATA };
struct MapItem {
  MapItemKind kind = MAP_INPUT;
  InputSectionId input;  ///< MAP_INPUT
  std::string name;      ///< MAP_ASSIGNMENT: the symbol ("." for the location counter)
  int64_t address = 0, size = 0;
  int64_t value = 0;  ///< the fill pattern, the data's or the symbol's value
};

struct OutputSection {
  std::string name;
  int64_t vma = 0, lma = 0, size = 0;
  bool initialized = false;  ///< has bytes: some input or data that is not uninitialized, and no NOLOAD
  uint16_t flags = 0;        ///< SECTION_FLAG_TEXT, _DATA or _BSS, with _BLOCK when an input had it
  int region = -1, load_region = -1;
  std::vector<InputSectionId> inputs;
  /// Gaps between and around the pieces, with the 2-byte pattern (high byte first) that fills them.
  struct Gap {
    int64_t offset, size;
    uint16_t pattern;
  };
  std::vector<Gap> gaps;
  /// BYTE and SHORT data, at offsets from the start.
  struct Data {
    int64_t offset;
    uint8_t width;
    int64_t value;
  };
  std::vector<Data> data;
  std::vector<MapItem> map;
};

struct RegionInfo {
  std::string name, attributes;
  int64_t origin = 0, length = 0;
};

/// A symbol the script or --defsym defines, with its final value.
struct ScriptSymbol {
  std::string name;
  int64_t value = 0;
  bool from_defsym = false;
  ScriptPlace place;
};

struct LinkLayout {
  std::vector<RegionInfo> regions;
  std::vector<OutputSection> sections;
  std::vector<std::vector<Placement>> placement;  ///< [object][section]
  std::vector<ScriptSymbol> symbols;              ///< in the order first assigned
};

/// Every name the script or --defsym assigns (PROVIDE's only when
/// `provides`), in the symbol table as ORIGIN_SCRIPT or ORIGIN_DEFSYM
/// before any object is read.
void enter_script_symbols(const Script& script, const std::vector<Assignment>& defsyms, SymbolTable& symbols);

/// Whether a PROVIDE of `name` takes effect: something refers to it and
/// nothing else defines it.
bool provide_applies(const std::string& name, const SymbolTable& symbols, const std::set<std::string>& script_refs);

/// Places everything. False when a fault was reported.
bool lay_out(const Script& script, const LinkInputs& inputs, SymbolTable& symbols, const LayoutOptions& options,
             LinkLayout& layout, LinkDiagnostics& diag);

/// A symbol's final value: an object's definition by where its section went
/// (the load address for a .label), or the script's. None for a symbol that
/// is undefined or whose section is not in the output.
std::optional<int64_t> symbol_final_value(const std::string& name, const SymbolTable& symbols, const LinkInputs& inputs,
                                          const LinkLayout& layout);
/// The final value of an object's own symbol entry.
std::optional<int64_t> entry_final_value(const InputObject& object, const ObjectSymbol& s,
                                         const std::vector<Placement>& placement);
