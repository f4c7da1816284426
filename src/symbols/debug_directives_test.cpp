#include "symbols/debug_directives.h"

#include <gtest/gtest.h>

#include <random>

#include "asm_fixture.h"
#include "coff_reader.h"

namespace {

using Lines = std::vector<std::string>;

uint32_t le(const std::string& raw, size_t at, int width) {
  uint32_t v = 0;
  for (int i = width - 1; i >= 0; --i) v = v << 8 | static_cast<uint8_t>(raw[at + static_cast<size_t>(i)]);
  return v;
}

// One field of an auxiliary entry; every byte no field names is 0.
struct Field {
  size_t at;
  int width;
  uint32_t value;
};

std::string aux_bytes(std::initializer_list<Field> fields) {
  std::string raw(18, '\0');
  for (const Field& f : fields) {
    for (int i = 0; i < f.width; ++i) raw[f.at + static_cast<size_t>(i)] = static_cast<char>(f.value >> (8 * i));
  }
  return raw;
}

std::string text_aux(const char* text) {
  std::string raw(18, '\0');
  raw.replace(0, std::string(text).size(), text);
  return raw;
}

struct Entry {
  uint32_t index;
  const char* name;
  uint32_t value;
  int16_t scnum;
  uint16_t type;
  uint8_t sclass;
  std::string aux;  ///< the 18 bytes of its auxiliary entry; empty: none
};

void expect_entries(const CoffFile& obj, const std::vector<Entry>& entries) {
  for (const Entry& e : entries) {
    SCOPED_TRACE(std::to_string(e.index) + " " + e.name);
    ASSERT_LT(e.index, obj.symbols.size());
    const CoffFile::Symbol& s = obj.symbols[e.index];
    EXPECT_EQ(e.name, s.name);
    EXPECT_EQ(e.value, s.value);
    EXPECT_EQ(e.scnum, s.scnum);
    EXPECT_EQ(e.type, s.type);
    EXPECT_EQ(e.sclass, s.sclass);
    EXPECT_EQ(e.aux.empty() ? 0 : 1, s.numaux);
    if (!e.aux.empty()) {
      ASSERT_LT(e.index + 1, obj.symbols.size());
      EXPECT_EQ(e.aux, obj.symbols[e.index + 1].raw);
    }
  }
}

CoffFile read_object(const AsmFixture& f) {
  CoffFile obj;
  std::string error;
  EXPECT_TRUE(read_coff(f.file("t.obj"), obj, error)) << error;
  return obj;
}

// What a compiler writes for a small C file: a static structure described
// before its tag, the tag with two members, a function with a block that
// holds an automatic structure, and an external variable. Every entry is
// worked out by hand below.
const char* const compiler_source =
    "        .global _main, _total_count\n"           // 1
    "        .sym    _origin,_origin,8,3,4,point\n"   // 2  tag defined later: fixed up
    "        .stag   point,4\n"                       // 3
    "        .member x,0,4,8,2\n"                     // 4
    "        .member y,2,4,8,2\n"                     // 5
    "        .eos\n"                                  // 6
    "        NOP\n"                                   // 7  a line before the function
    "        .sym    _main,_main,36,2,0\n"            // 8  type 0x24: function returning int
    "_main:\n"                                        // 9
    "        .func   10\n"                            // 10
    "        MOV     #1,R4\n"                         // 11
    "        .block  12\n"                            // 12
    "        .sym    w,2,8,1,4,point\n"               // 13 tag known: its index at once
    "        ADD     R4,R5\n"                         // 14
    "        .endblock 15\n"                          // 15
    "        .line   16\n"                            // 16
    "        .endfunc 17,3,7\n"                       // 17
    "        .sym    _total_count,_total_count,4,2,2\n"  // 18 an external variable: written last
    "        .data\n"                                 // 19
    "_origin .word   0,0\n"                           // 20
    "        .word   _total_count\n";                 // 21

TEST(DebugDirectives, CompilerOutputEndToEnd) {
  AsmFixture f;
  ASSERT_EQ(0, f.assemble(compiler_source, {"--s"})) << f.console();
  CoffFile obj = read_object(f);

  // Headers 20 + 3 * 40 = 0x8C; .text 6 bytes there, .data 6 at 0x92; the
  // relocation of .data at 0x98; five line-number entries of .text at 0xA2;
  // 30 main-list entries and 2 second-list entries at 0xC0.
  ASSERT_EQ(3u, obj.sections.size());
  const CoffFile::Section& text = obj.sections[0];
  EXPECT_EQ(6u, text.size);
  EXPECT_EQ(0x8Cu, text.scnptr);
  EXPECT_EQ(0xA2u, text.lnnoptr);
  EXPECT_EQ(5, text.nlnno);
  EXPECT_EQ(0x98u, obj.sections[1].relptr);
  EXPECT_EQ(0xC0u, obj.symptr);
  EXPECT_EQ(32u, obj.nsyms);

  // NOP at 0 (line 7); the function's start names its entry 12 with line
  // 0; MOV at 2, ADD at 4, and .line 16 at the counter, 6.
  struct Line { uint32_t addr; uint16_t lnno; } lines[] = {{0, 7}, {12, 0}, {2, 11}, {4, 14}, {6, 16}};
  ASSERT_EQ(std::size(lines), text.lines.size());
  for (size_t i = 0; i < text.lines.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(lines[i].addr, text.lines[i].addr);
    EXPECT_EQ(lines[i].lnno, text.lines[i].lnno);
  }

  const int16_t debug = -2, absolute = -1;
  expect_entries(
      obj,
      {
          {0, ".file", 0, debug, 0, 103, text_aux("t.asm")},
          // Tag index 4 filled in at the end; size 4.
          {2, "_origin", 0, 2, 8, 3, aux_bytes({{0, 4, 4}, {4, 4, 4}})},
          // End index: the entry after the .eos and its auxiliary entry.
          {4, "point", 0, debug, 8, 10, aux_bytes({{4, 4, 4}, {12, 4, 12}})},
          {6, "x", 0, absolute, 4, 8, aux_bytes({{4, 4, 2}})},
          {8, "y", 2, absolute, 4, 8, aux_bytes({{4, 4, 2}})},
          // The tag's index, size and type.
          {10, ".eos", 0, debug, 8, 102, aux_bytes({{0, 4, 4}, {4, 4, 4}})},
          // Size 6 - 2, first line entry at 0xA2 + 6 * 1, end index 24.
          {12, "_main", 2, 1, 0x24, 2, aux_bytes({{4, 4, 4}, {8, 4, 0xA8}, {12, 4, 24}})},
          // .ef's second and third operands, the four line entries from
          // the function's start to the .ef, line 10 and end index 24.
          {14, ".bf", 2, 1, 0, 101, aux_bytes({{0, 4, 3}, {4, 2, 10}, {6, 2, 4}, {8, 4, 7}, {12, 4, 24}})},
          {16, ".bb", 4, 1, 0, 100, aux_bytes({{4, 2, 12}, {12, 4, 22}})},
          {18, "w", 2, absolute, 8, 1, aux_bytes({{0, 4, 4}, {4, 4, 4}})},
          {20, ".eb", 6, 1, 0, 100, aux_bytes({{4, 2, 15}})},
          {22, ".ef", 6, 1, 0, 101, aux_bytes({{4, 2, 17}})},
          {24, ".text", 0, 1, 0, 3, aux_bytes({{0, 4, 6}, {6, 2, 5}})},
          {26, ".data", 0, 2, 0, 3, aux_bytes({{0, 4, 6}, {4, 2, 1}})},
          {28, ".bss", 0, 3, 0, 3, aux_bytes({})},
          // The second list follows the main list; _main has its entry
          // already, so the end-of-run writers add nothing for it.
          {30, "_total_count", 0, 0, 4, 2, aux_bytes({{4, 4, 2}})},
      });
  EXPECT_TRUE(obj.symbols[30].long_name);
  EXPECT_EQ(4u, obj.symbols[30].name_offset);
  EXPECT_EQ(std::string("_total_count\0", 13), obj.strings);
  // The .word of the external names its entry in the second list.
  ASSERT_EQ(1u, obj.sections[1].relocs.size());
  EXPECT_EQ(4u, obj.sections[1].relocs[0].vaddr);
  EXPECT_EQ(30, obj.sections[1].relocs[0].symndx);
  EXPECT_EQ(0x10, obj.sections[1].relocs[0].type);
}

struct DiagnosticCase {
  const char* name;
  const char* source;
  Lines messages;  // "line: text" in order
};

TEST(DebugDirectives, Diagnostics) {
  const DiagnosticCase cases[] = {
      {"member outside a tag", " .member x,0,4,8,2\n", {"1: ILLEGAL STRUCTURE DEFINITION"}},
      {"sym inside a tag", " .stag s,2\n .sym v,0,4,3,2\n .eos\n", {"2: ILLEGAL STRUCTURE DEFINITION"}},
      {"tag inside a tag", " .stag a,2\n .utag b,2\n .eos\n", {"2: ILLEGAL STRUCTURE DEFINITION"}},
      {"eos without a tag", " .eos\n", {"1: ILLEGAL STRUCTURE DEFINITION"}},
      {"second eos", " .etag e,2\n .eos\n .eos\n", {"3: ILLEGAL STRUCTURE DEFINITION"}},
      // Still opens the definition: the member is accepted.
      {"tag without size", " .stag s\n .member x,0,4,8,2\n .eos\n", {"1: OPERAND MISSING"}},
      {"tag with empty size", " .stag s,\n .member x,0,4,8,2\n .eos\n", {}},
      {"tag without a name", " .stag 5,2\n .member x,0,4,8,2\n .eos\n", {"1: SYMBOL REQUIRED"}},
      {"block directives in a tag",
       " .stag s,2\n .func\n .endfunc\n .block\n .endblock\n .file \"a.c\"\n .eos\n",
       {"2: ILLEGAL STRUCTURE DEFINITION", "3: ILLEGAL STRUCTURE DEFINITION", "4: ILLEGAL STRUCTURE DEFINITION",
        "5: ILLEGAL STRUCTURE DEFINITION", "6: ILLEGAL STRUCTURE DEFINITION"}},
      {"sym without a name", " .sym\n .sym 5,1\n", {"1: SYMBOL REQUIRED", "2: SYMBOL REQUIRED"}},
      {"member without a name", " .stag s,2\n .member ,0\n .eos\n", {"2: SYMBOL REQUIRED"}},
      {"comma missing", " .sym v 1\n", {"1: COMMA MISSING"}},
      {"tag not a name", " .sym v,0,8,3,4,7\n", {"1: ILLEGAL STRUCTURE, UNION, OR ENUMERATION TAG"}},
      {"empty fields", " .sym v,,,3,,,,,,\n .sym w,0,4,3,0,,1,2,3,4,5,6\n", {"1: A COMPONENT OF THE EXPRESSION IS INVALID"}},
      {"endblock without block", " .endblock\n", {"1: UNBALANCED SYMBOL TABLE ENTRIES"}},
      {"endfunc without func", " .endfunc\n", {"1: UNBALANCED SYMBOL TABLE ENTRIES"}},
      {"one endblock too many", " .block\n .endblock\n .endblock\n", {"3: UNBALANCED SYMBOL TABLE ENTRIES"}},
      {"endfunc inside a function's block",
       " .sym f,0,36,2\n .func\n .block\n .endfunc\n .endfunc\n .endfunc\n",
       {"6: UNBALANCED SYMBOL TABLE ENTRIES"}},
      // The warning leaves the block open, so the .endfunc balances it.
      {"func without function sym", " .func 3\n .endfunc 4\n", {"1: WARNING - FUNCTION .SYM REQUIRED BEFORE .FUNC"}},
      {"func after a variable sym", " .sym v,0,4,3\n .func\n .endfunc\n",
       {"2: WARNING - FUNCTION .SYM REQUIRED BEFORE .FUNC"}},
      {"unclosed function", " .sym f,0,36,2\n .func\n .block\n", {}},
      {"file without a string", " .file\n .file a.c\n", {"1: STRING REQUIRED", "2: STRING REQUIRED"}},
      {"line missing", " .line\n", {"1: A COMPONENT OF THE EXPRESSION IS INVALID"}},
      {"line 0", " .line 0\n", {"1: POSITIVE VALUE REQUIRED"}},
      {"negative line", " .line -3\n .line 2-5\n", {"1: POSITIVE VALUE REQUIRED", "2: POSITIVE VALUE REQUIRED"}},
      {"relocatable line", "here .line here\n", {"1: ABSOLUTE VALUE REQUIRED"}},
      {"external line", " .global e\n .line e\n", {"2: ABSOLUTE VALUE REQUIRED"}},
      {"line with address", " .line 3, 40h\n .line 4,\n", {"2: A COMPONENT OF THE EXPRESSION IS INVALID"}},
      // Beyond the fourth dimension operands are ignored (see "empty fields"); elsewhere they are trailing.
      {"trailing operands",
       " .eos 1\n .stag s,2,3\n .eos 4\n .line 5,6,7\n .file \"a\" \"b\"\n .sym f,0,36,2\n .func\n .endfunc 1,2,3,4\n",
       {"1: ILLEGAL STRUCTURE DEFINITION", "2: WARNING - TRAILING OPERAND(S)", "3: WARNING - TRAILING OPERAND(S)",
        "4: WARNING - TRAILING OPERAND(S)", "5: WARNING - TRAILING OPERAND(S)", "8: WARNING - TRAILING OPERAND(S)"}},
      {"local label", "$1 .sym v,0\n", {"1: ILLEGAL USE OF LOCAL LABEL"}},
  };
  for (const DiagnosticCase& c : cases) {
    SCOPED_TRACE(c.name);
    AsmFixture f;
    f.assemble(c.source);
    EXPECT_EQ(c.messages, f.messages_by_line()) << f.console();
  }
}

// Mended: a .line of 0 once made an entry that reads as a function's start
// and a line above 65535 one cut to 16 bits. 0 is refused (see Diagnostics);
// above 65535 there is no entry.
TEST(DebugDirectives, LineEntries) {
  AsmFixture f;
  ASSERT_EQ(0, f.assemble(" .word 1\n .line 10\n .line 11, 40h\n .line 65535\n .line 65536\n .line 70000\n"
                          " .line 65535*65537\n .data\n .line 12\n",
                          {"--s"}));
  CoffFile obj = read_object(f);
  struct Line { uint32_t addr; uint16_t lnno; } text[] = {{2, 10}, {0x40, 11}, {2, 65535}};
  ASSERT_EQ(std::size(text), obj.sections[0].lines.size());
  for (size_t i = 0; i < std::size(text); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(text[i].addr, obj.sections[0].lines[i].addr);
    EXPECT_EQ(text[i].lnno, obj.sections[0].lines[i].lnno);
  }
  // Into the current section, at its own counter.
  ASSERT_EQ(1u, obj.sections[1].lines.size());
  EXPECT_EQ(0u, obj.sections[1].lines[0].addr);
  EXPECT_EQ(12, obj.sections[1].lines[0].lnno);

  AsmFixture zero;
  zero.assemble(" .line 0\n .line 0, 4\n");
  EXPECT_TRUE(zero.as->sections.sections[0].object.lines.empty());
}

TEST(DebugDirectives, FileEntries) {
  // A .file in the source replaces the automatic entry and stands where it
  // is written; the directory goes, 14 characters stay, without a NUL.
  AsmFixture f;
  ASSERT_EQ(0, f.assemble(" .sym a,1\n .file \"src/lib/a_long_name_x.c\"\n .file \"c:m.c\"\n"
                          " .file \"..\\up\\n.c\"\n .file \"\"\n",
                          {"--s"}));
  CoffFile obj = read_object(f);
  expect_entries(obj, {
                          {0, "a", 1, -1, 0, 0, aux_bytes({})},
                          {2, ".file", 0, -2, 0, 103, text_aux("a_long_name_x.")},
                          {4, ".file", 0, -2, 0, 103, text_aux("m.c")},
                          {6, ".file", 0, -2, 0, 103, text_aux("n.c")},
                          {8, ".file", 0, -2, 0, 103, text_aux("")},
                          {10, ".text", 0, 1, 0, 3, aux_bytes({})},
                      });

  // Without one, the main source's name, also from a directory.
  AsmFixture g;
  g.host.files["dir/sub/prog.s"] = " .word 1\n";
  ASSERT_EQ(0, g.run({"dir/sub/prog.s", "p.obj", "--s"}));
  CoffFile auto_obj;
  std::string error;
  ASSERT_TRUE(read_coff(g.file("p.obj"), auto_obj, error)) << error;
  expect_entries(auto_obj, {{0, ".file", 0, -2, 0, 103, text_aux("prog.s")}});
}

// Union and enumeration tags; a tag named before its definition by an
// entry of either list gets its index at the end; a tag never defined
// leaves the field 0.
TEST(DebugDirectives, TagsAndFixUps) {
  AsmFixture f;
  ASSERT_EQ(0, f.assemble(" .global ev\n"
                          " .sym ev,ev,9,2,2,u\n"        // second list
                          " .sym lv,0,10,1,2,colors\n"   // main list, 2
                          " .sym nv,0,8,1,2,nowhere\n"   // 4
                          " .utag u,2\n"                 // 6
                          " .member a,0,4,11,2\n"        // 8
                          " .eos\n"                      // 10
                          " .etag colors,2\n"            // 12
                          " .member red,0,4,16\n"        // 14
                          " .member blue,1,4,16\n"       // 16
                          " .eos\n"                      // 18
                          " .sym uv,0,9,1,2,u\n",        // 20
                          {"--s"}));
  CoffFile obj = read_object(f);
  // Section symbols at 22, 24 and 26; the second list from 28.
  EXPECT_EQ(30u, obj.nsyms);
  expect_entries(obj, {
                          {2, "lv", 0, -1, 10, 1, aux_bytes({{0, 4, 12}, {4, 4, 2}})},
                          {4, "nv", 0, -1, 8, 1, aux_bytes({{4, 4, 2}})},
                          {6, "u", 0, -2, 9, 12, aux_bytes({{4, 4, 2}, {12, 4, 12}})},
                          {8, "a", 0, -1, 4, 11, aux_bytes({{4, 4, 2}})},
                          {10, ".eos", 0, -2, 9, 102, aux_bytes({{0, 4, 6}, {4, 4, 2}})},
                          {12, "colors", 0, -2, 10, 15, aux_bytes({{4, 4, 2}, {12, 4, 20}})},
                          {14, "red", 0, -1, 4, 16, aux_bytes({})},
                          {16, "blue", 1, -1, 4, 16, aux_bytes({})},
                          {18, ".eos", 0, -2, 10, 102, aux_bytes({{0, 4, 12}, {4, 4, 2}})},
                          {20, "uv", 0, -1, 9, 1, aux_bytes({{0, 4, 6}, {4, 4, 2}})},
                          {28, "ev", 0, 0, 9, 2, aux_bytes({{0, 4, 6}, {4, 4, 2}})},
                      });
}

// A .sym of a source symbol takes the symbol's section and stands for its
// entry; only an external variable's goes to the second list. Dimensions
// sit at bytes 8 to 15.
TEST(DebugDirectives, SymbolEntries) {
  AsmFixture f;
  ASSERT_EQ(0, f.assemble(" .global g, f\n"
                          " .sym arr,arr+0,52,3,20,,2,5,0,70000\n"  // 2: an array; 70000 cut to 16 bits
                          " .sym g,4,4,2,2\n"                        // the second list: at 14
                          " .sym f,0,36,2\n"                         // 4: a function, main list
                          " .sym k,9,4,13\n"                           // 6: a type definition
                          " .data\n"
                          "arr .space 20\n"
                          "g .word 0\n"
                          " .text\n"
                          "f:\n",
                          {"--s"}));
  CoffFile obj = read_object(f);
  expect_entries(obj, {
                          {2, "arr", 0, 2, 52, 3, aux_bytes({{4, 4, 20}, {8, 2, 2}, {10, 2, 5}, {14, 2, 4464}})},
                          // The value's own section number (absolute) gives way to the
                          // symbol's. Start 0, never closed; its line entry is the first
                          // of .text, at 0x8C + 22 after the raw data of .data.
                          {4, "f", 0, 1, 36, 2, aux_bytes({{8, 4, 0xA2}})},
                          {6, "k", 9, -2, 4, 13, aux_bytes({})},
                          {14, "g", 4, 2, 4, 2, aux_bytes({{4, 4, 2}})},
                      });
  // f has no line-number entries but its own; g and f are not written again.
  EXPECT_EQ(16u, obj.nsyms);
  ASSERT_EQ(1u, obj.sections[0].lines.size());
  EXPECT_EQ(4u, obj.sections[0].lines[0].addr);
  EXPECT_EQ(0, obj.sections[0].lines[0].lnno);
}

// The end-function values are kept from the last .endfunc that gave them.
TEST(DebugDirectives, EndFunctionValuesCarryOver) {
  AsmFixture f;
  ASSERT_EQ(0, f.assemble(" .sym f1,0,36,3\n .func\n .endfunc 1,5,6\n"
                          " .sym f2,0,36,3\n .func\n .endfunc ,9\n"
                          " .sym f3,0,36,3\n .func\n .endfunc\n",
                          {"--s"}));
  CoffFile obj = read_object(f);
  // Each function: its entry, .bf, .ef: 6 entries, from 2.
  uint32_t bf[] = {4, 10, 16};
  uint32_t value2[] = {5, 9, 9}, value3[] = {6, 6, 6};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const std::string& aux = obj.symbols[bf[i] + 1].raw;
    EXPECT_EQ(value2[i], le(aux, 0, 4));
    EXPECT_EQ(value3[i], le(aux, 8, 4));
    EXPECT_EQ(bf[i] + 4, le(aux, 12, 4));
  }
}

