#include "coff/writer.h"

#include <gtest/gtest.h>

#include "coff/reader.h"
#include "fake_host.h"

namespace {

// Bytes held outside the record, as the assembler's sections hold theirs.
class HeldBytes : public ObjectBytes {
 public:
  explicit HeldBytes(std::string bytes) : bytes_(std::move(bytes)) {}
  uint64_t size() const override { return bytes_.size(); }
  bool write_to(HostFile& out) const override { return out.write(bytes_); }

 private:
  std::string bytes_;
};

CoffEntry aux_entry(uint8_t seed) {
  CoffEntry e{};
  for (size_t i = 0; i < e.size(); ++i) e[i] = static_cast<uint8_t>(seed + 7 * i);
  return e;
}

ObjectSection section(std::string name, uint32_t paddr, std::string data, uint16_t flags) {
  ObjectSection s;
  s.name = std::move(name);
  s.paddr = s.vaddr = paddr;
  s.size = static_cast<uint32_t>(data.size());
  s.data = std::move(data);
  s.flags = flags;
  return s;
}

ObjectSymbol symbol(ObjectFile& f, std::string name, uint32_t value, int16_t scnum, uint8_t sclass) {
  ObjectSymbol s;
  set_symbol_name(f, s, std::move(name));
  s.value = value;
  s.scnum = scnum;
  s.sclass = sclass;
  return s;
}

// A file with something of every part: sections with and without data,
// relocations of each type, function starts among the line numbers,
// short and long names, symbols with several auxiliary entries.
ObjectFile varied_file() {
  ObjectFile f;
  f.magic = COFF_MAGIC;
  f.flags = COFF_FILE_FLAGS;
  f.timdat = 0x12345678;
  f.optional_header = std::string("\x08\x01\0\0tsize...entry", 18);
  f.sections.push_back(section(".text", 0xF000, std::string("\x3C\x40\x00\x00\x30\x41\xFF\x3F", 8), SECTION_FLAG_TEXT));
  f.sections[0].relocs = {{2, 4, 0, R_RELWORD}, {4, SYMNDX_OWN_SECTION, 0, R_PCREL}, {6, 8, 0, R_RELBYTE}};
  f.sections[0].lines = {{4, 0}, {0xF000, 12}, {0xF004, 65535}};
  f.sections.push_back(section(".data", 0x200, std::string("ab\0cd", 5), SECTION_FLAG_DATA));
  ObjectSection bss = section(".bss", 0x300, "", SECTION_FLAG_BSS);
  bss.size = 64;  // no raw data: nothing in the file
  f.sections.push_back(bss);
  f.sections.push_back(section("longsect", 0, std::string(300, '\x5A'), SECTION_FLAG_TEXT | SECTION_FLAG_BLOCK));
  f.sections.back().reserved = 1;
  f.sections.back().page = 2;
  f.symbols.push_back(symbol(f, ".file", 0, SCN_DEBUG, C_FILE));
  f.symbols.back().aux = {aux_entry(1)};
  f.symbols.push_back(symbol(f, ".text", 0xF000, 1, C_STAT));
  f.symbols.back().aux = {aux_entry(2)};
  f.symbols.push_back(symbol(f, "a_name_longer_than_eight", 0xF004, 1, C_EXT));
  f.symbols.back().type = 0x24;
  f.symbols.back().aux = {aux_entry(3), aux_entry(4), aux_entry(5)};
  f.symbols.push_back(symbol(f, "exactly8", 0, SCN_UNDEFINED, C_EXT));
  f.symbols.push_back(symbol(f, "x", 0xFFFFFFFF, SCN_ABSOLUTE, C_STAT));
  f.symbols.push_back(symbol(f, "another_long_one", 7, 2, C_LABEL));
  return f;
}

std::string written(const ObjectFile& f) {
  FakeHost host;
  std::unique_ptr<HostFile> out = host.create_file("t.obj");
  EXPECT_TRUE(write_object_file(f, *out));
  EXPECT_TRUE(out->close());
  return host.files["t.obj"];
}

TEST(ObjectWriter, ReadingBackGivesTheRecords) {
  ObjectFile x = varied_file();
  lay_out_object_file(x);
  std::string bytes = written(x);
  ObjectFile y;
  std::string error;
  ASSERT_TRUE(read_object_file(bytes, y, error)) << error;
  EXPECT_TRUE(check_object_file(y, error)) << error;
  EXPECT_TRUE(x == y);
  // Spot checks that the comparison is about something.
  EXPECT_EQ(18u, y.opthdr);
  EXPECT_EQ(0u, y.sections[2].scnptr);
  EXPECT_EQ(64u, y.sections[2].size);
  EXPECT_EQ(11u, y.nsyms);
  EXPECT_EQ(8u, y.symbols[3].index);  // after .file and .text with one auxiliary entry each, the long name with three
  EXPECT_EQ("a_name_longer_than_eight", y.symbols[2].name);
  EXPECT_EQ(0u, y.symbols[3].name_offset);  // 8 characters stay in the entry
  // Written again, the records give the same bytes.
  EXPECT_EQ(bytes, written(y));
}

TEST(ObjectWriter, EmptyFileAndNoStringTable) {
  ObjectFile x;
  x.magic = COFF_MAGIC;
  x.sections.push_back(section(".text", 0, "", SECTION_FLAG_TEXT));
  x.symbols.push_back(symbol(x, "short", 1, 1, C_EXT));
  lay_out_object_file(x);
  std::string bytes = written(x);
  EXPECT_EQ(FILE_HEADER_SIZE + SECTION_HEADER_SIZE + SYMBOL_ENTRY_SIZE, bytes.size());
  ObjectFile y;
  std::string error;
  ASSERT_TRUE(read_object_file(bytes, y, error)) << error;
  EXPECT_TRUE(x == y);
}

TEST(ObjectWriter, LaysOutWhateverTheRecordsSay) {
  // Offsets and counts left stale in the records do not reach the file.
  ObjectFile x = varied_file();
  ObjectFile laid = x;
  lay_out_object_file(laid);
  x.symptr = 1;
  x.nsyms = 99;
  x.sections[0].scnptr = 3;
  x.sections[0].nreloc = 0;
  EXPECT_EQ(written(laid), written(x));
}

TEST(ObjectWriter, BytesHeldElsewhereAreWrittenInPlaceOfData) {
  ObjectFile x = varied_file();
  HeldBytes held(x.sections[3].data);
  ObjectFile y = x;
  y.sections[3].data.clear();
  y.sections[3].bytes = &held;
  EXPECT_EQ(written(x), written(y));
}

TEST(ObjectWriter, RecordsThatCannotBeWrittenAreRefused) {
  struct Case {
    const char* what;
    void (*spoil)(ObjectFile&);
  } cases[] = {
      {"long name with no offset", [](ObjectFile& f) { f.symbols[1].name = "ninechars"; }},
      {"too many relocations", [](ObjectFile& f) { f.sections[0].relocs.resize(65536); }},
      {"too many line entries", [](ObjectFile& f) { f.sections[1].lines.resize(65536); }},
      {"too many auxiliary entries", [](ObjectFile& f) { f.symbols[0].aux.resize(256); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ObjectFile f = varied_file();
    c.spoil(f);
    FakeHost host;
    std::unique_ptr<HostFile> out = host.create_file("t.obj");
    EXPECT_FALSE(write_object_file(f, *out));
  }
}

TEST(ObjectWriter, FailedWriteIsReported) {
  FakeHost host;
  host.write_limit["t.obj"] = 100;
  std::unique_ptr<HostFile> out = host.create_file("t.obj");
  ObjectFile x = varied_file();
  EXPECT_FALSE(write_object_file(x, *out));
}

}  // namespace
