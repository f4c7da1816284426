/*
 * Checks that a program image comes out the same whichever file format carried it, and that bad
 * files are refused with the right message. One assembled program is turned into Intel HEX and
 * S-records by small writers here, and those files, the object file and the ROM image are loaded,
 * compared byte by byte and run. The other tests cover symbols, error texts and the start address.
 * Files pass through the fake host's `files` map, where the simulator finds them by name.
 */
#include "sim/image.h"

#include <gtest/gtest.h>

#include <map>

#include "base/format.h"
#include "coff/format.h"
#include "coff/writer.h"
#include "sim/text_loaders.h"
#include "sim_fixture.h"

namespace {

// Writes the three bytes at MSG to 01F0, which the host shows on its console, then 42 to 01F4,
// which ends the run with that exit code. MSG fills F100 to F102, so .even moves TABLE to F104.
// The word at FFFE is the reset vector.
const char* const PROGRAM =
    "        .text   0F000h\n"
    "START   MOV     #MSG,R5\n"
    "NEXT    MOV.B   @R5+,&01F0h\n"
    "        CMP     #MSG+3,R5\n"
    "        JNE     NEXT\n"
    "        MOV     TABLE,&01F4h\n"
    "        .data   0F100h\n"
    "MSG     .byte   \"ok\",10\n"
    "        .even\n"
    "TABLE   .word   42\n"
    "        .sect   \"vec\",0FFFEh\n"
    "        .word   START\n";

// Bytes by address, whatever the blocks.
std::map<uint32_t, uint8_t> byte_map(const Image& image) {
  // Formats may cut the same bytes into different blocks, so images are compared by address
  // instead.
  std::map<uint32_t, uint8_t> out;
  for (const ImageBlock& b : image.blocks) {
    for (size_t k = 0; k < b.bytes.size(); ++k) out[b.address + k] = static_cast<uint8_t>(b.bytes[k]);
  }
  return out;
}

// Writers for the two text formats, record by record, for the loaders to read back.
std::string hex_record(uint8_t type, uint16_t address, const std::string& data) {
  std::string line = strprintf(":%02X%04X%02X", static_cast<unsigned>(data.size()), address, type);
  unsigned sum = static_cast<unsigned>(data.size()) + (address >> 8) + (address & 0xFF) + type;
  for (char c : data) {
    line += strprintf("%02X", static_cast<uint8_t>(c));
    sum += static_cast<uint8_t>(c);
  }
  // The checksum makes all the bytes of a record add up to 0 modulo 256: an end record sums to 01,
  // so it closes with FF. The outer mask turns 0x100 into 00 when the sum is already 0.
  return line + strprintf("%02X\n", (0x100 - (sum & 0xFF)) & 0xFF);
}

std::string srec_record(char type, uint16_t address, const std::string& data) {
  // The count covers the two address bytes and the checksum as well as the data, hence the 3.
  unsigned count = static_cast<unsigned>(data.size()) + 3;
  std::string line = strprintf("S%c%02X%04X", type, count, address);
  unsigned sum = count + (address >> 8) + (address & 0xFF);
  for (char c : data) {
    line += strprintf("%02X", static_cast<uint8_t>(c));
    sum += static_cast<uint8_t>(c);
  }
  // The complement of the sum's low byte: an S9 record for address 0 sums to 03 and ends in FC.
  return line + strprintf("%02X\n", ~sum & 0xFF);
}

// Cuts each block into records of at most 16 bytes; `record` is called with the address and the
// data of each piece.
template <typename Record>
std::string text_image(const Image& image, Record record, const std::string& first, const std::string& last) {
  std::string out = first;
  for (const ImageBlock& b : image.blocks) {
    for (size_t k = 0; k < b.bytes.size(); k += 16) {
      out += record(static_cast<uint16_t>(b.address + k), b.bytes.substr(k, 16));
    }
  }
  return out + last;
}

TEST(SimImage, EveryFormatLoadsTheSameProgram) {
  SimFixture f;
  ASSERT_TRUE(f.load_source(PROGRAM, {"-z", "-q"})) << f.load_error;
  std::map<uint32_t, uint8_t> bytes = byte_map(f.image);
  EXPECT_EQ('o', bytes.at(0xF100));  // the data section is there
  EXPECT_EQ(0xF0, bytes.at(0xFFFF));
  FakeHost& host = f.as.host;
  // The type 4 record at the front sets the upper half of the address to 0, so it must leave the
  // addresses after it unchanged.
  host.files["t.hex"] = text_image(
      f.image, [](uint16_t a, const std::string& d) { return hex_record(0, a, d); }, hex_record(4, 0, std::string(2, '\0')),
      hex_record(1, 0, ""));
  host.files["t.s19"] = text_image(
      f.image, [](uint16_t a, const std::string& d) { return srec_record('1', a, d); }, srec_record('0', 0, "t"),
      srec_record('9', 0xF000, ""));
  // Only the last two files are written here; t.obj and t.txt must already be in host.files from
  // load_source.
  for (const char* name : {"t.obj", "t.txt", "t.hex", "t.s19"}) {
    SCOPED_TRACE(name);
    Image image;
    std::string error;
    ASSERT_TRUE(load_image(name, host.files.at(name), image, error)) << error;
    EXPECT_EQ(bytes, byte_map(image));
    // Output from the previous format's run must not count towards this one.
    host.console.clear();
    EXPECT_EQ(42, f.run({name}));
    EXPECT_EQ("ok\n", host.console);
  }
}

TEST(SimImage, CoffKeepsSymbolsAndMarksCode) {
  SimFixture f;
  ASSERT_TRUE(f.load_source(PROGRAM, {"-s"})) << f.load_error;
  const ImageSymbol* next = find_image_symbol(f.image, "NEXT");
  const ImageSymbol* table = find_image_symbol(f.image, "TABLE");
  ASSERT_TRUE(next && table);
  // START's MOV #MSG,R5 takes two words, which puts NEXT at F004.
  EXPECT_EQ(0xF004, next->value);
  EXPECT_TRUE(next->code);
  EXPECT_EQ(0xF104, table->value);
  EXPECT_FALSE(table->code);
}

TEST(SimImage, CoffWithAnUnresolvedExternalIsRefused) {
  SimFixture f;
  EXPECT_FALSE(f.load_source("        .text   0F000h\n        .ref    ELSEWHERE\n        CALL    #ELSEWHERE\n"));
  EXPECT_EQ("t.obj: unresolved external symbol ELSEWHERE", f.load_error);
  EXPECT_EQ(104, f.run({"t.obj"}));
  EXPECT_EQ("tavsim: t.obj: unresolved external symbol ELSEWHERE\n", f.err());
}

// An empty `error` means the load must succeed. The rows for addresses above 0xFFFF carry correct
// checksums, so the address is their only fault: 02 + FF + FF + 00 + 01 + 02 is 203 hex, which
// calls for FD. Blank lines count in the line number.
TEST(SimImage, TextFormatFaultsNameTheLine) {
  struct Case {
    const char* text;
    const char* error;
  } cases[] = {
      {":0100000001FE\n:00000001FF\n", ""},
      {":0100000001FF\n", "f:1: checksum"},
      {":01000000G1FE\n", "f:1: bad digit"},
      {"\n:02FFFF000102FD\n", "f:2: address above 0xFFFF"},
      {":020000040001F9\n", "f:1: address above 0xFFFF"},
      {":0100000001FE\n", "f:1: no end record"},
      {":0100000001FE\n:00000003FD\n:00000005FB\n:00000001FF\n", ""},  // start addresses ignored
      {"S1050000010AEF\nS9030000FC\n", ""},
      {"S1050000010AEE\n", "f:1: checksum"},
      {"S10500000X0AEF\n", "f:1: bad digit"},
      {"S0030000FC\nS2050000000AF0\n", "f:2: address above 0xFFFF"},
      {"S105FFFF0102F9\n", "f:1: address above 0xFFFF"},
      {"@F000\n01 0G\nq", "f:2: bad data line \"01 0G\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Image image;
    std::string error;
    EXPECT_EQ(*c.error == 0, load_image("f", c.text, image, error));
    EXPECT_EQ(c.error, error);
  }
}

TEST(SimImage, UnknownFormat) {
  Image image;
  std::string error;
  EXPECT_FALSE(load_image("f", "hello", image, error));
  EXPECT_EQ("f: not an object file, Intel HEX, S-records or a ROM image", error);
}

TEST(SimImage, SRecordStartAddressIsTheEntryWithoutAResetVector) {
  SimFixture f;
  // The length is given because the data contains a zero byte, which would otherwise end the
  // string early.
  f.as.host.files["t.s19"] = srec_record('1', 0xF000, std::string("\x30\x40\x04\xF0\xB2\x40\x07\x00\xF4\x01", 10)) +
                             srec_record('9', 0xF004, "");
  EXPECT_EQ(7, f.run({"t.s19"}));  // BR #0F004h is skipped: the run starts at the S9 address
}

}  // namespace

namespace {

// An executable as the linker lays one out: sections at their load
// addresses (s_paddr), the entry in the optional header.
TEST(SimImage, ExecutableLoadsAtLoadAddressesAndStartsAtItsEntry) {
  ObjectFile file;
  file.magic = COFF_MAGIC;
  file.flags = COFF_FILE_FLAGS | F_RELFLG | F_EXEC;
  std::string header(28, '\0');
  header[0] = 0x08, header[1] = 0x01;     // magic 0x0108
  header[16] = 0x04, header[17] = '\xF0';  // entry F004
  file.optional_header = header;
  ObjectSection& text = file.sections.emplace_back();
  text.name = ".text";
  text.paddr = text.vaddr = 0xF000;
  text.flags = SECTION_FLAG_TEXT;
  // F000: MOV #1,&01F4h; F004: MOV &0C000h,&01F4h (the .data word, loaded at C000)
  text.data = std::string("\x92\x43\xF4\x01\x92\x42\x00\xC0\xF4\x01", 10);
  text.size = 10;
  ObjectSection& data = file.sections.emplace_back();
  data.name = ".data";
  // Load and run addresses differ on purpose, so that using the wrong one leaves C000 without the
  // word 42.
  data.paddr = 0xC000;
  data.vaddr = 0x0200;
  data.flags = SECTION_FLAG_DATA;
  data.data = std::string("\x2A\x00", 2);
  data.size = 2;
  file.nscns = 2;
  lay_out_object_file(file);
  SimFixture f;
  std::unique_ptr<HostFile> out = f.as.host.create_file("a.out");
  ASSERT_TRUE(write_object_file(file, *out) && out->close());
  Image image;
  std::string error;
  ASSERT_TRUE(load_image("a.out", f.as.host.files.at("a.out"), image, error)) << error;
  ASSERT_TRUE(image.entry.has_value());
  EXPECT_EQ(0xF004, *image.entry);
  // 42 needs both halves to work: a start at F000 would end the run with 1, and the instruction at
  // F004 finds 002A only if .data was loaded at C000.
  EXPECT_EQ(42, f.run({"a.out"})) << f.err();
}

}  // namespace
