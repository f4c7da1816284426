#include "symbols/local_labels.h"

#include <gtest/gtest.h>

#include "asm_fixture.h"

namespace {

using Lines = std::vector<std::string>;

// Drives the local-label operations as the statement loop would, with the
// location counter and the section set by each step.
struct Script {
  AsmFixture f;
  Assembler* as = nullptr;

  Script() {
    f.assemble("");
    as = f.as.get();
  }
  void at(const char* section, uint32_t lc) {
    as->sections.current_section = f.section(section);
    as->sections.location_counter = lc;
  }
  void pass(bool one) {
    as->pass.pass_one = one;
    as->diag.pending = false;
  }
  // The diagnostic of one pass-2 operation, or 0.
  uint16_t message() {
    uint16_t code = as->diag.pending ? as->diag.pending_code : 0;
    as->diag.pending = false;
    return code;
  }
};

TEST(LocalLabels, BlocksDecideWhichDefinitionIsMeant) {
  Script s;
  s.pass(true);
  s.at(".text", 0);
  s.as->local_labels.current_block_start = 0;
  define_local_label(*s.as, 1);  // $1 at 0
  s.at(".text", 4);
  define_local_label(*s.as, 2);  // $2 at 4
  s.at(".text", 8);
  close_local_block(*s.as);      // block [0, 8)
  define_local_label(*s.as, 1);  // $1 at 8
  s.at(".text", 12);
  close_local_block(*s.as);  // block [8, 12)

  s.pass(false);
  struct Ref {
    uint32_t lc;
    int digit;
    uint32_t value;
    uint16_t message;
  } refs[] = {
      {0, 1, 0, 0},    {2, 1, 0, 0},    {7, 2, 4, 0},  // earlier or later in the block
      {8, 1, 8, 0},    {11, 1, 8, 0},   {9, 2, 0, MSG_LOCAL_LABEL_NOT_DEFINED_IN_BLOCK},
      {12, 1, 0, MSG_LOCAL_LABEL_NOT_DEFINED_IN_BLOCK},  // past the last block
      {2, 3, 0, MSG_LOCAL_LABEL_NOT_DEFINED_IN_BLOCK},
  };
  for (const Ref& r : refs) {
    SCOPED_TRACE(r.lc);
    s.at(".text", r.lc);
    EXPECT_EQ(r.value, local_label_value(*s.as, r.digit));
    EXPECT_EQ(r.message, s.message());
  }
  // The same addresses in another section see none of them.
  s.at(".data", 2);
  EXPECT_EQ(0u, local_label_value(*s.as, 1));
  EXPECT_EQ(MSG_LOCAL_LABEL_NOT_DEFINED_IN_BLOCK, s.message());
  // Pass 1 reads every local label as 0.
  s.pass(true);
  s.at(".text", 2);
  EXPECT_EQ(0u, local_label_value(*s.as, 2));
}

// Blocks that overlap (the location counter moved back): the newest block
// that holds the address decides, wherever the blocks begin and end.
TEST(LocalLabels, NewestOverlappingBlockWins) {
  Script s;
  s.pass(true);
  struct Block {
    uint32_t start, label, end;
  } blocks[] = {{0, 0, 10}, {4, 4, 20}, {2, 2, 6}, {30, 32, 40}};
  for (const Block& b : blocks) {
    s.as->local_labels.current_block_start = b.start;
    s.at(".text", b.label);
    define_local_label(*s.as, 1);
    s.at(".text", b.end);
    close_local_block(*s.as);
  }
  s.pass(false);
  struct Ref {
    uint32_t lc, value;
    uint16_t message;
  } refs[] = {
      {0, 0, 0},  {1, 0, 0},  {2, 2, 0},   {5, 2, 0},  {6, 4, 0},   {9, 4, 0},
      {19, 4, 0}, {30, 32, 0}, {39, 32, 0}, {20, 0, MSG_LOCAL_LABEL_NOT_DEFINED_IN_BLOCK},
      {25, 0, MSG_LOCAL_LABEL_NOT_DEFINED_IN_BLOCK}, {40, 0, MSG_LOCAL_LABEL_NOT_DEFINED_IN_BLOCK},
  };
  for (const Ref& r : refs) {
    SCOPED_TRACE(r.lc);
    s.at(".text", r.lc);
    EXPECT_EQ(r.value, local_label_value(*s.as, 1));
    EXPECT_EQ(r.message, s.message());
  }
}

// Records of several sections interleaved in one list, the blocks of each
// overlapping: each section's addresses see only that section's records,
// and among them the newest block that holds the address.
TEST(LocalLabels, InterleavedSectionsKeepTheirOwnBlocks) {
  Script s;
  s.pass(true);
  struct Block {
    const char* section;
    uint32_t start, label, end;
  } blocks[] = {
      {".text", 0, 2, 10}, {".data", 0, 4, 10}, {".text", 4, 6, 8}, {".data", 2, 3, 6}, {".text", 20, 20, 30},
  };
  for (const Block& b : blocks) {
    s.as->local_labels.current_block_start = b.start;
    s.at(b.section, b.label);
    define_local_label(*s.as, 1);
    s.at(b.section, b.end);
    close_local_block(*s.as);
  }
  s.pass(false);
  struct Ref {
    const char* section;
    uint32_t lc, value;
    uint16_t message;
  } refs[] = {
      {".text", 1, 2, 0},   {".text", 5, 6, 0},  {".text", 9, 2, 0}, {".text", 25, 20, 0},
      {".data", 1, 4, 0},   {".data", 2, 3, 0},  {".data", 7, 4, 0},
      {".text", 15, 0, MSG_LOCAL_LABEL_NOT_DEFINED_IN_BLOCK},
      {".data", 25, 0, MSG_LOCAL_LABEL_NOT_DEFINED_IN_BLOCK},
  };
  for (const Ref& r : refs) {
    SCOPED_TRACE(std::string(r.section) + " " + std::to_string(r.lc));
    s.at(r.section, r.lc);
    EXPECT_EQ(r.value, local_label_value(*s.as, 1));
    EXPECT_EQ(r.message, s.message());
  }
}

TEST(LocalLabels, PassTwoChecksDefinitions) {
  Script s;
  s.pass(true);
  s.as->local_labels.current_block_start = 0;
  s.at(".text", 0);
  define_local_label(*s.as, 1);
  s.at(".text", 2);
  define_local_label(*s.as, 1);  // a second $1 in the block [0, 4)
  s.at(".text", 4);
  close_local_block(*s.as);
  define_local_label(*s.as, 5);  // an empty block [4, 4) holding two $5
  define_local_label(*s.as, 5);
  close_local_block(*s.as);

  s.pass(false);
  s.at(".text", 0);
  define_local_label(*s.as, 1);
  EXPECT_EQ(0, s.message());
  s.at(".text", 2);
  define_local_label(*s.as, 1);
  EXPECT_EQ(MSG_LOCAL_LABEL_MULTIPLY_DEFINED_IN_BLOCK, s.message());
  s.at(".text", 4);
  define_local_label(*s.as, 5);
  EXPECT_EQ(0, s.message());  // nothing can refer into an empty block
  s.at(".text", 6);
  define_local_label(*s.as, 1);  // pass 1 had no $1 here
  EXPECT_EQ(MSG_PASS1_PASS2_OPERAND_CONFLICT, s.message());
  s.at(".data", 0);
  define_local_label(*s.as, 1);
  EXPECT_EQ(MSG_PASS1_PASS2_OPERAND_CONFLICT, s.message());
}

TEST(LocalLabels, SectionDirectivesEndBlocks) {
  AsmFixture f;
  f.assemble(
      " .text 100h\n"
      "$1:\n"
      " .data 200h\n"  // ends the block of .text at 100h
      "$1\n"
      " .bss b, 4\n"  // .bss and .usect do not end a block
      "u .usect \"u\", 2\n"
      " .newblock\n"
      "$1:\n"
      " .sect \"s\"\n"
      "$2\n");
  EXPECT_TRUE(f.messages().empty()) << f.console();
  const std::vector<LocalLabel>& ones = f.as->local_labels.lists[1];
  ASSERT_EQ(3u, ones.size());
  EXPECT_EQ(f.section(".text")->number, ones[0].section_number);
  EXPECT_EQ(0x100u, ones[0].value);
  EXPECT_EQ(0x100u, ones[0].block_start);
  EXPECT_EQ(0x100u, ones[0].block_end);
  EXPECT_EQ(f.section(".data")->number, ones[1].section_number);
  EXPECT_EQ(0x200u, ones[1].block_start);
  EXPECT_EQ(0x200u, ones[1].block_end);
  EXPECT_EQ(0x200u, ones[2].block_start);
  const std::vector<LocalLabel>& twos = f.as->local_labels.lists[2];
  ASSERT_EQ(1u, twos.size());
  EXPECT_EQ(f.section("s")->number, twos[0].section_number);
  // Local labels never enter the symbol table.
  EXPECT_EQ(nullptr, f.symbol("$1"));
}

TEST(LocalLabels, SourceDiagnostics) {
  struct Case {
    const char* source;
    Lines messages;
  } cases[] = {
      {"$1 .newblock\n", {"1: ILLEGAL USE OF LOCAL LABEL"}},
      {"$1 .bss b\n", {"1: ILLEGAL USE OF LOCAL LABEL"}},
      {"x .set $3\n", {"1: LOCAL LABEL NOT DEFINED IN BLOCK"}},
      {"$1:\n$1:\n", {}},  // an empty block: no code lies between them
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    AsmFixture f;
    f.assemble(c.source);
    EXPECT_EQ(c.messages, f.messages_by_line());
  }
  AsmFixture f;
  f.assemble("$1 .bss b\n");
  EXPECT_TRUE(f.as->local_labels.lists[1].empty());
  EXPECT_EQ(0u, f.symbol("b")->value);
}

}  // namespace

