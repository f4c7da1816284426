// The object writer: lays out the file, fills in each section header's
// file offsets and writes the parts in order, field by field.
#include "coff/object_writer.h"

#include "coff/format.h"
#include "coff/object_symbols.h"
#include "driver/assembler.h"
#include "driver/fatal.h"
#include "driver/output_file.h"
#include "listing/format.h"
#include "sections/relocations.h"

namespace {

// Little-endian fields appended to a byte string.
struct Bytes {
  std::string data;
  void u8(uint8_t v) { data.push_back(static_cast<char>(v)); }
  void u16(uint16_t v) {
    u8(static_cast<uint8_t>(v));
    u8(static_cast<uint8_t>(v >> 8));
  }
  void u32(uint32_t v) {
    u16(static_cast<uint16_t>(v));
    u16(static_cast<uint16_t>(v >> 16));
  }
};

// A table of fixed-size little-endian entries, written into a buffer sized
// for all of them: relocations and line numbers come one or more to an
// instruction, too many to append a byte at a time.
class EntryTable {
 public:
  EntryTable(size_t entries, size_t entry_size) : data_(entries * entry_size, '\0') {}
  EntryTable(const EntryTable&) = delete;
  EntryTable& operator=(const EntryTable&) = delete;
  void u16(uint16_t v) {
    at_[0] = static_cast<char>(v);
    at_[1] = static_cast<char>(v >> 8);
    at_ += 2;
  }
  void u32(uint32_t v) {
    u16(static_cast<uint16_t>(v));
    u16(static_cast<uint16_t>(v >> 16));
  }
  /// The table, once every entry has been written.
  std::string take() { return std::move(data_); }

 private:
  std::string data_;
  char* at_ = data_.data();
};

bool uninitialized(const Section& s) { return s.kind == SECTION_UNINIT; }

// File offsets of each section's raw data, relocations and line numbers;
// returns the offset of the symbol table.
uint32_t lay_out(Assembler& as) {
  std::deque<Section>& sections = as.sections.sections;
  uint32_t p = static_cast<uint32_t>(FILE_HEADER_SIZE + SECTION_HEADER_SIZE * sections.size());
  for (Section& s : sections) {
    uint32_t held = uninitialized(s) ? 0 : static_cast<uint32_t>(s.object.raw.size());
    s.s_scnptr = held ? p : 0;
    p += held;
  }
  for (Section& s : sections) {
    s.s_relptr = s.s_nreloc ? p : 0;
    p += static_cast<uint32_t>(RELOCATION_ENTRY_SIZE * s.s_nreloc);
  }
  for (Section& s : sections) {
    s.s_lnnoptr = s.s_nlnno ? p : 0;
    p += static_cast<uint32_t>(LINE_ENTRY_SIZE * s.s_nlnno);
  }
  for (Section& s : sections) {
    if (uninitialized(s)) s.s_scnptr = s.s_relptr = s.s_lnnoptr = 0;
  }
  return p;
}

std::string headers(Assembler& as, uint32_t symptr) {
  Bytes b;
  b.u16(COFF_MAGIC);
  b.u16(static_cast<uint16_t>(as.sections.sections.size()));
  b.u32(as.options.no_page_headers ? 0 : static_cast<uint32_t>(as.pass.run_time));
  b.u32(symptr);
  b.u32(object_symbol_count(as));
  b.u16(0);
  b.u16(COFF_FILE_FLAGS);
  for (const Section& s : as.sections.sections) {
    for (char c : s.s_name) b.u8(static_cast<uint8_t>(c));
    b.u32(s.s_paddr);
    b.u32(s.s_vaddr);
    b.u32(s.s_size);
    b.u32(s.s_scnptr);
    b.u32(s.s_relptr);
    b.u32(s.s_lnnoptr);
    b.u16(s.s_nreloc);
    b.u16(s.s_nlnno);
    b.u16(s.s_flags);
    b.u8(s.s_reserved);
    b.u8(s.s_page);
  }
  return b.data;
}

std::string relocation_entries(const Assembler& as, const Section& s) {
  EntryTable b(s.object.relocs.size(), RELOCATION_ENTRY_SIZE);
  for (const Relocation& r : s.object.relocs) {
    uint16_t symndx;
    if (r.to_section) {
      symndx = r.section == &s ? SYMNDX_OWN_SECTION : static_cast<uint16_t>(r.section ? r.section->symbol_index : 0);
    } else {
      symndx = static_cast<uint16_t>(r.symbol ? object_symbol_index(as, *r.symbol) : 0);
    }
    b.u32(r.vaddr);
    b.u16(symndx);
    b.u16(0);
    b.u16(r.type);
  }
  return b.take();
}

std::string line_entries(const Section& s) {
  EntryTable b(s.object.lines.size(), LINE_ENTRY_SIZE);
  for (const LineEntry& l : s.object.lines) {
    b.u32(l.addr);
    b.u16(l.lnno);
  }
  return b.take();
}

bool write_body(Assembler& as, HostFile& out, uint32_t symptr) {
  if (!out.write(headers(as, symptr))) return false;
  for (const Section& s : as.sections.sections) {
    if (!uninitialized(s) && !s.object.raw.write_to(out)) return false;
  }
  for (const Section& s : as.sections.sections) {
    if (!out.write(relocation_entries(as, s))) return false;
  }
  for (const Section& s : as.sections.sections) {
    if (!out.write(line_entries(s))) return false;
  }
  return write_symbol_tables(as, out);
}

}  // namespace

void write_object_file(Assembler& as) {
  const std::string& name = as.options.object_name;
  // Written under a temporary name: until the rename, no file of the
  // object's name exists (run_assembler removed any older one).
  std::unique_ptr<OutputFile> out = OutputFile::open(as.host, name, OutputFile::OUTPUT_RENAMED);
  if (!out) {
    std::string text = strprintf("\n>> Cannot open object file : %s\n", name.c_str());
    if (as.options.error_file_enabled && as.files.error_stream) as.files.error_stream->write(text);
    throw FatalError{text};
  }
  for (Section& s : as.sections.sections) {
    s.s_nreloc = static_cast<uint16_t>(s.object.relocs.size());
    s.s_nlnno = static_cast<uint16_t>(s.object.lines.size());
  }
  write_section_symbols(as);
  write_global_symbols(as);
  write_external_symbols(as);
  uint32_t symptr = lay_out(as);
  finish_symbol_table(as);
  bool ok = write_body(as, *out, symptr);
  if (ok) {
    ok = out->close();
  } else {
    out->discard();
  }
  out.reset();
  if (!ok) {
    std::string text = strprintf("\n>> Cannot write object file : %s\n", name.c_str());
    if (as.options.error_file_enabled && as.files.error_stream) as.files.error_stream->write(text);
    throw FatalError{text};
  }
}
