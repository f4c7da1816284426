// The merged object is built in three steps: sections (where each piece
// goes), symbols (section symbols, then the globals the inputs define in
// link order, then the references left open, then the local .label
// symbols relocations name), and the pieces' bytes, relocations and line
// entries moved to their new places. A field keeps the convention of the
// assembler's objects: a section's relocation holds the address in the
// section, a symbol's the symbol's value plus the addend. Fields are stored
// cut to their width without a range check, as the assembler stores a
// value in a section; the final link checks each at its real address.
#include "link/relocatable.h"

#include <map>

#include "coff/reader.h"
#include "coff/relocation.h"
#include "coff/writer.h"

namespace {

int64_t align_even(int64_t v) { return (v + 1) & ~int64_t{1}; }

CoffEntry section_aux(uint32_t length, uint16_t nreloc, uint16_t nlnno) {
  CoffEntry aux{};
  for (int i = 0; i < 4; ++i) aux[X_SCNLEN + i] = static_cast<uint8_t>(length >> (8 * i));
  aux[X_NRELOC] = static_cast<uint8_t>(nreloc);
  aux[X_NRELOC + 1] = static_cast<uint8_t>(nreloc >> 8);
  aux[X_NLINNO] = static_cast<uint8_t>(nlnno);
  aux[X_NLINNO + 1] = static_cast<uint8_t>(nlnno >> 8);
  return aux;
}

/// Where one input section went.
struct Piece {
  int output = -1;
  int64_t delta = 0;  ///< new address less old, of every byte of it
};

struct Merger {
  const LinkInputs& inputs;
  const SymbolTable& symbols;
  LinkDiagnostics& diag;
  ObjectFile out;
  std::vector<std::vector<Piece>> pieces;                         ///< [object][section]
  std::vector<std::vector<InputSectionId>> members;               ///< each output section's pieces in order
  std::map<std::string, uint32_t> global_index;                   ///< global name -> index in `out`
  std::map<std::pair<uint32_t, uint32_t>, uint32_t> local_index;  ///< (object, entry) of a local .label
  std::vector<uint32_t> section_symbol;                           ///< each output section's symbol index
  uint32_t next_index = 0;
  bool ok = true;

  void place_sections() {
    pieces.resize(inputs.objects.size());
    std::map<std::string, int> merged;
    for (uint32_t o = 0; o < inputs.objects.size(); ++o) {
      const auto& sections = inputs.objects[o].file.sections;
      pieces[o].resize(sections.size());
      for (uint32_t k = 0; k < sections.size(); ++k) {
        const ObjectSection& s = sections[k];
        bool fixed = s.paddr != 0;
        bool uninitialized = (s.flags & SECTION_FLAG_BSS) != 0;
        auto it = merged.find(s.name);
        int index;
        if (fixed || it == merged.end()) {
          index = static_cast<int>(out.sections.size());
          ObjectSection& n = out.sections.emplace_back();
          n.name = s.name;
          n.paddr = s.paddr;
          n.vaddr = fixed ? s.vaddr : 0;
          n.flags = uninitialized ? SECTION_FLAG_BSS : 0;
          members.emplace_back();
          if (!fixed) merged[s.name] = index;
        } else {
          index = it->second;
        }
        ObjectSection& n = out.sections[static_cast<size_t>(index)];
        std::string place = inputs.objects[o].name + ":(" + s.name + ")";
        if (!members[static_cast<size_t>(index)].empty() && uninitialized != ((n.flags & SECTION_FLAG_BSS) != 0)) {
          diag.error(place, "uninitialized and initialized sections of one name cannot be merged");
          ok = false;
          continue;
        }
        int64_t at = fixed ? s.vaddr : align_even(n.size);
        if (at - n.vaddr + int64_t{s.size} > int64_t{UINT32_MAX}) {
          diag.error(place, "the merged section grows past 4 GB");
          ok = false;
          continue;
        }
        n.flags |= s.flags & (SECTION_FLAG_TEXT | SECTION_FLAG_BLOCK);
        pieces[o][k] = {index, at - s.vaddr};
        members[static_cast<size_t>(index)].push_back({o, k});
        n.size = static_cast<uint32_t>(at - n.vaddr + s.size);
      }
    }
    for (ObjectSection& n : out.sections) {
      if (!(n.flags & SECTION_FLAG_BSS) && !(n.flags & SECTION_FLAG_TEXT)) n.flags |= SECTION_FLAG_DATA;
    }
  }

