#include "source/tokenizer.h"

#include <gtest/gtest.h>

#include <random>

#include "driver/assembler.h"
#include "driver/run.h"
#include "fake_host.h"
#include "source/subst.h"

namespace {

struct Tok {
  uint32_t kind;
  uint32_t value = 0;  // token_value, or token_op for operators
  std::string text = {};
};

// How a line is scanned.
struct ScanSetup {
  bool operation_field = false;
  /// false: the text as it is, without the line feed that ends a line read
  /// from a file.
  bool line_feed = true;
  bool fold = false;  ///< -c: names folded to upper case
  /// Substitution symbols defined before the line, name and string.
  std::vector<std::pair<std::string, std::string>> subst = {};
};

// Everything a token leaves for its reader, and where the scanner stands
// after it: the fast and the general path must agree on all of it.
struct TokenState {
  uint32_t kind, op, value;
  std::string text, string, real_text;
  std::string builtin;  ///< the built-in's name
  bool column1;
  int scan_pos, comment_pos, subst_depth;
  uint8_t current_char, char_class;
  uint16_t message;  ///< the statement's pending message so far
  bool operator==(const TokenState&) const = default;
};

std::ostream& operator<<(std::ostream& out, const TokenState& t) {
  return out << "kind " << t.kind << " op " << t.op << " value " << t.value << " text \"" << t.text << "\" string \""
             << t.string << "\" real \"" << t.real_text << "\" builtin " << t.builtin << " column1 " << t.column1
             << " at " << t.scan_pos << " comment " << t.comment_pos << " depth " << t.subst_depth << " char "
             << int{t.current_char} << " class " << int{t.char_class} << " message " << t.message;
}

TokenState token_state(const Assembler& as) {
  const ScanState& s = as.scan;
  return {s.token_kind,
          s.token_op,
          s.token_value,
          s.token_text.str(),
          s.token_string,
          s.token_real_text,
          s.token_builtin ? s.token_builtin->name : "",
          s.token_at_column1,
          s.scan_pos,
          s.comment_pos,
          s.subst_depth,
          s.current_char,
          s.char_class,
          as.diag.pending ? as.diag.pending_code : MsgCode{}};
}

// A token as the tests compare it: its kind, its value or operator, and
// the text that goes with its kind.
Tok tok_of(const TokenState& t) {
  Tok tok{t.kind, t.kind == TOK_NUMBER ? t.value : t.op, {}};
  if (t.kind & (TOK_IDENT | TOK_LOCAL | TOK_DOLLAR | TOK_BUILTIN)) tok.text = t.text;
  if (t.kind == TOK_STRING) tok.text = t.string;
  if (t.kind == TOK_REAL) tok.text = t.real_text;
  return tok;
}

// The assembler in pass 2 (so that diagnostics are kept) at the start of
// `line`, as the statement loop leaves it.
void start_line(Assembler& as, const std::string& line, const ScanSetup& setup) {
  build_name_tables(as);
  as.pass.pass_one = false;
  as.options.case_sensitive = !setup.fold;
  for (const auto& [name, string] : setup.subst) assign_subst(as, name, string);
  as.scan.subst_suppressed = false;
  set_source_line(as.source, setup.line_feed ? line + "\n" : line);
  reset_scanner(as);
  next_char(as);
  as.scan.operation_field_mode = setup.operation_field;
}

// The states after each token of `line` read with `next`, up to and with
// the end of the statement.
std::vector<TokenState> scan_states(Assembler& as, const std::string& line, const ScanSetup& setup,
                                    void (*next)(Assembler&)) {
  start_line(as, line, setup);
  std::vector<TokenState> states;
  for (int guard = 0; guard < 100; ++guard) {
    next(as);
    states.push_back(token_state(as));
    if (as.scan.token_kind == TOK_END) break;
  }
  return states;
}

// Scans one line in pass 2 and collects the tokens up to the end of the
// statement and the first diagnostic of the line. The line is scanned
// twice, by next_token and by the general scanner alone: every token and
// the scanner's state after it must be the same either way.
struct LineScan {
  FakeHost host;
  Assembler as{host};
  std::vector<Tok> tokens;
  uint16_t message = 0;

