/*
 * Assembles short .data sources with AsmFixture and checks the bytes, messages, relocation entries
 * and listing rows they give. Bytes are checked in the section's own store in memory, because a
 * run with errors writes no object file and many cases expect errors. Relocations are checked in
 * the object file after read_coff has parsed it, so that test needs a run that ends with status 0.
 */
#include "sections/data_directives.h"

#include <gtest/gtest.h>

#include "asm_fixture.h"
#include "coff_reader.h"

namespace {

// Assembles `body` into .data and returns the section's bytes from the
// object file (empty when no object file was written).
struct DataRun {
  AsmFixture f;
  CoffFile obj;
  std::string bytes;
  explicit DataRun(const std::string& body) {
    f.assemble(" .data\n" + body);
    std::string error;
    // Section 0 is .text even when the source starts in .data, so .data is at index 1.
    if (f.host.has("t.obj") && read_coff(f.file("t.obj"), obj, error)) bytes = obj.sections[1].data;
  }
};

std::string hex(const std::string& b) {
  std::string out;
  // Two hex digits, the space and the terminating zero.
  char buf[4];
  // Unsigned, since a negative char would be widened and print 80 as ffffff80.
  for (unsigned char c : b) {
    std::snprintf(buf, sizeof buf, "%02x ", c);
    out += buf;
  }
  // Drops the last space, so that the result compares equal to the table's text; no bytes give an
  // empty string.
  if (!out.empty()) out.pop_back();
  return out;
}

// The bytes a run left in .data, whatever its status.
std::string data_bytes(AsmFixture& f) {
  Section* s = nullptr;
  for (Section& sec : f.as->sections.sections) {
    if (section_name(sec) == ".data") s = &sec;
  }
  std::string out;
  // Without a .data section s stays null and the result is empty.
  for (uint64_t i = 0; s && i < s->object.raw.size(); ++i) out.push_back(static_cast<char>(s->object.raw.byte_at(i)));
  return out;
}

// The rows pin the edges of each directive. A byte is accepted from -256 to 255: -256 gives 00
// silently, while -257 warns and keeps its low eight bits, ff. Fields fill a word from its low
// bits: 3 and then 5 in four bits each give 5 * 16 + 3 = 53h. A field that no longer fits starts a
// new word, so two of 12 bits take four bytes. A rejected .space emits nothing, and the .byte 9
// after it lands at offset 0.
TEST(DataDirectives, ItemsAndTheirBytes) {
  struct Case {
    const char* source;
    const char* bytes;
    // The whole list in order; an empty one requires a run without messages.
    std::vector<std::string> messages;
  } cases[] = {
      {" .byte 1, \"AB\", 2", "01 41 42 02", {}},
      {" .word 1, \"AB\"", "01 00 41 00 42 00", {}},
      {" .int 0FFFFh, -1", "ff ff ff ff", {}},
      {" .string \"hi\", 0", "68 69 00", {}},
      {" .byte 255", "ff", {}},
      {" .byte -256", "00", {}},
      {" .byte 256", "00", {"WARNING - VALUE TRUNCATED"}},
      {" .byte -257", "ff", {"WARNING - VALUE TRUNCATED"}},
      {" .word 65536", "00 00", {"WARNING - VALUE TRUNCATED"}},
      {" .word -65536", "00 00", {}},
      {" .byte 1,", "01 00", {"OPERAND MISSING"}},
      {" .byte #5, 6", "05 06", {}},
      {" .word \"\x80\"", "80 ff", {}},  // characters are sign-extended
      {" .byte 1 2, 3", "00 03", {"EXPRESSION NOT TERMINATED PROPERLY"}},
      {" .byte 1(2), 3", "01 03", {"SYNTAX ERROR"}},
      {" .byte 1\n .word 2", "01 00 02 00", {}},  // .word aligns, .byte does not
      {" .field 3, 4\n .field 5, 4\n .even", "53 00", {}},
      {" .field 1, 12\n .field 1, 12\n .even", "01 00 01 00", {}},
      {" .field 0FFFFh\n .byte 7", "ff ff 07", {}},
      {" .field 7,\n .even", "07 00", {"WARNING - NO WIDTH SPECIFIED, 8 BITS ASSUMED"}},
      {" .field 16, 4\n .even", "00 00", {"WARNING - VALUE TRUNCATED"}},
      {" .field 1, 17\n .even", "01 00", {"EXPRESSION OUT OF BOUNDS"}},
      {" .field\n .even", "00 00", {"OPERAND MISSING"}},
      {" .space 0\n .byte 9", "09", {}},
      {" .space 3\n .byte 9", "00 00 00 09", {}},
      {" .space 0FFFFh+1\n .byte 9", "09", {"VALUE IS OUT OF RANGE"}},
      {" .space -1\n .byte 9", "09", {"POSITIVE VALUE REQUIRED"}},
      {" .space later\n .byte 9\nlater .set 2", "09", {"AN IDENTIFIER IN THE EXPRESSION IS INVALID"}},
      {" .float 1.0", "00 80 00 00", {}},
      {" .double 1.0", "00 80 00 00 00 00", {}},
      {" .float 1.0, 2.0", "00 80 00 00", {"WARNING - TRAILING OPERAND(S)"}},
      {" .float undefined_name", "00 00 00 00", {"AN IDENTIFIER IN THE EXPRESSION IS INVALID"}},
      {" .double 1.0e9999", "7f ff ff ff ff ff", {"FP: OVERFLOW"}},
      {" .float R\nR .set 1.5", "00 00 00 00", {"INVALID FLOATING POINT CONSTANT"}},
      {" .float 1.0e-300", "00 00 00 00", {"FP: UNDERFLOW"}},
      {" .float 1.0e300", "7f ff ff ff", {"FP: OVERFLOW"}},
      {" .float 3", "40 81 00 00", {}},  // an integer is converted
      {"L .field L, 4\n .even", "00 00", {"ABSOLUTE VALUE REQUIRED"}},
      {" .field 1, L\nL .even", "01 00", {"ABSOLUTE VALUE REQUIRED"}},
      {" .byte 1\n .even\n .byte 2", "01 00 02", {}},
      {" .align 4", "", {"WARNING - TRAILING OPERAND(S)"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    // A new assembler for each case, so that no symbol, message or byte carries over to the next.
    AsmFixture f;
    f.assemble(std::string(" .data\n") + c.source + "\n");
    EXPECT_EQ(c.messages, f.messages());
    EXPECT_EQ(c.bytes, hex(data_bytes(f)));
  }
}

TEST(DataDirectives, RelocatableItems) {
  // .global takes no room, so the items of .data lie at 0 (D), 2 (T), 4 (ext) and 6 (the byte of
  // T).
  DataRun run(
      "D .word D, T\n"
      " .global ext\n"
      " .word ext\n"
      " .byte T\n"
      " .text\n"
      "T .word D\n");
  ASSERT_EQ(0, run.f.status) << run.f.console();
  const auto& relocs = run.obj.sections[1].relocs;
  // Stops here on a wrong count, as the checks below index the entries.
  ASSERT_EQ(4u, relocs.size());
  // D in its own section: 0xFFFF; T: the .text section symbol (index 2,
  // after the file entry).
  EXPECT_EQ(0u, relocs[0].vaddr);
  EXPECT_EQ(0xFFFF, relocs[0].symndx);
  EXPECT_EQ(0x10, relocs[0].type);
  EXPECT_EQ(2u, relocs[1].vaddr);
  EXPECT_EQ(2u, relocs[1].symndx);
  EXPECT_EQ(4u, relocs[2].vaddr);
  // An external value has no section here to refer to, so its entry names the symbol itself.
  EXPECT_EQ(run.obj.find_symbol("ext"), relocs[2].symndx);
  EXPECT_EQ(6u, relocs[3].vaddr);
  EXPECT_EQ(0x0F, relocs[3].type);  // the low byte of a relocatable value
  const auto& text_relocs = run.obj.sections[0].relocs;
  ASSERT_EQ(1u, text_relocs.size());
  // Seen from .text, D lies in another section, so the entry names the .data section symbol and
  // not 0xFFFF.
  EXPECT_EQ(run.obj.find_symbol(".data"), text_relocs[0].symndx);
}

TEST(DataDirectives, ListingShowsEachItem) {
  AsmFixture f;
  f.assemble(" .data\n .byte 1,2\n .option b\n .byte 3,4\n .word 0ABCDh\n", {"-l"});
  std::string lst = f.file("t.lst");
  // The second item gets its own row with its address, but without line number or source text.
  EXPECT_NE(std::string::npos, lst.find("        2 0000   0001              .byte 1,2\n          0001   0002"));
  // Under the B option only the statement's line is listed, with all its bytes.
  EXPECT_NE(std::string::npos, lst.find("        4 0002   0403              .byte 3,4\n        5"));
  // Two .byte statements of two bytes each put the word at 4, already even, so no padding shows.
  EXPECT_NE(std::string::npos, lst.find("        5 0004   abcd              .word 0ABCDh\n"));
}

}  // namespace
