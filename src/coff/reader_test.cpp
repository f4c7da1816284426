#include "coff/reader.h"

#include <gtest/gtest.h>

#include "asm_fixture.h"

namespace {

// Three sections, two instructions (line-number entries), relocations to a
// section, to the section itself and to an external symbol with a long name.
// Laid out by hand: headers 20 + 3 * 40 = 0x8C; .text 8 bytes at 0x8C,
// .data 4 at 0x94; relocations at 0x98 (.text, 2) and 0xAC (.data, 1); line
// numbers at 0xB6; 10 symbol entries at 0xC2, the file entry first; the
// string table at 0x176, 20 bytes, to the end at 0x18A.
const char* const round_trip_source =
    " .global start, ext_symbol_name\n"
    " .text\n"
    "start   MOV     R5,R6\n"
    "        MOV     #table,R4\n"
    "        .word   ext_symbol_name\n"
    "        .data\n"
    "table   .byte   1, 2, 3\n"
    "        .byte   table\n"
    "        .bss    buf, 4\n";

std::string assembled(const std::string& source) {
  AsmFixture f;
  EXPECT_EQ(0, f.assemble(source, {"--s"})) << f.console();  // --s: time stamp 0
  return f.file("t.obj");
}

uint32_t le(const CoffEntry& e, size_t at, int width) {
  uint32_t v = 0;
  for (int i = width - 1; i >= 0; --i) v = v << 8 | e[at + static_cast<size_t>(i)];
  return v;
}

TEST(ObjectReader, RoundTripOfAnAssembledObject) {
  std::string bytes = assembled(round_trip_source);
  ASSERT_EQ(0x18Au, bytes.size());
  ObjectFile f;
  std::string error;
  ASSERT_TRUE(read_object_file(bytes, f, error)) << error;
  EXPECT_EQ(0x0091, f.magic);
  EXPECT_EQ(3, f.nscns);
  EXPECT_EQ(0u, f.timdat);
  EXPECT_EQ(0xC2u, f.symptr);
  EXPECT_EQ(10u, f.nsyms);
  EXPECT_EQ(0, f.opthdr);
  EXPECT_EQ(0x0120, f.flags);

  struct SectionCase {
    const char* name;
    uint32_t size, scnptr, relptr, lnnoptr;
    uint16_t nreloc, nlnno, flags;
    std::string data;
  } sections[] = {
      {".text", 8, 0x8C, 0x98, 0xB6, 2, 2, 0x20, std::string("\x06\x45\x34\x40\x00\x00\x00\x00", 8)},
      {".data", 4, 0x94, 0xAC, 0, 1, 0, 0x40, std::string("\x01\x02\x03\x00", 4)},
      {".bss", 4, 0, 0, 0, 0, 0, 0x80, ""},
  };
  ASSERT_EQ(3u, f.sections.size());
  for (size_t i = 0; i < 3; ++i) {
    const SectionCase& c = sections[i];
    const ObjectSection& s = f.sections[i];
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.name, s.name);
    EXPECT_EQ(0u, s.paddr);
    EXPECT_EQ(0u, s.vaddr);
    EXPECT_EQ(c.size, s.size);
    EXPECT_EQ(c.scnptr, s.scnptr);
    EXPECT_EQ(c.relptr, s.relptr);
    EXPECT_EQ(c.lnnoptr, s.lnnoptr);
    EXPECT_EQ(c.nreloc, s.nreloc);
    EXPECT_EQ(c.nlnno, s.nlnno);
    EXPECT_EQ(c.flags, s.flags);
    EXPECT_EQ(0, s.page);
    EXPECT_EQ(c.data, s.data);
  }

  // MOV #table: the extension word at 4, against .data's section symbol (4);
  // .word ext_symbol_name at 6 against its symbol (9); .byte table at 3 of
  // .data against .data itself. 0x10: a word, 0x0F: a byte.
  const std::vector<ObjectRelocation>& text_relocs = f.sections[0].relocs;
  ASSERT_EQ(2u, text_relocs.size());
  EXPECT_EQ(4u, text_relocs[0].vaddr);
  EXPECT_EQ(4, text_relocs[0].symndx);
  EXPECT_EQ(0x10, text_relocs[0].type);
  EXPECT_EQ(6u, text_relocs[1].vaddr);
  EXPECT_EQ(9, text_relocs[1].symndx);
  EXPECT_EQ(0x10, text_relocs[1].type);
  ASSERT_EQ(1u, f.sections[1].relocs.size());
  EXPECT_EQ(3u, f.sections[1].relocs[0].vaddr);
  EXPECT_EQ(0xFFFF, f.sections[1].relocs[0].symndx);
  EXPECT_EQ(0x0F, f.sections[1].relocs[0].type);