namespace {

// The first `count` words of .text, as the run left them.
std::vector<uint16_t> text_words(const AsmFixture& f, size_t count) {
  const RawData& raw = f.section(".text")->object.raw;
  std::vector<uint16_t> out;
  for (size_t i = 0; i < count; ++i) {
    out.push_back(static_cast<uint16_t>(raw.byte_at(2 * i) | raw.byte_at(2 * i + 1) << 8));
  }
  return out;
}

TEST(LocalLabels, ReferencesResolveInTheirOwnBlock) {
  AsmFixture f;
  f.assemble(
      " .word $3\n"  // 0: a definition later in the block
      "$1:\n"
      " .word $1\n"  // 2
      " .bss b, 2\n"  // does not end the block
      "u .usect \"u\", 2\n"
      " .word $1\n"  // 4
      "$3:\n"
      " .word $3\n"  // 6
      " .newblock\n"
      "$1:\n"
      " .word $1\n"  // 8: the new block's $1
      " .word $1\n");  // 10
  EXPECT_TRUE(f.messages().empty()) << f.console();
  EXPECT_EQ((std::vector<uint16_t>{6, 2, 2, 6, 8, 8}), text_words(f, 6));
}

TEST(LocalLabels, BlockDiagnosticsWithCode) {
  struct Case {
    const char* source;
    Lines messages;
  } cases[] = {
      {"$1:\n .word 0\n$1:\n .word 0\n", {"3: LOCAL LABEL MULTIPLY DEFINED IN BLOCK"}},
      {"$1:\n .word 0\n .newblock\n$1:\n .word 0\n", {}},
      {"$1:\n .word 0\n .word $2\n", {"3: LOCAL LABEL NOT DEFINED IN BLOCK"}},
      // A change of section ends the block, also when coming back.
      {"$1:\n .word 0\n .data\n .word $1\n .text\n .word $1\n",
       {"4: LOCAL LABEL NOT DEFINED IN BLOCK", "6: LOCAL LABEL NOT DEFINED IN BLOCK"}},
      {"$1:\n .word 0\n .sect \"s\"\n .word $1\n", {"4: LOCAL LABEL NOT DEFINED IN BLOCK"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    AsmFixture f;
    f.assemble(c.source);
    EXPECT_EQ(c.messages, f.messages_by_line());
  }
}

}  // namespace
