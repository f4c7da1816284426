// Symbols come first: `.global` for what the file exports, `.ref` for its
// externals, `.set` for absolute exports. A section is selected with the
// directive that creates it (`.text`, `.data`, `.sect`, `.bss`, `.usect`),
// its origin given when it has one, and starts with its start label; code
// and data follow as the disassembler writes them in source form, with the
// labels at their addresses. Uninitialized sections are reserved piece by
// piece between their labels. Labels that lie outside their section's
// bytes are set relative to its start label at the end.
//
// A label written `name?` in a macro becomes `name.N` in the N-th macro
// call, and no other spelling makes that name: such names are made at the
// end by macro calls of the source's own, in turn, each defining its names
// with `.set`. They cannot be written in an operand, so a relocation to
// one is lost, as are those whose target is no name at all and those no
// expression makes (a program-counter-relative word outside an
// instruction); each is named in the list of what was not written.
#include "dump/source_writer.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <optional>
#include <set>

#include "base/format.h"
#include "coff/relocation.h"
#include "dump/disassembler.h"
#include "dump/object_names.h"

namespace {

constexpr const char* INDENT = "        ";

std::string statement(const std::string& label, const std::string& op, const std::string& operands) {
  std::string line = label;
  line.resize(std::max<size_t>(line.size() + 1, 8), ' ');
  line += op;
  if (!operands.empty()) {
    line.resize(std::max<size_t>(line.size() + 1, 16), ' ');
    line += operands;
  }
  return line + "\n";
}

std::string quoted(const std::string& name) { return "\"" + name + "\""; }

bool holds_data(const ObjectSection& s) { return !(s.flags & SECTION_FLAG_BSS); }

/// The labels that go on their own lines (`name:`, or `.label name`).
std::string label_line(const Label& l) {
  return l.load_label ? statement("", ".label", l.name) : l.name + ":\n";
}

// A section's origin as its operand. A number literal cannot hold every
// 32-bit value and a negative origin is refused, so an origin past 16 bits
// is built from its halves.
std::string origin_text(const ObjectSection& s) {
  if (s.paddr == 0) return "";
  if (s.paddr <= 0xFFFF) return source_number(s.paddr);
  return source_number(s.paddr >> 16) + "<<16|" + source_number(s.paddr & 0xFFFF);
}

// The directive that selects section `index`, with its origin.
std::string select_section(const ObjectSection& s, const std::string& start) {
  std::string origin = origin_text(s);
  std::string out;
  if (s.name == ".text" || s.name == ".data") {
    out = statement("", s.name, origin);
  } else {
    out = statement("", ".sect", quoted(s.name) + (origin.empty() ? "" : "," + origin));
  }
  return out + start + ":\n";
}

/// The largest size a .bss or .usect reserves: its operand's limit, kept even.
constexpr uint32_t RESERVE_LIMIT = 0xFFFE;
/// The largest count of one .loop.
constexpr uint32_t LOOP_LIMIT = 0x7FFF;
/// The characters of a name the assembler keeps.
constexpr size_t NAME_LIMIT = 32;

/// A name the assembler makes from `base?` in a macro call: the base, a dot
/// and the call's number (0 outside any call).
struct NumberedName {
  std::string base;
  uint32_t call = 0;
};

std::optional<NumberedName> numbered_name(const std::string& name) {
  size_t dot = name.rfind('.');
  if (dot == std::string::npos || dot == 0 || name.size() > NAME_LIMIT) return std::nullopt;
  std::string base = name.substr(0, dot), digits = name.substr(dot + 1);
  auto ident = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$'; };
  auto digit = [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; };
  bool base_ok = (std::isalpha(static_cast<unsigned char>(base[0])) || base[0] == '_') &&
                 std::all_of(base.begin(), base.end(), ident);
  // The number as the assembler writes it: decimal, no leading zero.
  bool digits_ok = !digits.empty() && digits.size() <= 9 && std::all_of(digits.begin(), digits.end(), digit) &&
                   (digits.size() == 1 || digits[0] != '0');
  if (!base_ok || !digits_ok) return std::nullopt;
  return NumberedName{base, static_cast<uint32_t>(std::stoul(digits))};
}

struct SourceWriter {
  const ObjectFile& file;
  ObjectNames names;
  std::vector<std::string>& unwritten;
  std::string out;
  std::set<std::string> used;  ///< the file's names, which made-up labels avoid
  std::set<std::string> named;  ///< the names already in `unwritten`
  /// By macro call: the statements that make the names the call numbers.
  std::map<uint32_t, std::string> numbered;

