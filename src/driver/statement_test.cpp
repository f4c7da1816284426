#include "driver/statement.h"

#include <gtest/gtest.h>

#include <set>

#include "asm_fixture.h"
#include "cond/blocks.h"
#include "driver/directives.h"
#include "driver/statement_record.h"
#include "listing/listing_directives.h"
#include "sections/data_directives.h"
#include "source/reader.h"
#include "symbols/symbol_directives.h"

namespace {

size_t count_of(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

int number_of(std::string_view name) {
  for (const DirectiveName& d : directive_names()) {
    if (name == d.name) return static_cast<int>(d.number);
  }
  return -1;
}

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
    ASSERT_GE(n, 0);
    EXPECT_EQ(+c.variant, +directive_table()[n].variant);
  }
  // Two rows with one pass-2 handler must differ in their variant, or the
  // handler could not tell them apart.
  const auto& t = directive_table();
  for (int a = 0; a < DIRECTIVE_COUNT; ++a) {
    for (int b = a + 1; b < DIRECTIVE_COUNT; ++b) {
      if (!t[a].pass2 || t[a].pass2 != t[b].pass2 || t[a].pass2 == directive_nothing) continue;
      EXPECT_NE(+t[a].variant, +t[b].variant) << a << " and " << b;
    }
  }
}

// Each row says how its directive's line is listed: the directives that
// answer to one listing switch share the policy that names it, and every
// other directive is listed as a source line. A number no name reaches has
// no policy, as it has no handlers.
TEST(DirectiveTable, ListingPolicies) {
  std::set<int> named;
  for (const DirectiveName& d : directive_names()) named.insert(d.number);
  for (int n = 0; n < DIRECTIVE_COUNT; ++n) {
    EXPECT_EQ(named.count(n) == 1, directive_table()[n].listing != LISTING_UNSET) << n;
  }
  struct Family {
    ListingPolicy policy;
    std::vector<const char*> names;
  } families[] = {
      // The switches, the listing numbers, substitution symbols, the loop
      // directives that stop an iteration, and the error and message texts.
      {LISTED_AS_DIRECTIVE,
       {".MLIST", ".MNOLIST", ".FCLIST", ".FCNOLIST", ".SSLIST", ".SSNOLIST", ".DRLIST", ".DRNOLIST", ".LENGTH",
        ".WIDTH", ".TAB", ".ASG", "$ASG", ".EVAL", ".BREAK", ".ENDLOOP", "$ENDLOOP", ".EMSG", ".MMSG"}},
      {LISTED_AS_FALSE_COND, {".IF", "$IF", ".ELSEIF", ".ELSE", "$ELSE", ".ENDIF", "$ENDIF"}},
      {LISTED_UNDER_DRLIST, {".VAR", "$VAR"}},
      {LISTED_UNDER_OPTION_A, {".LIST", ".NOLIST"}},
      {LISTED_NEVER, {".PAGE", ".TITLE"}},
  };
  std::set<std::string> in_family;
  for (const Family& f : families) {
    for (const char* name : f.names) {
      SCOPED_TRACE(name);
      int n = number_of(name);
      ASSERT_GE(n, 0);
      EXPECT_EQ(f.policy, directive_table()[n].listing);
      in_family.insert(name);
    }
  }
  for (const DirectiveName& d : directive_names()) {
    if (!in_family.count(d.name)) {
      EXPECT_EQ(LISTED_AS_SOURCE, directive_table()[d.number].listing) << d.name;
    }
  }
}

// One line through the line-cycle pieces in pass 2, as a line of a listed
// file: the record the statement loop and the handler leave, and what the
// end of the statement then lists.
struct LineRun {
  Statement st;  ///< its operation pointed into the run, which is gone
  DirectiveNumber directive = DIR_NONE;  ///< the operation's, when a directive
  std::string listing;
};

LineRun run_line(const std::string& line, const std::string& prelude = "") {
  AsmFixture f;
  f.assemble(prelude, {"-l", "--s"});
  Assembler& as = *f.as;
  as.files.listing_stream = f.host.create_file("x.lst");
  set_source_line(as.source, line + "\n");
  reset_scanner(as);
  as.listing.listing_due = true;
  LineRun run;
  run.st = begin_statement(as);
  read_label_field(as, run.st);
  dispatch_operation(as, run.st);
  check_trailing_operands(as);
  end_statement(as, run.st);
  if (run.st.operation && run.st.operation->entry_kind == ENTRY_DIRECTIVE) run.directive = run.st.operation->directive;
  as.files.listing_stream->close();
  run.listing = f.file("x.lst");
  return run;
}

