// Labels come from the symbol entries that name an address in a section:
// external definitions, statement labels and .label symbols, not the
// section symbols or the debugging entries. A relocation names either a
// section (its symbol, or 0xFFFF for its own) or a symbol; a section is
// written as the nearest label at or below the address, plus the rest.
#include "dump/object_names.h"

#include <algorithm>
#include <cctype>
#include <set>

#include "base/format.h"

namespace {

constexpr size_t SOURCE_NAME_LIMIT = 32;

const char* const register_names[] = {"r0", "pc", "r1", "sp", "r2", "sr", "cg1", "r3", "cg2", "r4", "r5", "r6",
                                      "r7", "r8", "r9", "r10", "r11", "r12", "r13", "r14", "r15"};

bool is_register_name(const std::string& name) {
  for (const char* r : register_names) {
    std::string upper(r);
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (name == r || name == upper) return true;
  }
  return false;
}

// The classes whose entries name a place in a section.
bool names_address(const ObjectFile& f, const ObjectSymbol& s) {
  if (s.scnum <= 0 || static_cast<size_t>(s.scnum) > f.sections.size() || is_section_symbol(f, s)) return false;
  switch (s.sclass) {
    case C_EXT:
    case C_EXTDEF:
    case C_LABEL:
    case C_LOAD_LABEL:
    case C_GLOBAL_LOAD_LABEL: return true;
    case C_STAT: return true;
    default: return false;
  }
}

// In source form: only what the regenerated source defines (a .set value
// may be set again, so C_STAT entries are left out), each name once.
bool defined_in_source(const ObjectSymbol& s) { return s.sclass != C_STAT && is_source_name(s.name); }

// A start label that no symbol of the file already uses.
std::string start_label(size_t index, const std::set<std::string>& used) {
  std::string name = strprintf("__s%zu", index + 1);
  while (used.count(name)) name += '_';
  return name;
}

}  // namespace

bool is_source_name(const std::string& name) {
  if (name.empty() || name.size() > SOURCE_NAME_LIMIT || is_register_name(name)) return false;
  auto ident = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$'; };
  if (std::isdigit(static_cast<unsigned char>(name[0])) || name[0] == '$') return false;
  return std::all_of(name.begin(), name.end(), ident);
}

ObjectNames name_object(const ObjectFile& file, bool source_form) {
  ObjectNames names;
  names.source_form = source_form;
  names.labels.resize(file.sections.size());
  std::set<std::string> used;
  for (const ObjectSymbol& s : file.symbols) used.insert(s.name);
  std::set<std::string> placed;
  for (const ObjectSymbol& s : file.symbols) {
    if (!names_address(file, s)) continue;
    if (source_form && (!defined_in_source(s) || !placed.insert(s.name).second)) continue;
    Label l{s.value, s.name, s.sclass == C_EXT || s.sclass == C_GLOBAL_LOAD_LABEL,
            s.sclass == C_LOAD_LABEL || s.sclass == C_GLOBAL_LOAD_LABEL};
    names.labels[static_cast<size_t>(s.scnum) - 1].push_back(std::move(l));
  }
  for (size_t i = 0; i < file.sections.size(); ++i) {
    std::stable_sort(names.labels[i].begin(), names.labels[i].end(),
                     [](const Label& a, const Label& b) { return a.address < b.address; });
    names.base.push_back(source_form ? start_label(i, used) : file.sections[i].name);
    std::vector<Label>& anchors = names.anchors.emplace_back();
    for (const Label& l : names.labels[i]) {
      if (!l.load_label && l.address >= file.sections[i].vaddr) anchors.push_back(l);
    }
  }
  return names;
}

bool source_can_name(const ObjectFile& file, const ObjectRelocation& r) {
  if (r.symndx == SYMNDX_OWN_SECTION) return true;
  const ObjectSymbol* s = object_symbol_at(file, r.symndx);
  if (!s) return false;
  if (is_section_symbol(file, *s)) return true;
  if (!is_source_name(s->name)) return false;
  if (s->sclass == C_EXT) return s->scnum == SCN_UNDEFINED;
  if (s->sclass != C_LOAD_LABEL && s->sclass != C_GLOBAL_LOAD_LABEL) return false;
  // `.label` places it only in a section's bytes.
  if (s->scnum <= 0 || static_cast<size_t>(s->scnum) > file.sections.size()) return false;
  const ObjectSection& section = file.sections[static_cast<size_t>(s->scnum) - 1];
  return !(section.flags & SECTION_FLAG_BSS) && s->value >= section.vaddr && s->value - section.vaddr <= section.size;
}

const Label* label_at(const ObjectNames& names, size_t index, uint32_t address) {
  const std::vector<Label>& ls = names.anchors[index];
  auto it = std::lower_bound(ls.begin(), ls.end(), address, [](const Label& l, uint32_t a) { return l.address < a; });
  return it != ls.end() && it->address == address ? &*it : nullptr;
}

std::string source_number(uint32_t v) { return v < 10 ? std::to_string(v) : strprintf("0%Xh", v); }

std::string prefixed(const char* prefix, const std::string& text) {
  std::string out(prefix);
  out += text;
  return out;
}

std::string signed_offset(int64_t offset) {
  if (offset == 0) return "";
  return offset > 0 ? prefixed("+", std::to_string(offset)) : std::to_string(offset);
}

namespace {

// An address in section `index` written from its labels: the nearest at or
// below it, or the section's start. `value` holds only the field's bits.
std::string section_address(const ObjectFile& file, const ObjectNames& names, size_t index, uint32_t value,
                            uint32_t mask) {
  const ObjectSection& s = file.sections[index];
  uint32_t address = s.vaddr + ((value - s.vaddr) & mask);
  const std::vector<Label>& ls = names.anchors[index];
  auto it = std::upper_bound(ls.begin(), ls.end(), address, [](uint32_t a, const Label& l) { return a < l.address; });
  if (it == ls.begin()) return names.base[index] + signed_offset(int64_t{address} - s.vaddr);
  --it;
  return it->name + signed_offset(int64_t{address} - it->address);
}

int64_t signed_field(uint32_t v, uint32_t mask) {
  v &= mask;
  uint32_t sign = (mask + 1) >> 1;
  return v & sign ? int64_t{v} - int64_t{mask} - 1 : int64_t{v};
}

}  // namespace

std::string relocated_value(const ObjectFile& file, const ObjectNames& names, size_t own,
                            const ObjectRelocation& r, uint32_t value, uint32_t mask) {
  if (r.symndx == SYMNDX_OWN_SECTION) return section_address(file, names, own, value, mask);
  const ObjectSymbol* s = object_symbol_at(file, r.symndx);
  if (!s) return strprintf("?%u", r.symndx) + signed_offset(signed_field(value, mask));
  if (is_section_symbol(file, *s)) return section_address(file, names, static_cast<size_t>(s->scnum) - 1, value, mask);
  return s->name + signed_offset(signed_field(value - s->value, mask));
}