  void add_symbol(const std::string& name, int64_t value, int16_t scnum, uint8_t sclass, bool aux) {
    ObjectSymbol s;
    s.value = static_cast<uint32_t>(value);
    s.scnum = scnum;
    s.sclass = sclass;
    set_symbol_name(out, s, name);
    if (aux) s.aux.push_back(CoffEntry{});
    next_index += 1 + (aux ? 1 : 0);
    out.symbols.push_back(std::move(s));
  }

  int64_t moved(uint32_t object, const ObjectSymbol& s) const {
    return s.value + pieces[object][static_cast<size_t>(s.scnum - 1)].delta;
  }
  int16_t output_number(uint32_t object, const ObjectSymbol& s) const {
    return static_cast<int16_t>(pieces[object][static_cast<size_t>(s.scnum - 1)].output + 1);
  }

  void make_symbols() {
    for (size_t i = 0; i < out.sections.size(); ++i) {
      section_symbol.push_back(next_index);
      add_symbol(out.sections[i].name, out.sections[i].vaddr, static_cast<int16_t>(i + 1), C_STAT, true);
    }
    for (uint32_t o = 0; o < inputs.objects.size(); ++o) {
      const auto& syms = inputs.objects[o].file.symbols;
      for (uint32_t k = 0; k < syms.size(); ++k) {
        const ObjectSymbol& s = syms[k];
        const LinkSymbol* sym = defines_global(s) ? symbols.find(s.name) : nullptr;
        if (!sym || sym->origin != ORIGIN_OBJECT || sym->object != o || sym->entry != k) continue;
        global_index[s.name] = next_index;
        if (s.scnum == SCN_ABSOLUTE) {
          add_symbol(s.name, s.value, SCN_ABSOLUTE, s.sclass, false);
        } else {
          add_symbol(s.name, moved(o, s), output_number(o, s), s.sclass, false);
        }
      }
    }
    for (const LinkSymbol& s : symbols.all()) {
      if (s.referenced && s.origin == ORIGIN_NONE) {
        global_index[s.name] = next_index;
        add_symbol(s.name, 0, SCN_UNDEFINED, C_EXT, false);
      }
    }
    // Local .label symbols, where a relocation names one.
    for (uint32_t o = 0; o < inputs.objects.size(); ++o) {
      const ObjectFile& f = inputs.objects[o].file;
      for (const ObjectSection& sec : f.sections) {
        for (const ObjectRelocation& r : sec.relocs) {
          const ObjectSymbol* s = r.symndx == SYMNDX_OWN_SECTION ? nullptr : object_symbol_at(f, r.symndx);
          if (!s || is_section_symbol(f, *s) || s->sclass != C_LOAD_LABEL || s->scnum <= 0) continue;
          auto key = std::make_pair(o, static_cast<uint32_t>(s - f.symbols.data()));
          if (local_index.count(key)) continue;
          local_index[key] = next_index;
          add_symbol(s->name, moved(o, *s), output_number(o, *s), C_LOAD_LABEL, false);
        }
      }
    }
  }

