/*
 * Tests the linker script parser by turning its result back into text and comparing that with an
 * expected string. The show overloads write expressions, commands and whole scripts in one fixed
 * form, so most cases are just a pair of input and output text. parse runs the parser with a map
 * standing in for the files INCLUDE can reach, and hands back script, diagnostics and result
 * together; expressions alone go through parse_expression_text. Accepted input is judged by its
 * shown form, rejected input by its single diagnostic.
 */
#include "link/script_parser.h"

#include <gtest/gtest.h>

#include <map>

#include "base/format.h"

namespace {

// Indexed by an operator's enum value, so a new operator needs its spelling at the matching
// position. "-" and "+" stand here twice because the unary forms have values of their own: entry 5
// is the binary minus, entry 19 the unary one.
const char* const operator_spelling[] = {"",   "*",  "/", "%", "+", "-",  "<<", ">>", "<", "<=", ">", ">=",
                                         "==", "!=", "&", "^", "|", "&&", "||", "-",  "!", "~",  "+"};
// Indexed by a call's function value, so the order has to follow that enum too.
const char* const function_name[] = {"ADDR",  "LOADADDR", "SIZEOF",   "ORIGIN", "LENGTH",
                                     "ALIGN", "DEFINED",  "ABSOLUTE", "MIN",    "MAX"};

// An expression fully parenthesized, functions with their operands.
std::string show(const Expr& e) {
  // Each operator node gets its own parentheses, so the tree's shape shows in the text: "1 + 2 *
  // 3" becomes "(1 + (2 * 3))", and a wrong precedence would move a parenthesis. The operands are
  // taken by position, which relies on one for a unary node, two for a binary and three for a
  // conditional.
  switch (e.kind) {
    case NODE_NUMBER: return std::to_string(e.number);
    case NODE_SYMBOL: return e.name;
    case NODE_DOT: return ".";
    case NODE_UNARY: return std::string("(") + operator_spelling[e.op] + show(*e.operands[0]) + ")";
    case NODE_BINARY:
      return "(" + show(*e.operands[0]) + " " + operator_spelling[e.op] + " " + show(*e.operands[1]) + ")";
    case NODE_CONDITIONAL:
      return "(" + show(*e.operands[0]) + " ? " + show(*e.operands[1]) + " : " + show(*e.operands[2]) + ")";
    case NODE_CALL: {
      // The name goes straight after the parenthesis and the operands follow with commas only
      // between themselves. ALIGN(., 8) has two operands and no name; a call with both would need
      // a separator here.
      std::string out = std::string(function_name[e.function]) + "(" + e.name;
      for (size_t i = 0; i < e.operands.size(); ++i) out += (i ? ", " : "") + show(*e.operands[i]);
      return out + ")";
    }
  }
  // Reached only for a kind without a case above; the "?" then makes the comparison fail visibly.
  return "?";
}

std::string show(const Assignment& a) {
  // A compound assignment keeps the binary operator alone, and the "=" is added back here: "b +=
  // 2" is recorded with the operator "+".
  std::string op = a.op == SOP_NONE ? "=" : std::string(operator_spelling[a.op]) + "=";
  return (a.provide ? "PROVIDE " : "") + a.name + " " + op + " " + show(*a.value);
}

std::string show(const Assertion& a) { return "ASSERT " + show(*a.condition) + " \"" + a.message + "\""; }

std::string show(const OutputCommand& c) {
  if (const auto* a = std::get_if<Assignment>(&c)) return show(*a);
  if (const auto* a = std::get_if<Assertion>(&c)) return show(*a);
  // A width other than 1 prints as SHORT, so a further data width needs its own spelling here.
  if (const auto* d = std::get_if<DataItem>(&c)) return (d->width == 1 ? "BYTE " : "SHORT ") + show(*d->value);
  if (const auto* f = std::get_if<FillItem>(&c)) return "FILL " + show(*f->value);
  // The last alternative is taken with std::get, which throws if a new kind of command was not
  // handled above, instead of printing nothing.
  const auto& p = std::get<InputPattern>(c);
  std::string out = (p.keep ? "KEEP " : "") + p.file + "(";
  for (size_t i = 0; i < p.sections.size(); ++i) out += (i ? " " : "") + p.sections[i];
  return out + ")";
}

// One item a line: regions, then the commands in order.
std::string show(const Script& s) {
  std::string out;
  for (const MemoryRegion& r : s.regions) {
    // Origin and length are dereferenced without a check. That holds after a successful parse,
    // since a region lacking either one is a syntax error.
    out += "region " + r.name + " (" + r.attributes + ") " + show(*r.origin) + " " + show(*r.length) + "\n";
  }
  if (!s.entry.empty()) out += "entry " + s.entry + "\n";
  for (const SectionsCommand& c : s.commands) {
    if (const auto* a = std::get_if<Assignment>(&c)) out += show(*a) + "\n";
    if (const auto* a = std::get_if<Assertion>(&c)) out += show(*a) + "\n";
    // get_if gives null for the other alternatives, so at most one of the three prints and only an
    // output section goes on to its attributes.
    const auto* d = std::get_if<OutputDescription>(&c);
    if (!d) continue;
    out += "section " + d->name;
    // Attributes appear only when set and in this fixed order, whatever order the script gave them
    // in. The expected strings must keep to it.
    if (d->address) out += " " + show(*d->address);
    if (d->noload) out += " NOLOAD";
    if (d->load_address) out += " AT " + show(*d->load_address);
    if (d->align) out += " ALIGN " + show(*d->align);
    if (!d->region.empty()) out += " >" + d->region;
    if (!d->load_region.empty()) out += " AT>" + d->load_region;
    if (d->fill) out += " =" + show(*d->fill);
    out += "\n";
    for (const OutputCommand& oc : d->commands) out += "  " + show(oc) + "\n";
  }
  return out;
}

struct Parsed {
  Script script;
  LinkDiagnostics diag;
  bool ok = false;
};

Parsed parse(const std::string& text, std::map<std::string, std::string> files = {}) {
  Parsed p;
  // The map is captured by value, so the loader does not depend on the parameter. A name not in it
  // gives no text, which is how the missing.ld case gets its "cannot open" fault.
  ScriptLoader load = [files](const std::string& name) -> std::optional<std::string> {
    auto it = files.find(name);
    if (it == files.end()) return std::nullopt;
    return it->second;
  };
  // "t.ld" is the name that the expected locations start with when the fault lies in the main
  // script.
  p.ok = parse_script(text, "t.ld", load, p.script, p.diag);
  return p;
}

// Each item of the grammar, as written and as the parser records it.
TEST(ScriptParser, GrammarItems) {
  // Numbers come back in decimal with suffixes applied: 2K is 2 * 1024 = 2048, and 0x10K is 16 *
  // 1024 = 16384. PROVIDE_HIDDEN shows the same as PROVIDE, and KEEP(v.obj) without a section list
  // shows empty parentheses.
  struct Case {
    const char* text;
    const char* parsed;
  } cases[] = {
      {"", ""},
      {"/* a comment */ x = 1; /* another\n over lines */", "x = 1\n"},
      {"x = 10; y = 0x1F; z = 0X10; k = 2K; m = 3M; h = 0x10K;",
       "x = 10\ny = 31\nz = 16\nk = 2048\nm = 3145728\nh = 16384\n"},
      {"MEMORY { RAM (rwx) : ORIGIN = 0x200, LENGTH = 2K\n ROM (rx) : org = 0xC000, len = 0x3FE0\n"
       " VEC : o = 0xFFE0 l = 32 }",
       "region RAM (rwx) 512 2048\nregion ROM (rx) 49152 16352\nregion VEC () 65504 32\n"},
      {"MEMORY { NW (!w) : ORIGIN = 0, LENGTH = 1 }", "region NW (!w) 0 1\n"},
      {"ENTRY(main)", "entry main\n"},
      {"SECTIONS { ENTRY(start) }", "entry start\n"},
      {"ASSERT(x > 1, \"x is too small\");", "ASSERT (x > 1) \"x is too small\"\n"},
      {"SECTIONS { a = 1; b += 2; c -= 3; d *= 4; e /= 5; f <<= 6; g >>= 7; h &= 8; i |= 9; . = 0xC000; }",
       "a = 1\nb += 2\nc -= 3\nd *= 4\ne /= 5\nf <<= 6\ng >>= 7\nh &= 8\ni |= 9\n. = 49152\n"},
      {"SECTIONS { PROVIDE(__stack = 0xA00); PROVIDE_HIDDEN(x = 1) }", "PROVIDE __stack = 2560\nPROVIDE x = 1\n"},
      {"PROVIDE(top = 1);", "PROVIDE top = 1\n"},
      {"SECTIONS { .text : { *(.text) } }", "section .text\n  *(.text)\n"},
      {"SECTIONS { .text 0xC000 : { *(.text .text.*) m1.obj(code) } > ROM }",
       "section .text 49152 >ROM\n  *(.text .text.*)\n  m1.obj(code)\n"},
      {"SECTIONS { .text (0xC000 + 2) : { *(.text) } }", "section .text (49152 + 2)\n  *(.text)\n"},
      {"SECTIONS { .bss (NOLOAD) : { *(.bss) } > RAM }", "section .bss NOLOAD >RAM\n  *(.bss)\n"},
      {"SECTIONS { .bss 0x200 (NOLOAD) : { *(.bss) } }", "section .bss 512 NOLOAD\n  *(.bss)\n"},
      {"SECTIONS { .data : AT(0xC100) ALIGN(4) { *(.data) } > RAM AT> ROM =0xFFFF }",
       "section .data AT 49408 ALIGN 4 >RAM AT>ROM =65535\n  *(.data)\n"},
      {"SECTIONS { .data : { *(.data) } > RAM AT > ROM, .x : { } }",
       "section .data >RAM AT>ROM\n  *(.data)\nsection .x\n"},
      {"SECTIONS { /DISCARD/ : { *(.comment) } }", "section /DISCARD/\n  *(.comment)\n"},
      {"SECTIONS { .v : { KEEP(*(vectors)) KEEP(v.obj) lib.a:m.obj(.text) \"odd name.obj\"(.data) } }",
       "section .v\n  KEEP *(vectors)\n  KEEP v.obj()\n  lib.a:m.obj(.text)\n  odd name.obj(.data)\n"},
      {"SECTIONS { .t : { *(c0000? c[12]* d[!x]) *(a, b) } }", "section .t\n  *(c0000? c[12]* d[!x])\n  *(a b)\n"},
      {"SECTIONS { .t : { . = ALIGN(2); . += 4; __end = .; FILL(0x4303); BYTE(1) SHORT(0x1234); } }",
       "section .t\n  . = ALIGN(2)\n  . += 4\n  __end = .\n  FILL 17155\n  BYTE 1\n  SHORT 4660\n"},
      {"SECTIONS { .t : { ASSERT(. < 0x100, \"full\") PROVIDE(p = .); } }",
       "section .t\n  ASSERT (. < 256) \"full\"\n  PROVIDE p = .\n"},
      {"SECTIONS { .t:{*(.text)}>ROM }", "section .t >ROM\n  *(.text)\n"},
      {"SECTIONS { .a : {} .b : {} ; }", "section .a\nsection .b\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Parsed p = parse(c.text);
    // The streamed text is evaluated only on failure. The check for an empty list covers a parse
    // that fails without a diagnostic.
    ASSERT_TRUE(p.ok) << (p.diag.list.empty() ? "" : p.diag.list[0].location + ": " + p.diag.list[0].text);
    EXPECT_EQ(c.parsed, show(p.script));
  }
}

// C's operators and their precedence, the functions and their operands.
TEST(ScriptParser, Expressions) {
  // The shift case shows the usual trap: "1 << 2 + 1" groups as 1 << 3, since addition binds
  // tighter. Unary plus stays a node of its own and is not dropped.
  struct Case {
    const char* text;
    const char* parsed;
  } cases[] = {
      {"1 + 2 * 3", "(1 + (2 * 3))"},
      {"(1 + 2) * 3", "((1 + 2) * 3)"},
      {"7 - 2 - 1", "((7 - 2) - 1)"},
      {"8 / 2 % 3", "((8 / 2) % 3)"},
      {"1 << 2 + 1", "(1 << (2 + 1))"},
      {"a < b << 1", "(a < (b << 1))"},
      {"a == b < c", "(a == (b < c))"},
      {"a & b == c", "(a & (b == c))"},
      {"a ^ b & c", "(a ^ (b & c))"},
      {"a | b ^ c", "(a | (b ^ c))"},
      {"a && b | c", "(a && (b | c))"},
      {"a || b && c", "(a || (b && c))"},
      {"a ? b : c ? d : e", "(a ? b : (c ? d : e))"},
      {"a || b ? 1 : 2", "((a || b) ? 1 : 2)"},
      {"-a + ~b - !c + +d", "((((-a) + (~b)) - (!c)) + (+d))"},
      {"- - 1", "(-(-1))"},
      {"a <= b >= c != d > e", "(((a <= b) >= c) != (d > e))"},
      {". + 2", "(. + 2)"},
      {".text_end - .text_start", "(.text_end - .text_start)"},
      {"ADDR(.text) + SIZEOF(.text) + LOADADDR(.data)", "((ADDR(.text) + SIZEOF(.text)) + LOADADDR(.data))"},
      {"ORIGIN(RAM) + LENGTH(RAM)", "(ORIGIN(RAM) + LENGTH(RAM))"},
      {"ALIGN(4) + ALIGN(., 8)", "(ALIGN(4) + ALIGN(., 8))"},
      {"DEFINED(x) ? x : 0", "(DEFINED(x) ? x : 0)"},
      {"ABSOLUTE(MIN(1, 2) + MAX(3, 4))", "ABSOLUTE((MIN(1, 2) + MAX(3, 4)))"},
      {"$sym + _x.y", "($sym + _x.y)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    LinkDiagnostics diag;
    ExprPtr e = parse_expression_text(c.text, "e", diag);
    ASSERT_TRUE(e) << diag.list[0].location << ": " << diag.list[0].text;
    EXPECT_EQ(c.parsed, show(*e));
  }
}

// The first fault ends the parse; it is given at the offending token.
TEST(ScriptParser, FaultsAtTheirLineAndColumn) {
  // Lines and columns count from 1. In "x = MIN(1);" the closing parenthesis is the tenth
  // character, hence 1:10; at the end of the text the column is one past the last character, so "x
  // = 1" gives 1:6.
  struct Case {
    const char* text;
    const char* error;
  } cases[] = {
      {"x = 1", "t.ld:1:6: expected ';' after the assignment, found end of file"},
      {"x = ;", "t.ld:1:5: expected an expression, found ';'"},
      {"SECTIONS {\n  .text : { *(.text) }\n  .data { }\n}",
       "t.ld:3:9: expected ':' after the output section name, found '{'"},
      {"SECTIONS { .t : { *() } }", "t.ld:1:21: expected a section pattern, found ')'"},
      {"SECTIONS { .t : { *(.text } }", "t.ld:1:27: expected a section pattern, found '}'"},
      {"SECTIONS { .t : { } > }", "t.ld:1:23: expected a region name after '>', found '}'"},
      {"SECTIONS { .t : { } AT ROM }", "t.ld:1:24: expected '>' after AT, found 'ROM'"},
      {"SECTIONS { .t : { . = 1 } }", "t.ld:1:25: expected ';' after the assignment, found '}'"},
      {"SECTIONS { .t : { * = 1; } }", "t.ld:1:19: '*' is no symbol name"},
      {"SECTIONS { .t : { }", "t.ld:1:20: expected an output section or an assignment, found end of file"},
      {"MEMORY { RAM : LENGTH = 1 }", "t.ld:1:16: expected ORIGIN, found 'LENGTH'"},
      {"MEMORY { RAM : ORIGIN = 1 }", "t.ld:1:27: expected LENGTH, found '}'"},
      {"MEMORY { RAM : o = 0, l = 1\n RAM : o = 2, l = 1 }", "t.ld:2:2: region 'RAM' defined twice"},
      {"OUTPUT_ARCH(x)", "t.ld:1:1: unknown command 'OUTPUT_ARCH'"},
      {"}", "t.ld:1:1: expected a script command, found '}'"},
      {"x = FOO(1);", "t.ld:1:5: unknown function 'FOO'"},
      {"x = MIN(1);", "t.ld:1:10: expected ',', found ')'"},
      {"x = ADDR(+);", "t.ld:1:10: expected a section name, found '+'"},
      {"x = 12ab;", "t.ld:1:5: bad number '12ab'"},
      {"x = 0x;", "t.ld:1:5: bad number '0x'"},
      {"x = 99999999999999999999;", "t.ld:1:5: number too large '99999999999999999999'"},
      {"x = 1 @ 2;", "t.ld:1:7: unexpected character '@'"},
      {"x = 1; /* open", "t.ld:1:8: unterminated comment"},
      {"ASSERT(1, \"open);", "t.ld:1:11: unterminated string"},
      {"ASSERT(1, message);", "t.ld:1:11: expected the assertion's message in quotes, found 'message'"},
      {"ENTRY(1)", "t.ld:1:7: expected a symbol name, found '1'"},
      {"INCLUDE missing.ld", "t.ld:1:9: cannot open included script 'missing.ld'"},
      {"x = (1 + 2;", "t.ld:1:11: expected ')', found ';'"},
      {"x = 1 ? 2;", "t.ld:1:10: expected ':' in the conditional expression, found ';'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Parsed p = parse(c.text);
    EXPECT_FALSE(p.ok);
    // Exactly one diagnostic shows that the parse stopped at the first fault, and the fatal check
    // guards the access to list[0] below.
    ASSERT_EQ(1u, p.diag.list.size());
    EXPECT_EQ(c.error, p.diag.list[0].location + ": " + p.diag.list[0].text);
  }
}

// Nesting is bounded, so that evaluating and freeing a tree cannot run
// out of stack: 256 levels, the 257th parenthesis is refused.
TEST(ScriptParser, NestingIsBounded) {
  Parsed ok = parse("x = " + std::string(255, '(') + "1" + std::string(255, ')') + ";");
  EXPECT_TRUE(ok.ok);
  // The 257th parenthesis stands at column 4 + 257 = 261. The missing closing ones do not matter,
  // as the parse ends before it would look for them.
  Parsed deep = parse("x = " + std::string(300, '(') + "1");
  ASSERT_EQ(1u, deep.diag.list.size());
  EXPECT_EQ("t.ld:1:261: expression nested too deeply", deep.diag.list[0].location + ": " + deep.diag.list[0].text);
  // Without any parentheses, a left-associative chain still deepens the tree by one level per
  // operator, as in ((1 + 1) + 1), so the bound must count these too.
  std::string chain = "x = 1";
  for (int i = 0; i < 300; ++i) chain += " + 1";
  Parsed long_chain = parse(chain + ";");
  ASSERT_EQ(1u, long_chain.diag.list.size());
  EXPECT_EQ("expression nested too deeply", long_chain.diag.list[0].text);
}

// INCLUDE reads another script in place, at any level; its faults name it.
TEST(ScriptParser, IncludedScripts) {
  std::map<std::string, std::string> files = {
      {"mem.ld", "RAM : ORIGIN = 0x200, LENGTH = 0x800\n"},
      {"out.ld", ".data : { *(.data) } > RAM\n"},
      {"in.ld", "__in = 1;\n"},
      {"bad.ld", "\n  x = ;\n"},
      {"self.ld", "INCLUDE self.ld\n"},
  };
  // Covers INCLUDE at all four levels: in MEMORY, in SECTIONS, inside an output section and at the
  // top, there with a quoted name.
  Parsed p =
      parse("MEMORY { INCLUDE mem.ld }\nSECTIONS { INCLUDE out.ld .t : { INCLUDE in.ld } }\nINCLUDE \"in.ld\"", files);
  ASSERT_TRUE(p.ok) << p.diag.list[0].location << ": " << p.diag.list[0].text;
  EXPECT_EQ("region RAM () 512 2048\nsection .data >RAM\n  *(.data)\nsection .t\n  __in = 1\n__in = 1\n",
            show(p.script));
  // One entry per reading, in the order the scripts are opened, so in.ld is listed twice.
  EXPECT_EQ(std::vector<std::string>({"t.ld", "mem.ld", "out.ld", "in.ld", "in.ld"}), p.script.files);

  Parsed bad = parse("INCLUDE bad.ld", files);
  ASSERT_EQ(1u, bad.diag.list.size());
  EXPECT_EQ("bad.ld:2:7: expected an expression, found ';'", bad.diag.list[0].location + ": " + bad.diag.list[0].text);

  // self.ld always loads, so only the nesting bound can end this parse.
  Parsed loop = parse("INCLUDE self.ld", files);
  ASSERT_EQ(1u, loop.diag.list.size());
  EXPECT_EQ("self.ld:1:9: INCLUDE nested too deeply", loop.diag.list[0].location + ": " + loop.diag.list[0].text);

  // Files that include the next one twice over, ten levels deep, would be
  // 2^10 scripts: the count is bounded too.
  for (int i = 0; i < 10; ++i) {
    // Each file doubles the readings of the next, 1 + 2 + 4 up to 1024, or 2047 in all. The
    // nesting stays shallow, so the count has to stop it.
    files["l" + std::to_string(i) + ".ld"] =
        "INCLUDE l" + std::to_string(i + 1) + ".ld INCLUDE l" + std::to_string(i + 1) + ".ld\n";
  }
  // The first descent reaches this file at once; without it the parse would end in a "cannot open"
  // fault long before the count.
  files["l10.ld"] = "x = 1;\n";
  Parsed doubling = parse("INCLUDE l0.ld", files);
  ASSERT_EQ(1u, doubling.diag.list.size());
  EXPECT_EQ("more than 256 scripts included", doubling.diag.list[0].text);
}

// A token read in one mode and asked for in another is read again from
// where it starts, also past the first line.
TEST(ScriptParser, ModesReadTheSameTextTwice) {
  // "1-2" has to come out as a subtraction although file patterns are read in the same block, and
  // m1.obj has to stay one name.
  Parsed p = parse("SECTIONS {\n\n  .text :\n  {\n    m1.obj(.text)\n    x = 1-2;\n  }\n}\n");
  ASSERT_TRUE(p.ok);
  EXPECT_EQ("section .text\n  m1.obj(.text)\n  x = (1 - 2)\n", show(p.script));
  const auto& d = std::get<OutputDescription>(p.script.commands[0]);
  // The extra parentheses keep the commas inside the braces from splitting the macro's arguments.
  EXPECT_EQ((ScriptPlace{"t.ld", 3, 3}), d.place);
  EXPECT_EQ((ScriptPlace{"t.ld", 6, 5}), std::get<Assignment>(d.commands[1]).place);
}

}  // namespace