  const std::vector<ObjectLine>& lines = f.sections[0].lines;
  ASSERT_EQ(2u, lines.size());
  EXPECT_EQ(0u, lines[0].addr);
  EXPECT_EQ(3, lines[0].lnno);
  EXPECT_EQ(2u, lines[1].addr);
  EXPECT_EQ(4, lines[1].lnno);

  // The file entry naming the source, section symbols with their auxiliary
  // entry (length, relocation and line counts), then the global definition,
  // then the external reference.
  struct SymbolCase {
    uint32_t index;
    const char* name;
    int16_t scnum;
    uint8_t sclass;
    size_t aux;
    uint32_t length;
    uint16_t nreloc, nlnno;
  } symbols[] = {
      {2, ".text", 1, 3, 1, 8, 2, 2},   {4, ".data", 2, 3, 1, 4, 1, 0},          {6, ".bss", 3, 3, 1, 4, 0, 0},
      {8, "start", 1, 2, 0, 0, 0, 0},   {9, "ext_symbol_name", 0, 2, 0, 0, 0, 0},
  };
  ASSERT_EQ(6u, f.symbols.size());
  EXPECT_EQ(".file", f.symbols[0].name);
  EXPECT_EQ(-2, f.symbols[0].scnum);
  EXPECT_EQ(103, f.symbols[0].sclass);
  ASSERT_EQ(1u, f.symbols[0].aux.size());
  EXPECT_EQ(std::string("t.asm\0", 6), std::string(f.symbols[0].aux[0].begin(), f.symbols[0].aux[0].begin() + 6));
  for (size_t i = 0; i < 5; ++i) {
    const SymbolCase& c = symbols[i];
    const ObjectSymbol& s = f.symbols[i + 1];
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.index, s.index);
    EXPECT_EQ(c.name, s.name);
    EXPECT_EQ(0u, s.value);
    EXPECT_EQ(c.scnum, s.scnum);
    EXPECT_EQ(0, s.type);
    EXPECT_EQ(c.sclass, s.sclass);
    ASSERT_EQ(c.aux, s.aux.size());
    if (c.aux) {
      EXPECT_EQ(c.length, le(s.aux[0], 0, 4));
      EXPECT_EQ(c.nreloc, le(s.aux[0], 4, 2));
      EXPECT_EQ(c.nlnno, le(s.aux[0], 6, 2));
    }
  }
  EXPECT_EQ(std::string("ext_symbol_name\0", 16), f.strings);

  // Relocations name their symbol by its index in the file.
  const ObjectSymbol* target = object_symbol_at(f, text_relocs[1].symndx);
  ASSERT_NE(nullptr, target);
  EXPECT_EQ("ext_symbol_name", target->name);
  EXPECT_EQ(".data", object_symbol_at(f, 4)->name);
  EXPECT_EQ(nullptr, object_symbol_at(f, 3));  // .text's auxiliary entry
  EXPECT_EQ(nullptr, object_symbol_at(f, 10));
}

// A name of exactly 8 characters has no NUL; the empty name is all zeros,
// which is neither a short name nor a string-table offset.
TEST(ObjectReader, EightCharacterAndEmptyNames) {
  ObjectFile f;
  std::string error;
  ASSERT_TRUE(read_object_file(assembled(" .sect \"\"\n .word 1\n .sect \"eightchr\"\n .word 2\n"), f, error))
      << error;
  ASSERT_EQ(5u, f.sections.size());
  EXPECT_EQ("", f.sections[3].name);
  EXPECT_EQ(std::string("\x01\x00", 2), f.sections[3].data);
  EXPECT_EQ("eightchr", f.sections[4].name);
  EXPECT_EQ(std::string("\x02\x00", 2), f.sections[4].data);
  ASSERT_EQ(6u, f.symbols.size());
  EXPECT_EQ("", f.symbols[4].name);
  EXPECT_EQ(4, f.symbols[4].scnum);
  EXPECT_EQ("eightchr", f.symbols[5].name);
  EXPECT_TRUE(f.strings.empty());
}

void put(std::string& b, size_t at, uint32_t v, int width) {
  for (int i = 0; i < width; ++i) b[at + static_cast<size_t>(i)] = static_cast<char>(v >> (8 * i));
}