  bool in_range(size_t index, const Label& l) const {
    const ObjectSection& s = file.sections[index];
    return l.address >= s.vaddr && l.address - s.vaddr <= s.size;
  }

  void cannot_name(const std::string& name) {
    if (named.insert(name).second) unwritten.push_back(name + " cannot be written as a source name");
  }

  void declarations() {
    std::set<std::string> declared;
    for (const ObjectSymbol& s : file.symbols) {
      if (s.sclass != C_EXT && s.sclass != C_GLOBAL_LOAD_LABEL) continue;
      if (s.scnum == SCN_DEBUG || !declared.insert(s.name).second) continue;
      if (s.scnum < SCN_ABSOLUTE || s.scnum > static_cast<int>(file.sections.size())) {
        unwritten.push_back(strprintf("%s cannot be written: the file has no section %d", s.name.c_str(), s.scnum));
      } else if (!is_source_name(s.name)) {
        declare_numbered(s);
      } else if (s.scnum == SCN_UNDEFINED) {
        out += statement("", ".ref", s.name);
      } else {
        out += statement("", ".global", s.name);
        if (s.scnum == SCN_ABSOLUTE) out += statement(s.name, ".set", source_number(s.value));
      }
    }
  }

  // An external a macro call numbers: declared, and defined with `.set`
  // (a label's place is its section's start label and the distance), by
  // that call. A load label cannot be set so.
  void declare_numbered(const ObjectSymbol& s) {
    std::optional<NumberedName> n = numbered_name(s.name);
    if (!n || s.sclass == C_GLOBAL_LOAD_LABEL) {
      cannot_name(s.name);
      return;
    }
    std::string name = n->base + "?";
    std::string& body = numbered[n->call];
    if (s.scnum == SCN_UNDEFINED) {
      body += statement("", ".ref", name);
      return;
    }
    body += statement("", ".global", name);
    if (s.scnum == SCN_ABSOLUTE) {
      body += statement(name, ".set", source_number(s.value));
    } else {
      size_t i = static_cast<size_t>(s.scnum) - 1;
      body += statement(name, ".set", names.base[i] + signed_offset(int64_t{s.value} - file.sections[i].vaddr));
    }
  }

  // The relocations of section `index` that its items do not make again.
  void lost_relocations(size_t index, const std::set<const ObjectRelocation*>& made) {
    const ObjectSection& s = file.sections[index];
    for (const ObjectRelocation& r : s.relocs) {
      if (made.count(&r)) continue;
      const ObjectSymbol* symbol = r.symndx == SYMNDX_OWN_SECTION ? nullptr : object_symbol_at(file, r.symndx);
      if (symbol && !is_section_symbol(file, *symbol) && !is_source_name(symbol->name)) {
        cannot_name(symbol->name);
        continue;
      }
      const RelocationKind* kind = relocation_kind(r.type);
      std::string type = kind ? kind->name : strprintf("type 0x%02X", r.type);
      std::string target = symbol ? symbol->name : r.symndx == SYMNDX_OWN_SECTION ? s.name : strprintf("?%u", r.symndx);
      unwritten.push_back(strprintf("section %s: relocation %s at %04Xh to %s cannot be written", s.name.c_str(),
                                    type.c_str(), r.vaddr, target.c_str()));
    }
  }

  void initialized(size_t index) {
    const ObjectSection& s = file.sections[index];
    out += select_section(s, names.base[index]);
    const std::vector<Label>& labels = names.labels[index];
    size_t next = 0;
    auto labels_to = [&](uint32_t address) {
      for (; next < labels.size() && labels[next].address <= address; ++next) {
        if (in_range(index, labels[next])) out += label_line(labels[next]);
      }
    };
    std::set<const ObjectRelocation*> made;
    for (const DisasmItem& item : disassemble_section(file, index, names)) {
      labels_to(item.address);
      std::string line = INDENT + item.text;
      if (!item.comment.empty()) line += "  ; " + item.comment;
      out += line + "\n";
      made.insert(item.relocations.begin(), item.relocations.end());
    }
    labels_to(s.vaddr + s.size);
    lost_relocations(index, made);
  }

