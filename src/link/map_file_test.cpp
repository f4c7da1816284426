/*
 * Links small assembled modules through LinkFixture and checks the text of the map and of the
 * memory usage table. two_modules supplies the same input to each test, so the cases differ only
 * in options and script. Map lines are looked up as substrings, which leaves their relative order
 * mostly unchecked, while the usage table is compared whole.
 */
#include "link/map_file.h"

#include <gtest/gtest.h>

#include "link_fixture.h"

namespace {

// The sizes matter to the expected addresses: m1's .text takes 4 bytes, so put lands at 0xC004 in
// the built-in layout. The single .data byte makes .bss start at 0x0202, and the skipped byte at
// 0x0201 counts as unused, hence 3 bytes of RAM.
void two_modules(LinkFixture& f) {
  f.add_module("m1.obj", " .global start, v\n .ref put\n .text\nstart CALL #put\n .data\n .byte 1\n .bss v,2\n");
  f.add_module("m2.obj", " .global put\n .text\nput RET\n");
}

// The map's lines: the regions with what is used of each, every output
// section with its pieces, fills and assignments, every global by address
// and by name with what defined it.
TEST(MapFile, OneItemALine) {
  LinkFixture f;
  two_modules(f);
  ASSERT_EQ(0, f.link({"m1.obj", "m2.obj", "-Map", "a.map", "--defsym", "flag=7"})) << f.errors();
  std::string map = f.file("a.map");
  // The strings that join a heading to an entry also pin the sort: flag, with value 7, has to come
  // first by address, and __bss_end first by name.
  for (const char* line : {
           "Memory regions (origin, length, used, free, name)\n",
           "  0x0200  0x0800  0x0003  0x07fd  RAM\n",
           "  0xc000  0x3fe0  0x0007  0x3fd9  ROM\n",
           "  0xffe0  0x0020  0x0000  0x0020  VEC\n",
           "  0xc000  0xc000  0x0006  .text\n",
           "    0xc000  0x0004  m1.obj(.text)\n",
           "    0xc004  0x0002  m2.obj(.text)\n",
           "  0x0200  0xc006  0x0001  .data\n",
           "    0x0200          __data_start = 0x0200\n",
           "    0x0200  0x0001  m1.obj(.data)\n",
           "  0x0202  0x0202  0x0002  .bss\n",
           "Symbols by address\n  0x0007  flag  --defsym\n",
           "  0x0202  v  m1.obj\n",
           "  0xc004  put  m2.obj\n",
           "  0xc006  __data_load  linker script (built-in layout):9:3\n",
           "Symbols by name\n  0x0204  __bss_end",
       }) {
    EXPECT_NE(std::string::npos, map.find(line)) << line << "\n in \n" << map;
  }
}

// BYTE leaves the counter at 0xC001, so one fill byte brings m1's .text to 0xC002. Its 4 bytes put
// m2's at 0xC006, the value SHORT(put) stores at 0xC008, and end is 0xC00A.
TEST(MapFile, GapsAndData) {
  LinkFixture f;
  two_modules(f);
  f.host.files["t.ld"] =
      "SECTIONS { .text 0xC000 : { BYTE(1) *(.text) SHORT(put) end = .; } =0xFFEE .data 0x200 : { *(.data) }"
      " .bss : { *(.bss) } }";
  ASSERT_EQ(0, f.link({"m1.obj", "m2.obj", "-T", "t.ld", "-Map", "a.map"})) << f.errors();
  std::string map = f.file("a.map");
  for (const char* line : {"    0xc000  0x0001  BYTE 0x0001\n", "    0xc001  0x0001  *fill* 0xffee\n",
                           "    0xc002  0x0004  m1.obj(.text)\n", "    0xc008  0x0002  SHORT 0xc006\n",
                           "    0xc00a          end = 0xc00a\n"}) {
    EXPECT_NE(std::string::npos, map.find(line)) << line << "\n in \n" << map;
  }
}

// --print-memory-usage: bytes always, the columns fixed.
TEST(MapFile, MemoryUsage) {
  LinkFixture f;
  two_modules(f);
  // ROM holds 6 bytes of .text plus the load copy of the .data byte, 7 in all.
  ASSERT_EQ(0, f.link({"m1.obj", "m2.obj", "--print-memory-usage"})) << f.errors();
  EXPECT_EQ(
      "Memory region         Used Size  Region Size  %age Used\n"
      "             RAM:          3 B       2048 B     0.15%\n"
      "             ROM:          7 B      16352 B     0.04%\n"
      "             VEC:          0 B         32 B     0.00%\n",
      f.host.console);
}

}  // namespace
