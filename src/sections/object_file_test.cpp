/*
 * Assembles small sources through AsmFixture's fake host and checks the object file that comes
 * out, either parsed back by read_coff or compared as raw bytes. Expected offsets, indices and
 * sizes are worked out by hand from the record sizes, so a change of layout or entry order shows
 * up here. The failure cases look instead at what the host holds afterwards and at the console
 * text, since a failed run must leave no object.
 */
#include "sections/object_file.h"

#include <gtest/gtest.h>

#include "asm_fixture.h"
#include "coff_reader.h"

namespace {

// Uses EXPECT because ASSERT needs a void function: after a parse failure the caller still gets
// the partly filled CoffFile.
CoffFile read_object(const AsmFixture& f, const std::string& name = "t.obj") {
  CoffFile obj;
  std::string error;
  EXPECT_TRUE(read_coff(f.file(name), obj, error)) << error;
  return obj;
}

TEST(ObjectFile, HeadersAndLayout) {
  AsmFixture f;
  // .data comes first in the source but .text leads the file, because the three standard sections
  // have fixed places and a named one follows them. "eightchr" fills the name field exactly, which
  // is why no string table is expected below.
  ASSERT_EQ(0, f.assemble(" .data\n .byte 1,2,3\n .text\n .word 7\n .sect \"eightchr\"\n .word 1\n", {"--s"}));
  CoffFile obj = read_object(f);
  EXPECT_EQ(0x0091, obj.magic);
  EXPECT_EQ(0u, obj.timdat);  // --s
  EXPECT_EQ(0, obj.opthdr);
  EXPECT_EQ(0x0120, obj.flags);
  ASSERT_EQ(4u, obj.nscns);
  struct Expect {
    const char* name;
    uint32_t size;
    uint16_t flags;
    const char* data;
  } expect[] = {{".text", 2, 0x20, "\x07\x00"},
                {".data", 3, 0x40, "\x01\x02\x03"},
                {".bss", 0, 0x80, ""},
                {"eightchr", 2, 0x40, "\x01\x00"}};
  // The file header and four section headers end at 20 + 160 = 180. .text then lies at 180, .data
  // at 182 and eightchr at 185, with no padding after the odd length, and the symbol table starts
  // at 187.
  uint32_t raw = 20 + 40 * 4;
  for (size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(expect[i].name);
    const CoffFile::Section& s = obj.sections[i];
    EXPECT_EQ(expect[i].name, s.name);
    EXPECT_EQ(expect[i].size, s.size);
    EXPECT_EQ(expect[i].flags, s.flags);
    // The length is passed explicitly because the expected bytes contain NULs.
    EXPECT_EQ(std::string(expect[i].data, expect[i].size), s.data);
    EXPECT_EQ(expect[i].size ? raw : 0u, s.scnptr);  // raw data follows the headers without gaps
    raw += expect[i].size;
    EXPECT_EQ(0u, s.relptr);
    EXPECT_EQ(0u, s.lnnoptr);
  }
  EXPECT_EQ(raw, obj.symptr);
  // The file entry, then one section symbol with an auxiliary entry per
  // section, nothing else.
  EXPECT_EQ(10u, obj.nsyms);
  EXPECT_FALSE(obj.has_string_table);
  EXPECT_EQ(".file", obj.symbols[0].name);
  // Section k, counted from 0, has its symbol at 2 + 2k, as each takes two slots: .text is 2 and
  // eightchr, the fourth, is 8.
  EXPECT_EQ(3, obj.symbols[2].sclass);
  EXPECT_EQ(1, obj.symbols[2].numaux);
  EXPECT_EQ(1, obj.symbols[2].scnum);
  EXPECT_EQ("eightchr", obj.symbols[8].name);
  EXPECT_EQ(4, obj.symbols[8].scnum);
}

TEST(ObjectFile, TimeStampAndRepeatability) {
  AsmFixture a, b, c;
  a.assemble(" .word 1\n", {"--s"});
  b.assemble(" .word 1\n", {"--s"});
  c.assemble(" .word 1\n");
  // With the time stamp zeroed by --s, two runs over the same source must agree in every byte.
  EXPECT_EQ(a.file("t.obj"), b.file("t.obj"));
  EXPECT_EQ(static_cast<uint32_t>(c.host.clock), read_object(c).timdat);
}

TEST(ObjectFile, GlobalsExternalsAndLongNames) {
  AsmFixture f;
  ASSERT_EQ(0, f.assemble(
                   " .global START, EIGHTCHR, NINECHARS, ext_ref, unused_ref, CONST\n"
                   "START .word ext_ref\n"
                   "EIGHTCHR .word 0\n"
                   "NINECHARS .word 1\n"
                   "CONST .set 1234h\n"
                   "local .word 2\n"));
  CoffFile obj = read_object(f);
  int start = obj.find_symbol("START");
  // Two slots for the file entry and 3 * 2 for the sections make 8 the first free index.
  ASSERT_GE(start, 8);  // after the file entry, the three section symbols and their auxiliary entries
  EXPECT_EQ(2, obj.symbols[start].sclass);
  EXPECT_EQ(1, obj.symbols[start].scnum);
  EXPECT_EQ(0u, obj.symbols[start].value);
  int eight = obj.find_symbol("EIGHTCHR");
  ASSERT_GE(eight, 0);
  EXPECT_FALSE(obj.symbols[eight].long_name);
  EXPECT_EQ("EIGHTCHR", obj.symbols[eight].raw.substr(0, 8));  // no NUL after 8 characters
  int nine = obj.find_symbol("NINECHARS");
  ASSERT_GE(nine, 0);
  EXPECT_TRUE(obj.symbols[nine].long_name);
  // Offsets count from the start of the table's 4-byte length field, so the first name is at 4,
  // not 0.
  EXPECT_EQ(4u, obj.symbols[nine].name_offset);  // the first long name
  // Each .word before it takes two bytes: START is at 0, EIGHTCHR at 2, NINECHARS at 4.
  EXPECT_EQ(4u, obj.symbols[nine].value);
  int konst = obj.find_symbol("CONST");
  ASSERT_GE(konst, 0);
  EXPECT_EQ(-1, obj.symbols[konst].scnum);
  EXPECT_EQ(0x1234u, obj.symbols[konst].value);
  int ext = obj.find_symbol("ext_ref");
  ASSERT_GE(ext, 0);
  EXPECT_EQ(0, obj.symbols[ext].scnum);
  EXPECT_EQ(2, obj.symbols[ext].sclass);
  EXPECT_GT(ext, start);  // external references come after every global definition
  EXPECT_EQ(-1, obj.find_symbol("unused_ref"));  // declared but never used
  EXPECT_EQ(-1, obj.find_symbol("local"));       // locals need -s
  ASSERT_EQ(1u, obj.sections[0].relocs.size());
  // The relocation must carry the index ext_ref has in the file, so the external entries have to
  // be made before relocations are turned into records.
  EXPECT_EQ(static_cast<uint16_t>(ext), obj.sections[0].relocs[0].symndx);
  EXPECT_EQ(std::string("NINECHARS\0", 10), obj.strings);
  // Nine characters, their NUL and the 4-byte length field itself: 9 + 1 + 4.
  EXPECT_EQ(14u, obj.string_table_length);
}

TEST(ObjectFile, LocalSymbolsUnderDashS) {
  AsmFixture f;
  ASSERT_EQ(0, f.assemble("first .word 1\n .data\nsecond_long_name .byte 2\nK .set 5\n", {"-s"}));
  CoffFile obj = read_object(f);
  // Labels are entered where they are defined, after the file entry and
  // before the section symbols.
  EXPECT_EQ(2, obj.find_symbol("first"));
  EXPECT_EQ(6, obj.symbols[2].sclass);
  EXPECT_EQ(1, obj.symbols[2].scnum);
  int second = obj.find_symbol("second_long_name");
  // Plain label entries have no auxiliary entry, so they take consecutive indices 2, 3 and 4 and
  // the first section symbol moves to 5.
  EXPECT_EQ(3, second);
  EXPECT_EQ(2, obj.symbols[second].scnum);
  int k = obj.find_symbol("K");
  EXPECT_EQ(4, k);
  EXPECT_EQ(3, obj.symbols[k].sclass);
  EXPECT_EQ(-1, obj.symbols[k].scnum);
  EXPECT_EQ(4, obj.symbols[k].type);
  EXPECT_EQ(".text", obj.symbols[5].name);
}

TEST(ObjectFile, NoObjectAfterErrorsOrWithDashA) {
  AsmFixture errors;
  errors.assemble(" .word 1\n bogus\n");
  EXPECT_FALSE(errors.host.has("t.obj"));
  AsmFixture absolute;
  // Here the run succeeds and still writes no object, unlike the error case above.
  EXPECT_EQ(0, absolute.assemble(" .word 1\n", {"-a"}));
  EXPECT_FALSE(absolute.host.has("t.obj"));
}

TEST(ObjectFile, LargeSectionSpillsAndComesOutWhole) {
  std::string source = " .data\n";
  std::string expected;
  for (int i = 0; i < 70000 / 2; ++i) {
    // The factor is odd, so all 35,000 values differ modulo 65536 and a lost, repeated or swapped
    // block cannot go unnoticed.
    int v = (i * 31) & 0xFFFF;
    source += " .word " + std::to_string(v) + "\n";
    expected.push_back(static_cast<char>(v & 0xFF));
    expected.push_back(static_cast<char>(v >> 8));
  }
  AsmFixture f;
  ASSERT_EQ(0, f.assemble(source, {"-q"}));
  CoffFile obj = read_object(f);
  EXPECT_EQ(expected.size(), obj.sections[1].size);
  // Compared inside EXPECT_TRUE so that a failure does not print two 70,000-byte strings.
  EXPECT_TRUE(expected == obj.sections[1].data);
  EXPECT_EQ(2u, f.host.files.size());  // the source and the object: spill files have no names
  // Destroying the assembler must close whatever scratch files its sections still hold.
  f.as.reset();
  EXPECT_EQ(0, f.host.scratch_files_open);
}

TEST(ObjectFile, CounterJumpAfterAnErrorWritesNoGap) {
  // The conflicting .usect moves the .text counter near the top of the
  // address space; the bytes after it must not be padded out to there.
  AsmFixture f;
  // The operand is 0xFFFFFFF0, 16 bytes below the top of the 32-bit range; the .word after it
  // should add only its own two bytes.
  EXPECT_EQ(1, f.assemble("u .usect \".text\", 0FFFFh<<16|0FFF0h\n .word 1\n"));
  EXPECT_FALSE(f.host.has("t.obj"));
  ASSERT_FALSE(f.messages().empty());
  EXPECT_LT(f.as->sections.sections.front().object.raw.size(), 16u);
}

TEST(ObjectFile, WriteFailureLeavesNoFile) {
  AsmFixture f;
  // The headers alone need 20 + 3 * 40 = 140 bytes, so the limit is hit before any raw data is
  // out.
  f.host.write_limit["t.obj"] = 100;
  std::string source;
  for (int i = 0; i < 100; ++i) source += " .word " + std::to_string(i) + "\n";
  EXPECT_EQ(1, f.assemble(source, {"--f"}));
  EXPECT_FALSE(f.host.has("t.obj"));
  EXPECT_NE(std::string::npos, f.console().find("\n>> Cannot write object file : t.obj\n"));
  EXPECT_EQ(std::string::npos, f.console().find("Assembler run completed"));

  AsmFixture unopenable;
  unopenable.host.unwritable.insert("t.obj");
  EXPECT_EQ(1, unopenable.assemble(" .word 1\n", {"--f"}));
  EXPECT_NE(std::string::npos, unopenable.console().find("\n>> Cannot open object file : t.obj\n"));
  // An open failure is also copied to the error file, which --f turns on here.
  EXPECT_NE(std::string::npos, unopenable.file("t.err").find(">> Cannot open object file : t.obj"));
}

TEST(ObjectFile, RelocationLimit) {
  std::string six_thousand_four_hundred;
  for (int i = 0; i < 6400; ++i) six_thousand_four_hundred += " .word L\n";
  AsmFixture fits;
  // The leading "L" joins the first line and makes it the label that all 6400 words refer to, one
  // relocation each. One more reference is over the limit.
  EXPECT_EQ(0, fits.assemble("L" + six_thousand_four_hundred, {"-q"}));
  EXPECT_EQ(6400u, read_object(fits).sections[0].relocs.size());

  AsmFixture over;
  EXPECT_EQ(1, over.assemble("L" + six_thousand_four_hundred + " .word L\n"));
  EXPECT_NE(std::string::npos, over.console().find("Section    .text contains too many relocation entries, aborting\n"));
  EXPECT_FALSE(over.host.has("t.obj"));
}

TEST(ObjectFile, SymbolAndStringTableLimits) {
  std::string many;
  for (int i = 0; i < 72001; ++i) many += std::string("L") + std::to_string(i) + " .word 0\n";
  AsmFixture symbols;
  EXPECT_EQ(1, symbols.assemble(many, {"-s"}));
  // The 72001 is the size the list would have reached, not the number of labels: it is full at
  // 72,000 entries, file entry included, when the next label asks for one more. The names are
  // short, so the string table stays out of it.
  EXPECT_NE(std::string::npos,
            symbols.console().find(">> Too many symbols (72001), aborting  (Assemble without the -s option)\n"));
  EXPECT_FALSE(symbols.host.has("t.obj"));

  std::string long_names;
  // Each name is 25 characters plus a NUL, so 2600 of them need 67,600 bytes, past the 64,000
  // limit, while the entry count stays far below its own.
  for (int i = 0; i < 2600; ++i) {
    long_names += "a_rather_long_label_";
    long_names += std::to_string(10000 + i);
    long_names += " .word 0\n";
  }
  AsmFixture strings;
  EXPECT_EQ(1, strings.assemble(long_names, {"-s"}));
  EXPECT_NE(std::string::npos, strings.console().find(">> String table larger than PC Segment size\n"));
  EXPECT_FALSE(strings.host.has("t.obj"));
}

}  // namespace
