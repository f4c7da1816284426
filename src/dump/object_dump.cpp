// Each view is a heading line and then one line per record, in the order
// of the file. Names of storage classes and relocation types come from
// tables; auxiliary entries are read by what their symbol is.
#include "dump/object_dump.h"

#include "coff/exec_header.h"
#include "coff/relocation.h"

#include "base/format.h"
#include "dump/disassembler.h"
#include "dump/object_names.h"

namespace {

constexpr size_t HEX_BYTES_PER_LINE = 16;

struct ClassName {
  uint8_t sclass;
  const char* name;
};

// Searched by value in class_name, so the order does not matter. A class that is not listed is
// still shown, by its number.
constexpr ClassName class_names[] = {
    {1, "C_AUTO"},          {C_EXT, "C_EXT"},          {C_STAT, "C_STAT"},      {4, "C_REG"},
    {C_EXTDEF, "C_EXTDEF"}, {C_LABEL, "C_LABEL"},      {8, "C_MOS"},            {9, "C_ARG"},
    {C_STRTAG, "C_STRTAG"}, {11, "C_MOU"},             {C_UNTAG, "C_UNTAG"},    {C_TPDEF, "C_TPDEF"},
    {14, "C_USTATIC"},      {C_ENTAG, "C_ENTAG"},      {16, "C_MOE"},           {17, "C_REGPARM"},
    {18, "C_FIELD"},        {C_LOAD_LABEL, "C_LOAD_LABEL"}, {C_GLOBAL_LOAD_LABEL, "C_GLOBAL_LOAD_LABEL"},
    {C_BLOCK, "C_BLOCK"},   {C_FCN, "C_FCN"},          {C_EOS, "C_EOS"},        {C_FILE, "C_FILE"},
};

struct FlagName {
  uint16_t flag;
  const char* name;
};

constexpr FlagName section_flag_names[] = {{SECTION_FLAG_TEXT, "text"},
                                           {SECTION_FLAG_DATA, "data"},
                                           {SECTION_FLAG_BSS, "bss"},
                                           {SECTION_FLAG_BLOCK, "block"}};

constexpr uint16_t DT_ARY = 3;
// A type has four bits of basic type and then six slots of two bits, which fills the 16: 4+2*6.
constexpr int DERIVED_TYPE_SLOTS = 6;

std::string class_name(uint8_t sclass) {
  for (const ClassName& c : class_names) {
    if (c.sclass == sclass) return c.name;
  }
  return strprintf("class %u", sclass);
}

std::string reloc_name(uint16_t type) {
  if (const RelocationKind* k = relocation_kind(type)) return k->name;
  return strprintf("0x%04X", type);
}

// Joins the names of the bits that are set with commas. Bits not in the table add nothing, but the
// header line prints the whole value in hexadecimal beside the names.
std::string flag_names(uint16_t flags) {
  std::string out;
  for (const FlagName& f : section_flag_names) {
    if (flags & f.flag) out += std::string(out.empty() ? "" : ",") + f.name;
  }
  return out;
}

// The special numbers get words; the others count sections from 1, as the Idx column of the
// section headers does.
std::string section_number(int16_t scnum) {
  switch (scnum) {
    case SCN_UNDEFINED: return "undef";
    case SCN_ABSOLUTE: return "abs";
    case SCN_DEBUG: return "debug";
    default: return std::to_string(scnum);
  }
}

// Reads four bytes, low byte first: 23 C1 00 00 gives 0xC123. The top byte is made unsigned before
// the shift, since 0x80 or more shifted by 24 would not fit a signed int. The caller must keep
// at+3 inside the entry.
uint32_t aux32(const CoffEntry& a, size_t at) {
  return a[at] | a[at + 1] << 8 | a[at + 2] << 16 | static_cast<uint32_t>(a[at + 3]) << 24;
}
uint16_t aux16(const CoffEntry& a, size_t at) { return static_cast<uint16_t>(a[at] | a[at + 1] << 8); }

// Looks in every slot, not just the first, so a pointer to an array counts as well: in 0x00D0 slot
// 0 is 1 and slot 1, bits 6 and 7, is 3.
bool is_array(uint16_t type) {
  for (int k = 0; k < DERIVED_TYPE_SLOTS; ++k) {
    if (((type >> (4 + 2 * k)) & 3) == DT_ARY) return true;
  }
  return false;
}

// What one auxiliary entry says, by the kind of its symbol.
std::string aux_text(const ObjectFile& f, const ObjectSymbol& s, const CoffEntry& a) {
  // The same bytes mean different things for different symbols, so the order of the tests matters.
  // Section symbols are taken out first, then the storage class decides, and the type is looked at
  // only for classes the switch does not handle.
  if (is_section_symbol(f, s)) {
    return strprintf("section length %u, relocations %u, line numbers %u", aux32(a, X_SCNLEN), aux16(a, X_NRELOC),
                     aux16(a, X_NLINNO));
  }
  switch (s.sclass) {
    case C_FILE: {
      // The name has a fixed width and is cut at the first zero byte. One that fills the field has
      // no zero; find then gives npos and substr keeps it whole.
      std::string name(reinterpret_cast<const char*>(a.data() + X_FNAME), FILE_NAME_LENGTH);
      return "file \"" + name.substr(0, name.find('\0')) + "\"";
    }
    case C_STRTAG:
    case C_UNTAG:
    case C_ENTAG: return strprintf("tag size %u, next entry %u", aux32(a, X_SIZE), aux32(a, X_ENDNDX));
    case C_EOS: return strprintf("end of tag %u, size %u", aux32(a, X_TAGNDX), aux32(a, X_SIZE));
    case C_BLOCK:
      return strprintf("block line %u, next entry %u", aux16(a, X_LNNO), aux32(a, X_ENDNDX));
    case C_FCN:
      return strprintf("function line %u, lines %u, next entry %u, values %u %u", aux16(a, X_LNNO),
                       aux16(a, X_NLINNO), aux32(a, X_ENDNDX), aux32(a, X_TAGNDX), aux32(a, X_LNNOPTR));
    default: break;
  }
  // Asked before is_array: a function type with an array in a further slot is shown as a function.
  if (derived_type(s.type) == DT_FCN) {
    return strprintf("function tag %u, size %u, line numbers at 0x%X, next entry %u", aux32(a, X_TAGNDX),
                     aux32(a, X_FSIZE), aux32(a, X_LNNOPTR), aux32(a, X_ENDNDX));
  }
  if (is_array(s.type)) {
    return strprintf("array tag %u, size %u, dimensions %u %u %u %u", aux32(a, X_TAGNDX), aux32(a, X_SIZE),
                     aux16(a, X_DIMEN), aux16(a, X_DIMEN + 2), aux16(a, X_DIMEN + 4), aux16(a, X_DIMEN + 6));
  }
  return strprintf("tag %u, size %u", aux32(a, X_TAGNDX), aux32(a, X_SIZE));
}

// What a relocation or a function's line entry names.
std::string symbol_reference(const ObjectFile& f, size_t own, uint32_t index) {
  // Handled before the lookup, because this index stands for the section that holds the entry and
  // not for a place in the symbol table. It is why the callers pass the section's number along.
  if (index == SYMNDX_OWN_SECTION) return f.sections[own].name + " (own section)";
  const ObjectSymbol* s = object_symbol_at(f, index);
  // An index with no symbol shows as "?" with the number kept, so the line can still be traced.
  return (s ? s->name : "?") + strprintf(" [%u]", index);
}

// One line per 16 bytes, headed by the address of its first byte; empty data gives an empty
// string.
std::string hex_lines(uint32_t address, const std::string& data) {
  std::string out;
  for (size_t i = 0; i < data.size(); i += HEX_BYTES_PER_LINE) {
    std::string hex, text;
    for (size_t k = i; k < i + HEX_BYTES_PER_LINE; ++k) {
      if (k < data.size()) {
        auto b = static_cast<uint8_t>(data[k]);
        hex += strprintf(" %02X", b);
        // Printable ASCII is 0x20 to 0x7E. Everything else becomes a dot, so control bytes cannot
        // upset the output: 06 45 30 41 shows as ".E0A".
        text += b >= 0x20 && b < 0x7F ? static_cast<char>(b) : '.';
      } else {
        // Each missing byte of a short last line takes the three columns of a present one, so the
        // text column stays aligned. After 6 bytes that is 30 blanks.
        hex += "   ";
      }
    }
    out += strprintf("  %04X %s  %s\n", address + static_cast<uint32_t>(i), hex.c_str(), text.c_str());
  }
  return out;
}

std::string no_data(const ObjectSection& s) {
  if (s.flags & SECTION_FLAG_BSS) return strprintf("  uninitialized, %u bytes\n", s.size);
  return "  no data\n";
}

}  // namespace

