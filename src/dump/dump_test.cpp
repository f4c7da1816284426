/*
 * Runs run_dump from end to end against a host held in memory, and compares console text, error
 * text and status with what is expected. Objects come from assembling small sources with
 * AsmFixture, and the malformed ones are made by overwriting chosen bytes of a good one; ROM
 * images are mostly written out as text. Much of the expected text is compared to the letter, so a
 * change of spacing or wording in the dump shows up here. Console and errors accumulate in a
 * DumpRun, which is why each run gets a fresh one.
 */
#include "dump/dump.h"

#include <gtest/gtest.h>

#include <regex>
#include <sstream>

#include "asm_fixture.h"
#include "base/format.h"
#include "coff/exec_header.h"
#include "coff/reader.h"
#include "coff/writer.h"
#include "generated_source.h"

namespace {

// One run of the program with its own files and console. The status is -1 until run is called, a
// value run_dump does not return.
struct DumpRun {
  FakeHost host;
  std::string errors;
  int status = -1;

  int run(std::vector<std::string> args) {
    // run_dump skips the first argument as the program's name, so one is put in front of the
    // test's own.
    args.insert(args.begin(), "tavdump");
    status = run_dump(args, host, errors);
    return status;
  }
};

const char* const sample_source =
    "        .global start, a_symbol_with_a_long_name\n"
    "        .ref    ext\n"
    "        .text\n"
    "start:  MOV     #ext,R5\n"
    "        JMP     start\n"
    "        .data\n"
    "a_symbol_with_a_long_name: .word start\n";

std::string sample_object() {
  AsmFixture f;
  // A fatal ASSERT cannot be used in a function that returns a value, so a failed assembly is
  // recorded here and the caller goes on with whatever file there is.
  EXPECT_EQ(0, f.assemble(sample_source, {"--s"})) << f.console();
  return f.file("t.obj");
}

// Writes the low byte first, as the object file stores its numbers: 0x0092 becomes 92 00. The two
// bytes must already lie inside the string, since it is not extended.
void put16(std::string& bytes, size_t at, uint16_t v) {
  bytes[at] = static_cast<char>(v & 0xFF);
  bytes[at + 1] = static_cast<char>(v >> 8);
}
// Low half first, so 0x7FFF0000 is stored as 00 00 FF 7F.
void put32(std::string& bytes, size_t at, uint32_t v) {
  put16(bytes, at, static_cast<uint16_t>(v));
  put16(bytes, at + 2, static_cast<uint16_t>(v >> 16));
}

// The section headers directly follow the 20-byte file header. This holds for the sample object
// only; an optional header, as an executable has, would lie between them.
constexpr size_t SECTION_HEADER_AT = 20;  // no optional header
constexpr size_t SECTION_HEADER_BYTES = 40;

TEST(Dump, NoOptionGivesHeadersAndSymbols) {
  DumpRun d;
  d.host.files["t.obj"] = sample_object();
  EXPECT_EQ(0, d.run({"t.obj"}));
  EXPECT_EQ("", d.errors);
  const std::string& out = d.host.console;
  // A find result of 0 says that the output begins with this text, so nothing may be printed ahead
  // of the file's title.
  EXPECT_EQ(0u, out.find("t.obj: object file\n\nFile header:\n  magic             0x0091\n")) << out;
  EXPECT_NE(std::string::npos, out.find("\nSection headers:\n")) << out;
  EXPECT_NE(std::string::npos, out.find("\nSymbol table: ")) << out;
  EXPECT_NE(std::string::npos, out.find(" C_EXT                 0 a_symbol_with_a_long_name\n")) << out;
  EXPECT_EQ(std::string::npos, out.find("Relocations of section")) << out;
  EXPECT_EQ(std::string::npos, out.find("Disassembly of section")) << out;
}

// Each letter adds its view and nothing else; -a is all of them, and the
// letters combine.
TEST(Dump, EachOptionShowsItsView) {
  // Fragments that must occur in the console text, and others that must not. Those in hidden show
  // that a letter does not bring in a neighbouring view as well.
  struct Case {
    std::vector<std::string> args;
    std::vector<const char*> shown, hidden;
  } cases[] = {
      {{"-h"}, {"File header:", "Section headers:"}, {"Symbol table:", "Relocations of", "Contents of"}},
      {{"-r"}, {"Relocations of section .text: 1\n  Offset   Type      Symbol\n  00000002 R_RELWORD ext ["},
       {"File header:", "Line numbers of"}},
      {{"-l"}, {"Line numbers of section .text: 2\n  Address  Line\n  00000000 4\n  00000004 5\n"}, {"File header:"}},
      {{"-t"}, {"Symbol table:", "aux: file \"t.asm\"", "aux: section length 6, relocations 1, line numbers 2"},
       {"File header:"}},
      {{"-s"}, {"Contents of section .text: 6 bytes at 0000\n  0000  35 40 00 00 FD 3F"}, {"Disassembly of"}},
      {{"-d"}, {"Disassembly of section .text:\nstart:\n  0000  4035 0000       MOV     #ext,R5\n"
                "  0004  3FFD            JMP     start                   ; 0000h\n",
                "Disassembly of section .data:\na_symbol_with_a_long_name:\n  0000  0000            .word   start\n"},
       {"Contents of"}},
      {{"-hr"}, {"File header:", "Relocations of"}, {"Symbol table:"}},
      {{"-a"}, {"File header:", "Relocations of", "Line numbers of", "Symbol table:", "Contents of", "Disassembly of"},
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0]);
    // A new run for each case, since text left on the console by the previous one would satisfy or
    // break the searches.
    DumpRun d;
    d.host.files["t.obj"] = sample_object();
    std::vector<std::string> args = c.args;
    args.push_back("t.obj");
    EXPECT_EQ(0, d.run(args));
    for (const char* text : c.shown) EXPECT_NE(std::string::npos, d.host.console.find(text)) << d.host.console;
    for (const char* text : c.hidden) EXPECT_EQ(std::string::npos, d.host.console.find(text)) << text;
  }
}

