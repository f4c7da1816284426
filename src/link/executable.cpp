/*
 * Builds the executable's object file from a finished layout and the bytes of its output sections.
 * The steps share one Builder and depend on their order: sections gives each output section its
 * number, symbol_table uses the numbers and records where each global lands, and lines needs those
 * positions and then completes the section symbols. The header is summed up from the sections that
 * were kept.
 */
#include "link/executable.h"

#include <map>

#include "coff/exec_header.h"
#include "coff/format.h"
#include "coff/reader.h"
#include "coff/writer.h"

namespace {

// Both numbers are stored low byte first whatever the host's byte order: a length of 0x1234
// becomes 34 12 00 00. The other bytes stay zero.
CoffEntry section_aux(uint32_t length, uint16_t nlnno) {
  CoffEntry aux{};
  for (int i = 0; i < 4; ++i) aux[X_SCNLEN + i] = static_cast<uint8_t>(length >> (8 * i));
  aux[X_NLINNO] = static_cast<uint8_t>(nlnno);
  aux[X_NLINNO + 1] = static_cast<uint8_t>(nlnno >> 8);
  return aux;
}

struct Builder {
  const LinkInputs& inputs;
  const SymbolTable& symbols;
  const LinkLayout& layout;
  ObjectFile file;
  std::vector<int> number;  ///< each output section's number in the file (from 1), 0 when left out
  std::map<std::pair<uint32_t, uint32_t>, uint32_t> global_index;  ///< (object, entry) -> index in the file

  void add_symbol(const std::string& name, int64_t value, int16_t scnum, uint8_t sclass) {
    ObjectSymbol s;
    s.value = static_cast<uint32_t>(value);
    s.scnum = scnum;
    s.sclass = sclass;
    set_symbol_name(file, s, name);
    file.symbols.push_back(std::move(s));
  }

  void sections(std::vector<std::string>& bytes) {
    number.assign(layout.sections.size(), 0);
    for (size_t i = 0; i < layout.sections.size(); ++i) {
      const OutputSection& o = layout.sections[i];
      // Empty sections are left out, so numbers and layout positions drift apart: sizes 4, 0 and 6
      // give the numbers 1, 0 and 2.
      if (o.size <= 0) continue;
      ObjectSection s;
      s.name = o.name.substr(0, SECTION_NAME_LENGTH);
      s.paddr = static_cast<uint32_t>(o.lma);
      s.vaddr = static_cast<uint32_t>(o.vma);
      s.size = static_cast<uint32_t>(o.size);
      s.flags = o.flags;
      // `bytes` runs parallel to layout.sections, hence the index `i` and not the file's number.
      // The string is moved out, so each is used once.
      if (o.initialized) s.data = std::move(bytes[i]);
      file.sections.push_back(std::move(s));
      number[i] = static_cast<int>(file.sections.size());
    }
  }

  // The section symbols first, each with its auxiliary entry; then every
  // global the objects define, in link order; then the script's.
  void symbol_table() {
    // Counts entries as the file does, auxiliary ones included, and so differs from the position
    // in file.symbols. With three sections the first global has index 6 but is file.symbols[3].
    uint32_t index = 0;
    for (size_t i = 0; i < file.sections.size(); ++i) {
      add_symbol(file.sections[i].name, file.sections[i].vaddr, static_cast<int16_t>(i + 1), C_STAT);
      file.symbols.back().aux.push_back(section_aux(file.sections[i].size, 0));
      index += 2;
    }
    for (uint32_t o = 0; o < inputs.objects.size(); ++o) {
      const InputObject& object = inputs.objects[o];
      for (uint32_t k = 0; k < object.file.symbols.size(); ++k) {
        const ObjectSymbol& s = object.file.symbols[k];
        const LinkSymbol* sym = defines_global(s) ? symbols.find(s.name) : nullptr;
        // Only the definition the symbol table settled on is written; another object's or entry's
        // definition of the same name is passed over.
        if (!sym || sym->origin != ORIGIN_OBJECT || sym->object != o || sym->entry != k) continue;
        std::optional<int64_t> value = entry_final_value(object, s, layout.placement[o]);
        if (!value) continue;
        int16_t scnum = SCN_ABSOLUTE;
        // Section numbers in an object count from 1, while placement counts from 0.
        if (s.scnum > 0) scnum = static_cast<int16_t>(number[layout.placement[o][s.scnum - 1].output]);
        global_index[{o, k}] = index++;
        add_symbol(s.name, *value, scnum, s.sclass);
      }
    }
    for (const ScriptSymbol& s : layout.symbols) {
      // Script symbols are written as absolute with the value the layout gave them, tied to no
      // section.
      add_symbol(s.name, s.value, SCN_ABSOLUTE, C_EXT);
      ++index;
    }
  }

