#include "sections/section.h"

#include <iterator>
#include <utility>

#include <gtest/gtest.h>

#include "asm_fixture.h"
#include "sections/emit.h"

namespace {

using Lines = std::vector<std::string>;

// The bytes a section spans. While assembling, s_size holds the section's
// end address; writing the object file (after a run without errors) turns
// it into the length.
uint32_t section_length(const AsmFixture& f, const Section& s) {
  return f.status == 0 ? s.s_size : s.s_size - s.s_paddr;
}

TEST(Sections, DefaultSectionsInOrder) {
  AsmFixture f;
  f.assemble("");
  const std::deque<Section>& all = f.as->sections.sections;
  ASSERT_EQ(3u, all.size());
  struct Expected {
    const char* name;
    uint8_t kind;
    uint16_t flags;
  } expected[] = {{".text", SECTION_TEXT, 0x0020}, {".data", SECTION_DATA, 0x0040}, {".bss", SECTION_UNINIT, 0x0080}};
  for (size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(expected[i].name);
    EXPECT_EQ(expected[i].name, section_name(all[i]));
    EXPECT_EQ(i + 1, all[i].number);
    EXPECT_EQ(expected[i].kind, all[i].kind);
    EXPECT_EQ(expected[i].flags, all[i].s_flags);
  }
}

TEST(Sections, EightCharacterIdentity) {
  AsmFixture f;
  f.assemble(
      " .sect \"abcdefghij\"\n"
      " .sect \"abcdefghXY\"\n"
      " .sect \".text\"\n"
      " .sect \".data\"\n"
      " .sect \"named\"\n"
      "u .usect named2, 4\n");
  EXPECT_EQ((Lines{"1: WARNING - SYMBOL TRUNCATED", "2: WARNING - SYMBOL TRUNCATED"}), f.messages_by_line());
  const std::deque<Section>& all = f.as->sections.sections;
  ASSERT_EQ(6u, all.size());
  EXPECT_EQ("abcdefgh", section_name(all[3]));
  EXPECT_EQ('h', all[3].s_name[7]);  // eight characters fill the field, unterminated
  EXPECT_EQ(4, all[3].number);
  EXPECT_EQ(SECTION_NAMED, all[3].kind);
  EXPECT_EQ(0x0040, all[3].s_flags);
  EXPECT_EQ("named", section_name(all[4]));
  EXPECT_EQ(5, all[4].number);
  EXPECT_EQ("named2", section_name(all[5]));
  EXPECT_EQ(SECTION_UNINIT, all[5].kind);
  EXPECT_EQ(0x0080, all[5].s_flags);
}

TEST(Sections, KindConflict) {
  AsmFixture f;
  f.assemble("u .usect \".text\", 4\n .sect \".bss\"\n");
  EXPECT_EQ((Lines{"1: CONFLICTS WITH PREVIOUS SECTION DEFINITION", "2: CONFLICTS WITH PREVIOUS SECTION DEFINITION"}),
            f.messages_by_line());
  // The reservation went to .text all the same, and the sections keep their kinds.
  EXPECT_EQ(f.section(".text"), f.symbol("u")->section);
  EXPECT_EQ(4u, f.section(".text")->s_size);
  EXPECT_EQ(SECTION_TEXT, f.section(".text")->kind);
  EXPECT_EQ(SECTION_UNINIT, f.section(".bss")->kind);
  EXPECT_EQ(3u, f.as->sections.sections.size());
}

struct OriginCase {
  const char* name;
  const char* source;
  Lines messages;
  const char* section;
  uint32_t s_paddr;
  uint32_t length;
  const char* label;
  uint32_t label_value;
};

TEST(Sections, OriginOperands) {
  const OriginCase cases[] = {
      {"odd origin", " .text 1001h\nL:\n", {"1: TARGET ADDRESS NOT WORD ALIGNED"}, ".text", 0x1002, 0, "L", 0x1002},
      {"even origin", " .data 200h\nL:\n", {}, ".data", 0x200, 0, "L", 0x200},
      {"origin of a used section", " .text 100h\n .text 200h\nL:\n", {"2: WARNING - TRAILING OPERAND(S)"}, ".text",
       0x100, 0, "L", 0x100},
      {"negative origin", " .data -2\nL:\n", {"1: ADDRESS REQUIRED"}, ".data", 0, 0, "L", 0},
      {"origin cannot wrap", " .data 0FFFFh<<16|0FFFFh\nL:\n", {"1: TARGET ADDRESS NOT WORD ALIGNED"}, ".data", 0, 0,
       "L", 0},
      {"sect origin", " .sect \"s\", 400h\nL:\n", {}, "s", 0x400, 0, "L", 0x400},
      {"sect origin missing", " .sect \"s\",\nL:\n", {"1: OPERAND MISSING"}, "s", 0, 0, "L", 0},
      {"sect not quoted", " .sect s\nL:\n", {"1: STRING REQUIRED"}, ".text", 0, 0, "L", 0},
      {"label on the directive", "L .data 300h\n", {}, ".data", 0x300, 0, "L", 0x300},
      {"usect origin", "L .usect \"u\", 10, 200h\n", {}, "u", 0x200, 10, "L", 0x200},
      {"bss origin", " .bss L, 10, 300h\n", {}, ".bss", 0x300, 10, "L", 0x300},
      {"trailing operand", " .text 100h, 5\nL:\n", {"1: WARNING - TRAILING OPERAND(S)"}, ".text", 0x100, 0, "L",
       0x100},
      {"section switch keeps counters", " .text 100h\n .data 200h\n .text\nL:\n", {}, ".text", 0x100, 0, "L",
       0x100},
  };
  for (const OriginCase& c : cases) {
    SCOPED_TRACE(c.name);
    AsmFixture f;
    f.assemble(c.source);
    EXPECT_EQ(c.messages, f.messages_by_line());
    Section* s = f.section(c.section);
    ASSERT_NE(nullptr, s);
    EXPECT_EQ(c.s_paddr, s->s_paddr);
    EXPECT_EQ(c.s_paddr, s->s_vaddr);
    EXPECT_EQ(c.length, section_length(f, *s));
    Symbol* label = f.symbol(c.label);
    ASSERT_NE(nullptr, label);
    EXPECT_EQ(c.label_value, label->value);
    EXPECT_EQ(s, label->section);
  }
}

struct ReserveCase {
  const char* name;
  const char* source;
  Lines messages;
  const char* section;
  uint32_t length;
  std::vector<std::pair<const char*, uint32_t>> symbols;  // all in `section`
};

TEST(Sections, Reservations) {
  const ReserveCase cases[] = {
      {"bss one byte", " .bss buf\n .bss next, 2\n", {}, ".bss", 3, {{"buf", 0}, {"next", 1}}},
      {"bss past 16 bits", " .bss buf\n .bss big, 0FFFFh+1\n .bss after\n", {"2: VALUE IS OUT OF RANGE"}, ".bss", 2,
       {{"buf", 0}, {"big", 1}, {"after", 1}}},
      {"bss label", "lab .bss b3, 4\n .bss b4\n", {}, ".bss", 5, {{"lab", 0}, {"b3", 0}, {"b4", 4}}},
      {"bss negative", " .bss b, -1\n .bss c\n", {"1: POSITIVE VALUE REQUIRED"}, ".bss", 1, {{"b", 0}, {"c", 0}}},
      {"bss not a symbol", " .bss 5\nx .bss y\n", {"1: SYMBOL REQUIRED"}, ".bss", 1, {{"x", 0}, {"y", 0}}},
      {"bss size missing", " .bss b,\n .bss c\n", {"1: OPERAND MISSING"}, ".bss", 1, {{"b", 0}, {"c", 0}}},
      {"bss origin when not empty", " .bss a\n .bss b, 2, 4\n", {"2: WARNING - TRAILING OPERAND(S)"}, ".bss", 3,
       {{"a", 0}, {"b", 1}}},
      {"bss size not absolute", "t: .bss b, t\n", {"1: ABSOLUTE VALUE REQUIRED"}, ".bss", 0, {{"b", 0}}},
      {"usect", "a .usect \"u\", 6\nb .usect u, 2\n", {}, "u", 8, {{"a", 0}, {"b", 6}}},
      {"usect without label", " .usect \"u\", 6\nb .usect \"u\", 2\n", {"1: LABEL REQUIRED"}, "u", 8, {{"b", 6}}},
      {"usect negative", "a .usect \"u\", -6\nb .usect \"u\", 2\n", {"1: POSITIVE VALUE REQUIRED"}, "u", 2,
       {{"a", 0}, {"b", 0}}},
      // A reservation that would carry the counter past 2^32 - 1 reserves nothing.
      {"usect past the address space", "a .usect \"u\", 0FFFFh<<16|0FFFEh\nb .usect \"u\", 2\nc .usect \"u\", 1\n",
       {"2: VALUE IS OUT OF RANGE"}, "u", 0xFFFFFFFF, {{"a", 0}, {"b", 0xFFFFFFFE}, {"c", 0xFFFFFFFE}}},
      {"bss past the address space", " .bss a, 10, 0FFFFh<<16|0FFF0h\n .bss b, 0FFh\n .bss c, 5\n",
       {"2: VALUE IS OUT OF RANGE"}, ".bss", 15, {{"a", 0xFFFFFFF0}, {"b", 0xFFFFFFFA}, {"c", 0xFFFFFFFA}}},
      // The counter may reach 2^32 - 1 but not pass it, so the byte at
      // address 2^32 - 1 cannot be reserved.
      {"bss last byte", " .bss a, 1, 0FFFFh<<16|0FFFEh\n .bss b\n .bss c\n",
       {"2: VALUE IS OUT OF RANGE", "3: VALUE IS OUT OF RANGE"}, ".bss", 1,
       {{"a", 0xFFFFFFFE}, {"b", 0xFFFFFFFF}, {"c", 0xFFFFFFFF}}},
      {"usect long name", "a .usect \"uninitialized\", 2\n", {"1: WARNING - SYMBOL TRUNCATED"}, "uninitia", 2,
       {{"a", 0}}},
      {"usect not a name", "a .usect 5, 2\n", {"1: SYMBOL REQUIRED"}, ".text", 0, {{"a", 0}}},
      {"usect junk before the size", "a .usect \"u\" 7, 2\n", {"1: SYNTAX ERROR"}, "u", 2, {{"a", 0}}},
      {"usect trailing", "a .usect \"u\", 2)\n", {"1: WARNING - TRAILING OPERAND(S)"}, "u", 2, {{"a", 0}}},
      // .usect and .bss come back to the section they left.
      {"back to the section", " .data 10h\na .usect \"u\", 2\n .bss b\nd:\n", {}, ".data", 0, {{"d", 0x10}}},
  };
  for (const ReserveCase& c : cases) {
    SCOPED_TRACE(c.name);
    AsmFixture f;
    f.assemble(c.source);
    EXPECT_EQ(c.messages, f.messages_by_line());
    Section* s = f.section(c.section);
    ASSERT_NE(nullptr, s);
    EXPECT_EQ(c.length, section_length(f, *s));
    for (const auto& [name, value] : c.symbols) {
      SCOPED_TRACE(name);
      Symbol* sym = f.symbol(name);
      ASSERT_NE(nullptr, sym);
      EXPECT_EQ(value, sym->value);
      EXPECT_EQ(s, sym->section);
    }
  }
}

TEST(Sections, SizeThroughValueLog) {
  // Pass 1 sees fwd as 0, so pass 2 must reserve 0 as well: the labels
  // after it stay where pass 1 put them.
  AsmFixture f;
  f.assemble(" .bss b, fwd\n .bss c\nfwd .set 4\n");
  EXPECT_EQ((Lines{"1: AN IDENTIFIER IN THE EXPRESSION IS INVALID"}), f.messages_by_line());
  EXPECT_EQ(0u, f.symbol("c")->value);
  EXPECT_EQ(1u, f.section(".bss")->s_size);
  EXPECT_EQ(1u, f.as->sections.value_log.size());
}

TEST(Sections, Sblock) {
  AsmFixture f;
  f.assemble(" .sect \"s\"\n .sblock \".text\", s\n .sblock .data, \"nosuch\", \".bss\"\n .sblock 5\n");
  EXPECT_EQ((Lines{"3: SECTION NOT FOUND", "4: SYMBOL REQUIRED"}), f.messages_by_line());
  EXPECT_EQ(0x1020, f.section(".text")->s_flags);
  EXPECT_EQ(0x1040, f.section("s")->s_flags);
  EXPECT_EQ(0x1040, f.section(".data")->s_flags);
  EXPECT_EQ(0x0080, f.section(".bss")->s_flags);  // the list stopped at the unknown name
}

TEST(Sections, AbsoluteMode) {
  AsmFixture f;
  f.assemble(
      " .setsect \".later\", 400h\n"
      " .setsect \".text\", 100h\n"
      "t:\n"
      " .sect \".later\"\n"
      "l:\n"
      " .data 20h\n"
      "d:\n"
      "S .setsym 30h\n",
      {"-a"});
  EXPECT_EQ((Lines{"6: WARNING - TRAILING OPERAND(S)"}), f.messages_by_line());  // no origin operands
  EXPECT_EQ(0x100u, f.symbol("t")->value);
  EXPECT_EQ(0x400u, f.symbol("l")->value);
  EXPECT_EQ(f.section(".later"), f.symbol("l")->section);
  EXPECT_EQ(0x400u, f.section(".later")->origin);
  EXPECT_EQ(0x400u, f.section(".later")->s_size);
  EXPECT_EQ(0x100u, f.section(".text")->s_size);
  EXPECT_EQ(0u, f.symbol("d")->value);
  EXPECT_EQ(nullptr, f.symbol("S"));  // .setsym names a value, it defines no label
  ASSERT_EQ(1u, f.as->sections.absolute_symbols.size());
  EXPECT_EQ(0x30u, f.as->sections.absolute_symbols[0].second);
}

TEST(Sections, AbsoluteModeDiagnostics) {
  struct Case {
    const char* source;
    std::vector<std::string> args;
    Lines messages;
  } cases[] = {
      {" .setsect \".text\", 100h\n", {}, {"1: DIRECTIVE ONLY VALID IF (-a) OPTION USED"}},
      {"S .setsym 5\n", {}, {"1: DIRECTIVE ONLY VALID IF (-a) OPTION USED"}},
      {" .setsym 5\n", {"-a"}, {"1: LABEL REQUIRED"}},
      {"S .setsym -5\n", {"-a"}, {"1: POSITIVE VALUE REQUIRED"}},
      {"t:\nS .setsym t\n", {"-a"}, {"2: ABSOLUTE VALUE REQUIRED"}},
      {" .setsect 5, 100h\n", {"-a"}, {"1: SYMBOL REQUIRED"}},
      {" .setsect \".text\"\n", {"-a"}, {"1: OPERAND MISSING"}},
      {" .setsect \".text\", -2\n", {"-a"}, {"1: POSITIVE VALUE REQUIRED"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    AsmFixture f;
    f.assemble(c.source, c.args);
    EXPECT_EQ(c.messages, f.messages_by_line());
  }
}

// Emission, alignment and .field words, driven directly in pass 2 at the
// end of an assembly whose .text starts at 1000h.
TEST(Sections, EmitAlignAndFieldWords) {
  AsmFixture f;
  f.assemble(" .text 1000h\n .nosuch\n");  // the error keeps the object writer away
  ASSERT_EQ(1, f.status);
  Assembler& as = *f.as;
  Section* text = f.section(".text");
  ASSERT_EQ(text, as.sections.current_section);
  emit_byte(as, 0x12);
  align_even(as);  // pads with a zero byte
  align_even(as);  // already even
  emit_word(as, 0xBEEF);
  text->field_word = 0x15;
  text->field_bits = 5;
  flush_field(as);  // up to 8 bits: one byte
  text->field_word = 0x0ABC;
  text->field_bits = 12;
  align_even(as);  // flushes the word first, then pads
  const uint8_t expected[] = {0x12, 0x00, 0xEF, 0xBE, 0x15, 0xBC, 0x0A, 0x00};
  for (uint32_t i = 0; i < sizeof expected; ++i) EXPECT_EQ(expected[i], section_byte(as, 0x1000 + i)) << i;
  EXPECT_EQ(0x1008u, as.sections.location_counter);
  EXPECT_EQ(0, text->field_bits);
  EXPECT_EQ(0, section_byte(as, 0x0FFF));
  EXPECT_EQ(0, section_byte(as, 0x1008));

  // Pass 1 only counts.
  as.pass.pass_one = true;
  text->field_bits = 9;
  flush_field(as);
  emit_byte(as, 1);
  align_even(as);
  EXPECT_EQ(0x100Cu, as.sections.location_counter);
  EXPECT_EQ(0, section_byte(as, 0x1008));  // nothing was kept
}

TEST(Sections, FinishingEmitsPendingFieldsInTheirOwnSections) {
  AsmFixture f;
  // The error keeps the object writer away, so the sections stay as pass 2 left them.
  f.assemble(" .data 20h\n .text 20h\n .nosuch\n");
  ASSERT_EQ(1, f.status);
  Assembler& as = *f.as;
  Section* data = f.section(".data");
  Section* text = f.section(".text");
  data->field_word = 0x7F;
  data->field_bits = 7;
  f.section(".bss")->field_bits = 3;  // uninitialized sections are not finished
  finish_sections(as);
  EXPECT_EQ(0x21u, data->s_size);
  EXPECT_EQ(0x20u, text->s_size);
  EXPECT_EQ(text, as.sections.current_section);
  EXPECT_EQ(0, section_byte(as, 0x20));
  EXPECT_EQ(3, f.section(".bss")->field_bits);
  as.sections.current_section = data;
  EXPECT_EQ(0x7F, section_byte(as, 0x20));
}

TEST(Sections, LeavingASectionSavesItsCounts) {
  AsmFixture f;
  f.assemble("lab:\n .data 10h\n .word lab, lab\n .text\n .nosuch\n");  // the error keeps the object writer away
  ASSERT_EQ(1, f.status);
  Section* data = f.section(".data");
  EXPECT_EQ(0x14u, data->s_size);
  EXPECT_EQ(2, data->s_nreloc);
  EXPECT_EQ(0, f.section(".text")->s_nreloc);
}

// Pass 2 reads each entry where the same kind of statement logged it; an
// entry read past the end or by another kind of statement is none.
TEST(ValueLog, ReplaysInPassOneOrder) {
  ValueLog log;
  EXPECT_FALSE(log.next_logged_value(LOG_SPACE));  // nothing logged
  for (uint32_t v : {5u, 0u, 0xFFFFFFFFu}) log.log_value(v, LOG_SPACE);
  log.log_value(7, LOG_CONDITION);
  log.rewind();
  EXPECT_EQ(5u, log.next_logged_value(LOG_SPACE));
  EXPECT_EQ(0u, log.next_logged_value(LOG_SPACE));
  EXPECT_EQ(0xFFFFFFFFu, log.next_logged_value(LOG_SPACE));
  EXPECT_FALSE(log.next_logged_value(LOG_SPACE));  // a condition's entry
  EXPECT_FALSE(log.next_logged_value(LOG_CONDITION));  // past the end
}

// Small values share their entry's byte and larger ones are kept beside it;
// a read of the wrong kind still steps over its value, so the entries after
// it read back as logged. A look at the next entry reads it as the read
// would, without moving on.
TEST(ValueLog, SmallAndLargeValuesStayInStep) {
  const std::pair<uint32_t, LogKind> logged[] = {
      {0, LOG_INSTRUCTION_SIZE}, {15, LOG_CONDITION},  {16, LOG_SPACE},     {0xFFFFFFFFu, LOG_EVAL},
      {6, LOG_INSTRUCTION_SIZE}, {1000, LOG_LOOP_COUNT}, {1, LOG_SYMBOL_TEST}, {70000, LOG_MEMBER_COUNT},
  };
  ValueLog log;
  for (auto [v, kind] : logged) log.log_value(v, kind);
  EXPECT_EQ(std::size(logged), log.size());
  // Each entry read by a statement of another kind first, then all in order.
  for (size_t wrong = 0; wrong < std::size(logged); ++wrong) {
    log.rewind();
    for (size_t i = 0; i < std::size(logged); ++i) {
      auto [v, kind] = logged[i];
      if (i == wrong) {
        LogKind other = kind == LOG_SPACE ? LOG_EVAL : LOG_SPACE;
        EXPECT_FALSE(log.peek_logged_value(other)) << i;
        EXPECT_FALSE(log.next_logged_value(other)) << i;
      } else {
        EXPECT_EQ(v, log.peek_logged_value(kind)) << "entry " << i << ", wrong read at " << wrong;
        EXPECT_EQ(v, log.next_logged_value(kind)) << "entry " << i << ", wrong read at " << wrong;
      }
    }
  }
  // Logging after a rewind replaces what followed the point logged at.
  log.rewind();
  EXPECT_EQ(0u, log.next_logged_value(LOG_INSTRUCTION_SIZE));
  EXPECT_EQ(15u, log.next_logged_value(LOG_CONDITION));
  log.log_value(123456, LOG_SPACE);
  log.log_value(2, LOG_INSTRUCTION_SIZE);
  EXPECT_EQ(4u, log.size());
  log.rewind();
  EXPECT_EQ(0u, log.next_logged_value(LOG_INSTRUCTION_SIZE));
  EXPECT_EQ(15u, log.next_logged_value(LOG_CONDITION));
  EXPECT_EQ(123456u, log.next_logged_value(LOG_SPACE));
  EXPECT_EQ(2u, log.next_logged_value(LOG_INSTRUCTION_SIZE));
  EXPECT_FALSE(log.peek_logged_value(LOG_INSTRUCTION_SIZE));
  EXPECT_FALSE(log.next_logged_value(LOG_INSTRUCTION_SIZE));
}

TEST(ValueLog, CheckedSizeValue) {
  AsmFixture f;
  f.assemble("");
  Assembler& as = *f.as;
  as.pass.pass_one = true;
  ExprValue logged;
  logged.value = 7;
  checked_size_value(as, logged, LOG_SPACE);
  ExprValue second;
  second.value = 9;
  checked_size_value(as, second, LOG_SPACE);
  as.pass.pass_one = false;
  as.sections.value_log.rewind();

  ExprValue changed;
  changed.value = 8;
  as.diag.pending = false;
  checked_size_value(as, changed, LOG_SPACE);
  EXPECT_EQ(7u, changed.value);  // pass 2 takes pass 1's value
  EXPECT_EQ(MSG_EXPR_CHANGED_VALUES_DUE_TO_JUMP_EXPANSION, as.diag.pending_code);

  ExprValue relocatable;
  relocatable.value = 9;
  relocatable.kind = EXPR_RELOC;
  as.diag.pending = false;
  checked_size_value(as, relocatable, LOG_SPACE);
  EXPECT_EQ(MSG_ABSOLUTE_VALUE_REQUIRED, as.diag.pending_code);
  EXPECT_EQ(9u, relocatable.value);
}

}  // namespace