  // Reserved in pieces from label to label, the first piece under the
  // start label and with the origin.
  void uninitialized(size_t index) {
    const ObjectSection& s = file.sections[index];
    bool bss = s.name == ".bss";
    std::string origin = origin_text(s);
    if (!origin.empty()) origin.insert(0, 1, ',');
    uint32_t end = s.vaddr + s.size;
    // A reservation takes at most RESERVE_LIMIT bytes; the rest of a
    // longer piece goes under labels of its own.
    size_t extra = 0;
    auto reserve = [&](std::string label, uint32_t from, uint32_t to) {
      for (;;) {
        uint32_t size = std::min(to - from, RESERVE_LIMIT);
        std::string operands = source_number(size) + origin;
        out += bss ? statement("", ".bss", label + "," + operands)
                   : statement(label, ".usect", quoted(s.name) + "," + operands);
        origin.clear();
        from += size;
        if (from == to) return;
        do label = names.base[index] + "_" + std::to_string(++extra);
        while (used.count(label));
      }
    };
    std::vector<const Label*> placed;
    for (const Label& l : names.labels[index]) {
      if (in_range(index, l) && !l.load_label) placed.push_back(&l);
    }
    uint32_t at = s.vaddr;
    std::string label = names.base[index];
    for (const Label* l : placed) {
      reserve(label, at, l->address);
      label = l->name;
      at = l->address;
    }
    reserve(label, at, end);
    lost_relocations(index, {});
  }

  // Labels the sections' bytes could not hold, and the .sblock marks.
  void closing() {
    for (size_t i = 0; i < file.sections.size(); ++i) {
      for (const Label& l : names.labels[i]) {
        if (in_range(i, l) && !(l.load_label && !holds_data(file.sections[i]))) continue;
        out += statement(l.name, ".set", names.base[i] + signed_offset(int64_t{l.address} - file.sections[i].vaddr));
      }
    }
    for (const ObjectSection& s : file.sections) {
      if (s.flags & SECTION_FLAG_BLOCK) out += statement("", ".sblock", quoted(s.name));
    }
    numbered_names();
  }

  // A macro of its own for each call that numbers names, and the calls in
  // turn, empty ones between, so that each runs with its number. Number 0
  // is the top level, outside any call.
  void numbered_names() {
    if (numbered.count(0)) out += numbered[0];
    std::string prefix = "__n";
    while (std::any_of(used.begin(), used.end(), [&](const std::string& u) {
      return u.compare(0, prefix.size(), prefix) == 0 &&
             u.find_first_not_of("0123456789", prefix.size()) == std::string::npos;
    })) {
      prefix += '_';
    }
    std::string calls;
    uint32_t last = 0;
    bool gaps = false;
    for (const auto& [call, body] : numbered) {
      if (call == 0) continue;
      std::string name = prefix + std::to_string(call);
      out += statement(name, ".macro", "") + body + statement("", ".endm", "");
      for (uint32_t gap = call - last - 1; gap > 0;) {
        uint32_t count = std::min(gap, LOOP_LIMIT);
        calls += count == 1 ? statement("", prefix, "")
                            : statement("", ".loop", std::to_string(count)) + statement("", prefix, "") +
                                  statement("", ".endloop", "");
        gap -= count;
        gaps = true;
      }
      calls += statement("", name, "");
      last = call;
    }
    if (gaps) out += statement(prefix, ".macro", "") + statement("", ".endm", "");
    out += calls;
  }
};

}  // namespace

std::string write_source(const ObjectFile& file, const std::string& name, std::vector<std::string>& unwritten) {
  SourceWriter w{file, name_object(file, true), unwritten, "", {}, {}, {}};
  for (const ObjectSymbol& s : file.symbols) w.used.insert(s.name);
  w.out = "; " + name + ", disassembled by tavdump\n";
  w.declarations();
  for (size_t i = 0; i < file.sections.size(); ++i) {
    if (holds_data(file.sections[i])) {
      w.initialized(i);
    } else {
      w.uninitialized(i);
    }
  }
  w.closing();
  return w.out;
}