std::string dump_headers(const ObjectFile& f) {
  std::string out = "File header:\n";
  out += strprintf("  magic             0x%04X\n", f.magic);
  out += strprintf("  sections          %u\n", f.nscns);
  out += strprintf("  time stamp        %u\n", f.timdat);
  out += strprintf("  symbol table at   0x%08X\n", f.symptr);
  out += strprintf("  symbol entries    %u\n", f.nsyms);
  out += strprintf("  optional header   %u bytes\n", f.opthdr);
  out += strprintf("  flags             0x%04X\n", f.flags);
  ExecHeader exec;
  // An object without an optional header fails to decode, which is no fault here: the block is
  // left out.
  if (decode_exec_header(f.optional_header, exec)) {
    out += "Optional header:\n";
    out += strprintf("  magic             0x%04X\n", exec.magic);
    out += strprintf("  version stamp     %u\n", exec.vstamp);
    out += strprintf("  text size         0x%08X\n", exec.tsize);
    out += strprintf("  data size         0x%08X\n", exec.dsize);
    out += strprintf("  bss size          0x%08X\n", exec.bsize);
    out += strprintf("  entry             0x%08X\n", exec.entry);
    out += strprintf("  text start        0x%08X\n", exec.text_start);
    out += strprintf("  data start        0x%08X\n", exec.data_start);
  }
  out += "Section headers:\n";
  out += "  Idx Name     Paddr    Vaddr    Size     Rawdata  Relocs   Lines    Nreloc Nlnno Flags\n";
  for (size_t i = 0; i < f.sections.size(); ++i) {
    const ObjectSection& s = f.sections[i];
    out += strprintf("  %3zu %-8s %08X %08X %08X %08X %08X %08X %6u %5u 0x%04X %s\n", i + 1, s.name.c_str(), s.paddr,
                     s.vaddr, s.size, s.scnptr, s.relptr, s.lnnoptr, s.nreloc, s.nlnno, s.flags,
                     flag_names(s.flags).c_str());
  }
  return out;
}