// Pass 1 runs the tag directives and .eos but writes nothing; pass 2
// starts with no structure open and an empty symbol table.
TEST(DebugDirectives, PassOneWritesNothing) {
  AsmFixture f;
  ASSERT_EQ(0, f.assemble(" .stag s,2\n .member a,0,4,8,2\n .eos\n .stag open,2\n", {"--s"}));
  EXPECT_TRUE(f.as->debug.in_structure);  // left open by the last line of pass 2
  DebugTag* s = f.as->debug.tags.table.find("s");
  ASSERT_NE(nullptr, s);
  EXPECT_TRUE(s->defined);
  EXPECT_EQ(2u, s->coff_index);
  CoffFile obj = read_object(f);
  EXPECT_EQ(".file", obj.symbols[0].name);
  EXPECT_EQ(16u, obj.nsyms);  // file, s, a, .eos, open and three sections, each with its auxiliary entry
}

// Under -c tag names fold like symbol names, so any spelling finds the tag.
TEST(DebugDirectives, TagNamesFoldUnderDashC) {
  AsmFixture f;
  ASSERT_EQ(0, f.assemble(" .sym v,0,8,1,2,Point\n .stag point,2\n .eos\n .sym w,0,8,1,2,POINT\n", {"-c", "--s"}));
  CoffFile obj = read_object(f);
  EXPECT_EQ(4u, le(obj.symbols[3].raw, 0, 4));  // fixed up
  EXPECT_EQ(4u, le(obj.symbols[9].raw, 0, 4));  // at once
}

