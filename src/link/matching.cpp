// Planning comes in three steps: match (each input section to the first
// pattern of the script that takes it), collect (--gc-sections), and add
// the output sections the script does not name (orphans, fixed sections).
#include "link/matching.h"

#include <algorithm>
#include <memory>

#include "coff/format.h"
#include "coff/reader.h"
#include "link/expression.h"
#include "link/pattern.h"

namespace {

bool is_uninitialized(const ObjectSection& s) { return (s.flags & SECTION_FLAG_BSS) != 0; }

// Carries the state the planning steps share. assigned_ stops a section from being placed twice;
// kept_ starts out true, is cleared by /DISCARD/ and is worked out anew by collect_garbage. The
// constructor's arguments are held by reference and must outlive the planner.
class Planner {
 public:
  Planner(const Script& script, const LinkInputs& inputs, const SymbolTable& symbols, const LayoutOptions& options,
          LinkDiagnostics& diag, std::deque<OutputDescription>& added)
      : script_(script), inputs_(inputs), symbols_(symbols), options_(options), diag_(diag), added_(added) {
    assigned_.resize(inputs.objects.size());
    kept_.resize(inputs.objects.size());
    // Both tables are indexed [object][section] in parallel with the inputs, so the inputs must
    // not gain or lose sections while planning runs.
    for (size_t i = 0; i < inputs.objects.size(); ++i) {
      assigned_[i].assign(inputs.objects[i].file.sections.size(), false);
      kept_[i].assign(inputs.objects[i].file.sections.size(), true);
    }
  }

  std::vector<LayoutStep> plan();
  const std::vector<std::vector<bool>>& kept() const { return kept_; }

 private:
  void match(LayoutStep& step);
  void collect_garbage(const std::vector<LayoutStep>& steps);
  void add_orphans(std::vector<LayoutStep>& steps);
  void add_fixed(std::vector<LayoutStep>& steps);
  const ObjectSection& section(InputSectionId id) const { return inputs_.objects[id.object].file.sections[id.section]; }
  void mark(InputSectionId id, std::vector<InputSectionId>& work);
  std::optional<InputSectionId> defining_section(const std::string& name) const;

