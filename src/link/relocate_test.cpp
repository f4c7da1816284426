#include "link/relocate.h"

#include <gtest/gtest.h>

#include "base/format.h"
#include "coff/writer.h"
#include "link_fixture.h"

namespace {

enum TargetKind : uint8_t { TARGET_SECTION, TARGET_OWN, TARGET_SYMBOL };

/// A HostFile that appends to a string.
class StringOut : public HostFile {
 public:
  std::string bytes;
  bool write(std::string_view d) override {
    bytes.append(d);
    return true;
  }
  size_t read(char*, size_t) override { return 0; }
  bool seek(uint64_t) override { return false; }
  bool seek_end() override { return false; }
  std::optional<uint64_t> tell() override { return bytes.size(); }
  bool truncate() override { return false; }
  bool close() override { return true; }
};

ObjectSymbol section_symbol(const std::string& name, int16_t scnum, uint32_t size) {
  ObjectSymbol s;
  s.name = name;
  s.scnum = scnum;
  s.sclass = C_STAT;
  s.aux.push_back(CoffEntry{});
  s.aux[0][X_SCNLEN] = static_cast<uint8_t>(size);
  return s;
}

// An object made record by record: .text of 4 bytes whose second word is
// the field, .data of 2 bytes, and the reference "ext". The relocation at
// .text+2 names the kind of target asked for.
std::string object_with_field(uint16_t type, TargetKind target, uint16_t field) {
  ObjectFile f;
  f.magic = COFF_MAGIC;
  f.flags = COFF_FILE_FLAGS;
  ObjectSection text;
  text.name = ".text";
  text.size = 4;
  text.flags = SECTION_FLAG_TEXT;
  text.data = std::string("\x03\x43", 2) + static_cast<char>(field & 0xFF) + static_cast<char>(field >> 8);
  uint16_t symndx = target == TARGET_OWN ? SYMNDX_OWN_SECTION : target == TARGET_SECTION ? 2 : 4;
  text.relocs.push_back({2, symndx, 0, type});
  ObjectSection data;
  data.name = ".data";
  data.size = 2;
  data.flags = SECTION_FLAG_DATA;
  data.data = std::string(2, '\0');
  f.sections = {text, data};
  ObjectSymbol ext;
  ext.name = "ext";
  ext.sclass = C_EXT;
  f.symbols = {section_symbol(".text", 1, 4), section_symbol(".data", 2, 2), ext};
  lay_out_object_file(f);
  StringOut out;
  EXPECT_TRUE(write_object_file(f, out));
  return out.bytes;
}

// The relocation rules on objects made in memory, for each type and kind
// of target, with addends of both signs and the edges of each range.
// .text goes to 0xC000 (the field to 0xC002), .data where the row says,
// and "ext" is --defsym'd where the row says (0 when no row uses it).
TEST(Relocate, TypeByTargetByAddend) {
  struct Case {
    const char* what;
    uint16_t type;
    TargetKind target;
    uint16_t field;
    int64_t where;  ///< .data's address, or ext's value
    uint16_t stored;
    const char* error;  ///< the message, or null
  } cases[] = {
      {"word, section", R_RELWORD, TARGET_SECTION, 0x0004, 0x0200, 0x0204, nullptr},
      {"word, section at the top", R_RELWORD, TARGET_SECTION, 0x0FFF, 0xF000, 0xFFFF, nullptr},
      {"word, section past the top", R_RELWORD, TARGET_SECTION, 0x1000, 0xF000, 0, "65536 is not in [-32768, 65535]"},
      {"word, own section", R_RELWORD, TARGET_OWN, 0x0002, 0x0200, 0xC002, nullptr},
      {"word, symbol plus addend", R_RELWORD, TARGET_SYMBOL, 0x0003, 0x1000, 0x1003, nullptr},
      {"word, symbol less addend", R_RELWORD, TARGET_SYMBOL, 0xFFFE, 0x1000, 0x0FFE, nullptr},
      {"word, 65535", R_RELWORD, TARGET_SYMBOL, 0x0000, 65535, 0xFFFF, nullptr},
      {"word, 65536", R_RELWORD, TARGET_SYMBOL, 0x0001, 65535, 0, "65536 is not in [-32768, 65535]"},
      {"word, -32768", R_RELWORD, TARGET_SYMBOL, 0xFFFF, -32767, 0x8000, nullptr},
      {"word, -32769", R_RELWORD, TARGET_SYMBOL, 0xFFFE, -32767, 0, "-32769 is not in [-32768, 65535]"},
      {"byte, section", R_RELBYTE, TARGET_SECTION, 0x0010, 0x00E0, 0x00F0, nullptr},
      {"byte, 255", R_RELBYTE, TARGET_SYMBOL, 0x0000, 255, 0x00FF, nullptr},
      {"byte, 256", R_RELBYTE, TARGET_SYMBOL, 0x0001, 255, 0, "256 is not in [-128, 255]"},
      {"byte, -128", R_RELBYTE, TARGET_SYMBOL, 0x0080, 0, 0x0080, nullptr},
      {"byte, -129", R_RELBYTE, TARGET_SYMBOL, 0x00FF, -128, 0, "-129 is not in [-128, 255]"},
      {"byte, symbol less addend", R_RELBYTE, TARGET_SYMBOL, 0x00FE, 0x10, 0x000E, nullptr},
      // The field holds the target less its own address 2: from 0xC002
      // the target at .data+4 is 0x0204 - 0xC002, 0x4202 in 16 bits.
      {"pc-relative, section", R_PCREL, TARGET_SECTION, 0x0002, 0x0200, 0x4202, nullptr},
      {"pc-relative, own section", R_PCREL, TARGET_OWN, 0xFFFE, 0x0200, 0xFFFE, nullptr},
      {"pc-relative, symbol plus addend", R_PCREL, TARGET_SYMBOL, 0x0002, 0xC100, 0x0102, nullptr},
      {"pc-relative, symbol less addend", R_PCREL, TARGET_SYMBOL, 0xFFFC, 0xC100, 0x00FC, nullptr},
      {"pc-relative over 32K wraps", R_PCREL, TARGET_SYMBOL, 0xFFFE, 0x0200, 0x41FE, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LinkFixture f;
    f.host.files["t.obj"] = object_with_field(c.type, c.target, c.field);
    long long data = c.target == TARGET_SECTION ? c.where : 0x0200;
    f.host.files["t.ld"] = strprintf("SECTIONS { .text 0xC000 : { *(.text) } .data 0x%llX : { *(.data) } }", data);
    long long ext = c.target == TARGET_SYMBOL ? c.where : 0;
    std::vector<std::string> args = {"t.obj", "-T", "t.ld", strprintf("--defsym=ext=%lld", ext)};
    if (c.error) {
      EXPECT_EQ(1, f.link(args));
      EXPECT_EQ(strprintf("tavlink: error: t.obj:(.text+0x2): relocation %s out of range: %s; references %s\n",
                          c.type == R_RELBYTE ? "R_RELBYTE" : "R_RELWORD", c.error,
                          c.target == TARGET_SYMBOL ? "ext" : ".data"),
                f.errors());
      EXPECT_FALSE(f.host.has("a.out"));
      continue;
    }
    ASSERT_EQ(0, f.link(args)) << f.errors();
    ObjectFile exe = f.object();
    const ObjectSection* text = find_section(exe, ".text");
    ASSERT_NE(nullptr, text);
    uint16_t stored =
        static_cast<uint16_t>(static_cast<uint8_t>(text->data[2]) | static_cast<uint8_t>(text->data[3]) << 8);
    if (c.type == R_RELBYTE) {
      EXPECT_EQ(c.stored & 0xFF, stored & 0xFF);
      EXPECT_EQ(c.field >> 8, stored >> 8) << "the byte after a byte field is not touched";
    } else {
      EXPECT_EQ(c.stored, stored);
    }
  }
}

// A .label symbol stands for a load address: under AT> it is where the
// bytes are loaded, not where they run, and the field's addend is what
// the assembler added to the label's value.
TEST(Relocate, LoadLabelGivesTheLoadAddress) {
  LinkFixture f;
  f.add_module("m.obj",
               "        .text\n"
               "        MOV     #image,R5\n"
               "        MOV     #image+4,R6\n"
               "        MOV     #image-2,R7\n"
               "        .data\n"
               "        .word   1\n"
               "        .label  image\n"
               "        .word   2\n");
  f.host.files["t.ld"] =
      "MEMORY { RAM : ORIGIN = 0x0200, LENGTH = 0x100  ROM : ORIGIN = 0xC000, LENGTH = 0x1000 }\n"
      "SECTIONS { .text : { *(.text) } > ROM  .data : { *(.data) } > RAM AT> ROM }\n";
  ASSERT_EQ(0, f.link({"m.obj", "-T", "t.ld"})) << f.errors();
  ObjectFile exe = f.object();
  const ObjectSection* data = find_section(exe, ".data");
  ASSERT_NE(nullptr, data);
  EXPECT_EQ(0x0200u, data->vaddr);
  EXPECT_EQ(0xC00Cu, data->paddr);  // after 12 bytes of .text
  // image is .data+2: loaded at 0xC00E, running at 0x0202.
  EXPECT_EQ("35 40 0E C0 36 40 12 C0 37 40 0C C0", hex(find_section(exe, ".text")->data));
}

}  // namespace