namespace {

// One block per section: "<title> of section NAME: N", the column heading
// and one line per entry.
template <typename Entry, typename Line>
std::string per_section(const ObjectFile& f, const char* title, const char* heading,
                        std::vector<Entry> ObjectSection::*entries, Line line) {
  std::string out;
  for (size_t i = 0; i < f.sections.size(); ++i) {
    const ObjectSection& s = f.sections[i];
    const std::vector<Entry>& list = s.*entries;
    out += strprintf("%s of section %s: %zu\n", title, s.name.c_str(), list.size());
    // An empty list keeps its title with the count 0 but gets no column heading.
    if (list.empty()) continue;
    out += heading;
    // The section's index goes along with the entry, since an entry does not say which section it
    // is in.
    for (const Entry& e : list) out += line(i, e);
  }
  return out;
}

}  // namespace

std::string dump_relocations(const ObjectFile& f) {
  return per_section(f, "Relocations", "  Offset   Type      Symbol\n", &ObjectSection::relocs,
                     [&f](size_t i, const ObjectRelocation& r) {
                       return strprintf("  %08X %-9s %s\n", r.vaddr, reloc_name(r.type).c_str(),
                                        symbol_reference(f, i, r.symndx).c_str());
                     });
}

std::string dump_line_numbers(const ObjectFile& f) {
  return per_section(f, "Line numbers", "  Address  Line\n", &ObjectSection::lines,
                     [&f](size_t i, const ObjectLine& l) {
                       if (l.lnno == 0) return "  function " + symbol_reference(f, i, l.addr) + "\n";
                       return strprintf("  %08X %u\n", l.addr, l.lnno);
                     });
}

