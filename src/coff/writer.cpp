// The object writer: one pass to place the parts, then the bytes in order.
// Relocations and line numbers come one or more to an instruction, so each
// table is built in a buffer sized for all of its entries rather than a
// byte at a time.
#include "coff/writer.h"

#include <cstring>
#include <limits>

#include "base/host.h"

namespace {

// Little-endian fields written into a buffer sized beforehand.
class Fields {
 public:
  explicit Fields(size_t size) : data_(size, '\0') {}
  Fields(const Fields&) = delete;
  Fields& operator=(const Fields&) = delete;
  void u8(uint8_t v) { *at_++ = static_cast<char>(v); }
  // The bytes of a field are stored together, which the compiler makes one
  // store where the host is little-endian too.
  void u16(uint16_t v) {
    const uint8_t b[2] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)};
    std::memcpy(at_, b, sizeof b);
    at_ += sizeof b;
  }
  void u32(uint32_t v) {
    const uint8_t b[4] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
                          static_cast<uint8_t>(v >> 24)};
    std::memcpy(at_, b, sizeof b);
    at_ += sizeof b;
  }
  void bytes(const uint8_t* p, size_t n) {
    std::memcpy(at_, p, n);
    at_ += n;
  }
  /// `text` in a field of `width` bytes, zero-padded.
  void name(const std::string& text, size_t width) {
    for (size_t i = 0; i < width; ++i) u8(i < text.size() ? static_cast<uint8_t>(text[i]) : 0);
  }
  const std::string& data() const { return data_; }

 private:
  std::string data_;
  char* at_ = data_.data();
};

struct SectionPlace {
  uint32_t scnptr = 0, relptr = 0, lnnoptr = 0;
};

struct Layout {
  std::vector<SectionPlace> sections;
  uint32_t symptr = 0;
  uint32_t nsyms = 0;
};

Layout place_parts(const ObjectFile& f) {
  Layout l;
  l.sections.resize(f.sections.size());
  uint64_t p = FILE_HEADER_SIZE + f.optional_header.size() + SECTION_HEADER_SIZE * uint64_t{f.sections.size()};
  for (size_t i = 0; i < f.sections.size(); ++i) {
    uint64_t held = f.sections[i].data_size();
    l.sections[i].scnptr = held ? static_cast<uint32_t>(p) : 0;
    p += held;
  }
  for (size_t i = 0; i < f.sections.size(); ++i) {
    size_t n = f.sections[i].relocs.size();
    l.sections[i].relptr = n ? static_cast<uint32_t>(p) : 0;
    p += RELOCATION_ENTRY_SIZE * uint64_t{n};
  }
  for (size_t i = 0; i < f.sections.size(); ++i) {
    size_t n = f.sections[i].lines.size();
    l.sections[i].lnnoptr = n ? static_cast<uint32_t>(p) : 0;
    p += LINE_ENTRY_SIZE * uint64_t{n};
  }
  l.symptr = static_cast<uint32_t>(p);
  uint64_t entries = 0;
  for (const ObjectSymbol& s : f.symbols) entries += 1 + s.aux.size();
  l.nsyms = static_cast<uint32_t>(entries);
  return l;
}

bool fits(const ObjectFile& f) {
  constexpr size_t COUNT_MAX = std::numeric_limits<uint16_t>::max();
  if (f.sections.size() > COUNT_MAX || f.optional_header.size() > COUNT_MAX) return false;
  for (const ObjectSection& s : f.sections) {
    if (s.relocs.size() > COUNT_MAX || s.lines.size() > COUNT_MAX) return false;
  }
  for (const ObjectSymbol& s : f.symbols) {
    if (s.aux.size() > std::numeric_limits<uint8_t>::max()) return false;
    if (s.name_offset == 0 && s.name.size() > SYMBOL_NAME_LENGTH) return false;
  }
  return true;
}

