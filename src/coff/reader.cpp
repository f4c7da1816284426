// The object-file reader. Each part is found through the header fields that
// point to it; before anything is read, copied or allocated, its offset and
// count are checked against the bytes there are, in 64 bits so that no sum
// wraps. Fields are taken at their offsets from coff/format.h.
#include "coff/reader.h"

#include <algorithm>
#include <cstring>

#include "base/format.h"
#include "coff/relocation.h"

namespace {

struct Input {
  std::string_view bytes;
  std::string& error;

  /// Whether `count` records of `size` bytes from `offset` lie in the file.
  bool holds(uint64_t offset, uint64_t count, uint64_t size = 1) const {
    return offset <= bytes.size() && count * size <= bytes.size() - offset;
  }
  // Little-endian fields; the caller has checked the range.
  uint8_t u8(size_t at) const { return static_cast<uint8_t>(bytes[at]); }
  uint16_t u16(size_t at) const { return static_cast<uint16_t>(u8(at) | u8(at + 1) << 8); }
  uint32_t u32(size_t at) const { return u16(at) | static_cast<uint32_t>(u16(at + 2)) << 16; }

  bool fail(std::string text) {
    error = std::move(text);
    return false;
  }
};

// A fixed name field: up to its first NUL, all of it when there is none.
std::string fixed_name(std::string_view field) { return std::string(field.substr(0, field.find('\0'))); }

bool read_file_header(Input& in, ObjectFile& f) {
  if (!in.holds(0, FILE_HEADER_SIZE)) {
    return in.fail(strprintf("file header truncated: %zu bytes of %zu", in.bytes.size(), FILE_HEADER_SIZE));
  }
  f.magic = in.u16(FH_MAGIC);
  f.nscns = in.u16(FH_NSCNS);
  f.timdat = in.u32(FH_TIMDAT);
  f.symptr = in.u32(FH_SYMPTR);
  f.nsyms = in.u32(FH_NSYMS);
  f.opthdr = in.u16(FH_OPTHDR);
  f.flags = in.u16(FH_FLAGS);
  if (f.magic != COFF_MAGIC) return in.fail(strprintf("not an object file: magic 0x%04X", f.magic));
  return true;
}

// Counts `bytes` of a section's raw data or entries against what the
// sections may still take: together no more than the file holds.
bool take_budget(Input& in, const ObjectSection& s, uint64_t bytes, uint64_t& budget) {
  if (bytes > budget) {
    return in.fail(strprintf("section %s: raw data and entries of the sections together exceed the file",
                             s.name.c_str()));
  }
  budget -= bytes;
  return true;
}

// A count of entries needs a pointer, and the entries must lie in the file.
bool check_entries(Input& in, const ObjectSection& s, const char* what, uint32_t ptr, uint16_t count,
                   size_t size, uint64_t& budget) {
  if (count == 0) return true;
  if (ptr == 0) return in.fail(strprintf("section %s: %u %s entries at file offset 0", s.name.c_str(), count, what));
  if (!in.holds(ptr, count, size)) {
    return in.fail(strprintf("section %s: %u %s entries at 0x%X run past the end of the file", s.name.c_str(), count,
                             what, ptr));
  }
  return take_budget(in, s, uint64_t{count} * size, budget);
}

bool read_section(Input& in, size_t h, ObjectSection& s, uint64_t& budget) {
  s.name = fixed_name(in.bytes.substr(h + SH_NAME, SECTION_NAME_LENGTH));
  s.paddr = in.u32(h + SH_PADDR);
  s.vaddr = in.u32(h + SH_VADDR);
  s.size = in.u32(h + SH_SIZE);
  s.scnptr = in.u32(h + SH_SCNPTR);
  s.relptr = in.u32(h + SH_RELPTR);
  s.lnnoptr = in.u32(h + SH_LNNOPTR);
  s.nreloc = in.u16(h + SH_NRELOC);
  s.nlnno = in.u16(h + SH_NLNNO);
  s.flags = in.u16(h + SH_FLAGS);
  s.reserved = in.u8(h + SH_RESERVED);
  s.page = in.u8(h + SH_PAGE);
  if (s.scnptr != 0) {
    if (!in.holds(s.scnptr, s.size)) {
      return in.fail(strprintf("section %s: %u bytes of raw data at 0x%X run past the end of the file",
                               s.name.c_str(), s.size, s.scnptr));
    }
    if (!take_budget(in, s, s.size, budget)) return false;
    s.data = std::string(in.bytes.substr(s.scnptr, s.size));
  }
  if (!check_entries(in, s, "relocation", s.relptr, s.nreloc, RELOCATION_ENTRY_SIZE, budget) ||
      !check_entries(in, s, "line-number", s.lnnoptr, s.nlnno, LINE_ENTRY_SIZE, budget)) {
    return false;
  }
  s.relocs.resize(s.nreloc);
  for (size_t i = 0; i < s.relocs.size(); ++i) {
    size_t at = s.relptr + i * RELOCATION_ENTRY_SIZE;
    s.relocs[i] = {in.u32(at + RE_VADDR), in.u16(at + RE_SYMNDX), in.u16(at + RE_RESERVED), in.u16(at + RE_TYPE)};
  }
  s.lines.resize(s.nlnno);
  for (size_t i = 0; i < s.lines.size(); ++i) {
    size_t at = s.lnnoptr + i * LINE_ENTRY_SIZE;
    s.lines[i] = {in.u32(at + LN_ADDR), in.u16(at + LN_LNNO)};
  }
  return true;
}

bool read_sections(Input& in, ObjectFile& f) {
  uint64_t headers = FILE_HEADER_SIZE + uint64_t{f.opthdr};
  if (!in.holds(headers, f.nscns, SECTION_HEADER_SIZE)) {
    return in.fail(strprintf("%u section headers at 0x%llX run past the end of the file", f.nscns,
                             static_cast<unsigned long long>(headers)));
  }
  // The section headers follow the optional header, so it lies in the file too.
  f.optional_header = std::string(in.bytes.substr(FILE_HEADER_SIZE, f.opthdr));
  uint64_t budget = in.bytes.size();
  f.sections.resize(f.nscns);
  for (size_t i = 0; i < f.sections.size(); ++i) {
    if (!read_section(in, static_cast<size_t>(headers + i * SECTION_HEADER_SIZE), f.sections[i], budget)) {
      return false;
    }
  }
  return true;
}

// The string table follows the symbol table when bytes are left: a length
// word that counts itself, then the names, each ended by a NUL.
bool read_string_table(Input& in, ObjectFile& f, uint64_t at) {
  if (at == in.bytes.size()) return true;
  if (!in.holds(at, STRING_TABLE_LENGTH_SIZE)) return in.fail("string table length truncated");
  uint32_t length = in.u32(static_cast<size_t>(at));
  if (length < STRING_TABLE_LENGTH_SIZE) {
    return in.fail(strprintf("string table length %u is less than its own 4 bytes", length));
  }
  if (!in.holds(at, length)) {
    return in.fail(strprintf("string table of %u bytes at 0x%llX runs past the end of the file", length,
                             static_cast<unsigned long long>(at)));
  }
  f.strings = std::string(in.bytes.substr(static_cast<size_t>(at) + STRING_TABLE_LENGTH_SIZE,
                                          length - STRING_TABLE_LENGTH_SIZE));
  return true;
}

// A name of up to 8 characters is held in the entry; a longer one is zeros
// there and an offset into the string table (counted from its length word).
// All zeros is the empty name. `budget` is what is left of the string
// table for long names: each is stored once.
bool read_name(Input& in, const ObjectFile& f, size_t at, ObjectSymbol& s, size_t& budget) {
  if (in.u32(at + N_NAME) != 0) {
    s.name = fixed_name(in.bytes.substr(at + N_NAME, SYMBOL_NAME_LENGTH));
    return true;
  }
  uint32_t offset = in.u32(at + N_OFFSET);
  if (offset == 0) return true;
  s.name_offset = offset;
  if (offset < STRING_TABLE_LENGTH_SIZE || offset - STRING_TABLE_LENGTH_SIZE >= f.strings.size()) {
    return in.fail(strprintf("symbol %u: name offset %u lies outside the string table", s.index, offset));
  }
  std::string_view rest = std::string_view(f.strings).substr(offset - STRING_TABLE_LENGTH_SIZE);
  size_t end = rest.substr(0, budget).find('\0');
  if (end == std::string_view::npos) {
    if (rest.size() <= budget) return in.fail(strprintf("symbol %u: name at %u has no end", s.index, offset));
    return in.fail(strprintf("symbol %u: long names together exceed the string table", s.index));
  }
  s.name = std::string(rest.substr(0, end));
  budget -= end + 1;
  return true;
}

bool read_symbols(Input& in, ObjectFile& f) {
  if (f.nsyms == 0) return true;
  if (!in.holds(f.symptr, f.nsyms, SYMBOL_ENTRY_SIZE)) {
    return in.fail(strprintf("%u symbol-table entries at 0x%X run past the end of the file", f.nsyms, f.symptr));
  }
  if (!read_string_table(in, f, f.symptr + uint64_t{f.nsyms} * SYMBOL_ENTRY_SIZE)) return false;
  size_t budget = f.strings.size();
  for (uint32_t i = 0; i < f.nsyms;) {
    size_t at = f.symptr + size_t{i} * SYMBOL_ENTRY_SIZE;
    ObjectSymbol& s = f.symbols.emplace_back();
    s.index = i;
    if (!read_name(in, f, at, s, budget)) return false;
    s.value = in.u32(at + N_VALUE);
    s.scnum = static_cast<int16_t>(in.u16(at + N_SCNUM));
    s.type = in.u16(at + N_TYPE);
    s.sclass = in.u8(at + N_SCLASS);
    uint8_t numaux = in.u8(at + N_NUMAUX);
    if (numaux > f.nsyms - i - 1) {
      return in.fail(strprintf("symbol %u: %u auxiliary entries run past the symbol table", i, numaux));
    }
    s.aux.resize(numaux);
    for (CoffEntry& aux : s.aux) {
      at += SYMBOL_ENTRY_SIZE;
      std::memcpy(aux.data(), in.bytes.data() + at, SYMBOL_ENTRY_SIZE);
    }
    i += 1 + numaux;
  }
  return true;
}

}  // namespace