  // Each piece's line entries at their final addresses; a function's first
  // entry names the function's symbol, kept when that is a global here.
  void lines() {
    for (size_t i = 0; i < layout.sections.size(); ++i) {
      if (number[i] == 0) continue;
      ObjectSection& out = file.sections[static_cast<size_t>(number[i] - 1)];
      for (InputSectionId id : layout.sections[i].inputs) {
        const ObjectSection& s = inputs.objects[id.object].file.sections[id.section];
        // The distance from the section's address in its object to its final one. With 0x10 and
        // 0xC010 it is 0xC000, and a line at 0x14 moves to 0xC014. Signed, as a section may also
        // move down.
        int64_t delta = layout.placement[id.object][id.section].vma - s.vaddr;
        for (const ObjectLine& l : s.lines) {
          if (l.lnno != 0) {
            out.lines.push_back({static_cast<uint32_t>(l.addr + delta), l.lnno});
            continue;
          }
          const ObjectFile& f = inputs.objects[id.object].file;
          // With line number 0, `addr` holds a symbol index in the object and not an address, so
          // it must be translated and not shifted.
          const ObjectSymbol* function = object_symbol_at(f, l.addr);
          if (!function) continue;
          // The pointer difference gives the position in the object's symbol list, the same key
          // symbol_table stored. A function missing from the map loses this entry but keeps its
          // numbered lines.
          auto it = global_index.find({id.object, static_cast<uint32_t>(function - f.symbols.data())});
          if (it != global_index.end()) out.lines.push_back({it->second, 0});
        }
      }
      // Section symbols come first, one for each section, so number - 1 finds the right one. Its
      // auxiliary entry was written with a line count of 0 and is replaced now that the count is
      // known.
      file.symbols[static_cast<size_t>(number[i] - 1)].aux[0] =
          section_aux(out.size, static_cast<uint16_t>(out.lines.size()));
    }
  }

  ExecHeader header(uint32_t entry) const {
    ExecHeader h;
    h.entry = entry;
    bool text_seen = false, data_seen = false;
    for (const ObjectSection& s : file.sections) {
      // Uninitialized is tested first, and what is neither that nor text counts as data. Sizes are
      // summed without the gaps between sections, and each start is that of the first such section
      // in file order, which need not be the lowest: text of 0x100 at 0xC000 and 0x20 at 0xC200
      // gives a size of 0x120 and a start of 0xC000.
      if (s.flags & SECTION_FLAG_BSS) {
        h.bsize += s.size;
      } else if (s.flags & SECTION_FLAG_TEXT) {
        h.tsize += s.size;
        if (!text_seen) h.text_start = s.vaddr;
        text_seen = true;
      } else {
        h.dsize += s.size;
        if (!data_seen) h.data_start = s.vaddr;
        data_seen = true;
      }
    }
    return h;
  }
};

}  // namespace

ObjectFile build_executable(const LinkInputs& inputs, const SymbolTable& symbols, const LinkLayout& layout,
                            std::vector<std::string> bytes, uint32_t entry) {
  Builder b{inputs, symbols, layout, {}, {}, {}};
  b.file.magic = COFF_MAGIC;
  b.file.flags = COFF_FILE_FLAGS | F_RELFLG | F_EXEC;
  // A fixed value, so the time of the link does not show in the file.
  b.file.timdat = 0;
  b.sections(bytes);
  b.symbol_table();
  b.lines();
  b.file.optional_header = encode_exec_header(b.header(entry));
  // Comes last, when sections, symbols, lines and the optional header are all in place.
  lay_out_object_file(b.file);
  // A member of a local is not moved implicitly on return; without std::move the whole file would
  // be copied.
  return std::move(b.file);
}