std::string headers(const ObjectFile& f, const Layout& l) {
  Fields b(FILE_HEADER_SIZE + f.optional_header.size() + SECTION_HEADER_SIZE * f.sections.size());
  b.u16(f.magic);
  b.u16(static_cast<uint16_t>(f.sections.size()));
  b.u32(f.timdat);
  b.u32(l.symptr);
  b.u32(l.nsyms);
  b.u16(static_cast<uint16_t>(f.optional_header.size()));
  b.u16(f.flags);
  b.bytes(reinterpret_cast<const uint8_t*>(f.optional_header.data()), f.optional_header.size());
  for (size_t i = 0; i < f.sections.size(); ++i) {
    const ObjectSection& s = f.sections[i];
    b.name(s.name, SECTION_NAME_LENGTH);
    b.u32(s.paddr);
    b.u32(s.vaddr);
    b.u32(s.size);
    b.u32(l.sections[i].scnptr);
    b.u32(l.sections[i].relptr);
    b.u32(l.sections[i].lnnoptr);
    b.u16(static_cast<uint16_t>(s.relocs.size()));
    b.u16(static_cast<uint16_t>(s.lines.size()));
    b.u16(s.flags);
    b.u8(s.reserved);
    b.u8(s.page);
  }
  return b.data();
}

std::string relocation_entries(const ObjectSection& s) {
  Fields b(s.relocs.size() * RELOCATION_ENTRY_SIZE);
  for (const ObjectRelocation& r : s.relocs) {
    b.u32(r.vaddr);
    b.u16(r.symndx);
    b.u16(r.reserved);
    b.u16(r.type);
  }
  return b.data();
}

std::string line_entries(const ObjectSection& s) {
  Fields b(s.lines.size() * LINE_ENTRY_SIZE);
  for (const ObjectLine& l : s.lines) {
    b.u32(l.addr);
    b.u16(l.lnno);
  }
  return b.data();
}

std::string symbol_entries(const ObjectFile& f, uint32_t nsyms) {
  Fields b(size_t{nsyms} * SYMBOL_ENTRY_SIZE);
  for (const ObjectSymbol& s : f.symbols) {
    if (s.name_offset != 0) {
      b.u32(0);
      b.u32(s.name_offset);
    } else {
      b.name(s.name, SYMBOL_NAME_LENGTH);
    }
    b.u32(s.value);
    b.u16(static_cast<uint16_t>(s.scnum));
    b.u16(s.type);
    b.u8(s.sclass);
    b.u8(static_cast<uint8_t>(s.aux.size()));
    for (const CoffEntry& aux : s.aux) b.bytes(aux.data(), aux.size());
  }
  return b.data();
}

bool write_raw_data(const ObjectSection& s, HostFile& out) {
  if (s.bytes) return s.bytes->write_to(out);
  return s.data.empty() || out.write(s.data);
}

}  // namespace

void lay_out_object_file(ObjectFile& file) {
  Layout l = place_parts(file);
  file.nscns = static_cast<uint16_t>(file.sections.size());
  file.opthdr = static_cast<uint16_t>(file.optional_header.size());
  file.symptr = l.symptr;
  file.nsyms = l.nsyms;
  for (size_t i = 0; i < file.sections.size(); ++i) {
    ObjectSection& s = file.sections[i];
    s.scnptr = l.sections[i].scnptr;
    s.relptr = l.sections[i].relptr;
    s.lnnoptr = l.sections[i].lnnoptr;
    s.nreloc = static_cast<uint16_t>(s.relocs.size());
    s.nlnno = static_cast<uint16_t>(s.lines.size());
  }
  uint32_t index = 0;
  for (ObjectSymbol& s : file.symbols) {
    s.index = index;
    index += 1 + static_cast<uint32_t>(s.aux.size());
  }
}

bool write_object_file(const ObjectFile& file, HostFile& out) {
  if (!fits(file)) return false;
  Layout l = place_parts(file);
  if (!out.write(headers(file, l))) return false;
  for (const ObjectSection& s : file.sections) {
    if (!write_raw_data(s, out)) return false;
  }
  for (const ObjectSection& s : file.sections) {
    if (!s.relocs.empty() && !out.write(relocation_entries(s))) return false;
  }
  for (const ObjectSection& s : file.sections) {
    if (!s.lines.empty() && !out.write(line_entries(s))) return false;
  }
  if (l.nsyms != 0 && !out.write(symbol_entries(file, l.nsyms))) return false;
  if (file.strings.empty()) return true;
  Fields length(STRING_TABLE_LENGTH_SIZE);
  length.u32(static_cast<uint32_t>(file.strings.size() + STRING_TABLE_LENGTH_SIZE));
  return out.write(length.data()) && out.write(file.strings);
}
