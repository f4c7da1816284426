#include "output/rom_image.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "asm_fixture.h"

namespace {

// What the ROM step prints in a clean run: after the "\n" that the run
// driver writes past the pass lines, up to the final line.
std::string rom_console(const AsmFixture& f) {
  const std::string& c = f.console();
  size_t from = c.find(" PASS 2\n\n");
  size_t to = c.rfind("\n\n Assembler run ");
  if (from == std::string::npos || to == std::string::npos || to < from + 9) return "(no ROM step output)";
  return c.substr(from + 9, to - from - 9);
}

// The range messages alone: what comes before the section map.
std::string range_messages(const AsmFixture& f) {
  std::string text = rom_console(f);
  return text.substr(0, text.find("sections = "));
}

// An object file of another program, as an earlier run would have left it.
std::string other_object() {
  AsmFixture earlier;
  EXPECT_EQ(0, earlier.assemble(" .text 0F000h\n .word 0DEADh\n", {"--s"}));
  return earlier.file("t.obj");
}

// Each section header is read from the header table at its own offset: a
// reader that took the next header from behind the previous section's raw
// data would get bytes of data or of the symbol table instead.
TEST(RomImage, EverySectionHeaderFromTheHeaderTable) {
  AsmFixture f;
  ASSERT_EQ(0, f.assemble(" .text 1000h\n .word 1122h, 3344h\n"
                          " .data 2000h\n .byte 0A1h, 0A2h, 0A3h\n"
                          " .bss buf, 8\n"
                          " .sect \"tables\", 3000h\n .word 0BEEFh\n",
                          {"-z"}))
      << f.console();
  EXPECT_EQ("@1000\n22 11 44 33\n@2000\nA1 A2 A3\n@3000\nEF BE\nq", f.file("t.txt"));
  EXPECT_EQ(
      "sections = 4     begin     end\n"
      "------------------------------\n"
      ".text            1000     1003\n"
      ".data            2000     2002\n"
      ".bss             uninitialized\n"
      "tables           3000     3001\n"
      "\nSize of initialized data: 0009h\n\n",
      rom_console(f));
}

TEST(RomImage, SixteenBytesToALine) {
  struct Case {
    const char* bytes;
    const char* image;
  } cases[] = {
      {"0FFh", "@0100\nFF\nq"},
      {"0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15",
       "@0100\n00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F\nq"},
      {"0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,0ABh",
       "@0100\n00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F\nAB\nq"},
      {"0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,21,22,23,24,25,26,27,28,29,30,31",
       "@0100\n00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F\n10 11 12 13 14 15 16 17 18 19 1A 1B 1C 1D 1E 1F\nq"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    AsmFixture f;
    ASSERT_EQ(0, f.assemble(std::string(" .text 100h\n .byte ") + c.bytes + "\n", {"-z"})) << f.console();
    EXPECT_EQ(c.image, f.file("t.txt"));
  }
}

// Ranges are compared as signed 32-bit addresses, each section against the
// memory areas and then against the sections before it; uninitialized
// sections are neither checked nor checked against.
TEST(RomImage, RangeChecks) {
  struct Case {
    const char* what;
    const char* source;
    const char* messages;
  } cases[] = {
      {"ends at FFFF", " .text 0FFF0h\n .space 16\n", ""},
      {"runs one byte past FFFF", " .text 0FFF0h\n .space 17\n",
       "section \".text\" overlays not existing memory area 10000...3FFFFF by 1 byte(s)\n"},
      {"starts at 0", " .word 1\n", "section \".text\" overlays not existing memory area 0...0 by 1 byte(s)\n"},
      {"starts at 2", " .text 2\n .word 1\n", ""},
      {"below 0", " .text 0FFFFh<<16|0FF00h\n .word 1\n",
       "section \".text\" overlays not existing memory area FFC00001...FFFFFFFF by 2 byte(s)\n"},
      {"ends at FFFFFFFF, below 0", " .text 0FFFFh<<16|0FFFCh\n .word 1, 2\n",
       "section \".text\" overlays not existing memory area FFC00001...FFFFFFFF by 4 byte(s)\n"},
      {"later starts inside earlier", " .text 100h\n .space 8\n .data 104h\n .space 8\n",
       "section \".data\" overlaps previously defined section \".text\" by 4 byte(s)\n"},
      {"later reaches into earlier", " .text 100h\n .space 8\n .data 0FCh\n .space 8\n",
       "section \".data\" overlaps previously defined section \".text\" by 4 byte(s)\n"},
      {"later contains earlier", " .text 100h\n .space 8\n .data 0F0h\n .space 20h\n",
       "section \".data\" overlaps previously defined section \".text\" by 8 byte(s)\n"},
      {"adjacent", " .text 100h\n .space 8\n .data 108h\n .space 8\n .sect \"s\", 0F8h\n .space 8\n", ""},
      {"area first, then sections in order",
       " .text 100h\n .space 8\n .data 104h\n .space 8\n .sect \"third\"\n .space 106h\n",
       "section \".data\" overlaps previously defined section \".text\" by 4 byte(s)\n"
       "section \"third\" overlays not existing memory area 0...0 by 1 byte(s)\n"
       "section \"third\" overlaps previously defined section \".text\" by 6 byte(s)\n"
       "section \"third\" overlaps previously defined section \".data\" by 2 byte(s)\n"},
      {"uninitialized sections", " .text 100h\n .space 8\n .bss b, 10h, 100h\nu .usect \"u\", 4, 104h\n"
       " .sect \"empty\", 100h\n",
       ""},
      {"over uninitialized sections", " .bss b, 10h, 100h\nu .usect \"u\", 4, 104h\n .sect \"s\", 100h\n .space 8\n",
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    AsmFixture f;
    ASSERT_EQ(0, f.assemble(c.source, {"-z"})) << f.console();
    EXPECT_EQ(c.messages, range_messages(f));
    EXPECT_TRUE(f.host.has("t.txt"));  // the checks only report
  }
}

TEST(RomImage, QuietWritesTheImageAndPrintsNothing) {
  AsmFixture f;
  ASSERT_EQ(0, f.assemble(" .word 1\n .data 0FFF0h\n .space 20h\n", {"-zq"}));
  EXPECT_EQ("", f.console());
  EXPECT_EQ(0u, f.file("t.txt").find("@0000\n01 00\n@FFF0\n00 00"));
}

// Under -a the run writes no object file; one of that name left by an
// earlier run belongs to another program and must not become the image.
TEST(RomImage, OnlyAnObjectFileThisRunWrote) {
  const std::string old = other_object();
  for (bool old_file : {true, false}) {
    SCOPED_TRACE(old_file ? "old object file" : "no object file");
    AsmFixture f;
    if (old_file) f.host.files["t.obj"] = old;
    EXPECT_EQ(1, f.assemble(" .word 1\n", {"-a", "-z"}));
    EXPECT_NE(std::string::npos,
              f.console().find(" PASS 2\n\n>> cannot open object code file : t.obj\n\n\n Assembler run failed for t.asm !"))
        << f.console();
    EXPECT_FALSE(f.host.has("t.txt"));
    EXPECT_EQ(old_file, f.host.has("t.obj"));
    if (old_file) {
      EXPECT_TRUE(old == f.file("t.obj"));  // byte for byte
    }
  }
}

// A run with errors has no ROM step at all: not even its empty line.
TEST(RomImage, NoStepAfterErrors) {
  AsmFixture plain, rom;
  EXPECT_EQ(1, plain.assemble(" .word 1\n nonsense\n"));
  EXPECT_EQ(1, rom.assemble(" .word 1\n nonsense\n", {"-z"}));
  EXPECT_EQ(plain.console(), rom.console());
  EXPECT_FALSE(rom.host.has("t.txt"));
}

// A write that fails anywhere, the end mark and the close included, fails
// the run and leaves no partial image behind.
TEST(RomImage, FailedWriteLeavesNoImage) {
  const char* source = " .text 100h\n .space 20\n .data 200h\n .word 1\n";
  const size_t image_size = std::string("@0100\n").size() + 20 * 3 + std::string("@0200\n01 00\nq").size();
  struct Case {
    const char* what;
    size_t limit;  // bytes that can be written; SIZE_MAX for all
    bool close_fails;
  } cases[] = {
      {"first write", 0, false},
      {"second section", 70, false},
      {"end mark", image_size - 1, false},
      {"close", SIZE_MAX, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    AsmFixture f;
    if (c.limit != SIZE_MAX) f.host.write_limit["t.txt"] = c.limit;
    if (c.close_fails) f.host.close_fails.insert("t.txt");
    EXPECT_EQ(1, f.assemble(source, {"-z"}));
    EXPECT_FALSE(f.host.has("t.txt"));
    EXPECT_NE(std::string::npos,
              f.console().find(">> cannot write rom code file : t.txt\n\n\n Assembler run failed for t.asm !"))
        << f.console();
    EXPECT_EQ(std::string::npos, f.console().find("Size of initialized data"));
    EXPECT_TRUE(f.host.has("t.obj"));  // the object file is sound
  }
  AsmFixture fits;
  fits.host.write_limit["t.txt"] = image_size;
  EXPECT_EQ(0, fits.assemble(source, {"-z"})) << fits.console();
  EXPECT_EQ(image_size, fits.file("t.txt").size());
}

TEST(RomImage, RomFileCannotBeCreated) {
  AsmFixture f;
  f.host.unwritable.insert("t.txt");
  EXPECT_EQ(1, f.assemble(" .word 1\n", {"-z"}));
  EXPECT_NE(std::string::npos,
            f.console().find(" PASS 2\n\n>> cannot open rom code file : t.txt\n\n\n Assembler run failed for t.asm !"))
      << f.console();
  EXPECT_TRUE(f.host.has("t.obj"));
}

// Bytes that the object reader rejects end the step with a message; no
// image is made and nothing is read out of range.
TEST(RomImage, RejectedObjectFile) {
  std::string good = other_object();
  std::string no_data = good;
  no_data[20 + 20] = 0;  // .text's raw-data pointer, low byte: 0 now
  no_data[20 + 21] = 0;
  struct Case {
    const char* what;
    std::string bytes;
    const char* reason;
  } cases[] = {
      {"empty", "", "file header truncated"},
      {"not an object file", std::string(40, 'x'), "not an object file"},
      {"cut in the raw data", good.substr(0, 20 + 3 * 40 + 1), "run past the end of the file"},
      {"initialized section without data", no_data, "section .text: 2 bytes without raw data"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakeHost host;
    host.files["x.obj"] = c.bytes;
    EXPECT_EQ(1, write_rom_image(host, "x.obj", true, "x.txt", false));
    EXPECT_EQ(0u, host.console.find(">> cannot read object code file : x.obj (")) << host.console;
    EXPECT_NE(std::string::npos, host.console.find(c.reason)) << host.console;
    EXPECT_FALSE(host.has("x.txt"));
    FakeHost quiet;
    quiet.files["x.obj"] = c.bytes;
    EXPECT_EQ(1, write_rom_image(quiet, "x.obj", true, "x.txt", true));
    EXPECT_EQ("", quiet.console);
  }
  FakeHost sound;
  sound.files["x.obj"] = good;
  EXPECT_EQ(0, write_rom_image(sound, "x.obj", true, "x.txt", true));
  EXPECT_EQ("@F000\nAD DE\nq", sound.files["x.txt"]);
}

// The addresses are signed: a section from FFFFFFFF to 0 meets "below"
// by one byte and "inter1" by one byte. Taken unsigned, its last address
// would lie before its first.
TEST(RomImage, SignedAddresses) {
  std::string bytes = other_object();
  for (size_t at : {20 + 8, 20 + 12}) bytes.replace(at, 4, "\xFF\xFF\xFF\xFF");  // .text's s_paddr, s_vaddr
  FakeHost host;
  host.files["x.obj"] = bytes;
  EXPECT_EQ(0, write_rom_image(host, "x.obj", true, "x.txt", false));
  EXPECT_EQ("@FFFFFFFF\nAD DE\nq", host.files["x.txt"]);
  EXPECT_EQ(
      "section \".text\" overlays not existing memory area FFC00001...FFFFFFFF by 1 byte(s)\n"
      "section \".text\" overlays not existing memory area 0...0 by 1 byte(s)\n"
      "sections = 3     begin     end\n"
      "------------------------------\n"
      ".text        FFFFFFFF        0\n"
      ".data            uninitialized\n"
      ".bss             uninitialized\n"
      "\nSize of initialized data: 0002h\n\n",
      host.console);
}

// A section without data has no range: "late", ending on the address that
// marks such sections, meets "above" and none of the empty sections before
// it.
TEST(RomImage, SectionsWithoutDataAreNoRange) {
  AsmFixture earlier;
  ASSERT_EQ(0, earlier.assemble(" .sect \"late\", 0F000h\n .word 1\n", {"--s"}));
  std::string bytes = earlier.file("t.obj");
  // The fourth section's s_paddr and s_vaddr, equal as in any object file.
  bytes.replace(20 + 3 * 40 + 8, 4, std::string("\xFF\xFF\x3F\x00", 4));
  bytes.replace(20 + 3 * 40 + 12, 4, std::string("\xFF\xFF\x3F\x00", 4));
  FakeHost host;
  host.files["x.obj"] = bytes;
  EXPECT_EQ(0, write_rom_image(host, "x.obj", true, "x.txt", false));
  EXPECT_EQ("@3FFFFF\n01 00\nq", host.files["x.txt"]);
  EXPECT_EQ(
      "section \"late\" overlays not existing memory area 10000...3FFFFF by 1 byte(s)\n"
      "sections = 4     begin     end\n"
      "------------------------------\n"
      ".text            uninitialized\n"
      ".data            uninitialized\n"
      ".bss             uninitialized\n"
      "late           3FFFFF   400000\n"
      "\nSize of initialized data: 0002h\n\n",
      host.console);
}

// The fourth file name asks for the image by itself and gets ".txt" when it
// has no extension.
TEST(RomImage, FourthFileName) {
  struct Case {
    const char* name;
    const char* file;
  } cases[] = {{"image", "image.txt"}, {"image.hex", "image.hex"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AsmFixture f;
    f.host.files["t.asm"] = " .text 200h\n .word 1\n";
    EXPECT_EQ(0, f.run({"t.asm", "o", "l", c.name})) << f.console();
    EXPECT_EQ("@0200\n01 00\nq", f.file(c.file));
    EXPECT_FALSE(f.host.has("t.txt"));
  }
}

}  // namespace
