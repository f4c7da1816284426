#include "coff/rom_image.h"

#include <gtest/gtest.h>

#include "fake_host.h"

namespace {

ObjectSection section(const char* name, uint32_t paddr, uint32_t vaddr, std::string data, uint16_t flags) {
  ObjectSection s;
  s.name = name;
  s.paddr = paddr;
  s.vaddr = vaddr;
  s.size = static_cast<uint32_t>(data.size());
  s.data = std::move(data);
  s.flags = flags;
  return s;
}

// An executable's section that runs in RAM and is loaded into ROM goes
// into the image where it is loaded: the image is what a programmer
// writes into the part. The map and the range checks use the same address.
TEST(RomImageText, SectionsGoWhereTheyAreLoaded) {
  ObjectFile f;
  f.sections = {section(".text", 0xC000, 0xC000, "\x01\x02", SECTION_FLAG_TEXT),
                section(".data", 0xC002, 0x0200, "\x03", SECTION_FLAG_DATA),
                section(".bss", 0x0202, 0x0202, "", SECTION_FLAG_BSS)};
  f.sections[2].size = 4;
  FakeHost host;
  auto out = host.create_file("t.txt");
  std::string console;
  uint32_t total = 0;
  ASSERT_TRUE(write_rom_sections(f, *out, [&console](const std::string& t) { console += t; }, total));
  out->close();
  EXPECT_EQ("@C000\n01 02\n@C002\n03\nq", host.files["t.txt"]);
  EXPECT_EQ(3u, total);
  EXPECT_EQ(
      "sections = 3     begin     end\n"
      "------------------------------\n"
      ".text            C000     C001\n"
      ".data            C002     C002\n"
      ".bss             uninitialized\n",
      console);
}

TEST(RomImageText, AnInitializedSectionNeedsItsData) {
  ObjectFile f;
  f.sections = {section(".text", 0, 0, "", SECTION_FLAG_TEXT), section(".data", 0, 0, "", SECTION_FLAG_DATA)};
  f.sections[1].size = 2;  // two bytes the file does not hold
  std::string error;
  EXPECT_FALSE(rom_sections_have_data(f, error));
  EXPECT_EQ("section .data: 2 bytes without raw data", error);
  f.sections[1].flags = SECTION_FLAG_BSS;
  EXPECT_TRUE(rom_sections_have_data(f, error));
}

}  // namespace
