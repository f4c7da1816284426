// The bytes of each output section: gaps filled with their pattern, the
// input sections copied to their places, BYTE and SHORT data, and every
// relocation of every piece applied for where its field and its target
// went. References to symbols that nothing defines are reported here, at
// each place that makes one.
#pragma once

#include <string>
#include <vector>

#include "link/diagnostics.h"
#include "link/inputs.h"
#include "link/layout.h"
#include "link/symbols.h"

/// What a relocation's target is, resolved: a section of the object, or a
/// symbol with its value in the object and, when known, its final value.
struct ResolvedTarget {
  bool symbol = false;
  uint32_t section = 0;    ///< a section target: the section's index in the object
  const std::string* name = nullptr;  ///< what the target is called in messages (a section's or a symbol's name)
  uint32_t entry = 0;                  ///< a symbol target's position in the object's symbols
  int64_t old_value = 0;   ///< a symbol target's value in the object
  bool defined = false;    ///< a symbol target has a final value ...
  int64_t new_value = 0;   ///< ... this one
  bool discarded = false;  ///< it lies in a section that is not in the output
};

/// The target of relocation `r` of section `section` of `object`.
ResolvedTarget resolve_target(const LinkInputs& inputs, uint32_t object, uint32_t section, const ObjectRelocation& r,
                              const SymbolTable& symbols, const LinkLayout& layout);

/// Fills `bytes` with each output section's contents (empty for one that
/// is not initialized). False when a relocation could not be applied.
/// With `report_unused_references`, an external reference that no
/// relocation uses and nothing defines is reported against its object.
bool build_section_bytes(const LinkInputs& inputs, const SymbolTable& symbols, const LinkLayout& layout,
                         bool report_unused_references, std::vector<std::string>& bytes, LinkDiagnostics& diag);
