/*
 * Checks the directive table for consistency and the statement processor by its results. The table
 * tests walk directive_names() and use each number as an index into directive_table(), comparing
 * handlers and variants. The statement tests assemble a few lines in a fresh AsmFixture and then
 * look at the messages, symbols, option flags and listing the run left, so no case depends on an
 * earlier one.
 */
#include "driver/statement.h"

#include <gtest/gtest.h>

#include <set>

#include "asm_fixture.h"
#include "driver/directives.h"
#include "listing/listing_directives.h"
#include "sections/data_directives.h"
#include "symbols/symbol_directives.h"

namespace {

TEST(DirectiveTable, NamesAndNumbers) {
  std::set<std::string> names;
  std::set<int> numbers;
  for (const DirectiveName& d : directive_names()) {
    SCOPED_TRACE(d.name);
    EXPECT_TRUE(names.insert(d.name).second) << "duplicate name";
    // The tests below index directive_table() with these numbers, so a number past the end must be
    // caught here.
    EXPECT_LT(d.number, DIRECTIVE_COUNT);
    std::string upper = d.name;
    // The cast matters because std::toupper is undefined for a negative char value.
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_EQ(upper, d.name);
    EXPECT_TRUE(d.name[0] == '.' || d.name[0] == '$');
    numbers.insert(d.number);
  }
  // There are 12 more names than numbers, because some names share a number. A new directive
  // raises both counts; a new name for an old one raises just the first.
  EXPECT_EQ(90u, names.size());
  EXPECT_EQ(78u, numbers.size());
  // A slot with a handler always has a name that reaches it.
  for (int n = 0; n < DIRECTIVE_COUNT; ++n) {
    const DirectiveEntry& e = directive_table()[n];
    if (e.pass1 || e.pass2) {
      EXPECT_TRUE(numbers.count(n)) << n;
    }
  }
}

// Every named number has both handlers, except the two that have none by
// design (Statement.LabelField shows that such a name is rejected in pass 2).
TEST(DirectiveTable, NamedNumbersHaveHandlers) {
  for (const DirectiveName& d : directive_names()) {
    SCOPED_TRACE(d.name);
    const DirectiveEntry& e = directive_table()[d.number];
    bool by_design = d.number == DIR_LONG || d.number == DIR_ASECT;
    // Compared as an equality, so the test also fails when one of the two exceptions gains a
    // handler.
    EXPECT_EQ(by_design, e.pass1 == nullptr);
    EXPECT_EQ(by_design, e.pass2 == nullptr);
  }
}

// Directives that share handlers are told apart by the variant of their row.
TEST(DirectiveTable, VariantsOfSharedHandlers) {
  auto number_of = [](std::string_view name) {
    for (const DirectiveName& d : directive_names()) {
      if (name == d.name) return static_cast<int>(d.number);
    }
    return -1;
  };
  struct Case {
    const char* name;
    uint8_t variant;
  } cases[] = {
      {".BYTE", LIST_BYTE},         {".WORD", LIST_WORD},         {".INT", LIST_WORD},
      {".STRING", LIST_STRING},     {".FLOAT", TARGET_FORMAT_FLOAT}, {".DOUBLE", TARGET_FORMAT_DOUBLE},
      {".GLOBAL", GLOBAL_EITHER},   {".GLOBL", GLOBAL_EITHER},    {".REF", GLOBAL_REF},
      {".DEF", GLOBAL_DEF},         {".GLOBREG", GLOBAL_REGISTER}, {".COPY", COPY_LISTED},
      {".INCLUDE", COPY_UNLISTED},  {".EMSG", USER_ERROR},        {".WMSG", USER_WARNING},
      {".MMSG", USER_MESSAGE},      {".MLIST", SWITCH_MLIST},     {".MNOLIST", SWITCH_MNOLIST},
      {".FCLIST", SWITCH_FCLIST},   {".FCNOLIST", SWITCH_FCNOLIST}, {".SSLIST", SWITCH_SSLIST},
      {".SSNOLIST", SWITCH_SSNOLIST}, {".DRLIST", SWITCH_DRLIST}, {".DRNOLIST", SWITCH_DRNOLIST},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int n = number_of(c.name);
    // number_of returns -1 for an unknown name, which must not reach the index below.
    ASSERT_GE(n, 0);
    // The unary plus turns the uint8_t into an int, so that a failure prints a number and not a
    // character.
    EXPECT_EQ(+c.variant, +directive_table()[n].variant);
  }
  // Two rows with one pass-2 handler must differ in their variant, or the
  // handler could not tell them apart.
  const auto& t = directive_table();
  for (int a = 0; a < DIRECTIVE_COUNT; ++a) {
    for (int b = a + 1; b < DIRECTIVE_COUNT; ++b) {
      // Rows without a pass 2 handler are passed over, and so are those sharing directive_nothing,
      // which may have equal variants.
      if (!t[a].pass2 || t[a].pass2 != t[b].pass2 || t[a].pass2 == directive_nothing) continue;
      EXPECT_NE(+t[a].variant, +t[b].variant) << a << " and " << b;
    }
  }
}

TEST(Statement, LabelField) {
  struct Case {
    const char* line;
    std::vector<std::string> messages;
    const char* defined;  // a label defined by the line, or null
  } cases[] = {
      {"LOOP:", {}, "LOOP"},
      {"LOOP", {}, "LOOP"},
      {"LOOP :", {"INVALID OPCODE"}, "LOOP"},
      {".text", {}, ".text"},  // a directive name in column 1 is a label
      {"|| .end", {}, nullptr},
      {"  || .end", {}, nullptr},
      {"12 .end", {"ILLEGAL LABEL"}, nullptr},
      {"+ .end", {"ILLEGAL LABEL"}, nullptr},
      {" LOOP: .end", {"INVALID OPCODE"}, nullptr},  // not in column 1: an operation
      {"L1 .end", {}, "L1"},
      {"$1 .end", {"ILLEGAL USE OF LOCAL LABEL"}, nullptr},
      {" .END junk", {"WARNING - TRAILING OPERAND(S)"}, nullptr},
      {" .long 5", {"INVALID OPCODE"}, nullptr},
      {" .asect", {"INVALID OPCODE"}, nullptr},
      {" .emsg \"x\" extra", {"WARNING - TRAILING OPERAND(S)"}, nullptr},
      {" ,", {"INVALID OPCODE"}, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    AsmFixture f;
    f.assemble(std::string(c.line) + "\n");
    // The whole list is compared, so an extra message fails the case just as a missing one does.
    EXPECT_EQ(c.messages, f.messages());
    if (c.defined) {
      Symbol* s = f.symbol(c.defined);
      ASSERT_NE(nullptr, s);
      EXPECT_EQ(SYM_DEFINED, s->state);
    }
  }
}

TEST(Statement, OperationNamesIgnoreCase) {
  AsmFixture f;
  f.assemble(" .OpTiOn x\n .end\n", {"-q"});
  EXPECT_TRUE(f.messages().empty());
  EXPECT_TRUE(f.as->options.cross_reference);
}

TEST(Statement, LabelDefinedTwice) {
  AsmFixture f;
  f.assemble("A\nB\nA\n");
  EXPECT_EQ(std::vector<std::string>{"DUPLICATE DEFINITION"}, f.messages());
  // The source line comes before its message, because end_statement lists the statement first and
  // flushes the pending message after it.
  EXPECT_NE(std::string::npos, f.console().find("A\n\"t.asm\", line 3:  DUPLICATE DEFINITION\n"));
}

TEST(Statement, PredefinitionsAndLabels) {
  AsmFixture f;
  f.assemble("X\n", {"-dX=40"});
  EXPECT_EQ(std::vector<std::string>{"DUPLICATE DEFINITION"}, f.messages());

  struct Case {
    const char* option;
    const char* name;
    uint32_t value;
  } cases[] = {
      {"-dNAME", "NAME", 1},           {"-dNAME=12", "NAME", 12}, {"-dNAME:12", "NAME", 12},
      {"-dNAME=abc", "NAME", 1},       {"-dN=65535", "N", 0xFFFFFFFF}, {"-dN=12x", "N", 12},
      {"-dA=B=3", "A", 1},
  };
  // The value defaults to 1 when none is given or the text does not start with a number, as with
  // "abc". Reading stops at the first character that is no digit, so "12x" gives 12. The name ends
  // at the first "=", so "A=B=3" defines A with the text "B=3", hence 1. 65535 is 0xFFFF, which as
  // a signed 16-bit value is -1 and is widened to 0xFFFFFFFF.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.option);
    AsmFixture p;
    p.assemble("", {c.option, "-q"});
    Symbol* s = p.symbol(c.name);
    ASSERT_NE(nullptr, s);
    EXPECT_EQ(c.value, s->value);
    EXPECT_EQ(SYM_DEFINED, s->state);
    EXPECT_TRUE(s->flags & F_ABSOLUTE);
  }
}

TEST(Statement, CaseFolding) {
  AsmFixture sensitive;
  sensitive.assemble("Loop\nLOOP\n");
  EXPECT_TRUE(sensitive.messages().empty());
  EXPECT_NE(nullptr, sensitive.symbol("Loop"));

  AsmFixture folded;
  // With -c names are folded to upper case, so both lines define LOOP and the spelling "Loop" is
  // not in the table.
  folded.assemble("Loop\nLOOP\n", {"-c"});
  EXPECT_EQ(std::vector<std::string>{"DUPLICATE DEFINITION"}, folded.messages());
  EXPECT_NE(nullptr, folded.symbol("LOOP"));
  EXPECT_EQ(nullptr, folded.symbol("Loop"));
}

TEST(Statement, OptionDirective) {
  struct Case {
    const char* line;
    std::vector<std::string> messages;
  } cases[] = {
      {" .option a,b,d,h,w,l,m,t,f", {}},
      {" .option q", {"INVALID OPTION"}},
      {" .option ab", {"INVALID OPTION"}},
      {" .option 1", {"INVALID OPTION"}},
      {" .option", {"INVALID OPTION"}},
      {" .option a,q,b", {"INVALID OPTION"}},
      {" .option a b x", {"WARNING - TRAILING OPERAND(S)"}},
      {" .option a b", {"INVALID OPTION"}},  // the end is read as the next letter
  };
  // For "a b" two messages are raised, the trailing operand warning at b and then INVALID OPTION
  // at the end of the line, but just the later one is expected. In "a,q,b" the bad q does not stop
  // the list, and b is accepted.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    AsmFixture f;
    f.assemble(std::string(c.line) + "\n");
    EXPECT_EQ(c.messages, f.messages());
  }
  AsmFixture flags;
  // Flags add up over several directives, and the letters are accepted in either case.
  flags.assemble(" .option b,w,x\n .option T\n");
  const ListingState& l = flags.as->listing;
  EXPECT_TRUE(l.byte_one_line);
  EXPECT_TRUE(l.word_one_line);
  EXPECT_TRUE(l.string_one_line);
  EXPECT_TRUE(flags.as->options.cross_reference);
  AsmFixture cleared;
  // F comes last on purpose: it has to undo what b and m set earlier in the same list.
  cleared.assemble(" .option b,m,f\n");
  EXPECT_FALSE(cleared.as->listing.byte_one_line);
  EXPECT_FALSE(cleared.as->listing.hide_macro_lines);
}

TEST(Statement, OptionNStopsTheListing) {
  AsmFixture f;
  // A is listed before the switch takes effect. The .option line is already left out, since N also
  // cancels the listing of its own statement.
  f.assemble("A\n .option n\nB\n", {"-l"});
  std::string lst = f.file("t.lst");
  EXPECT_NE(std::string::npos, lst.find("A\n"));
  EXPECT_EQ(std::string::npos, lst.find(".option"));
  EXPECT_EQ(std::string::npos, lst.find("B\n"));
}

TEST(Statement, EndInsideCopyFileEndsThePass) {
  AsmFixture f;
  f.host.files["inc"] = "IN\n .end\nNOT_READ\n";
  // The .end stands in the copied file, yet it ends the pass: neither the rest of inc nor the line
  // after .copy in the main source is read. IN, defined before it, is kept, and the run still
  // succeeds.
  f.assemble(" .copy inc\nAFTER\n", {"-q"});
  EXPECT_NE(nullptr, f.symbol("IN"));
  EXPECT_EQ(nullptr, f.symbol("NOT_READ"));
  EXPECT_EQ(nullptr, f.symbol("AFTER"));
  EXPECT_EQ(0, f.status);
}

}  // namespace