std::string dump_symbols(const ObjectFile& f) {
  std::string out = strprintf("Symbol table: %u entries\n", f.nsyms);
  if (f.symbols.empty()) return out;
  out += "  Index  Value    Section Type Class               Aux Name\n";
  for (const ObjectSymbol& s : f.symbols) {
    out += strprintf("  [%4u] %08X %-7s %04X %-19s %3zu %s\n", s.index, s.value, section_number(s.scnum).c_str(),
                     s.type, class_name(s.sclass).c_str(), s.aux.size(), s.name.c_str());
    for (size_t k = 0; k < s.aux.size(); ++k) {
      // Auxiliary entries take up indexes of the table themselves: a symbol at 4 with two of them
      // is followed by 5 and 6, and the next symbol is 7. Relocations refer to symbols by this
      // numbering.
      out += strprintf("  [%4zu] aux: %s\n", s.index + 1 + k, aux_text(f, s, s.aux[k]).c_str());
    }
  }
  return out;
}

std::string dump_contents(const ObjectFile& f) {
  std::string out;
  for (const ObjectSection& s : f.sections) {
    out += strprintf("Contents of section %s: %u bytes at %04X\n", s.name.c_str(), s.size, s.vaddr);
    // Three cases: data present is shown in hexadecimal, a size without data gets a note, and a
    // section of size 0 has only its heading.
    out += s.data.empty() ? (s.size ? no_data(s) : "") : hex_lines(s.vaddr, s.data);
  }
  return out;
}

std::string dump_disassembly(const ObjectFile& f) {
  // Names are made once for the whole object, because code in one section may refer to labels in
  // another. The lists in names.labels run parallel to f.sections.
  ObjectNames names = name_object(f, false);
  std::string out;
  for (size_t i = 0; i < f.sections.size(); ++i) {
    const ObjectSection& s = f.sections[i];
    out += strprintf("Disassembly of section %s:\n", s.name.c_str());
    if (s.data.empty() && s.size) out += no_data(s);
    const std::vector<Label>& labels = names.labels[i];
    // Labels and items are merged in one pass, which relies on both being in ascending order of
    // address. next is not reset between items, so a label is printed once.
    size_t next = 0;
    for (const DisasmItem& item : disassemble_section(f, i, names)) {
      // Takes every label up to the item's address. With items at 0 and 4, a label at 2 is printed
      // ahead of the item at 4; several labels at one address each get a line.
      for (; next < labels.size() && labels[next].address <= item.address; ++next) {
        // A label below the section's start is passed over without being printed, so that it does
        // not hold up those behind it.
        if (labels[next].address >= s.vaddr) out += labels[next].name + ":\n";
      }
      out += listing_line(item, s.data, s.vaddr);
    }
  }
  return out;
}

namespace {

// A ROM image seen as an object file of code sections without names.
ObjectFile rom_as_object(const std::vector<RomBlock>& blocks) {
  ObjectFile f;
  for (const RomBlock& b : blocks) {
    ObjectSection& s = f.sections.emplace_back();
    // The name is the address as the image writes it, "@F000", and the disassembly heading uses it
    // as it stands.
    s.name = strprintf("@%04X", b.address);
    s.vaddr = s.paddr = b.address;
    s.size = static_cast<uint32_t>(b.bytes.size());
    // Marks the block as code. An image does not tell code from data, so tables in it are decoded
    // as instructions too.
    s.flags = SECTION_FLAG_TEXT;
    s.data = b.bytes;
  }
  return f;
}

}  // namespace

std::string dump_rom_blocks(const std::vector<RomBlock>& blocks) {
  std::string out = strprintf("ROM image: %zu blocks\n", blocks.size());
  for (const RomBlock& b : blocks) out += strprintf("  @%04X %zu bytes\n", b.address, b.bytes.size());
  return out;
}

std::string dump_rom_contents(const std::vector<RomBlock>& blocks) {
  std::string out;
  for (const RomBlock& b : blocks) {
    out += strprintf("Contents of block @%04X: %zu bytes\n", b.address, b.bytes.size());
    out += hex_lines(b.address, b.bytes);
  }
  return out;
}

std::string dump_rom_disassembly(const std::vector<RomBlock>& blocks) {
  // Going through an object file lets ROM images share the disassembler and the listing format
  // with objects. There are no symbols in it, and no label lines are printed.
  ObjectFile f = rom_as_object(blocks);
  ObjectNames names = name_object(f, false);
  std::string out;
  for (size_t i = 0; i < f.sections.size(); ++i) {
    out += strprintf("Disassembly of block %s:\n", f.sections[i].name.c_str());
    for (const DisasmItem& item : disassemble_section(f, i, names)) {
      out += listing_line(item, f.sections[i].data, f.sections[i].vaddr);
    }
  }
  return out;
}
