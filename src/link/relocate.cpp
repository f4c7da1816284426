/*
 * Builds the final bytes of the initialized output sections from a finished layout.
 * build_section_bytes sets up each section's buffer, and Relocator::piece copies the input
 * sections in and patches their fields, asking resolve_target where each relocation's target ended
 * up. The `used` marks collected on the way let unused_references, which runs last, pass over
 * externals already dealt with. A fault clears `ok` but does not stop the work, so one run can
 * report several.
 */
#include "link/relocate.h"


#include "base/format.h"
#include "coff/reader.h"
#include "coff/relocation.h"

namespace {

constexpr int64_t ADDRESS_TOP = 0xFFFF;

// Only the text for the message; relocated_value_fits decides. Each range spans the signed and the
// unsigned reading of a field of that width.
const char* range_of(const RelocationKind& kind) { return kind.width == 1 ? "[-128, 255]" : "[-32768, 65535]"; }

// A gap of 3 bytes with pattern 0x1234 becomes 12 34 12. Offsets count from the section's start,
// and `out` must already have its full size.
void fill_gaps(const OutputSection& o, std::string& out) {
  for (const OutputSection::Gap& g : o.gaps) {
    // The pattern's high byte first, from the start of each gap.
    for (int64_t i = 0; i < g.size; ++i) {
      out[static_cast<size_t>(g.offset + i)] = static_cast<char>(i % 2 == 0 ? g.pattern >> 8 : g.pattern & 0xFF);
    }
  }
}

// Low byte first, unlike the gap pattern: 0x1234 in width 2 is stored as 34 12.
void put_data(const OutputSection& o, std::string& out) {
  for (const OutputSection::Data& d : o.data) {
    for (uint8_t i = 0; i < d.width; ++i) {
      out[static_cast<size_t>(d.offset + i)] = static_cast<char>(static_cast<uint64_t>(d.value) >> (8 * i));
    }
  }
}

struct Relocator {
  const LinkInputs& inputs;
  const SymbolTable& symbols;
  const LinkLayout& layout;
  LinkDiagnostics& diag;
  std::vector<std::vector<bool>> used;  ///< [object][symbol]: an entry some relocation named
  bool ok = true;

  // The section's bytes must be copied before its relocations are applied, because
  // apply_relocation adjusts what the field already holds.
  void piece(InputSectionId id, const OutputSection& o, std::string& out) {
    const InputObject& object = inputs.objects[id.object];
    const ObjectSection& s = object.file.sections[id.section];
    const Placement& p = layout.placement[id.object][id.section];
    int64_t at = p.vma - o.vma;
    if (!(s.flags & SECTION_FLAG_BSS)) out.replace(static_cast<size_t>(at), s.data.size(), s.data);
    for (const ObjectRelocation& r : s.relocs) {
      const RelocationKind& kind = *relocation_kind(r.type);
      uint32_t offset = r.vaddr - s.vaddr;
      ResolvedTarget t = resolve_target(inputs, id.object, id.section, r, symbols, layout);
      // The place is spelled out only for a message.
      auto fault = [&](std::string text) {
        diag.error(section_place(object.name, s.name, offset), std::move(text));
        ok = false;
      };
      // Marked even when undefined, so that unused_references does not report the same entry
      // again.
      if (t.symbol && !t.discarded) used[id.object][t.entry] = true;
      // Tested before `defined`, since a discarded symbol has no final value either and would
      // otherwise be called undefined.
      if (t.discarded) {
        fault("relocation against '" + *t.name + "', which is in a section left out of the output");
        continue;
      }
      if (t.symbol && !t.defined) {
        fault("undefined reference to '" + *t.name + "'");
        continue;
      }
      RelocationTarget target{t.symbol, 0, t.old_value, t.new_value};
      if (!t.symbol) {
        const Placement& tp = layout.placement[id.object][t.section];
        // A section target moves as a whole: linked at 0 and placed at 0xC010, it adds 0xC010 to
        // the field. A symbol target uses its old and new values instead.
        target.delta = tp.vma - object.file.sections[t.section].vaddr;
      }
      auto field = reinterpret_cast<uint8_t*>(out.data()) + at + offset;
      int64_t value = apply_relocation(kind, std::span<uint8_t>(field, kind.width), target, r.vaddr,
                                       static_cast<uint32_t>(p.vma + offset));
      if (!relocated_value_fits(kind, value)) {
        fault(strprintf("relocation %s out of range: %lld is not in %s; references %s", kind.name,
                        static_cast<long long>(value), range_of(kind), t.name->c_str()));
      }
    }
  }