// An executable's optional header is shown with the headers, its entry
// among its fields; an object has none to show.
TEST(Dump, ExecutableHeaderWithTheEntry) {
  DumpRun d;
  ObjectFile f;
  std::string error;
  ASSERT_TRUE(read_object_file(sample_object(), f, error)) << error;
  ExecHeader h;
  h.entry = 0xC123;
  h.tsize = 6;
  // The optional header takes 28 bytes ahead of the section headers, so the file has to be laid
  // out again before it is written; the positions read from the sample no longer fit.
  f.optional_header = encode_exec_header(h);
  lay_out_object_file(f);
  auto out = d.host.create_file("a.out");
  ASSERT_TRUE(write_object_file(f, *out));
  out->close();
  d.host.files["t.obj"] = sample_object();
  EXPECT_EQ(0, d.run({"-h", "a.out", "t.obj"}));
  const std::string& text = d.host.console;
  // The second file's title divides the output. The search at the end starts from it, so the
  // optional header found for a.out cannot be mistaken for one of t.obj.
  size_t object = text.find("t.obj: object file");
  ASSERT_NE(std::string::npos, object) << text;
  EXPECT_NE(std::string::npos,
            text.find("  optional header   28 bytes\n  flags             0x0120\nOptional header:\n"
                      "  magic             0x0108\n  version stamp     0\n  text size         0x00000006\n"
                      "  data size         0x00000000\n  bss size          0x00000000\n"
                      "  entry             0x0000C123\n"))
      << text;
  EXPECT_EQ(std::string::npos, text.find("Optional header:", object)) << text;
}