// A handler that lists its line otherwise than its row says changes the
// policy on the record, and the end of the statement lists by the record.
TEST(Statement, RecordSaysHowTheLineIsListed) {
  struct Case {
    const char* line;
    ListingPolicy listing;  ///< on the record after the handler
    bool listed;
  } cases[] = {
      {" .title \"t\"", LISTED_NEVER, false},
      {" .title t", LISTED_AS_SOURCE, true},  // to show STRING REQUIRED
      {" .page", LISTED_NEVER, false},
      {" .page x", LISTED_AS_SOURCE, true},   // a trailing operand
      {" .list", LISTED_UNDER_OPTION_A, false},
      {" .nolist x", LISTED_AS_SOURCE, false},  // listed after all, but its file no longer is
      {" .list x", LISTED_AS_SOURCE, true},
      {" .option n", LISTED_NEVER, false},
      {" .option b", LISTED_AS_SOURCE, true},
      {" .var v", LISTED_AS_SOURCE, true},  // outside an expansion: listed with its message
      {" .endloop", LISTED_AS_DIRECTIVE, true},  // a stray one keeps its row's policy
      {" .drnolist", LISTED_AS_DIRECTIVE, false},
      {" .drlist", LISTED_AS_DIRECTIVE, true},
      {" .if 1", LISTED_AS_FALSE_COND, true},
      {" .end x", LISTED_AS_SOURCE, true},
      {" .word 1", LISTED_AS_SOURCE, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    LineRun run = run_line(c.line);
    EXPECT_EQ(c.listing, run.st.listing);
    EXPECT_EQ(c.listed, run.listing.find(std::string(c.line) + "\n") != std::string::npos) << run.listing;
  }
  // Under .drnolist the stray .endloop is left out, its message not.
  LineRun hidden = run_line(" .endloop", " .drnolist\n");
  EXPECT_EQ(LISTED_AS_DIRECTIVE, hidden.st.listing);
  EXPECT_EQ(std::string::npos, hidden.listing.find(" .endloop\n"));
}

// The record carries the row's variant to the handler shared by a family:
// what the handler does differs by it alone.
TEST(Statement, RowVariantReachesTheHandler) {
  struct Case {
    const char* line;
    uint8_t variant;
    size_t bytes;         ///< emitted into .text
    const char* message;  ///< on the console, or ""
  } cases[] = {
      {" .byte 1", LIST_BYTE, 1, ""},
      {" .word 1", LIST_WORD, 2, ""},
      {" .int 1", LIST_WORD, 2, ""},
      {" .string 1", LIST_STRING, 1, ""},
      {" .float 1.0", TARGET_FORMAT_FLOAT, 4, ""},
      {" .double 1.0", TARGET_FORMAT_DOUBLE, 6, ""},
      {" .global D", GLOBAL_EITHER, 0, ""},
      {" .ref D", GLOBAL_REF, 0, "SYMBOL USED IN BOTH REF AND DEF"},
      {" .emsg \"e\"", USER_ERROR, 0, "** USER ERROR **"},
      {" .wmsg \"w\"", USER_WARNING, 0, "** USER WARNING **"},
      {" .mmsg \"m\"", USER_MESSAGE, 0, "** USER MESSAGE **"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(+c.variant, +run_line(c.line, "D\n").st.variant);
    AsmFixture f;
    f.assemble(std::string("D\n") + c.line + "\n");
    std::string hex = f.section_hex(".text");
    EXPECT_EQ(c.bytes, hex.empty() ? 0 : (hex.size() + 1) / 3);
    if (*c.message) {
      EXPECT_NE(std::string::npos, f.console().find(c.message)) << f.console();
    }
  }
  // .include differs from .copy only in its variant: its lines are not listed.
  AsmFixture copied;
  copied.host.files["inc"] = "IN_FILE\n";
  copied.assemble(" .copy inc\n .include inc\n", {"-l", "--s"});
  EXPECT_EQ(1u, count_of(copied.file("t.lst"), "IN_FILE\n"));
}

// The record of a line: its label, operation, address, form and mark.
TEST(Statement, RecordOfALine) {
  LineRun label = run_line("HERE", "HERE\n");
  EXPECT_FALSE(label.st.has_label);  // defined, and so no longer pending
  EXPECT_EQ("HERE", label.st.label_name.view());
  EXPECT_EQ(FORM_ADDRESS, label.st.form);
  EXPECT_EQ(nullptr, label.st.operation);
  LineRun local = run_line("$1 .word 2");
  EXPECT_TRUE(local.st.has_local_label);  // not defined on a directive
  EXPECT_EQ("$1", local.st.label_name.view());
  EXPECT_NE(nullptr, local.st.operation);
  EXPECT_EQ(DIR_WORD, local.directive);
  // .bss lists the address of its reservation, in .bss, not that of .text.
  LineRun reserved = run_line(" .bss V,2", " .space 6\n .bss V,2\n");
  EXPECT_EQ(2u, reserved.st.address);
  EXPECT_EQ(FORM_ADDRESS, reserved.st.form);
  LineRun spaced = run_line(" .space 2", " .space 6\n");
  EXPECT_EQ(6u, spaced.st.address);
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
