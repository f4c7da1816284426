#include "source/subst.h"

#include <gtest/gtest.h>

#include <random>
#include <set>

#include "asm_fixture.h"
#include "driver/statement.h"

namespace {

// The string of a substitution symbol at the end of the run, or "<none>".
std::string subst_string(const AsmFixture& f, const std::string& name) {
  const SubstSymbol* s = lookup_subst(*f.as, name);
  return s ? subst_value(*s) : "<none>";
}

// S1 expands to S2, ..., the last one to 5.
std::string chain(int length) {
  std::string s;
  for (int i = 1; i < length; ++i) s += " .asg S" + std::to_string(i + 1) + ", S" + std::to_string(i) + "\n";
  return s + " .asg 5, S" + std::to_string(length) + "\n";
}

// Identifiers that name substitution symbols are read as their strings,
// anywhere a token is read; the source is assembled into .data.
TEST(Subst, TokenSubstitution) {
  struct Case {
    std::string source;
    const char* bytes;
    std::vector<std::string> messages;
  } cases[] = {
      {" .asg \"1+2\", X\n .word X*2", "05 00", {}},  // the tokens 1+2*2
      {" .asg 7, X\n .asg X, Y\n .word Y", "07 00", {}},
      {" .asg \".word\", W\n W 7", "07 00", {}},  // in the operation field
      {" .byte 9,9\n .asg LBL, L\nL .word 1\n .word LBL", "09 09 01 00 02 00", {}},  // a column-1 label
      {"A .set 3\n .asg A, A\n .word A+1", "04 00", {}},  // replaced once, the inner A stays A
      {"a .set 7\n .asg b, a\n .asg a, b\n .word a", "07 00", {}},  // a -> b -> a stops at a
      {chain(10) + " .word S1", "05 00", {}},
      {chain(11) + " .word S1", "00 00", {"SUBSTITUTION SYMBOL STACK OVERFLOW"}},
      {" .asg \"Z\", X\n .string \"X\"", "58", {}},        // not inside strings
      {" .asg 5, .data\n .data\n .word 1", "01 00", {}},  // nor names that start with "."
      {" .asg 6, $X\n .word $X", "06 00", {}},
      {" .asg \"1 ; 2\", S\n .word S, 5", "01 00", {}},  // a ";" in the string ends the statement
      {" .asg \"\", E\n .word E 7", "07 00", {}},
      {" .asg 1, X\n .word X.5", "00 00", {"EXPRESSION NOT TERMINATED PROPERLY"}},  // no 1.5: the end reads as a blank
      {" .word X\n .asg 5, X\n .word X", "00 00 05 00", {"AN IDENTIFIER IN THE EXPRESSION IS INVALID"}},
      {" .asg 2, N\n .eval N*N+1, N\n .eval N+1, N\n .word N", "06 00", {}},
      {" .asg R5, REG\n .text\n MOV REG,R6", "", {}},
      // A replacement is tokenized as if it stood in the name's place: a
      // name in column 1 gives a label field, one after a blank does not.
      {" .byte 9\n .asg \"LBL .word LBL\", LINE\nLINE", "09 00 02 00", {}},
      {" .asg \"LBL .word 1\", LINE\n LINE", "", {"INVALID OPCODE"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    AsmFixture f;
    f.assemble(" .data\n" + c.source + "\n");
    EXPECT_EQ(c.messages, f.messages());
    EXPECT_EQ(c.bytes, f.section_hex(".data"));
  }
  AsmFixture f;
  f.assemble(" .asg R5, REG\n MOV REG,R6\n");
  EXPECT_EQ("06 45", f.section_hex(".text"));
}

// What .asg and .eval assign, and their errors.
TEST(Subst, AsgAndEval) {
  struct Case {
    const char* source;
    const char* name;
    const char* string;  ///< "<none>": nothing assigned
    std::vector<std::string> messages;
  } cases[] = {
      {" .asg abc ,Q", "Q", "abc ", {}},  // unquoted: up to the comma, blanks kept
      {" .asg \"a,b\", Q", "Q", "a,b", {}},
      {" .asg \"a;b\", Q", "Q", "a;b", {}},
      {" .asg , Q", "Q", "", {}},
      {" .asg v, X\n .asg w, X", "X", "w", {}},
      {" .asg \"x\" Y Z", "Z", "x", {"COMMA MISSING"}},  // the token in the comma's place is passed over
      {" .asg \"x\" Y Z", "Y", "<none>", {"COMMA MISSING"}},
      {" .asg a;b, Q", "Q", "<none>", {"COMMA MISSING"}},
      {" .asg \"x\", 5", "5", "<none>", {"SYMBOL REQUIRED"}},
      {" .asg \"x\", $1", "$1", "<none>", {"SYMBOL REQUIRED"}},
      {" .asg \"x\", X.L", "X", "x", {"WARNING - TRAILING OPERAND(S)"}},  // a qualifier only in an expansion
      {" .eval ~0, M", "M", "-1", {}},
      {" .eval 0FFFFh<<16, M", "M", "-65536", {}},
      {" .eval 10/3, M", "M", "3", {}},
      {" .eval [8000h,0], M", "M", "-2147483648", {}},
      {" .eval 1+2, M", "M", "3", {}},
      {" .eval 1.5, M", "M", "", {"FLOATING POINT EXPRESSION NOT ALLOWED"}},
      {" .eval later, M\nlater .set 1", "M", "", {"AN IDENTIFIER IN THE EXPRESSION IS INVALID"}},
      {" .eval *, M", "M", "<none>", {"A COMPONENT OF THE EXPRESSION IS INVALID"}},  // stops on the "*"
      {" .eval 1 M", "M", "<none>", {"EXPRESSION NOT TERMINATED PROPERLY"}},
      {" .eval 1; M", "M", "<none>", {"COMMA MISSING"}},
      {" .eval 1, 2", "2", "<none>", {"SYMBOL REQUIRED"}},
      {" .eval 1, M N", "M", "1", {"WARNING - TRAILING OPERAND(S)"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    AsmFixture f;
    f.assemble(std::string(c.source) + "\n");
    EXPECT_EQ(c.messages, f.messages());
    EXPECT_EQ(c.string, subst_string(f, c.name));
  }
}

// Names are folded to upper case under -c, both where they are assigned
// and where they are used; otherwise case tells them apart.
TEST(Subst, CaseFolding) {
  const std::string source = " .data\n .asg 5, val\n .word VAL, Val, val\n";
  AsmFixture folded;
  folded.assemble(source, {"-c"});
  EXPECT_EQ("05 00 05 00 05 00", folded.section_hex(".data"));
  EXPECT_TRUE(folded.messages().empty());
  EXPECT_EQ("5", subst_string(folded, "val"));
  EXPECT_NE(nullptr, folded.as->subst.table.find("VAL"));
  AsmFixture exact;
  exact.assemble(source);
  EXPECT_EQ("00 00 00 00 05 00", exact.section_hex(".data"));
  EXPECT_EQ(std::vector<std::string>{"AN IDENTIFIER IN THE EXPRESSION IS INVALID"}, exact.messages());
  EXPECT_EQ("<none>", subst_string(exact, "VAL"));
}

// A .copy or .include name that is a substitution symbol is read from the
// symbol's string, quoted or not, through chains of symbols.
TEST(Subst, CopyFileNames) {
  struct Case {
    const char* source;
    const char* bytes;
    std::vector<std::string> messages;
  } cases[] = {
      {" .asg inc.asm, F\n .copy F", "05 00", {}},
      {" .asg inc.asm, F\n .include F;comment", "05 00", {}},
      {" .asg \"\"\"inc.asm\"\"\", F\n .copy F", "05 00", {}},
      {" .asg inc.asm, G\n .asg G, F\n .copy F", "05 00", {}},
      {" .asg \"\", F\n .copy F", "", {"COPY FILE OPEN ERROR"}},
      {" .asg K, K\n .copy K", "", {"COPY FILE OPEN ERROR"}},  // the name stays K
      {" .asg inc.asm, F\n .copy F x", "05 00", {"WARNING - TRAILING OPERAND(S)"}},
      {" .asg \"inc.asm x\", F\n .copy F", "05 00", {"WARNING - TRAILING OPERAND(S)"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    AsmFixture f;
    f.host.files["inc.asm"] = " .word 5\n";
    f.assemble(std::string(" .data\n") + c.source + "\n");
    EXPECT_EQ(c.messages, f.messages());
    EXPECT_EQ(c.bytes, f.section_hex(".data"));
  }
}

// Strings whose names expand to lines of names multiply at each level (60
// to the power of 9 here); a line stops substituting after a fixed number
// of replacements, and the next line starts afresh.
TEST(Subst, ExpansionIsBoundedPerLine) {
  std::string source;
  for (char level = 'A'; level <= 'I'; ++level) {
    std::string sum;
    std::string term = level == 'I' ? "1" : std::string(1, static_cast<char>(level + 1));
    for (int i = 0; i < 60; ++i) sum += (i ? "+" : "") + term;
    source += " .asg \"" + sum + "\", " + std::string(1, level) + "\n";
  }
  source += " .word A\n .word 1\n";
  AsmFixture f;
  f.assemble(" .data\n" + source);
  std::vector<std::string> messages = f.messages();
  ASSERT_EQ(1u, messages.size());
  EXPECT_EQ("SUBSTITUTION SYMBOL STACK OVERFLOW", messages[0]);
  std::string data = f.section_hex(".data");
  ASSERT_EQ(11u, data.size());  // four bytes
  EXPECT_EQ("01 00", data.substr(6));
}

// A fixture in the state of an expansion at level 0 in pass 2, after an
// empty run, for the operations macro expansion calls. Substitution is on,
// as parameter binding leaves it.
struct Expansion {
  AsmFixture f;
  Assembler* as = nullptr;
  explicit Expansion(std::vector<std::string> args = {}) {
    f.assemble("", std::move(args));
    as = f.as.get();
    as->pass.pass_one = false;
    as->macro.macro_depth = 0;
    as->scan.subst_suppressed = false;
    begin_local_substs(*as, 0);
  }
  // Forced substitution of one line (without its line feed).
  std::string expand(const std::string& line) {
    set_source_line(as->source, line + "\n");
    reset_scanner(*as);
    as->subst.line_substituted = false;
    as->diag.pending = false;
    std::string out(expand_line(*as));
    return out.substr(0, out.size() - 1);
  }
  std::string value(const std::string& name) {
    const SubstSymbol* s = lookup_subst(*as, name);
    return s ? subst_value(*s) : "<none>";
  }
  uint16_t message() {
    uint16_t code = as->diag.pending ? as->diag.pending_code : 0;
    as->diag.pending = false;
    return code;
  }
};

TEST(Subst, ForcedSubstitution) {
  Expansion x;
  Assembler& as = *x.as;
  define_local_subst(as, "P", "ABC", false);
  define_local_subst(as, "N", "2", false);
  define_local_subst(as, "E", "", false);
  define_local_subst(as, "R", "x:P:y", false);
  define_local_subst(as, "NAME_OF_THIRTY_TWO_CHARACTERS_AB", "32", false);
  const std::string wide(150, 'w');
  define_local_subst(as, "W", wide, false);
  struct Case {
    std::string line;
    std::string expected;
  } cases[] = {
      {":P:", "ABC"},
      {":P.L:", "3"},
      {":P.sl:", "3"},
      {":P.S:", "ABC"},
      {":P.A:", "ABC"},
      {":P(2):", "B"},
      {":P(2,5):", "BC"},
      {":P(3,1):", "C"},
      {":P(0):", ""},
      {":P(4):", ""},
      {":P(1,0):", ""},
      {":P(1,-1):", ""},
      {":P ( 2 , 1 ) :", "B"},
      {":P(N):", "B"},  // bounds are expressions, substitution symbols included
      {":P(N+1,N-1):", "C"},
      {":E.L:", "0"},
      {":R:", "xABCy"},  // a replacement is scanned again
      {"L:P:X", "LABCX"},
      {" .string \":P:\" ; :P:", " .string \"ABC\" ; ABC"},
      {"::P:", ":ABC"},
      {":Q::P:", ":Q:ABC"},
      {":NAME_OF_THIRTY_TWO_CHARACTERS_AB:", "32"},
      {std::string(100, 'x') + ":W(1):", std::string(100, 'x') + "w"},  // the built line decides the limit
      // Left as written:
      {":Q:", ":Q:"},
      {":Q:P:", ":Q:P:"},
      {":P", ":P"},
      {":P x:", ":P x:"},
      {":P.:", ":P.:"},
      {":P.X:", ":P.X:"},
      {":P.LLL:", ":P.LLL:"},
      {":P.L(1):", ":P.L(1):"},
      {":P(UNDEFINED_NAME):", ":P(UNDEFINED_NAME):"},
      {":P(1,2,3):", ":P(1,2,3):"},
      {":P(1", ":P(1"},
      {":P(1.5):", ":P(1.5):"},
      {":NAME_OF_THIRTY_TWO_CHARACTERS_ABC:", ":NAME_OF_THIRTY_TWO_CHARACTERS_ABC:"},
      {std::string(195, 'x') + ":P:", std::string(195, 'x') + "ABC"},  // 199 characters with the line feed
      {std::string(196, 'x') + ":P:", std::string(196, 'x') + ":P:"},  // 200 would not fit
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(c.expected, x.expand(c.line));
    EXPECT_EQ(c.expected != c.line, as.subst.line_substituted);
    x.message();
  }
  // At most ten substitutions a line.
  std::string eleven;
  for (int i = 0; i < 11; ++i) eleven += ":P:";
  std::string ten_done;
  for (int i = 0; i < 10; ++i) ten_done += "ABC";
  EXPECT_EQ(ten_done + ":P:", x.expand(eleven));
  // Lines longer than any source line: the length form of an empty string
  // adds one character more than the string has, which the limit counts.
  EXPECT_EQ(std::string(197, 'x') + "0", x.expand(std::string(197, 'x') + ":E.L:"));
  EXPECT_EQ(std::string(198, 'x') + ":E.L:", x.expand(std::string(198, 'x') + ":E.L:"));
  // A bound that cannot be evaluated reports, and the form stays.
  x.expand(":P(UNDEFINED_NAME):");
  EXPECT_EQ(MSG_AN_IDENTIFIER_IN_THE_EXPRESSION_IS_INVALID, x.message());
}

// The scanner reads the line that expand_line returns, and the listing
// shows it as the substituted line.
TEST(Subst, ForcedSubstitutionFeedsTheScanner) {
  Expansion x;
  Assembler& as = *x.as;
  define_local_subst(as, "P", "LOOP", false);
  std::string line = x.expand(" .word :P:+1 ; :P:");
  EXPECT_EQ(" .word LOOP+1 ; LOOP", line);
  next_token(as);
  EXPECT_EQ(".word", as.scan.token_text);
  next_token(as);
  EXPECT_EQ("LOOP", as.scan.token_text);
  peek_operation(as);  // reads the rewritten line again
  EXPECT_EQ(".WORD", as.scan.token_text);
  // The next line read drops the rewritten copy, also when it is read
  // raw, as a skipped block reads its lines.
  as.source.input.open_main(std::make_unique<InputStream>(" .endif\n"), "");
  expand_line(as);
  read_source_line(as);
  peek_operation(as);
  EXPECT_EQ(".ENDIF", as.scan.token_text);
  EXPECT_FALSE(as.subst.line_substituted);  // listed as read
  set_source_line(as.source, " .byte 1\n");
  reset_scanner(as);
  EXPECT_EQ(as.source.line.data(), line_to_scan(as).data());
  // Without substitution symbols the line is returned as it is.
  AsmFixture empty;
  empty.assemble("");
  empty.as->macro.macro_depth = 0;
  set_source_line(empty.as->source, ":P:\n");
  EXPECT_EQ(empty.as->source.line.data(), expand_line(*empty.as).data());
  EXPECT_FALSE(empty.as->subst.line_substituted);
}

// An expansion line is listed substituted (forced and token-level forms
// together), or with .sslist as read with a "#" line under it.
TEST(Subst, ExpansionLinesInTheListing) {
  struct Case {
    bool subst_listing;
    std::vector<std::string> texts;  ///< the source columns of the lines printed
  } cases[] = {
      {false, {" .word 5+2 ; 5 N"}},  // the forced form also in the comment
      {true, {" .word :P:+N ; :P: N", " .word 5+2 ; 5 N"}},
  };
  for (const Case& c : cases) {
    Expansion x({"-l", "--s"});
    Assembler& as = *x.as;
    as.files.listing_stream = x.f.host.create_file("x.lst");
    as.listing.subst_listing = c.subst_listing;
    define_local_subst(as, "P", "5", false);
    assign_subst(as, "N", "2");
    set_source_line(as.source, " .word :P:+N ; :P: N\n");
    reset_scanner(as);
    as.listing.listing_due = true;
    as.subst.line_substituted = false;
    expand_line(as);
    process_statement(as);
    as.files.listing_stream->close();
    std::string listing = x.f.file("x.lst");
    std::vector<std::string> texts;
    for (size_t at = 0; at < listing.size();) {
      size_t end = listing.find('\n', at);
      texts.push_back(listing.substr(at + 34, end - at - 34));
      at = end + 1;
    }
    EXPECT_EQ(c.texts, texts);
    EXPECT_EQ("1 ", listing.substr(0, 2));  // one expansion level, the main file
    if (c.subst_listing) {
      EXPECT_EQ("# ", listing.substr(listing.find('\n') + 1, 2));
    }
  }
}

// Strings longer than any line (made by macro expansion from joined
// arguments) are scanned whole.
// Every line of an expansion that forced substitution changed is listed
// substituted, and under .sslist as read with its "#" line, whatever reads
// the line: the statement loop, a loop's look at its body, the reader of a
// definition stored inside the expansion, a message directive; forms in
// comments are replaced too.
TEST(Subst, ForcedSubstitutionIsListedSubstituted) {
  const std::string macro = "M .macro t,n\n";
  struct Case {
    const char* what;
    std::string body;
    std::vector<std::string> listed;      ///< source columns that must appear
    std::vector<std::string> not_listed;  ///< and that must not
  } cases[] = {
      {"statements", " .string \":t:\"\n .byte :n:+1 ; :n: in a comment\n",
       {" .string \"abc\"", " .byte 4+1 ; 4 in a comment"}, {" .string \":t:\"", " .byte :n:+1"}},
      {"under .sslist", " .sslist\n .byte :n:+1\n",
       {"1         0000   0005              .byte :n:+1\n#                                  .byte 4+1\n"}, {}},
      {"a loop in the body", " .loop 2\n .byte :n:\n .endloop\n", {"1                                  .byte 4\n"},
       {" .byte :n:"}},
      {"a definition stored in the expansion", "IN .macro\n .word :n:*2\n .endm\n", {" .word 4*2"}, {" .word :n:*2\n1"}},
      {"a message directive", " .mmsg \":t: here\"\n", {" .mmsg \"abc here\""}, {" .mmsg \":t: here\""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    AsmFixture f;
    f.assemble(macro + c.body + " .endm\n M abc,4\n", {"-l", "--s"});
    // The definition's own lines (numbered) come before the call; the
    // expansion's lines follow it.
    std::string lst = f.file("t.lst");
    std::string expansion = lst.substr(lst.find(" M abc,4"));
    for (const std::string& text : c.listed) EXPECT_NE(std::string::npos, expansion.find(text)) << lst;
    for (const std::string& text : c.not_listed) EXPECT_EQ(std::string::npos, expansion.find(text)) << lst;
  }
}

TEST(Subst, LongStrings) {
  AsmFixture f;
  f.assemble("");
  std::string sum = "1";
  for (int i = 1; i < 3000; ++i) sum += "+1";
  assign_subst(*f.as, "S", sum);
  f.as->scan.subst_suppressed = false;
  EXPECT_EQ(3000u, f.eval("S").value);
  EXPECT_EQ(0, f.eval_message);
  EXPECT_EQ(6000u, f.eval("S+S").value);
}

// The expanded listing line keeps 200 characters of the line after
// substitution.
TEST(Subst, ExpandedLineHoldsTwoHundredCharacters) {
  Expansion x;
  Assembler& as = *x.as;
  std::string sum = "1";
  while (sum.size() < 150) sum += "+1";
  assign_subst(as, "L", sum);
  set_source_line(as.source, " .word L,L ; c\n");
  reset_scanner(as);
  process_statement(as);
  finish_expanded_line(as);
  EXPECT_EQ((" .word " + sum + "," + sum).substr(0, 200), as.subst.expanded_line);
}

// A :name: form outside a macro expansion stays as written.
TEST(Subst, NoForcedSubstitutionOutsideExpansions) {
  AsmFixture f;
  f.assemble(" .data\n .asg ABC, P\n .string \":P:\"\n");
  EXPECT_EQ("3a 50 3a", f.section_hex(".data"));
}

// Qualifiers after a token-level name, in an expansion.
TEST(Subst, TokenQualifiers) {
  struct Case {
    const char* text;
    uint32_t value;
    uint16_t message;
  } cases[] = {
      {"X", 12345, 0},
      {"X.L", 5, 0},
      {"X.l", 5, 0},
      {"X.SL", 5, 0},
      {"X.L+1", 6, 0},
      {"X.S", 12345, 0},
      {"X.SS", 12345, 0},
      {"X.A", 12345, 0},
      {"X.SA", 12345, 0},
      {"X.V", 12345, 0},
      {"X.SV", 12345, 0},
      {"X.", 12345, 0},  // a "." with nothing after it is dropped
      {"X.Q", 12345, MSG_INVALID_SYMBOL_QUALIFIER},
      {"X.LLL", 12345, MSG_INVALID_SYMBOL_QUALIFIER},
      {"X.L1", 12345, MSG_INVALID_SYMBOL_QUALIFIER},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    AsmFixture f;
    f.assemble(" .asg 12345, X\n");
    f.as->macro.macro_depth = 0;
    ExprValue v = f.eval(c.text);
    EXPECT_EQ(c.value, v.value);
    EXPECT_EQ(c.message, f.eval_message);
  }
  // Outside an expansion ".L" is a name of its own.
  AsmFixture f;
  f.assemble(" .asg 12345, X\n");
  f.eval("X.L");
  EXPECT_EQ(MSG_EXPRESSION_NOT_TERMINATED_PROPERLY, f.eval_message);
  // .asg checks a qualifier on its target in an expansion and assigns the name.
  Expansion x;
  set_source_line(x.as->source, " .asg abc, T.L\n");
  reset_scanner(*x.as);
  process_statement(*x.as);
  EXPECT_EQ("abc", x.value("T"));
  EXPECT_TRUE(x.f.messages().empty());
}

TEST(Subst, LocalScopes) {
  Expansion x;
  Assembler& as = *x.as;
  assign_subst(as, "G", "global");
  assign_subst(as, "X", "abc");
  define_local_subst(as, "G", "local", false);
  EXPECT_EQ("local", x.value("G"));
  EXPECT_EQ(1, local_subst_count(as, 0));
  define_local_subst(as, "G", "again", true);
  EXPECT_EQ(MSG_REDEFINITION_OF_LOCAL_SUBSTITUTION_SYMBOL, x.message());
  EXPECT_EQ("local", x.value("G"));
  EXPECT_EQ(1, local_subst_count(as, 0));

  // A parameter bound to the name of a symbol stands for that symbol.
  define_local_subst(as, "P", "X", false);
  EXPECT_EQ("abc", x.value("P"));
  assign_subst(as, "P", "through P");
  EXPECT_EQ("through P", x.value("X"));
  assign_subst(as, "X", "through X");
  EXPECT_EQ("through X", x.value("P"));  // kept in step both ways
  define_local_subst(as, "Q", "X", true);  // a quoted argument is a string
  EXPECT_EQ("X", x.value("Q"));
  define_local_subst(as, "V", "", true);  // .var
  EXPECT_EQ("", x.value("V"));
  define_local_subst(as, "SELF", "G", false);  // G is the local here
  EXPECT_EQ("local", x.value("SELF"));
  // The first 32 characters of the argument name the symbol, as a token of it would.
  std::string long_name(32, 'L');
  assign_subst(as, long_name, "long");
  define_local_subst(as, "T", long_name + "MORE", false);
  EXPECT_EQ("long", x.value("T"));
  // The last parameter takes the surplus arguments as its own string.
  give_own_string(*lookup_subst(as, "P"), "X,1,2");
  EXPECT_EQ("X,1,2", x.value("P"));
  EXPECT_EQ("through X", x.value("X"));

  // A nested expansion hides the outer locals until it ends.
  as.macro.macro_depth = 1;
  begin_local_substs(as, 1);
  define_local_subst(as, "G", "inner", false);
  define_local_subst(as, "R", "G", false);  // an alias of the inner G
  EXPECT_EQ("inner", x.value("R"));
  drop_local_substs(as, 1);
  as.macro.macro_depth = 0;
  EXPECT_EQ("local", x.value("G"));
  EXPECT_EQ("<none>", x.value("R"));

  // .asg to an alias parameter changes the symbol it stands for.
  define_local_subst(as, "ARG", "X", false);
  set_source_line(as.source, " .asg \"by .asg\", ARG\n");
  reset_scanner(as);
  process_statement(as);
  EXPECT_EQ("by .asg", x.value("X"));

  drop_local_substs(as, 0);
  EXPECT_EQ("by .asg", x.value("X"));  // and the change stays after the expansion
  EXPECT_EQ("global", x.value("G"));
  EXPECT_EQ("<none>", x.value("P"));
  EXPECT_EQ(0, local_subst_count(as, 0));

  // Outside an expansion nothing is local.
  as.macro.macro_depth = -1;
  define_local_subst(as, "Z", "z", false);
  EXPECT_EQ("<none>", x.value("Z"));
}

TEST(Subst, LocalLimitsAndLeftovers) {
  Expansion x;
  Assembler& as = *x.as;
  for (int i = 0; i < MAX_LOCAL_SUBSTS + 1; ++i) define_local_subst(as, "L" + std::to_string(i), "v", false);
  EXPECT_EQ(MAX_LOCAL_SUBSTS, local_subst_count(as, 0));
  EXPECT_EQ("<none>", x.value("L32"));
  EXPECT_EQ("v", x.value("L31"));
  // An expansion at the same level starts without what an unfinished one left.
  as.macro.macro_depth = 1;
  define_local_subst(as, "DEEP", "d", false);
  as.macro.macro_depth = 0;
  begin_local_substs(as, 0);
  EXPECT_EQ(0, local_subst_count(as, 0));
  EXPECT_EQ(0, local_subst_count(as, 1));
  EXPECT_EQ("<none>", x.value("L0"));
  EXPECT_EQ("<none>", x.value("DEEP"));
  EXPECT_TRUE(as.subst.table.empty());
  // Under -c locals are folded like every other name.
  Expansion folded({"-c"});
  define_local_subst(*folded.as, "param", "p", false);
  EXPECT_EQ("p", folded.value("PARAM"));
  EXPECT_EQ("p", folded.value("Param"));
}

// Entries come and go in any order; lookups and the bucket chains always
// hold exactly the live ones, and the newest of a name wins.
TEST(SubstTable, AddAndRemove) {
  SubstTable t;
  std::vector<SubstSymbol*> live;
  std::mt19937 rng(5);
  for (int round = 0; round < 2000; ++round) {
    if (live.empty() || rng() % 3 != 0) {
      live.push_back(t.add("N" + std::to_string(rng() % 40)));
    } else {
      size_t i = rng() % live.size();
      t.remove(live[i]);
      live.erase(live.begin() + static_cast<long>(i));
    }
    ASSERT_EQ(live.size(), t.size());
  }
  std::set<SubstSymbol*> chained;
  for (int b = 0; b < HASH_BUCKETS; ++b) {
    for (SubstSymbol* s = t.head(b); s; s = s->next) {
      EXPECT_EQ(b, hash_name(s->name));
      EXPECT_TRUE(chained.insert(s).second);
    }
  }
  EXPECT_EQ(std::set<SubstSymbol*>(live.begin(), live.end()), chained);
  for (int n = 0; n < 40; ++n) {
    std::string name = "N" + std::to_string(n);
    SubstSymbol* newest = nullptr;
    for (SubstSymbol* s : live) {
      if (s->name == name) newest = s;
    }
    EXPECT_EQ(newest, t.find(name)) << name;
  }
}

// Hostile sources built from substitution fragments end with a status,
// never a crash, a hang or a sanitizer report.
TEST(Subst, RandomSourcesEndCleanly) {
  const char* const fragments[] = {
      " .asg ", " .eval ", " $asg ", "\"", "\"\"", ",", " ", "A", "B", "C", "A,", "B,", " A", ":A:", ":A(1,2):",
      ":B.L:", "A.L", "1", "+", "~0", "(", ")", " .word ", " .byte ", " .copy ", " .string ", ";", "\n",
      " .sslist", " .option a", "$symlen(", "$ismember(A,B)", "$firstch(A,'x')", "$isdefed(\"A\")", "$iscons(A)",
      "$round(1.5)", "$symcmp(A,B)", "$isreg(B)", "'", "1.5", "LBL", "LBL:", " MOV A,B", "0FFFFh<<16",
  };
  std::mt19937 rng(20261223);
  std::uniform_int_distribution<size_t> pick(0, std::size(fragments) - 1);
  for (int i = 0; i < 300; ++i) {
    std::string source;
    int n = static_cast<int>(rng() % 300) + 1;
    for (int k = 0; k < n; ++k) source += fragments[pick(rng)];
    SCOPED_TRACE(source);
    AsmFixture f;
    int status = f.assemble(source, {"-l", "-x"});
    EXPECT_TRUE(status == 0 || status == 1);
    EXPECT_TRUE(f.host.has("t.lst"));
  }
}

}  // namespace