// A run describes at most 200 functions; the 201st ends it.
TEST(DebugDirectives, TwoHundredFunctionsAtMost) {
  std::string source;
  for (int i = 0; i < 200; ++i) source += " .sym f" + std::to_string(i) + ",0,36,3\n";
  AsmFixture fits;
  EXPECT_EQ(0, fits.assemble(source, {"--s"}));
  AsmFixture over;
  EXPECT_EQ(1, over.assemble(source + " .sym f200,0,36,3\n", {"--s"}));
  EXPECT_NE(std::string::npos, over.console().find("too many function defs, Aborting\n")) << over.console();
  EXPECT_FALSE(over.host.has("t.obj"));
}

// Thousands of tags, each named by a .sym before its definition: every
// fix-up finds its tag, in time linear in the count.
TEST(DebugDirectives, ManyForwardTags) {
  const uint32_t n = 5000;
  std::string source;
  for (uint32_t i = 0; i < n; ++i) source += " .sym v" + std::to_string(i) + ",0,8,1,2,t" + std::to_string(i) + "\n";
  for (uint32_t i = 0; i < n; ++i) source += " .stag t" + std::to_string(i) + ",2\n .eos\n";
  AsmFixture f;
  ASSERT_EQ(0, f.assemble(source, {"--s"})) << f.console().substr(0, 400);
  CoffFile obj = read_object(f);
  // .sym i at 2 + 2i; tag i at 2 + 2n + 4i.
  for (uint32_t i = 0; i < n; i += 499) {
    SCOPED_TRACE(i);
    EXPECT_EQ("v" + std::to_string(i), obj.symbols[2 + 2 * i].name);
    EXPECT_EQ("t" + std::to_string(i), obj.symbols[2 + 2 * n + 4 * i].name);
    EXPECT_EQ(2 + 2 * n + 4 * i, le(obj.symbols[3 + 2 * i].raw, 0, 4));
  }
}

