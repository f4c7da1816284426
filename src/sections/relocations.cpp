// The relocation and line-number stores of a section, within the
// per-section limits: one entry too many ends the run.
#include "sections/relocations.h"

#include "base/fatal.h"
#include "base/format.h"
#include "driver/assembler.h"

namespace {

// Apart from the appends, so that they stay small enough to be inlined.
[[noreturn, gnu::cold, gnu::noinline]] void too_many_entries(const Section& s, const char* what) {
  throw FatalError{strprintf("Section %8s contains too many %s entries, aborting\n", section_name(s).c_str(), what)};
}

}  // namespace

void append_relocation(Section& s, const Relocation& r) {
  if (s.object.relocs.size() >= MAX_RELOCATIONS) too_many_entries(s, "relocation");
  s.object.relocs.push_back(r);
}

void append_line_entry(Section& s, const LineEntry& l) {
  if (s.object.lines.size() >= MAX_LINE_ENTRIES) too_many_entries(s, "line number");
  s.object.lines.push_back(l);
}

uint32_t section_line_count(const Assembler& as) {
  const Section* section = as.sections.current_section;
  return section ? static_cast<uint32_t>(section->object.lines.size()) : 0;
}