// Each case stops the run before any view is printed, hence the empty console. In "-hq" the h is
// accepted and only q is named. "--source" alone is refused because no view was chosen, and with
// "--rom" it is refused in spite of the -d.
TEST(Dump, CommandLineFaults) {
  struct Case {
    std::vector<std::string> args;
    const char* errors;
  } cases[] = {
      {{}, "tavdump: no input files (tavdump --help for the options)\n"},
      {{"-x", "t.obj"}, "tavdump: unknown option -x\n"},
      {{"-hq", "t.obj"}, "tavdump: unknown option -q\n"},
      {{"--bogus", "t.obj"}, "tavdump: unknown option --bogus\n"},
      {{"--source", "t.obj"}, "tavdump: --source goes with -d alone, on object files\n"},
      {{"-d", "--source", "--rom", "t.obj"}, "tavdump: --source goes with -d alone, on object files\n"},
      {{"missing.obj"}, "tavdump: missing.obj: cannot open the file\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.errors);
    DumpRun d;
    // The object is present in every case, so that a bad option is the only thing that can fail.
    d.host.files["t.obj"] = sample_object();
    EXPECT_EQ(1, d.run(c.args));
    EXPECT_EQ(c.errors, d.errors);
    EXPECT_EQ("", d.host.console);
  }
}

TEST(Dump, HelpAndVersion) {
  DumpRun help;
  EXPECT_EQ(0, help.run({"--help"}));
  EXPECT_EQ(0u, help.host.console.find("Usage: tavdump [options] FILE...\n"));
  // The blank after each letter keeps "-s" from being found inside "--source".
  for (const char* option : {"-h ", "-r ", "-l ", "-t ", "-s ", "-d ", "-a ", "--source", "--rom", "--version"}) {
    EXPECT_NE(std::string::npos, help.host.console.find(option)) << option;
  }
  DumpRun version;
  // The host holds no t.obj here: the version is printed and the run ends before the file would be
  // read.
  EXPECT_EQ(0, version.run({"--version", "t.obj"}));
  EXPECT_EQ("tavdump 1.08\ntavdump  Version 1.08 [09/96]\n", version.host.console);
}

// Malformed objects: one line naming the file and the fault, status 1, and
// the next file is still dumped.
TEST(Dump, MalformedObjectsAreNamedAndSkipped) {
  std::string good = sample_object();
  ObjectFile parsed;
  std::string error;
  ASSERT_TRUE(read_object_file(good, parsed, error)) << error;
  // The first section is .text, and the cases damage its header, its relocation or its place in
  // the file. The positions are taken from the parsed object, so they follow the sample if its
  // layout changes.
  const ObjectSection& text = parsed.sections[0];
  size_t text_header = SECTION_HEADER_AT;
  size_t data_header = SECTION_HEADER_AT + SECTION_HEADER_BYTES;
  // Symbol entries are 18 bytes each, auxiliary ones included in nsyms, and the string table comes
  // right after them, opening with its own length.
  size_t string_table = parsed.symptr + 18 * parsed.nsyms;
  // Damages a copy, so each case has one fault and the good object stays whole for the next.
  auto with = [&good](auto change) {
    std::string bytes = good;
    change(bytes);
    return bytes;
  };
  // In a section header, offset 16 holds the size, 20 the position of the raw data and 32 the
  // number of relocations; in a relocation entry, 4 holds the symbol index and 8 the type. A size
  // of 0x7FFF0000 is reported as 2147418112 bytes. Cutting the file at 70 leaves one whole section
  // header, at 20 to 59, and part of the second. Moving the 2 bytes of .data to 2 past the start
  // of .text puts them inside its 6 bytes, which is the overlap named.
  struct Case {
    std::string bytes;
    std::string message;
  } cases[] = {
      {good.substr(0, 12), "file header truncated: 12 bytes of 20"},
      {good.substr(0, 70), "3 section headers at 0x14 run past the end of the file"},
      {with([](std::string& b) { put16(b, 0, 0x0092); }), "not an object file: magic 0x0092"},
      {with([&](std::string& b) { put32(b, text_header + 20, 0x7FFF0000); }),
       "section .text: 6 bytes of raw data at 0x7FFF0000 run past the end of the file"},
      {with([&](std::string& b) { put32(b, text_header + 16, 0x7FFF0000); }),
       strprintf("section .text: 2147418112 bytes of raw data at 0x%X run past the end of the file", text.scnptr)},
      {with([&](std::string& b) { put16(b, text_header + 32, 0xFFFF); }),
       "section .text: 65535 relocation entries at 0x" + strprintf("%X", text.relptr) +
           " run past the end of the file"},
      {with([&](std::string& b) { put32(b, 8, 0xFFFFFF00); }),
       strprintf("%u symbol-table entries at 0xFFFFFF00 run past the end of the file", parsed.nsyms)},
      {with([&](std::string& b) { put32(b, string_table, 2); }), "string table length 2 is less than its own 4 bytes"},
      {with([&](std::string& b) { put16(b, text.relptr + 8, 0x0042); }),
       "section .text: relocation 0 has unknown type 0x0042"},
      {with([&](std::string& b) { put16(b, text.relptr + 4, 3); }),
       "section .text: relocation 0 names symbol 3, which is no symbol entry"},
      {with([&](std::string& b) { put32(b, data_header + 20, text.scnptr + 2); }),
       strprintf("raw data of section .data (0x%X..0x%X) overlaps raw data of section .text (0x%X..0x%X) in the file",
                 text.scnptr + 2, text.scnptr + 3, text.scnptr, text.scnptr + 5)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    DumpRun d;
    d.host.files["bad.obj"] = c.bytes;
    d.host.files["t.obj"] = good;
    // With -a, every view would be asked of the bad object too; the console must still begin with
    // the good file's title, so nothing of the bad one was printed.
    EXPECT_EQ(1, d.run({"-a", "bad.obj", "t.obj"}));
    EXPECT_EQ("tavdump: bad.obj: " + c.message + "\n", d.errors);
    EXPECT_EQ(0u, d.host.console.find("t.obj: object file\n")) << d.host.console;
  }
}

// A long name whose offset points past the string table.
TEST(Dump, NameOffsetOutsideTheStringTable) {
  std::string bytes = sample_object();
  ObjectFile parsed;
  std::string error;
  ASSERT_TRUE(read_object_file(bytes, parsed, error)) << error;
  const ObjectSymbol* long_one = nullptr;
  for (const ObjectSymbol& s : parsed.symbols) {
    // Points into parsed.symbols, so parsed has to stay unchanged while long_one is in use.
    if (s.name == "a_symbol_with_a_long_name") long_one = &s;
  }
  ASSERT_NE(nullptr, long_one);
  // The index counts auxiliary entries as well, so 18 times it is the entry's byte offset. For a
  // long name, the second four bytes of the name field are the offset in the string table; 5000 is
  // far beyond this small table.
  put32(bytes, parsed.symptr + 18 * long_one->index + 4, 5000);
  DumpRun d;
  d.host.files["bad.obj"] = bytes;
  EXPECT_EQ(1, d.run({"bad.obj"}));
  EXPECT_EQ(strprintf("tavdump: bad.obj: symbol %u: name offset 5000 lies outside the string table\n",
                      long_one->index),
            d.errors);
}

TEST(Dump, RomImages) {
  DumpRun d;
  // Bytes are in memory order, low byte first: 06 45 is the word 4506 and 30 41 is 4130, as the
  // disassembly shows them, while the contents view keeps the order of the bytes.
  d.host.files["t.txt"] = "@F000\n06 45 30 41\n@FFFE\n00 00\nq";
  EXPECT_EQ(0, d.run({"--rom", "-a", "t.txt"}));
  EXPECT_EQ("", d.errors);
  // -a also asks for relocations, lines and symbols, which a ROM image has no views for; the
  // expected text shows that they leave no trace, not even a blank line.
  EXPECT_EQ(
      "t.txt: ROM image\n\n"
      "ROM image: 2 blocks\n  @F000 4 bytes\n  @FFFE 2 bytes\n\n"
      "Contents of block @F000: 4 bytes\n  F000  06 45 30 41                                      .E0A\n"
      "Contents of block @FFFE: 2 bytes\n  FFFE  00 00                                            ..\n\n"
      "Disassembly of block @F000:\n  F000  4506            MOV     R5,R6\n  F002  4130            RET\n"
      "Disassembly of block @FFFE:\n  FFFE  0000            .word   0\n",
      d.host.console);
}

// The source goes to the console; what it cannot say goes to the errors,
// a line each, and makes the status 1. Names a macro call numbers are made
// by calls of the source's own.
TEST(Dump, SourceNamesWhatItCannotWrite) {
  // Each call of mk makes its own ent and name, numbered 1 and 2. The MOV takes 4 bytes, so the
  // second ent lies at __s1+4. In the expected source, __n1 and __n2 are called in that order so
  // that the numbers come out the same.
  const char* const macro = "mk .macro\n .global ent?\nent? MOV #name?,R15\n .ref name?\n .endm\n .text\n mk\n mk\n";
  AsmFixture f;
  ASSERT_EQ(0, f.assemble(macro)) << f.console();
  DumpRun d;
  d.host.files["m.obj"] = f.file("t.obj");
  EXPECT_EQ(1, d.run({"-d", "--source", "m.obj"}));
  EXPECT_EQ("tavdump: name.1 cannot be written as a source name\ntavdump: name.2 cannot be written as a source name\n",
            d.errors);
  EXPECT_EQ("; m.obj, disassembled by tavdump\n"
            "        .text\n"
            "__s1:\n"
            "        .word   0403Fh,0  ; MOV     #0,R15\n"
            "        .word   0403Fh,0  ; MOV     #0,R15\n"
            "        .data\n"
            "__s2:\n"
            "        .bss    __s3,0\n"
            "__n1    .macro\n"
            "        .global ent?\n"
            "ent?    .set    __s1\n"
            "        .ref    name?\n"
            "        .endm\n"
            "__n2    .macro\n"
            "        .global ent?\n"
            "ent?    .set    __s1+4\n"
            "        .ref    name?\n"
            "        .endm\n"
            "        __n1\n"
            "        __n2\n",
            d.host.console);
}

// A jump in a ROM image near address 0 reaches below it: a signed
// distance, and the target cut to 16 bits.
TEST(Dump, RomJumpBelowAddressZero) {
  DumpRun d;
  // The first word is 3231: its low 10 bits, 0x231 = 561, are -463 as a signed number. Doubled and
  // with 2 added for the next instruction that is -924, and 0-924 cut to 16 bits is FC64. In 3FFF
  // the offset is -1, so the distance is 0 and a bare "$" is shown.
  d.host.files["t.txt"] = "@0000\n31 32 FF 3F\nq";
  EXPECT_EQ(0, d.run({"--rom", "-d", "t.txt"}));
  EXPECT_EQ("t.txt: ROM image\n\nDisassembly of block @0000:\n"
            "  0000  3231            JN      $-924                   ; 0FC64h\n"
            "  0002  3FFF            JMP     $                       ; 0002h\n",
            d.host.console);
}

// The ROM image of a generated bench source: its sections all start at 0,
// and the words of its tables read as jumps that reach below address 0.
// Every jump shows a distance in its 10-bit range and the 16-bit target
// that distance gives.
TEST(Dump, GeneratedBenchRomImageJumps) {
  std::string source = generated_source(20000, "default");
  // Makes sure the generator gave a source of real size before its jumps are relied on.
  ASSERT_GT(source.size(), 400000u);
  AsmFixture f;
  ASSERT_EQ(0, f.assemble(source, {"-z"})) << f.console();
  DumpRun d;
  d.host.files["t.txt"] = f.file("t.txt");
  ASSERT_EQ(0, d.run({"--rom", "-d", "t.txt"}));
  // The groups are the address, the distance and the target. The distance is missing for a jump to
  // itself, and a target that begins with a letter has an extra 0 in front, as in 0FC64h.
  const std::regex jump(R"(  ([0-9A-F]{4})  [0-9A-F]{4} +J[A-Z]+ +\$([+-][0-9]+)? +; (0?[0-9A-F]{4})h)");
  // Two blanks, four digits of address, two blanks, four digits of code and twelve blanks for
  // further words put the mnemonic in column 24.
  constexpr size_t TEXT_COLUMN = 24;
  int jumps = 0, below_zero = 0;
  std::istringstream in(d.host.console);
  for (std::string line; std::getline(in, line);) {
    // Of the instructions only the jumps begin with J, so this passes over headings, data and the
    // rest. What remains must match the pattern in full; a jump in another form is a failure, not
    // a line skipped.
    if (line.size() <= TEXT_COLUMN || line[TEXT_COLUMN] != 'J') continue;
    SCOPED_TRACE(line);
    std::smatch m;
    ASSERT_TRUE(std::regex_match(line, m, jump));
    long address = std::stol(m[1].str(), nullptr, 16);
    long distance = m[2].matched ? std::stol(m[2].str()) : 0;
    EXPECT_EQ(0, distance % 2);
    // The offset runs from -512 to 511 words, counted from the next instruction: -512*2+2 = -1022
    // and 511*2+2 = 1024.
    EXPECT_GE(distance, -1022);
    EXPECT_LE(distance, 1024);
    // The mask brings a negative sum round to the top of the 16-bit range, as -924 becomes 0xFC64.
    EXPECT_EQ((address + distance) & 0xFFFF, std::stol(m[3].str(), nullptr, 16));
    ++jumps;
    if (address + distance < 0) ++below_zero;
  }
  // Without these two counts the test would pass on a listing with no jumps, or with none that
  // reach below 0.
  EXPECT_GT(jumps, 100);
  EXPECT_GT(below_zero, 0);
}

TEST(Dump, MalformedRomImagesGiveTheLine) {
  struct Case {
    const char* text;
    const char* message;
  } cases[] = {
      {"@F000\n06 45\n", "line 3: the image ends without the end mark \"q\""},
      {"@F000\n06 45", "line 2: the image ends without the end mark \"q\""},
      {"", "line 1: the image ends without the end mark \"q\""},
      {"06 45\nq", "line 1: data before the first address line"},
      {"@F00G\n06\nq", "line 1: bad address line \"@F00G\""},
      {"@\nq", "line 1: bad address line \"@\""},
      {"@123456789\nq", "line 1: bad address line \"@123456789\""},
      {"@F000\n0645\nq", "line 2: bad data line \"0645\""},
      {"@F000\n06 45 \nq", "line 2: bad data line \"06 45 \""},
      {"@F000\n\nq", "line 2: bad data line \"\""},
      {"@F000\n06\nq\nx", "line 4: text after the end mark \"q\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    DumpRun d;
    d.host.files["t.txt"] = c.text;
    EXPECT_EQ(1, d.run({"--rom", "-d", "t.txt"}));
    EXPECT_EQ(std::string("tavdump: t.txt: ") + c.message + "\n", d.errors);
    // The title is printed only after the whole image has been read, so a fault on a late line
    // leaves the console empty too.
    EXPECT_EQ("", d.host.console);
  }
}

TEST(Dump, RomImageWithCarriageReturns) {
  DumpRun d;
  // The same image with carriage returns must read as if they were not there, although the cases
  // above refuse a trailing blank.
  d.host.files["t.txt"] = "@0200\r\n30 41\r\nq";
  EXPECT_EQ(0, d.run({"--rom", "-d", "t.txt"}));
  EXPECT_EQ("t.txt: ROM image\n\nDisassembly of block @0200:\n  0200  4130            RET\n", d.host.console);
}

}  // namespace