// Debugging directives in any order and with any operands: unbalanced
// blocks, classes that select another class rule (.sym of class 100 to
// 103, of a tag class), forward and missing tags. Each run ends with a
// status, and an object file written is one the reader accepts.
TEST(DebugDirectives, RandomDirectiveSequencesEndCleanly) {
  const char* const fragments[] = {
      " .sym ", " .member ", " .stag ", " .utag ", " .etag ", " .eos", " .func ", " .endfunc ", " .block ",
      " .endblock ", " .file ", " .line ", " nop", " .data", " .text", "\n", "\n", "\n", ",", ",", ",", "t",
      "u", "v", "f", ".bb", ".eb", ".bf", ".ef", ".eos", "long_name_here", "0", "1", "2", "3", "8", "10", "12",
      "13", "15", "36", "100", "101", "102", "103", "65535", "65536", "-1", "\"a/b.c\"", "\"\"", "t+1", "x",
  };
  std::mt19937 rng(93);
  std::uniform_int_distribution<size_t> pick(0, std::size(fragments) - 1);
  std::uniform_int_distribution<int> length(1, 300);
  int written = 0;
  for (int i = 0; i < 300; ++i) {
    std::string source;
    for (int n = length(rng); n > 0; --n) source += fragments[pick(rng)];
    SCOPED_TRACE(source);
    AsmFixture f;
    int status = f.assemble(source + "\n", {"--s"});
    ASSERT_TRUE(status == 0 || status == 1);
    if (status == 0) {
      ++written;
      CoffFile obj;
      std::string error;
      EXPECT_TRUE(read_coff(f.file("t.obj"), obj, error)) << error;
    }
  }
  EXPECT_GT(written, 0);
}

}  // namespace
