// From the finished sections and symbols to the object file's records, and
// the one write of them.
#include "sections/object_file.h"

#include "base/fatal.h"
#include "base/format.h"
#include "base/output_file.h"
#include "coff/writer.h"
#include "driver/assembler.h"
#include "sections/object_symbols.h"
#include "sections/relocations.h"

namespace {

// A section's raw data, written from its block and scratch file.
class SectionBytes : public ObjectBytes {
 public:
  explicit SectionBytes(const RawData& raw) : raw_(raw) {}
  uint64_t size() const override { return raw_.size(); }
  bool write_to(HostFile& out) const override { return raw_.write_to(out); }

 private:
  const RawData& raw_;
};

ObjectSection section_record(Assembler& as, Section& s, std::vector<std::unique_ptr<ObjectBytes>>& keep) {
  ObjectSection r;
  r.name = section_name(s);
  r.paddr = s.s_paddr;
  r.vaddr = s.s_vaddr;
  r.size = s.s_size;
  r.flags = s.s_flags;
  r.reserved = s.s_reserved;
  r.page = s.s_page;
  if (s.kind != SECTION_UNINIT && s.object.raw.size() != 0) {
    keep.push_back(std::make_unique<SectionBytes>(s.object.raw));
    r.bytes = keep.back().get();
  }
  r.relocs.reserve(s.object.relocs.size());
  for (const Relocation& rel : s.object.relocs) {
    uint16_t symndx;
    if (rel.to_section) {
      symndx = rel.section == &s ? SYMNDX_OWN_SECTION : static_cast<uint16_t>(rel.section ? rel.section->symbol_index : 0);
    } else {
      symndx = static_cast<uint16_t>(rel.symbol ? object_symbol_index(as, *rel.symbol) : 0);
    }
    r.relocs.push_back({rel.vaddr, symndx, 0, rel.type});
  }
  // The section's line entries are already the records': the finished
  // section hands them over rather than keep a second copy.
  r.lines = std::move(s.object.lines);
  s.object.lines.clear();
  return r;
}

// The name an entry holds: its 8 characters up to a NUL, or the string
// table's name at the offset it gives.
void entry_name(const CoffEntry& e, const std::string& strings, ObjectSymbol& s) {
  if (get32(e, N_NAME) != 0) {
    const char* name = reinterpret_cast<const char*>(e.data() + N_NAME);
    size_t n = 0;
    while (n < SYMBOL_NAME_LENGTH && name[n] != '\0') ++n;
    s.name.assign(name, n);
    return;
  }
  s.name_offset = get32(e, N_OFFSET);
  if (s.name_offset < STRING_TABLE_LENGTH_SIZE) return;
  size_t at = s.name_offset - STRING_TABLE_LENGTH_SIZE;
  if (at >= strings.size()) return;
  size_t end = strings.find('\0', at);
  s.name = strings.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

// The symbol table's entries as records, the main list and then the
// second, each entry with the auxiliary entries it counts.
void symbol_records(const CoffState& c, ObjectFile& f) {
  size_t total = c.main_list.size() + c.second_list.size();
  auto at = [&c](size_t i) -> const CoffEntry& {
    return i < c.main_list.size() ? c.main_list[i] : c.second_list[i - c.main_list.size()];
  };
  for (size_t i = 0; i < total;) {
    const CoffEntry& e = at(i);
    ObjectSymbol& s = f.symbols.emplace_back();
    s.index = static_cast<uint32_t>(i);
    entry_name(e, c.strings, s);
    s.value = get32(e, N_VALUE);
    s.scnum = static_cast<int16_t>(get16(e, N_SCNUM));
    s.type = get16(e, N_TYPE);
    s.sclass = e[N_SCLASS];
    size_t numaux = std::min<size_t>(e[N_NUMAUX], total - i - 1);
    for (size_t k = 1; k <= numaux; ++k) s.aux.push_back(at(i + k));
    i += 1 + numaux;
  }
}

}  // namespace

ObjectFile make_object_file(Assembler& as, std::vector<std::unique_ptr<ObjectBytes>>& keep) {
  for (Section& s : as.sections.sections) {
    s.s_nreloc = static_cast<uint16_t>(s.object.relocs.size());
    s.s_nlnno = static_cast<uint16_t>(s.object.lines.size());
  }
  write_section_symbols(as);
  write_global_symbols(as);
  write_external_symbols(as);

  ObjectFile f;
  f.magic = COFF_MAGIC;
  f.flags = COFF_FILE_FLAGS;
  f.timdat = as.options.no_page_headers ? 0 : static_cast<uint32_t>(as.pass.run_time);
  f.sections.reserve(as.sections.sections.size());
  for (Section& s : as.sections.sections) f.sections.push_back(section_record(as, s, keep));
  // The table's function entries point into the line numbers, so the
  // layout comes before the table is finished.
  lay_out_object_file(f);
  size_t i = 0;
  for (Section& s : as.sections.sections) {
    const ObjectSection& r = f.sections[i++];
    s.s_scnptr = r.scnptr;
    s.s_relptr = r.relptr;
    s.s_lnnoptr = r.lnnoptr;
  }
  finish_symbol_table(as);
  f.symbols.reserve(as.coff.main_list.size() + as.coff.second_list.size());
  symbol_records(as.coff, f);
  f.strings = as.coff.strings;
  lay_out_object_file(f);
  return f;
}

void output_object_file(Assembler& as) {
  const std::string& name = as.options.object_name;
  // Written under a temporary name: until the rename, no file of the
  // object's name exists (run_assembler removed any older one).
  std::unique_ptr<OutputFile> out = OutputFile::open(as.host, name, OutputFile::OUTPUT_RENAMED);
  if (!out) {
    std::string text = strprintf("\n>> Cannot open object file : %s\n", name.c_str());
    if (as.options.error_file_enabled && as.files.error_stream) as.files.error_stream->write(text);
    throw FatalError{text};
  }
  std::vector<std::unique_ptr<ObjectBytes>> keep;
  ObjectFile file = make_object_file(as, keep);
  bool ok = write_object_file(file, *out);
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