bool read_object_file(std::string_view bytes, ObjectFile& file, std::string& error) {
  Input in{bytes, error};
  file = ObjectFile{};
  return read_file_header(in, file) && read_sections(in, file) && read_symbols(in, file);
}

const ObjectSymbol* object_symbol_at(const ObjectFile& file, uint32_t index) {
  auto it = std::lower_bound(file.symbols.begin(), file.symbols.end(), index,
                             [](const ObjectSymbol& s, uint32_t i) { return s.index < i; });
  return it != file.symbols.end() && it->index == index ? &*it : nullptr;
}

namespace {

/// A part of the file: what it is and the bytes it takes.
struct FilePart {
  uint64_t begin, end;
  std::string what;
};

std::string describe(const FilePart& p) {
  return strprintf("%s (0x%llX..0x%llX)", p.what.c_str(), static_cast<unsigned long long>(p.begin),
                   static_cast<unsigned long long>(p.end - 1));
}

std::vector<FilePart> file_parts(const ObjectFile& f) {
  std::vector<FilePart> parts;
  auto add = [&parts](uint64_t begin, uint64_t size, std::string what) {
    if (size != 0) parts.push_back({begin, begin + size, std::move(what)});
  };
  add(0, FILE_HEADER_SIZE + uint64_t{f.opthdr} + uint64_t{f.nscns} * SECTION_HEADER_SIZE, "the headers");
  for (const ObjectSection& s : f.sections) {
    if (s.scnptr != 0) add(s.scnptr, s.data.size(), "raw data of section " + s.name);
    if (s.nreloc != 0) add(s.relptr, uint64_t{s.nreloc} * RELOCATION_ENTRY_SIZE, "relocation entries of section " + s.name);
    if (s.nlnno != 0) add(s.lnnoptr, uint64_t{s.nlnno} * LINE_ENTRY_SIZE, "line-number entries of section " + s.name);
  }
  if (f.nsyms != 0) add(f.symptr, uint64_t{f.nsyms} * SYMBOL_ENTRY_SIZE, "the symbol table");
  if (!f.strings.empty() && f.nsyms != 0) {
    add(f.symptr + uint64_t{f.nsyms} * SYMBOL_ENTRY_SIZE, STRING_TABLE_LENGTH_SIZE + f.strings.size(),
        "the string table");
  }
  return parts;
}

bool check_relocations(const ObjectFile& f, std::string& error) {
  for (const ObjectSection& s : f.sections) {
    for (size_t i = 0; i < s.relocs.size(); ++i) {
      const ObjectRelocation& r = s.relocs[i];
      if (!relocation_kind(r.type)) {
        error = strprintf("section %s: relocation %zu has unknown type 0x%04X", s.name.c_str(), i, r.type);
        return false;
      }
      if (r.symndx != SYMNDX_OWN_SECTION && !object_symbol_at(f, r.symndx)) {
        error = strprintf("section %s: relocation %zu names symbol %u, which is no symbol entry", s.name.c_str(),
                          i, r.symndx);
        return false;
      }
    }
  }
  return true;
}

}  // namespace

bool check_object_file(const ObjectFile& file, std::string& error) {
  if (!check_relocations(file, error)) return false;
  std::vector<FilePart> parts = file_parts(file);
  std::stable_sort(parts.begin(), parts.end(), [](const FilePart& a, const FilePart& b) { return a.begin < b.begin; });
  // Sorted by start, a part overlaps an earlier one exactly when it starts
  // before the farthest end so far.
  size_t farthest = 0;
  for (size_t i = 1; i < parts.size(); ++i) {
    if (parts[i].begin < parts[farthest].end) {
      error = describe(parts[i]) + " overlaps " + describe(parts[farthest]) + " in the file";
      return false;
    }
    if (parts[i].end > parts[farthest].end) farthest = i;
  }
  return true;
}

bool is_section_symbol(const ObjectFile& file, const ObjectSymbol& s) {
  return s.sclass == C_STAT && s.scnum > 0 && static_cast<size_t>(s.scnum) <= file.sections.size() &&
         s.aux.size() == 1 && s.name == file.sections[static_cast<size_t>(s.scnum) - 1].name;
}
