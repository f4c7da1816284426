// Which output section each input section goes to, before any address is
// known: every input section to the first pattern of the script that
// takes it, --gc-sections' collection of what nothing reaches, and the
// output sections the script does not name, for orphans (after the last
// output section in the region of their kind) and for fixed sections (at
// their own addresses). The layout then walks the steps planned here.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "link/command_line.h"
#include "link/diagnostics.h"
#include "link/inputs.h"
#include "link/script.h"
#include "link/symbols.h"

struct LayoutOptions {
  OrphanHandling orphans = ORPHANS_PLACE;
  bool gc_sections = false;
  /// The --defsym assignments, parsed: assigned before the script's commands.
  const std::vector<Assignment>* defsyms = nullptr;
  /// The names the entry may be given by (-e, ENTRY, "start"): roots of --gc-sections.
  std::vector<std::string> entry_names;
};

/// One statement of the walk: a command of the script, or an output
/// section the plan adds. `matched` holds, for each command of an output
/// description, the input sections it takes, in order.
struct LayoutStep {
  const Assignment* assignment = nullptr;
  const Assertion* assertion = nullptr;
  const OutputDescription* description = nullptr;
  std::vector<std::vector<InputSectionId>> matched;
};

struct LayoutPlan {
  std::vector<LayoutStep> steps;
  std::vector<std::vector<bool>> kept;  ///< [object][section]: not discarded by /DISCARD/ or --gc-sections
  std::deque<OutputDescription> added;  ///< the descriptions of the output sections the plan adds
};

/// A section with an origin: it keeps its address.
bool is_fixed_section(const ObjectSection& s);

/// The plan of `script` for these inputs. Orphans are reported here as
/// --orphan-handling asks.
LayoutPlan plan_layout(const Script& script, const LinkInputs& inputs, const SymbolTable& symbols,
                       const LayoutOptions& options, LinkDiagnostics& diag);
