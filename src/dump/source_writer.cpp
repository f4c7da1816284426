// Symbols come first: `.global` for what the file exports, `.ref` for its
// externals, `.set` for absolute exports. A section is selected with the
// directive that creates it (`.text`, `.data`, `.sect`, `.bss`, `.usect`),
// its origin given when it has one, and starts with its start label; code
// and data follow as the disassembler writes them in source form, with the
// labels at their addresses. Uninitialized sections are reserved piece by
// piece between their labels. Labels that lie outside their section's
// bytes are set relative to its start label at the end.
#include "dump/source_writer.h"

#include <algorithm>
#include <set>

#include "base/format.h"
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

struct SourceWriter {
  const ObjectFile& file;
  ObjectNames names;
  std::string out;
  std::set<std::string> used;  ///< the file's names, which made-up labels avoid

  bool in_range(size_t index, const Label& l) const {
    const ObjectSection& s = file.sections[index];
    return l.address >= s.vaddr && l.address - s.vaddr <= s.size;
  }

  void declarations() {
    std::set<std::string> declared;
    for (const ObjectSymbol& s : file.symbols) {
      if (s.sclass != C_EXT && s.sclass != C_GLOBAL_LOAD_LABEL) continue;
      if (!is_source_name(s.name) || s.scnum == SCN_DEBUG || !declared.insert(s.name).second) continue;
      if (s.scnum == SCN_UNDEFINED) {
        out += statement("", ".ref", s.name);
      } else {
        out += statement("", ".global", s.name);
        if (s.scnum == SCN_ABSOLUTE) out += statement(s.name, ".set", source_number(s.value));
      }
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
    for (const DisasmItem& item : disassemble_section(file, index, names)) {
      labels_to(item.address);
      std::string line = INDENT + item.text;
      if (!item.comment.empty()) line += "  ; " + item.comment;
      out += line + "\n";
    }
    labels_to(s.vaddr + s.size);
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
  }
};

}  // namespace

std::string write_source(const ObjectFile& file, const std::string& name) {
  SourceWriter w{file, name_object(file, true), "", {}};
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