  // Externals an object declares that nothing defines, and that no
  // relocation named (those are reported where they are used).
  void unused_references() {
    // Needs the marks of every piece, so it runs after the last one. An external that several
    // objects declare is reported once for each of them.
    for (uint32_t o = 0; o < inputs.objects.size(); ++o) {
      const auto& entries = inputs.objects[o].file.symbols;
      for (size_t k = 0; k < entries.size(); ++k) {
        const ObjectSymbol& s = entries[k];
        if (!refers_to_global(s) || used[o][k]) continue;
        const LinkSymbol* sym = symbols.find(s.name);
        if (sym && sym->origin != ORIGIN_NONE) continue;
        if (symbol_final_value(s.name, symbols, inputs, layout)) continue;
        diag.error(inputs.objects[o].name, "undefined reference to '" + s.name + "'");
        ok = false;
      }
    }
  }
};

}  // namespace

// Sorts a target into own section, section symbol or named symbol. For the first two `symbol`
// keeps its default and `defined` is not set, so callers test `symbol` first. `name` points into
// `inputs`, which must outlive the result.
ResolvedTarget resolve_target(const LinkInputs& inputs, uint32_t object, uint32_t section, const ObjectRelocation& r,
                              const SymbolTable& symbols, const LinkLayout& layout) {
  const InputObject& in = inputs.objects[object];
  ResolvedTarget t;
  t.section = section;
  if (r.symndx == SYMNDX_OWN_SECTION) {
    t.name = &in.file.sections[section].name;
    return t;
  }
  const ObjectSymbol& s = *object_symbol_at(in.file, r.symndx);
  t.name = &s.name;
  // The position in the symbol vector, not r.symndx, which also counts auxiliary entries: after
  // one section symbol with its auxiliary entry, index 2 is position 1.
  t.entry = static_cast<uint32_t>(&s - in.file.symbols.data());
  if (is_section_symbol(in.file, s)) {
    t.section = static_cast<uint32_t>(s.scnum - 1);
    t.discarded = layout.placement[object][t.section].output < 0;
    return t;
  }
  t.symbol = true;
  t.old_value = s.value;
  if (refers_to_global(s)) {
    std::optional<int64_t> v = symbol_final_value(s.name, symbols, inputs, layout);
    const LinkSymbol* sym = symbols.find(s.name);
    t.defined = v.has_value();
    t.new_value = v.value_or(0);
    // An object defines it, yet it has no final value: its section was left out, which is a
    // different fault from a name nothing defines.
    t.discarded = !v && sym && sym->origin == ORIGIN_OBJECT;
    return t;
  }
  std::optional<int64_t> v = entry_final_value(in, s, layout.placement[object]);
  t.defined = v.has_value();
  t.new_value = v.value_or(0);
  t.discarded = !v && s.scnum > 0;
  return t;
}

bool build_section_bytes(const LinkInputs& inputs, const SymbolTable& symbols, const LinkLayout& layout,
                         bool report_unused_references, std::vector<std::string>& bytes, LinkDiagnostics& diag) {
  Relocator r{inputs, symbols, layout, diag, {}, true};
  for (const InputObject& object : inputs.objects) r.used.emplace_back(object.file.symbols.size(), false);
  bytes.assign(layout.sections.size(), std::string());
  for (size_t i = 0; i < layout.sections.size(); ++i) {
    const OutputSection& o = layout.sections[i];
    // A section outside the address space has been reported already; its
    // fields would only add faults that follow from that one.
    bool outside = o.vma < 0 || o.vma + o.size - 1 > ADDRESS_TOP || o.lma < 0 || o.lma + o.size - 1 > ADDRESS_TOP;
    // The last byte counts, so 2 bytes at 0xFFFE still fit. A skipped section keeps an empty
    // string, and `bytes` stays parallel to layout.sections.
    if (!o.initialized || o.size <= 0 || outside) continue;
    std::string& out = bytes[i];
    out.assign(static_cast<size_t>(o.size), '\0');
    fill_gaps(o, out);
    for (InputSectionId id : o.inputs) r.piece(id, o, out);
    // Written last, so the script's data values stand over whatever the earlier steps left at
    // their offsets.
    put_data(o, out);
  }
  if (report_unused_references) r.unused_references();
  return r.ok;
}