  explicit LineScan(const std::string& line, bool operation_field = false, bool line_feed = true)
      : LineScan(line, ScanSetup{operation_field, line_feed}) {}
  LineScan(const std::string& line, const ScanSetup& setup) {
    std::vector<TokenState> fast = scan_states(as, line, setup, next_token);
    FakeHost general_host;
    Assembler general{general_host};
    std::vector<TokenState> plain = scan_states(general, line, setup, next_token_general);
    EXPECT_EQ(plain.size(), fast.size()) << "states after the general scanner's tokens and next_token's";
    for (size_t i = 0; i < fast.size() && i < plain.size(); ++i) {
      EXPECT_EQ(plain[i], fast[i]) << "token " << i << ": the general scanner, then next_token";
    }
    for (const TokenState& t : fast) {
      if (t.kind != TOK_END) tokens.push_back(tok_of(t));
    }
    message = fast.back().message;
  }
};

TEST(Tokenizer, NumberForms) {
  struct Case {
    const char* text;
    uint32_t value;
    uint16_t message;
  } cases[] = {
      {"0FFh", 255, 0},
      {"0ffH", 255, 0},
      {"377q", 255, 0},
      {"377Q", 255, 0},
      {"1010b", 10, 0},
      {"1010B", 10, 0},
      {"255", 255, 0},
      {"'A'", 65, 0},
      {"'AB'", 0x4241, 0},
      {"''", 0, 0},
      {"'ABC'", 0x4241, MSG_CHARACTER_CONSTANT_OVERFLOWS_A_WORD},
      {"''''", '\'', 0},
      {"'\xff'", 0xFFFFFFFF, 0},  // characters above 127 are signed
      {"12345h", 0x2345, MSG_VALUE_TRUNCATED},
      {"000012h", 0x12, 0},
      {"0FFFFh", 0xFFFF, 0},
      {"99999", 99999, 0},
      {"65536", 65536, 0},
      {"100000", 34464, MSG_VALUE_TRUNCATED},
      {"0000099999", 99999, 0},
      {"7777777q", 0x1FFFFF & 0xFFFF, MSG_VALUE_TRUNCATED},
      {"777777q", 0x3FFFF, 0},
      {"11111111111111111b", 0xFFFF, MSG_VALUE_TRUNCATED},
      {"1111111111111111b", 0xFFFF, 0},
      {"19q", 017 + 2, MSG_INVALID_OCTAL_CONSTANT},
      {"102b", 2, MSG_INVALID_BINARY_CONSTANT},
      {"15E3", 1 * 1000 + 5 * 100 + 14 * 10 + 3, MSG_INVALID_DECIMAL_CONSTANT},
      {"12AD", 0, MSG_SYNTAX_ERROR},
      {"4294967295", 4294967295u & 0xFFFF, MSG_VALUE_TRUNCATED},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    LineScan scan(c.text);
    ASSERT_EQ(1u, scan.tokens.size());
    EXPECT_EQ(TOK_NUMBER, scan.tokens[0].kind);
    EXPECT_EQ(c.value, scan.tokens[0].value);
    EXPECT_EQ(c.message, scan.message);
  }
}

TEST(Tokenizer, NumberNeighbours) {
  // "0x10" is the number 0 followed by an identifier; "FFh" is a name.
  LineScan hex_prefix("0x10");
  ASSERT_EQ(2u, hex_prefix.tokens.size());
  EXPECT_EQ(TOK_NUMBER, hex_prefix.tokens[0].kind);
  EXPECT_EQ(0u, hex_prefix.tokens[0].value);
  EXPECT_EQ("x10", hex_prefix.tokens[1].text);

  LineScan name("FFh");
  ASSERT_EQ(1u, name.tokens.size());
  EXPECT_EQ(TOK_IDENT, name.tokens[0].kind);
}

TEST(Tokenizer, RealConstantText) {
  struct Case {
    const char* text;
    const char* real_text;
    uint16_t message;
  } cases[] = {
      {"1.5e-3", "1.5e-3", 0},
      {"1.5E+3", "1.5E3", 0},
      {"2.", "2.", 0},
      {"0.25", "0.25", 0},
      {"1.e", "1.e", 0},
      {"1Ah.5", "1A", MSG_INVALID_FLOATING_POINT_CONSTANT},  // the suffix is not part of it
      {"1A.5", "1A.5", MSG_INVALID_FLOATING_POINT_CONSTANT},
      {"1a.5", "1A.5", MSG_INVALID_FLOATING_POINT_CONSTANT},  // the digits before the "." read upper case
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    LineScan scan(c.text);
    ASSERT_FALSE(scan.tokens.empty());
    if (std::string(c.text) == "1Ah.5") {
      EXPECT_EQ(TOK_NUMBER, scan.tokens[0].kind);
      continue;
    }
    EXPECT_EQ(TOK_REAL, scan.tokens[0].kind);
    EXPECT_EQ(c.real_text, scan.tokens[0].text);
    EXPECT_EQ(c.message, scan.message);
  }
}

TEST(Tokenizer, OperatorsAndPunctuation) {
  struct Case {
    const char* text;
    std::vector<Tok> tokens;
  } cases[] = {
      {"@R5+,R6", {{TOK_AT}, {TOK_IDENT, 0, "R5"}, {TOK_POSTINC, OP_ADD}, {TOK_COMMA}, {TOK_IDENT, 0, "R6"}}},
      {"R5+2", {{TOK_IDENT, 0, "R5"}, {TOK_ADDOP, OP_ADD}, {TOK_NUMBER, 2}}},
      {"R5+\t2", {{TOK_IDENT, 0, "R5"}, {TOK_ADDOP, OP_ADD}, {TOK_NUMBER, 2}}},  // a tab is not a blank here
      {"R5+", {{TOK_IDENT, 0, "R5"}, {TOK_POSTINC, OP_ADD}}},
      {"a<>b", {{TOK_IDENT, 0, "a"}, {TOK_RELOP, OP_NE}, {TOK_IDENT, 0, "b"}}},
      {"a!=b", {{TOK_IDENT, 0, "a"}, {TOK_RELOP, OP_NE}, {TOK_IDENT, 0, "b"}}},
      {"a!b", {{TOK_IDENT, 0, "a"}, {TOK_OTHER}, {TOK_IDENT, 0, "b"}}},
      {"< > <= >= = ==", {{TOK_RELOP, OP_LT}, {TOK_RELOP, OP_GT}, {TOK_RELOP, OP_LE}, {TOK_RELOP, OP_GE},
                          {TOK_RELOP, OP_EQ}, {TOK_RELOP, OP_EQ}}},
      {"<< >> * / % & | ^ ~ -", {{TOK_SHIFT, OP_SHL}, {TOK_SHIFT, OP_SHR}, {TOK_MULOP, OP_MUL}, {TOK_MULOP, OP_DIV},
                                 {TOK_MULOP, OP_MOD}, {TOK_BITOP, OP_AND}, {TOK_BITOP, OP_OR},
                                 {TOK_BITOP, OP_XOR}, {TOK_TILDE, OP_NOT}, {TOK_ADDOP, OP_SUB}}},
      {"||(#)[]", {{TOK_PARALLEL}, {TOK_LPAREN}, {TOK_HASH}, {TOK_RPAREN}, {TOK_LBRACKET}, {TOK_RBRACKET}}},
      {"$ $3 $x", {{TOK_DOLLAR, 0, "$"}, {TOK_LOCAL, 0, "$3"}, {TOK_IDENT, 0, "$x"}}},
      {"? `", {{TOK_OTHER}, {TOK_OTHER}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    LineScan scan(c.text);
    ASSERT_EQ(c.tokens.size(), scan.tokens.size());
    for (size_t i = 0; i < c.tokens.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(c.tokens[i].kind, scan.tokens[i].kind);
      EXPECT_EQ(c.tokens[i].value, scan.tokens[i].value);
      if (!c.tokens[i].text.empty()) {
        EXPECT_EQ(c.tokens[i].text, scan.tokens[i].text);
      }
    }
  }
}

TEST(Tokenizer, StringsAndComments) {
  LineScan doubled("\"a\"\"b\"");
  ASSERT_EQ(1u, doubled.tokens.size());
  EXPECT_EQ("a\"b", doubled.tokens[0].text);

  LineScan semicolon("\"x;y\" ; comment \"z\"");
  ASSERT_EQ(1u, semicolon.tokens.size());
  EXPECT_EQ("x;y", semicolon.tokens[0].text);

  LineScan glued("\"ab\";c");
  ASSERT_EQ(1u, glued.tokens.size());

  LineScan other_quote("\"it's\"");
  EXPECT_EQ("it's", other_quote.tokens[0].text);

  LineScan open("\"abc");
  ASSERT_EQ(1u, open.tokens.size());
  EXPECT_EQ("ab", open.tokens[0].text);  // the last character before the end is lost
  EXPECT_EQ(MSG_CLOSE_QUOTE_MISSING, open.message);

  LineScan comment("a ; b c");
  ASSERT_EQ(1u, comment.tokens.size());
}

TEST(Tokenizer, IdentifierLimits) {
  std::string forty(40, 'x');
  LineScan long_name(forty);
  ASSERT_EQ(1u, long_name.tokens.size());
  EXPECT_EQ(std::string(32, 'x'), long_name.tokens[0].text);
  EXPECT_EQ(MSG_W_SYMBOL_TRUNCATED, long_name.message);

  LineScan exact(std::string(32, 'y'));
  EXPECT_EQ(0, exact.message);

  // A name that starts with "." counts the "." among its 32 characters.
  LineScan long_dot("." + forty + " x");
  ASSERT_EQ(2u, long_dot.tokens.size());
  EXPECT_EQ("." + std::string(31, 'x'), long_dot.tokens[0].text);
  EXPECT_EQ(MSG_W_SYMBOL_TRUNCATED, long_dot.message);

  LineScan exact_dot("." + std::string(31, 'y'));
  ASSERT_EQ(1u, exact_dot.tokens.size());
  EXPECT_EQ(32u, exact_dot.tokens[0].text.size());
  EXPECT_EQ(0, exact_dot.message);

  LineScan local_suffix("L?");
  ASSERT_EQ(1u, local_suffix.tokens.size());
  EXPECT_EQ("L.0", local_suffix.tokens[0].text);

  LineScan dotted(".text .sect");
  ASSERT_EQ(2u, dotted.tokens.size());
  EXPECT_EQ(".text", dotted.tokens[0].text);
}

// Blanks are skipped in runs (spaces eight at a time) and names are taken
// from the line in one piece: runs of every length around that step, of
// spaces, tabs and form feeds, up to a comment or to the end of the line.
// A short name is stored in the token text a word at a time: every length
// around the word sizes, at the end of a line and before more text, reads
// back as the name alone, and the next token is still found.
TEST(Tokenizer, NamesOfEveryShortLengthReadBackWhole) {
  const std::string letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdef";
  for (size_t length = 1; length <= letters.size(); ++length) {
    std::string name = letters.substr(0, length);
    SCOPED_TRACE(name);
    LineScan tail(" " + name);
    ASSERT_EQ(1u, tail.tokens.size());
    EXPECT_EQ(name, tail.tokens[0].text);
    LineScan before_more(" " + name + ",XYZXYZXYZXYZXYZXYZ");
    ASSERT_EQ(3u, before_more.tokens.size());
    EXPECT_EQ(name, before_more.tokens[0].text);
    EXPECT_EQ("XYZXYZXYZXYZXYZXYZ", before_more.tokens[2].text);
  }
}

TEST(Tokenizer, BlankRunsOfAnyLengthSeparateTokens) {
  for (size_t length : {1, 7, 8, 9, 15, 16, 17, 40}) {
    for (const char* fill : {" ", "\t", " \t\f "}) {
      std::string blanks;
      while (blanks.size() < length) blanks += fill;
      blanks.resize(length);
      for (const std::string& line : {"A" + blanks + "b2_$" + blanks + "; c d", blanks + "A" + blanks + "b2_$",
                                      "A" + blanks + "b2_$" + blanks}) {
        SCOPED_TRACE("\"" + line + "\"");
        LineScan scan(line);
        ASSERT_EQ(2u, scan.tokens.size());
        EXPECT_EQ("A", scan.tokens[0].text);
        EXPECT_EQ("b2_$", scan.tokens[1].text);
      }
    }
  }
}

// A text may end without a line feed, and may hold a line feed (a blank)
// or a zero byte (an ordinary character) before its end: every kind of
// token stops at the text's last character, and nothing past it is read.
TEST(Tokenizer, TextEndsAndControlBytes) {
  using namespace std::string_literals;
  struct Case {
    std::string text;
    std::vector<Tok> tokens;
  } cases[] = {
      {"R12", {{TOK_IDENT, 0, "R12"}}},
      {"R5+", {{TOK_IDENT, 0, "R5"}, {TOK_POSTINC, OP_ADD}}},
      {"#0FFh", {{TOK_HASH}, {TOK_NUMBER, 255}}},
      {"1010b", {{TOK_NUMBER, 10}}},
      {"12,", {{TOK_NUMBER, 12}, {TOK_COMMA}}},
      {"x<=", {{TOK_IDENT, 0, "x"}, {TOK_RELOP, OP_LE}}},
      {"A \t", {{TOK_IDENT, 0, "A"}}},
      {"A\nB", {{TOK_IDENT, 0, "A"}, {TOK_IDENT, 0, "B"}}},
      {"A\n\n", {{TOK_IDENT, 0, "A"}}},
      {"A\n;B\n", {{TOK_IDENT, 0, "A"}}},
      {"A\0B"s, {{TOK_IDENT, 0, "A"}, {TOK_OTHER}, {TOK_IDENT, 0, "B"}}},
      {"12\0"s, {{TOK_NUMBER, 12}, {TOK_OTHER}}},
      {"'A'\0"s, {{TOK_NUMBER, 'A'}, {TOK_OTHER}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.text));
    LineScan scan(c.text, false, false);
    ASSERT_EQ(c.tokens.size(), scan.tokens.size());
    for (size_t i = 0; i < c.tokens.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(c.tokens[i].kind, scan.tokens[i].kind);
      EXPECT_EQ(c.tokens[i].value, scan.tokens[i].value);
      EXPECT_EQ(c.tokens[i].text, scan.tokens[i].text);
    }
    EXPECT_EQ(0, scan.message);
  }
}

// The tokens of `text` read as the replacement of a substitution symbol
// that stands in column 1, and the statement's message: the general
// scanner on a text of its own, which ends in a closing blank.
std::pair<std::vector<Tok>, uint16_t> replacement_tokens(const std::string& text, ScanSetup setup) {
  FakeHost host;
  Assembler as{host};
  setup.subst.push_back({"SUBST_TEXT_", text});
  setup.line_feed = true;
  std::vector<TokenState> states = scan_states(as, "SUBST_TEXT_", setup, next_token);
  std::vector<Tok> tokens;
  for (const TokenState& t : states) {
    if (t.kind != TOK_END) tokens.push_back(tok_of(t));
  }
  return {tokens, states.back().message};
}

// Names are read by one reader in every tier of the tokenizer: the line's
// fast tiers (short names read a word at a time, longer ones and "." names
// taken whole) and the general scanner, on the line or in a replacement
// text. Each line here is read all three ways (LineScan compares the first
// two, state for state) and gives the same tokens and message.
TEST(Tokenizer, TrickyNamesReadAlikeOnEveryPath) {
  const std::string n31(31, 'n'), n32(32, 'n'), n40(40, 'n');
  const std::string n16 = "ABCDEFGHIJKLMNOP", n17 = n16 + "Q";
  ScanSetup op_field{true};
  ScanSetup folded;
  folded.fold = true;
  ScanSetup folded_op{true, true, true};
  ScanSetup bare{false, false};
  ScanSetup subst;
  subst.subst = {{"S", "R5"}, {"DOTTED", "a.b"}, {"LONG", n40}, {"s2", "S"}};
  ScanSetup subst_op = subst;
  subst_op.operation_field = true;
  struct Case {
    std::string line;
    ScanSetup setup;
  } cases[] = {
      // Dots: a name only in the operation field after column 1.
      {".text", {}}, {".sect .data", {}}, {"a.b", {}}, {" add.w r4", op_field}, {"LAB.x y.z", op_field},
      {" .x.y", op_field}, {" .x.y", {}}, {"a..b", {}}, {" a..b", op_field}, {". x", {}}, {"..", {}},
      {" .?", {}}, {".$x", {}}, {"a.", op_field}, {" a.", op_field}, {" mov.b.w", op_field}, {"x.5", {}},
      {" 1.5 .5", {}},
      // "$": the location counter, local labels, built-ins, and names.
      {"$", {}}, {"$1", {}}, {"$12", {}}, {"$x", {}}, {"a$b", {}}, {"$$", {}}, {"x$", {}},
      {"$SYMLEN(\"ab\")", {}}, {"$symlen", {}}, {"$1: .loop", op_field}, {" $+2", {}},
      // Digits and "_".
      {"a1 _9 r15", {}}, {"_", {}}, {"1a", {}}, {"0x10", {}}, {"a_1_", {}},
      // A "?" makes a name local to a macro call.
      {"L?", {}}, {"L?x", {}}, {"?", {}}, {"a ?", {}}, {".x?", {}}, {"L??", {}}, {" m? 1", op_field},
      {"$?", {}},
      // Lower case, also under -c (the tokenizer keeps the case).
      {"abc Mov.b", {}}, {"abc", folded}, {" Mov.b r4", folded_op}, {".Text", folded},
      // Names at column 1 and after blanks, in and out of the operation field.
      {"LAB: mov r4", op_field}, {"LAB:", op_field}, {"X.Y", op_field}, {" X.Y", op_field}, {"\tX.Y", op_field},
      // Lengths around the word reads and the 32 characters kept.
      {n16, {}}, {n17, {}}, {n31, {}}, {n32, {}}, {n32 + "x", {}}, {n40, {}}, {"." + n31, {}},
      {"." + n32, {}}, {" ." + n40 + " x", op_field}, {n31 + "?", {}}, {n40 + "?", {}}, {n17 + ";c", {}},
      {n16 + ";c", {}}, {n17 + "\\", {}}, {"LAB." + n40, op_field}, {" op." + n40, op_field},
      // Names that end at a ";", a line feed, a zero or the end of the text.
      {"abc;x", {}}, {"abc", bare}, {"abc\n", bare}, {std::string("abc\0d", 5), bare}, {n16, bare},
      {n17, bare}, {n40, bare}, {".t", bare}, {".t;", bare},
      // Substitution symbols: replaced wherever a name that is not a "." name stands.
      {"S", subst}, {" mov S,r6", subst}, {"S?", subst}, {".S", subst}, {"$S", subst}, {"S.S", subst},
      {"S", subst_op}, {" S", subst_op}, {" DOTTED.x", subst_op}, {"DOTTED", subst}, {" LONG", subst},
      {"s2+1", subst}, {"SS S_ _S", subst},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.line) + (c.setup.operation_field ? " (operation field)" : "") +
                 (c.setup.fold ? " (-c)" : ""));
    LineScan scan(c.line, c.setup);
    EXPECT_FALSE(scan.tokens.empty());
    auto [replaced, message] = replacement_tokens(c.line, c.setup);
    ASSERT_EQ(scan.tokens.size(), replaced.size()) << "tokens in a replacement text";
    for (size_t i = 0; i < replaced.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(scan.tokens[i].kind, replaced[i].kind);
      EXPECT_EQ(scan.tokens[i].value, replaced[i].value);
      EXPECT_EQ(scan.tokens[i].text, replaced[i].text);
    }
    EXPECT_EQ(scan.message, message);
  }
}

// Lines made at random of the characters where the tiers differ (names,
// dots, "$", "?", digits, blanks, quotes, operators, the end of the
// statement), in and out of the operation field, with and without a
// substitution symbol that may stand in them: next_token and the general
// scanner agree on every token (LineScan checks it).
TEST(Tokenizer, RandomLinesReadAlikeOnBothPaths) {
  const std::string alphabet = "aZ_$.?19 \t;,+-'\"(<=>|!#@SB";
  std::mt19937 random(12345);
  for (int round = 0; round < 3000; ++round) {
    std::string line;
    size_t length = random() % 48;
    for (size_t i = 0; i < length; ++i) {
      // Runs of name characters, so that names of every length turn up.
      char c = alphabet[random() % alphabet.size()];
      size_t run = c == 'a' || c == 'Z' ? random() % 20 : 1;
      line.append(run, c);
    }
    ScanSetup setup;
    setup.operation_field = random() % 2 == 0;
    setup.line_feed = random() % 4 != 0;
    if (random() % 3 == 0) setup.subst = {{"S", "R5"}, {"B", ".b"}};
    SCOPED_TRACE(testing::PrintToString(line) + (setup.operation_field ? " (operation field)" : ""));
    LineScan scan(line, setup);
  }
}

TEST(Tokenizer, OperationFieldDot) {
  // Outside column 1 a "." continues a name in the operation field only.
  LineScan op(" add.w r4", true);
  ASSERT_EQ(2u, op.tokens.size());
  EXPECT_EQ("add.w", op.tokens[0].text);

  LineScan operand(" add.w r4", false);
  EXPECT_EQ("add", operand.tokens[0].text);

  LineScan label("LAB.x", true);
  EXPECT_EQ("LAB", label.tokens[0].text);
}

TEST(Tokenizer, BinaryGarbageDoesNotEscapeTheLine) {
  std::string line;
  for (int c = 1; c < 256; ++c) {
    if (c != '\n' && c != '\r') line.push_back(static_cast<char>(c));
  }
  line.insert(10, 1, '\0');
  LineScan scan(line);
  EXPECT_FALSE(scan.tokens.empty());
}

// What .TEST copies: the text after the tokens read so far, as written.
TEST(Tokenizer, RestOfText) {
  struct Case {
    const char* line;
    int tokens;  // read before the rest is taken; -1: not even the first character
    const char* rest;
  } cases[] = {
      {" .test   three moves, 2(R5) #x ; as written", 1, "three moves, 2(R5) #x ; as written\n"},
      {"\t.test\tend", 1, "end\n"},
      {" .test", 1, "\n"},
      {" .test;note", 1, "\n"},  // a comment right after the name ends the text at once
      {" .test a, b", 2, ", b\n"},  // the current character follows the last token read
      {" .test a, b", 3, "b\n"},
      {" .test a", -1, ""},
  };
  for (const Case& c : cases) {
    for (auto next : {next_token, next_token_general}) {
      SCOPED_TRACE(std::string(c.line) + (next == next_token ? "" : " (general scanner)"));
      FakeHost host;
      Assembler as{host};
      build_name_tables(as);
      set_source_line(as.source, std::string(c.line) + "\n");
      reset_scanner(as);
      if (c.tokens >= 0) next_char(as);
      for (int i = 0; i < c.tokens; ++i) next(as);
      EXPECT_EQ(c.rest, rest_of_text(as.scan));
    }
  }
}

TEST(Tokenizer, EndScanLeavesNothingToRead) {
  FakeHost host;
  Assembler as{host};
  build_name_tables(as);
  as.pass.pass_one = false;
  set_source_line(as.source, " .test 'open, \"x\n");
  reset_scanner(as);
  next_char(as);
  next_token(as);
  end_scan(as.scan);
  EXPECT_EQ(TOK_END, as.scan.token_kind);
  next_token(as);
  EXPECT_EQ(TOK_END, as.scan.token_kind);
  EXPECT_EQ(CLASS_END, as.scan.char_class);
  EXPECT_FALSE(as.diag.pending);  // the unclosed quotes were never scanned
}

TEST(Tokenizer, PeekOperation) {
  struct Case {
    const char* line;
    const char* op;
  } cases[] = {
      {" .endm", ".ENDM"}, {"LAB: .MACRO a", ".MACRO"}, {"lab .if 1", ".IF"}, {"* comment", ""},
      {"; comment", ""},    {"", ""},                    {" 12", ""},          {"x:p: $endm", "$ENDM"},
      {"  mov r4,r5", "MOV"}, {"$1: .loop", ".LOOP"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    FakeHost host;
    Assembler as(host);
    build_name_tables(as);
    set_source_line(as.source, std::string(c.line) + "\n");
    peek_operation(as);
    EXPECT_EQ(c.op, as.scan.token_text);
  }
}

}  // namespace