// Each case breaks the round-trip object in one place, by hand-computed
// offsets: section header i at 20 + 40 i, symbol i at 0xC2 + 18 i, the
// string table at 0x176.
TEST(ObjectReader, MalformedInputIsRejected) {
  const std::string good = assembled(round_trip_source);
  ASSERT_EQ(0x18Au, good.size());
  struct Case {
    const char* what;
    std::string (*make)(std::string b);
    const char* error;
  } cases[] = {
      {"truncated header", [](std::string b) { return b.substr(0, 19); }, "file header truncated"},
      {"empty file", [](std::string) { return std::string(); }, "file header truncated"},
      {"wrong magic", [](std::string b) { put(b, 0, 0x0092, 2); return b; }, "not an object file"},
      {"section headers past the end", [](std::string b) { put(b, 2, 0xFFFF, 2); return b; }, "section headers"},
      {"optional header past the end", [](std::string b) { put(b, 16, 0xFFFF, 2); return b; }, "section headers"},
      {"raw-data pointer past the end", [](std::string b) { put(b, 40, 0x18A, 4); return b; }, "raw data"},
      {"raw-data size past the end", [](std::string b) { put(b, 36, 0xFFFFFFFF, 4); return b; }, "raw data"},
      {"relocation count too large", [](std::string b) { put(b, 52, 0xFFFF, 2); return b; }, "relocation entries"},
      {"relocation pointer past the end", [](std::string b) { put(b, 44, 0xFFFFFFF0, 4); return b; },
       "relocation entries"},
      {"relocations without a pointer", [](std::string b) { put(b, 44, 0, 4); return b; }, "at file offset 0"},
      {"line count too large", [](std::string b) { put(b, 54, 0x1000, 2); return b; }, "line-number entries"},
      {"sections sharing their bytes",
       [](std::string b) {
         for (size_t h : {20u, 60u, 100u}) {
           put(b, h + 16, 0x18A - 0x8C, 4);  // each fits alone, all three do not
           put(b, h + 20, 0x8C, 4);
         }
         return b;
       },
       "exceed the file"},
      {"symbol count huge", [](std::string b) { put(b, 12, 0xFFFFFFFF, 4); return b; }, "symbol-table entries"},
      {"symbol table pointer past the end", [](std::string b) { put(b, 8, 0xFFFFFFFF, 4); return b; },
       "symbol-table entries"},
      {"auxiliary entries past the table", [](std::string b) { put(b, 0xC2 + 9 * 18 + 17, 1, 1); return b; },
       "auxiliary entries"},
      {"string table length past the end", [](std::string b) { put(b, 0x176, 1000, 4); return b; },
       "string table of 1000 bytes"},
      {"string table length below its word", [](std::string b) { put(b, 0x176, 2, 4); return b; },
       "less than its own 4 bytes"},
      {"string table length cut", [](std::string b) { return b.substr(0, 0x178); }, "length truncated"},
      {"string table offset past the end", [](std::string b) { put(b, 0xC2 + 9 * 18 + 4, 20, 4); return b; },
       "outside the string table"},
      {"string table offset in the length word", [](std::string b) { put(b, 0xC2 + 9 * 18 + 4, 2, 4); return b; },
       "outside the string table"},
      {"long name without its NUL", [](std::string b) { put(b, 0x189, 'x', 1); return b; }, "has no end"},
      {"long names sharing their bytes",
       [](std::string b) {
         put(b, 0xC2 + 8 * 18, 0, 4);  // "start" becomes a second use of "ext_symbol_name"
         put(b, 0xC2 + 8 * 18 + 4, 4, 4);
         return b;
       },
       "long names together exceed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ObjectFile f;
    std::string error;
    EXPECT_FALSE(read_object_file(c.make(good), f, error));
    EXPECT_NE(std::string::npos, error.find(c.error)) << error;
  }
}

// Whatever the reader accepts agrees with its own counts.
void expect_consistent(const ObjectFile& f) {
  ASSERT_EQ(f.nscns, f.sections.size());
  for (const ObjectSection& s : f.sections) {
    EXPECT_EQ(s.scnptr ? s.size : 0u, s.data.size());
    EXPECT_EQ(s.nreloc, s.relocs.size());
    EXPECT_EQ(s.nlnno, s.lines.size());
  }
  uint32_t next = 0;
  for (const ObjectSymbol& s : f.symbols) {
    EXPECT_EQ(next, s.index);
    next = s.index + 1 + static_cast<uint32_t>(s.aux.size());
  }
  EXPECT_EQ(f.nsyms, next);
}

// Every proper prefix of a good object is rejected; every single-byte
// change is either rejected or read consistently. Run under the sanitizers,
// this also shows that no input makes the reader leave its bytes.
TEST(ObjectReader, TruncationsAndByteChanges) {
  const std::string good = assembled(round_trip_source);
  ObjectFile f;
  std::string error;
  for (size_t n = 0; n < good.size(); ++n) {
    EXPECT_FALSE(read_object_file(std::string_view(good).substr(0, n), f, error)) << n;
  }
  size_t accepted = 0;
  for (size_t at = 0; at < good.size(); ++at) {
    for (uint8_t value : {0x00, 0x01, 0x7F, 0x80, 0xFF}) {
      std::string bytes = good;
      bytes[at] = static_cast<char>(value);
      if (!read_object_file(bytes, f, error)) continue;
      ++accepted;
      SCOPED_TRACE(at);
      expect_consistent(f);
    }
  }
  EXPECT_GT(accepted, 0u);  // data bytes and most values change nothing structural
}

}  // namespace
