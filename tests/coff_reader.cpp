/*
 * Decodes an object file held in a string into a CoffFile, front to back: file header, section
 * headers with their data, relocations and line entries, then the string table, then the symbols.
 * The string table comes before the symbols because long names are looked up in it. Reads go
 * through a Cursor, which notes an out-of-range read and lets parsing go on; read_coff turns that
 * note into an error at the end.
 */
#include "coff_reader.h"

namespace {

// Reads little-endian fields at absolute offsets. Once a read fails, ok stays false, and the
// failed read yields 0 or an empty string.
struct Cursor {
  const std::string& b;
  bool ok = true;
  uint32_t u(size_t at, int width) {
    if (at + static_cast<size_t>(width) > b.size()) {
      ok = false;
      return 0;
    }
    uint32_t v = 0;
    // Starts from the highest byte: 34 12 gives 0x12, then 0x1234.
    for (int i = width - 1; i >= 0; --i) v = (v << 8) | static_cast<uint8_t>(b[at + static_cast<size_t>(i)]);
    return v;
  }
  std::string bytes(size_t at, size_t n) {
    if (at + n > b.size()) {
      ok = false;
      return {};
    }
    return b.substr(at, n);
  }
};

// A name of exactly eight characters has no terminating NUL, so all eight are kept.
std::string fixed_name(const std::string& raw8) {
  size_t end = raw8.find('\0');
  return raw8.substr(0, end == std::string::npos ? 8 : end);
}

}  // namespace

int CoffFile::find_symbol(const std::string& name) const {
  // Steps over auxiliary entries: a symbol at 3 with numaux 2 is followed by the one at 6.
  for (size_t i = 0; i < symbols.size(); i += 1 + symbols[i].numaux) {
    if (symbols[i].name == name) return static_cast<int>(i);
  }
  return -1;
}

bool read_coff(const std::string& bytes, CoffFile& f, std::string& error) {
  Cursor c{bytes};
  f.magic = static_cast<uint16_t>(c.u(0, 2));
  f.nscns = static_cast<uint16_t>(c.u(2, 2));
  f.timdat = c.u(4, 4);
  f.symptr = c.u(8, 4);
  f.nsyms = c.u(12, 4);
  f.opthdr = static_cast<uint16_t>(c.u(16, 2));
  f.flags = static_cast<uint16_t>(c.u(18, 2));
  for (size_t i = 0; i < f.nscns; ++i) {
    // Headers are 40 bytes each after the 20-byte file header, so index 2 starts at 100.
    size_t h = 20 + 40 * i;
    CoffFile::Section s;
    s.name = fixed_name(c.bytes(h, 8));
    s.paddr = c.u(h + 8, 4);
    s.vaddr = c.u(h + 12, 4);
    s.size = c.u(h + 16, 4);
    s.scnptr = c.u(h + 20, 4);
    s.relptr = c.u(h + 24, 4);
    s.lnnoptr = c.u(h + 28, 4);
    s.nreloc = static_cast<uint16_t>(c.u(h + 32, 2));
    s.nlnno = static_cast<uint16_t>(c.u(h + 34, 2));
    s.flags = static_cast<uint16_t>(c.u(h + 36, 2));
    s.reserved = static_cast<uint8_t>(c.u(h + 38, 1));
    s.page = static_cast<uint8_t>(c.u(h + 39, 1));
    // A zero scnptr means no stored bytes: size is kept and data stays empty.
    if (s.scnptr) s.data = c.bytes(s.scnptr, s.size);
    for (size_t r = 0; r < s.nreloc; ++r) {
      size_t at = s.relptr + 10 * r;
      s.relocs.push_back({c.u(at, 4), static_cast<uint16_t>(c.u(at + 4, 2)), static_cast<uint16_t>(c.u(at + 6, 2)),
                          static_cast<uint16_t>(c.u(at + 8, 2))});
    }
    for (size_t l = 0; l < s.nlnno; ++l) {
      size_t at = s.lnnoptr + 6 * l;
      s.lines.push_back({c.u(at, 4), static_cast<uint16_t>(c.u(at + 4, 2))});
    }
    f.sections.push_back(std::move(s));
  }
  size_t strtab = f.symptr + 18 * static_cast<size_t>(f.nsyms);
  if (f.nsyms && strtab < bytes.size()) {
    f.has_string_table = true;
    f.string_table_length = c.u(strtab, 4);
    if (f.string_table_length >= 4) f.strings = c.bytes(strtab + 4, f.string_table_length - 4);
    // The length counts its own four bytes, so the table must end exactly at the end of the file.
    if (strtab + f.string_table_length != bytes.size()) {
      error = "bytes after the string table";
      return false;
    }
  } else if (f.nsyms && strtab > bytes.size()) {
    error = "symbol table runs past the end";
    return false;
  }
  // Auxiliary entries are stored too, which keeps vector indices equal to table indices.
  for (size_t i = 0; i < f.nsyms; ++i) {
    size_t at = f.symptr + 18 * i;
    CoffFile::Symbol s;
    s.raw = c.bytes(at, 18);
    s.long_name = c.u(at, 4) == 0;
    s.name_offset = c.u(at + 4, 4);
    if (s.long_name) {
      // Offsets count from the length word, which strings leaves out: offset 4 is index 0.
      size_t from = s.name_offset >= 4 ? s.name_offset - 4 : 0;
      size_t end = f.strings.find('\0', from);
      s.name = from < f.strings.size() ? f.strings.substr(from, end - from) : std::string();
    } else {
      s.name = fixed_name(c.bytes(at, 8));
    }
    s.value = c.u(at + 8, 4);
    s.scnum = static_cast<int16_t>(c.u(at + 12, 2));
    s.type = static_cast<uint16_t>(c.u(at + 14, 2));
    s.sclass = static_cast<uint8_t>(c.u(at + 16, 1));
    s.numaux = static_cast<uint8_t>(c.u(at + 17, 1));
    f.symbols.push_back(std::move(s));
  }
  if (!c.ok) {
    error = "a field lies past the end of the file";
    return false;
  }
  return true;
}