  /// The new symbol index and the target's move for relocation `r` of
  /// section `k` of object `o`; false after the error.
  bool retarget(uint32_t o, uint32_t k, const ObjectRelocation& r, int output, uint16_t& symndx,
                RelocationTarget& target) {
    const ObjectFile& f = inputs.objects[o].file;
    uint32_t target_section = k;
    const ObjectSymbol* s = r.symndx == SYMNDX_OWN_SECTION ? nullptr : object_symbol_at(f, r.symndx);
    if (s && is_section_symbol(f, *s)) target_section = static_cast<uint32_t>(s->scnum - 1);
    if (!s || is_section_symbol(f, *s)) {
      const Piece& p = pieces[o][target_section];
      symndx = p.output == output ? SYMNDX_OWN_SECTION : static_cast<uint16_t>(section_symbol[p.output]);
      target = {false, p.delta, 0, 0};
      return true;
    }
    auto key = std::make_pair(o, static_cast<uint32_t>(s - f.symbols.data()));
    auto local = local_index.find(key);
    auto global = global_index.find(s->name);
    uint32_t index;
    if (local != local_index.end()) {
      index = local->second;
    } else if ((refers_to_global(*s) || defines_global(*s)) && global != global_index.end()) {
      index = global->second;
    } else {
      diag.error(section_place(inputs.objects[o].name, f.sections[k].name, r.vaddr - f.sections[k].vaddr),
                 "relocation against the local symbol '" + s->name + "' cannot be kept in a relocatable link");
      return false;
    }
    symndx = static_cast<uint16_t>(index);
    target = {true, 0, s->value, out.symbols[symbol_position(index)].value};
    return true;
  }

  // The entry at `index` in the output's table: each entry up to there is
  // one symbol, or a section symbol and its auxiliary entry.
  size_t symbol_position(uint32_t index) const {
    size_t sections = out.sections.size();
    return index < 2 * sections ? index / 2 : index - sections;
  }

  void fill_sections() {
    for (size_t i = 0; i < out.sections.size(); ++i) {
      ObjectSection& n = out.sections[i];
      bool initialized = !(n.flags & SECTION_FLAG_BSS);
      if (initialized) n.data.assign(n.size, '\0');
      for (InputSectionId id : members[i]) {
        const ObjectFile& f = inputs.objects[id.object].file;
        const ObjectSection& s = f.sections[id.section];
        const Piece& p = pieces[id.object][id.section];
        int64_t at = s.vaddr + p.delta - n.vaddr;
        if (initialized && !(s.flags & SECTION_FLAG_BSS))
          n.data.replace(static_cast<size_t>(at), s.data.size(), s.data);
        for (const ObjectRelocation& r : s.relocs) {
          ObjectRelocation moved_entry = r;
          RelocationTarget target;
          if (!retarget(id.object, id.section, r, static_cast<int>(i), moved_entry.symndx, target)) {
            ok = false;
            continue;
          }
          moved_entry.vaddr = static_cast<uint32_t>(r.vaddr + p.delta);
          const RelocationKind& kind = *relocation_kind(r.type);
          auto field = reinterpret_cast<uint8_t*>(n.data.data()) + at + (r.vaddr - s.vaddr);
          apply_relocation(kind, std::span<uint8_t>(field, kind.width), target, r.vaddr, moved_entry.vaddr);
          n.relocs.push_back(moved_entry);
        }
        for (const ObjectLine& l : s.lines) {
          if (l.lnno != 0) {
            n.lines.push_back({static_cast<uint32_t>(l.addr + p.delta), l.lnno});
            continue;
          }
          const ObjectSymbol* function = object_symbol_at(f, l.addr);
          auto it = function ? global_index.find(function->name) : global_index.end();
          if (it != global_index.end()) n.lines.push_back({it->second, 0});
        }
      }
      ObjectSymbol& sym = out.symbols[symbol_position(section_symbol[i])];
      sym.aux[0] = section_aux(n.size, static_cast<uint16_t>(n.relocs.size()), static_cast<uint16_t>(n.lines.size()));
    }
  }
};

}  // namespace

bool link_relocatable(const LinkInputs& inputs, const SymbolTable& symbols, ObjectFile& out, LinkDiagnostics& diag) {
  Merger m{inputs, symbols, diag, {}, {}, {}, {}, {}, {}, 0, true};
  m.out.magic = COFF_MAGIC;
  m.out.flags = COFF_FILE_FLAGS;
  m.place_sections();
  if (!m.ok) return false;
  m.make_symbols();
  m.fill_sections();
  lay_out_object_file(m.out);
  out = std::move(m.out);
  return m.ok;
}