  const Script& script_;
  const LinkInputs& inputs_;
  const SymbolTable& symbols_;
  const LayoutOptions& options_;
  LinkDiagnostics& diag_;
  std::vector<std::vector<bool>> assigned_;  ///< taken by some pattern
  std::vector<std::vector<bool>> kept_;      ///< not discarded
  std::vector<InputSectionId> keep_roots_;
  // Has to be a deque: steps point at its elements, and appending to a deque leaves those pointers
  // valid, where a vector could move them.
  std::deque<OutputDescription>& added_;  ///< the descriptions the layout adds
};

// Each pattern takes, object by object in link order and section by
// section, the sections no earlier pattern took.
void Planner::match(LayoutStep& step) {
  const OutputDescription& d = *step.description;
  // matched runs parallel to commands; a command that is not an input pattern keeps an empty list
  // at its index.
  step.matched.resize(d.commands.size());
  for (size_t c = 0; c < d.commands.size(); ++c) {
    const auto* p = std::get_if<InputPattern>(&d.commands[c]);
    if (!p) continue;
    for (uint32_t o = 0; o < inputs_.objects.size(); ++o) {
      const InputObject& object = inputs_.objects[o];
      if (!file_pattern_matches(p->file, object)) continue;
      for (uint32_t s = 0; s < object.file.sections.size(); ++s) {
        const ObjectSection& sec = object.file.sections[s];
        // The first pattern wins across the whole script: after *(.text), a later m.obj(.text)
        // gets nothing. A pattern limited to relocatable sections leaves fixed ones for a later
        // pattern or for add_fixed.
        if (assigned_[o][s] || (p->relocatable_only && is_fixed_section(sec))) continue;
        // A pattern without section names takes every section of the files it matches.
        bool hit = p->sections.empty();
        for (const std::string& pattern : p->sections) hit = hit || glob_match(pattern, sec.name);
        if (!hit) continue;
        assigned_[o][s] = true;
        step.matched[c].push_back({o, s});
        // The section stays assigned as well, so that it does not come back as an orphan.
        if (d.discard()) kept_[o][s] = false;
        if (p->keep) keep_roots_.push_back({o, s});
      }
    }
  }
}

// Gives nothing for names the script or --defsym defines, and for symbols in no section (scnum
// zero or negative). Section numbers in the object file start at 1, so scnum 1 is index 0.
std::optional<InputSectionId> Planner::defining_section(const std::string& name) const {
  const LinkSymbol* sym = symbols_.find(name);
  if (!sym || sym->origin != ORIGIN_OBJECT) return std::nullopt;
  const ObjectSymbol& s = inputs_.objects[sym->object].file.symbols[sym->entry];
  if (s.scnum <= 0) return std::nullopt;
  return InputSectionId{sym->object, static_cast<uint32_t>(s.scnum - 1)};
}

// A section enters the work list only on its first marking, which is what ends the walk when
// sections refer to each other in a circle.
void Planner::mark(InputSectionId id, std::vector<InputSectionId>& work) {
  if (kept_[id.object][id.section]) return;
  kept_[id.object][id.section] = true;
  work.push_back(id);
}

// Keeps what the roots reach through relocations: the entry, KEEP, the
// fixed sections and what the script's expressions name.
void Planner::collect_garbage(const std::vector<LayoutStep>& steps) {
  // A copy of the flags as match left them: true means the script did not discard the section.
  // keep_if_allowed consults it so that no reference, not even a KEEP, brings back what /DISCARD/
  // took.
  std::vector<std::vector<bool>> discarded_by_script = kept_;
  // From here on, true in kept_ means reached from a root.
  for (auto& object : kept_) object.assign(object.size(), false);
  std::vector<InputSectionId> work;
  auto keep_if_allowed = [&](InputSectionId id) {
    if (discarded_by_script[id.object][id.section]) mark(id, work);
  };
  for (InputSectionId id : keep_roots_) keep_if_allowed(id);
  for (uint32_t o = 0; o < inputs_.objects.size(); ++o) {
    const auto& sections = inputs_.objects[o].file.sections;
    for (uint32_t s = 0; s < sections.size(); ++s) {
      if (is_fixed_section(sections[s])) keep_if_allowed({o, s});
    }
  }
  std::set<std::string> roots(options_.entry_names.begin(), options_.entry_names.end());
  for (const LayoutStep& step : steps) {
    // The parts of an output description are optional, so a null expression is passed over.
    auto refs = [&roots](const Expr* e) {
      if (e) referenced_symbols(*e, roots);
    };
    if (step.assignment) refs(step.assignment->value.get());
    if (step.assertion) refs(step.assertion->condition.get());
    if (!step.description) continue;
    const OutputDescription& d = *step.description;
    for (const Expr* e : {d.address.get(), d.load_address.get(), d.align.get(), d.fill.get()}) refs(e);
    for (const OutputCommand& c : d.commands) {
      if (const auto* a = std::get_if<Assignment>(&c)) refs(a->value.get());
      if (const auto* a = std::get_if<Assertion>(&c)) refs(a->condition.get());
      if (const auto* a = std::get_if<DataItem>(&c)) refs(a->value.get());
    }
  }
  if (options_.defsyms) {
    for (const Assignment& a : *options_.defsyms) referenced_symbols(*a.value, roots);
  }
  // Names that no object section defines are simply skipped here.
  for (const std::string& name : roots) {
    if (std::optional<InputSectionId> id = defining_section(name)) keep_if_allowed(*id);
  }
  while (!work.empty()) {
    InputSectionId id = work.back();
    work.pop_back();
    const ObjectFile& f = inputs_.objects[id.object].file;
    for (const ObjectRelocation& r : section(id).relocs) {
      // The section being scanned is already kept, so a relocation against itself reaches nothing
      // new.
      if (r.symndx == SYMNDX_OWN_SECTION) continue;
      const ObjectSymbol* s = object_symbol_at(f, r.symndx);
      if (!s) continue;
      // A symbol defined in this object leads straight to its section here; only an undefined
      // global goes through the symbol table to another object. This also covers local symbols,
      // which the table could not resolve by name.
      if (s->scnum > 0) {
        keep_if_allowed({id.object, static_cast<uint32_t>(s->scnum - 1)});
      } else if (refers_to_global(*s)) {
        if (std::optional<InputSectionId> target = defining_section(s->name)) keep_if_allowed(*target);
      }
    }
  }
}

// The region a kind of orphan goes to: that of .text for initialized
// ones, of .bss for the others, or else the last region of that kind
// (writable or not) that a statement uses.
int anchor_step(const std::vector<LayoutStep>& steps, const Script& script, bool initialized) {
  std::string region;
  for (const LayoutStep& s : steps) {
    // With several statements of that name, the last one's region counts, even if it is empty.
    if (s.description && s.description->name == (initialized ? ".text" : ".bss")) region = s.description->region;
  }
  if (region.empty()) {
    for (const LayoutStep& s : steps) {
      if (!s.description || s.description->region.empty()) continue;
      for (const MemoryRegion& r : script.regions) {
        // Initialized orphans want a region that is not writable, the others a writable one, which
        // is why the two flags must differ. Later matches overwrite earlier ones.
        if (r.name == s.description->region && region_is_writable(r) != initialized) region = r.name;
      }
    }
  }
  // With no region found, the last output section that is not /DISCARD/ serves as anchor. If there
  // is none either, the result stays -1 and the caller inserts at the front.
  int anchor = -1;
  for (size_t i = 0; i < steps.size(); ++i) {
    const OutputDescription* d = steps[i].description;
    if (d && !d->discard() && (region.empty() || d->region == region)) anchor = static_cast<int>(i);
  }
  return anchor;
}

// Non-empty relocatable sections no pattern took become output sections
// of their name, after the last output section in the region their kind
// belongs in; empty ones are left out.
void Planner::add_orphans(std::vector<LayoutStep>& steps) {
  // A vector rather than a map, so that orphans keep the order in which their names first appear
  // in the link.
  std::vector<std::pair<std::string, std::vector<InputSectionId>>> orphans;
  for (uint32_t o = 0; o < inputs_.objects.size(); ++o) {
    const auto& sections = inputs_.objects[o].file.sections;
    for (uint32_t s = 0; s < sections.size(); ++s) {
      const ObjectSection& sec = sections[s];
      if (assigned_[o][s] || !kept_[o][s] || is_fixed_section(sec) || sec.size == 0) continue;
      auto it = std::find_if(orphans.begin(), orphans.end(), [&](const auto& e) { return e.first == sec.name; });
      if (it == orphans.end()) it = orphans.insert(orphans.end(), {sec.name, {}});
      it->second.push_back({o, s});
    }
  }
  for (auto& [name, ids] : orphans) {
    // One initialized input is enough to make the whole orphan count as initialized.
    bool initialized =
        std::any_of(ids.begin(), ids.end(), [&](InputSectionId id) { return !is_uninitialized(section(id)); });
    // Looked up afresh for each orphan, because earlier insertions shift the steps and can
    // themselves be the anchor. With .text in ROM, consts goes after .text and tables then goes
    // after consts.
    int anchor = anchor_step(steps, script_, initialized);
    OutputDescription& d = added_.emplace_back();
    d.name = name;
    if (anchor >= 0) {
      // The anchor's region, when there is such a region: an unknown one
      // is reported at the anchor alone.
      const OutputDescription& a = *steps[static_cast<size_t>(anchor)].description;
      for (const MemoryRegion& r : script_.regions) {
        if (r.name == a.region) d.region = a.region;
      }
    }
    // One pattern command to go with the single list in matched, keeping the two parallel.
    d.commands.emplace_back(InputPattern{});
    for (InputSectionId id : ids) {
      std::string place = section_place(inputs_.objects[id.object].name, name, 0);
      // Cuts the five characters "+0x0)" from the end, so "m.obj:(consts+0x0)" becomes
      // "m.obj:(consts)" once the parenthesis is put back.
      place.resize(place.size() - 5);  // "OBJ:(SECTION)": no offset
      place += ")";
      if (options_.orphans == ORPHANS_ERROR) {
        diag_.error(place, "orphan section '" + name + "' is placed by no statement of the script");
      } else if (options_.orphans == ORPHANS_WARN) {
        diag_.warning(place, "orphan section '" + name + "' placed in an output section of its name");
      }
    }
    LayoutStep step;
    step.description = &d;
    step.matched = {ids};
    steps.insert(steps.begin() + (anchor + 1), std::move(step));
  }
}

// A fixed section no pattern took keeps its address as an output section of its own.
void Planner::add_fixed(std::vector<LayoutStep>& steps) {
  for (uint32_t o = 0; o < inputs_.objects.size(); ++o) {
    const auto& sections = inputs_.objects[o].file.sections;
    for (uint32_t s = 0; s < sections.size(); ++s) {
      // Size is not tested here, so an empty fixed section still gets an output section, unlike an
      // empty orphan. Fixed sections of the same name are not merged, as each has its own address.
      if (assigned_[o][s] || !kept_[o][s] || !is_fixed_section(sections[s])) continue;
      OutputDescription& d = added_.emplace_back();
      d.name = sections[s].name;
      d.address = std::make_unique<Expr>();
      d.address->number = sections[s].paddr;
      d.commands.emplace_back(InputPattern{});
      LayoutStep step;
      step.description = &d;
      step.matched = {{{o, s}}};
      steps.push_back(std::move(step));
    }
  }
}

std::vector<LayoutStep> Planner::plan() {
  std::vector<LayoutStep> steps;
  for (const SectionsCommand& c : script_.commands) {
    LayoutStep step;
    if (const auto* a = std::get_if<Assignment>(&c)) step.assignment = a;
    if (const auto* a = std::get_if<Assertion>(&c)) step.assertion = a;
    if (const auto* d = std::get_if<OutputDescription>(&c)) {
      step.description = d;
      match(step);
    }
    steps.push_back(std::move(step));
  }
  // The order matters. Collection needs the KEEP roots and discards from matching the whole
  // script, and must finish before orphans are formed, or unreachable sections would be placed.
  // Fixed sections come last because otherwise one of them could become the anchor when no region
  // is known.
  if (options_.gc_sections) collect_garbage(steps);
  add_orphans(steps);
  add_fixed(steps);
  // The patterns' lists keep only what stays.
  for (LayoutStep& step : steps) {
    for (auto& list : step.matched) {
      // Matching ran before collection, so its lists still name dropped sections, and those of
      // /DISCARD/ too. Only entries are erased; the lists themselves stay, even empty, to match
      // the commands by index.
      std::erase_if(list, [this](InputSectionId id) { return !kept_[id.object][id.section]; });
    }
  }
  return steps;
}

}  // namespace

// A zero paddr marks a section the linker is free to place.
bool is_fixed_section(const ObjectSection& s) { return s.paddr != 0; }

// The steps point into the script and into plan.added, so the script must outlive the plan.
// Returning the plan keeps the latter pointers good, since moving a deque does not move its
// elements.
LayoutPlan plan_layout(const Script& script, const LinkInputs& inputs, const SymbolTable& symbols,
                       const LayoutOptions& options, LinkDiagnostics& diag) {
  LayoutPlan plan;
  Planner planner(script, inputs, symbols, options, diag, plan.added);
  plan.steps = planner.plan();
  // Read only after plan() has run, as matching and collection both change these flags.
  plan.kept = planner.kept();
  return plan;
}
