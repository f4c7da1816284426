/*
 * Turns the text of a linker script into the records of a Script by recursive descent, with one
 * token of lookahead. Rules peek in the lexer mode that fits the place, and the same characters
 * are read again when the next peek names another mode. INCLUDE puts a further lexer on the stack,
 * and the rule in progress simply goes on with its tokens. Expressions become trees of Expr nodes
 * that are stored, not evaluated. The first syntax error is thrown as SyntaxError, and the two
 * entry points at the end turn it into one diagnostic and a false or null result.
 */
#include "link/script_parser.h"

#include <algorithm>
#include <cctype>
#include <memory>
#include <vector>

#include "link/expression.h"
#include "link/script_lexer.h"

namespace {

/// A binary operator: its token, the operator and its priority (higher
/// binds tighter), as C has them.
struct BinaryOperator {
  ScriptTokenKind token;
  ExprOperator op;
  uint8_t priority;
};

constexpr BinaryOperator binary_operators[] = {
    {STOK_OR, SOP_OR, 1},      {STOK_AND, SOP_AND, 2},      {STOK_BAR, SOP_BITOR, 3}, {STOK_CARET, SOP_BITXOR, 4},
    {STOK_AMP, SOP_BITAND, 5}, {STOK_EQ, SOP_EQ, 6},        {STOK_NE, SOP_NE, 6},     {STOK_LT, SOP_LT, 7},
    {STOK_LE, SOP_LE, 7},      {STOK_GT, SOP_GT, 7},        {STOK_GE, SOP_GE, 7},     {STOK_SHL, SOP_SHL, 8},
    {STOK_SHR, SOP_SHR, 8},    {STOK_PLUS, SOP_ADD, 9},     {STOK_MINUS, SOP_SUB, 9}, {STOK_STAR, SOP_MUL, 10},
    {STOK_SLASH, SOP_DIV, 10}, {STOK_PERCENT, SOP_MOD, 10},
};

struct UnaryOperator {
  ScriptTokenKind token;
  ExprOperator op;
};
constexpr UnaryOperator unary_operators[] = {
    {STOK_MINUS, SOP_NEG}, {STOK_BANG, SOP_NOT}, {STOK_TILDE, SOP_COMPLEMENT}, {STOK_PLUS, SOP_PLUS}};

/// "=" and the compound assignments, with the operator each applies.
struct AssignOperator {
  ScriptTokenKind token;
  ExprOperator op;
};
constexpr AssignOperator assign_operators[] = {
    {STOK_ASSIGN, SOP_NONE},    {STOK_ADD_ASSIGN, SOP_ADD},    {STOK_SUB_ASSIGN, SOP_SUB},
    {STOK_MUL_ASSIGN, SOP_MUL}, {STOK_DIV_ASSIGN, SOP_DIV},    {STOK_SHL_ASSIGN, SOP_SHL},
    {STOK_SHR_ASSIGN, SOP_SHR}, {STOK_AND_ASSIGN, SOP_BITAND}, {STOK_OR_ASSIGN, SOP_BITOR},
};

constexpr size_t INCLUDE_DEPTH = 16;
/// Scripts one link may read, so that files including each other twice
/// over cannot ask for 2^16 copies.
constexpr size_t INCLUDE_LIMIT = 256;
/// How deep an expression may nest, in the parser's recursion and in the
/// tree it builds; evaluating and freeing the tree recurse as deep.
constexpr uint32_t EXPRESSION_DEPTH = 256;

const BinaryOperator* binary_operator(ScriptTokenKind k) {
  for (const BinaryOperator& b : binary_operators) {
    if (b.token == k) return &b;
  }
  return nullptr;
}

const AssignOperator* assign_operator(ScriptTokenKind k) {
  for (const AssignOperator& a : assign_operators) {
    if (a.token == k) return &a;
  }
  return nullptr;
}


/// Thrown at the first syntax error; parse_script reports it.
struct SyntaxError {
  ScriptPlace place;
  std::string text;
};

// Holds a stack of lexers and at most one token read ahead. push() must come before script() or
// whole_expression(), since reading uses the top of the stack. After a SyntaxError the parser is
// left in the middle of a rule and is not used again.
class Parser {
 public:
  Parser(const ScriptLoader& load, Script& script) : load_(load), script_(script) {}

  // The stack limit counts the scripts open at once, the outermost included, so a script that
  // includes itself fails when a 17th would be opened. script_.files never shrinks and so counts
  // every script read. Callers have already taken their last token, so clearing the lookahead
  // loses nothing.
  void push(std::string text, std::string file, const ScriptPlace& from = {}) {
    if (stack_.size() >= INCLUDE_DEPTH) fail(from, "INCLUDE nested too deeply");
    if (script_.files.size() >= INCLUDE_LIMIT) fail(from, "more than 256 scripts included");
    script_.files.push_back(file);
    stack_.push_back(std::make_unique<ScriptLexer>(std::move(text), std::move(file)));
    has_peek_ = false;
  }

  void script();
  ExprPtr whole_expression();

 private:
  // -- tokens -------------------------------------------------------------
  ScriptToken read(LexMode mode) {
    for (;;) {
      ScriptToken t = stack_.back()->next(mode);
      // The end of an included script is hidden: reading goes on after its INCLUDE in the script
      // below, so a block may open in one and close in the other. Only the outermost end is
      // returned, and that lexer stays on the stack.
      if (t.kind == STOK_END && stack_.size() > 1) {
        stack_.pop_back();
        continue;
      }
      if (t.kind == STOK_ERROR) throw SyntaxError{t.place, t.text};
      return t;
    }
  }
  // The reference is to peeked_, which the next token read overwrites; rules copy a token with
  // take() before they look further.
  const ScriptToken& peek(LexMode mode = LEX_EXPRESSION) {
    // The lookahead was the last token read from the top lexer, so its offset can be handed back
    // there. "*.obj" peeked as an expression is just "*"; peeked again in LEX_FILE it is the whole
    // pattern.
    if (has_peek_ && peek_mode_ != mode) {
      stack_.back()->rewind(peeked_.offset);
      has_peek_ = false;
    }
    if (!has_peek_) {
      peeked_ = read(mode);
      peek_mode_ = mode;
      has_peek_ = true;
    }
    return peeked_;
  }
  ScriptToken take(LexMode mode = LEX_EXPRESSION) {
    peek(mode);
    has_peek_ = false;
    return peeked_;
  }
  bool peek_is(ScriptTokenKind k, LexMode mode = LEX_EXPRESSION) { return peek(mode).kind == k; }
  bool peek_word(const char* word, LexMode mode = LEX_EXPRESSION) {
    const ScriptToken& t = peek(mode);
    return t.kind == STOK_NAME && t.text == word;
  }
  bool accept(ScriptTokenKind k) {
    if (!peek_is(k)) return false;
    take();
    return true;
  }
  ScriptToken expect(ScriptTokenKind k, const char* what, LexMode mode = LEX_EXPRESSION) {
    if (!peek_is(k, mode)) expected(what, mode);
    return take(mode);
  }
  ScriptToken expect_name(const char* what, LexMode mode = LEX_EXPRESSION) { return expect(STOK_NAME, what, mode); }
  [[noreturn]] void expected(const char* what, LexMode mode = LEX_EXPRESSION) {
    const ScriptToken& t = peek(mode);
    fail(t.place, std::string("expected ") + what + ", found " + token_spelling(t));
  }
  [[noreturn]] void fail(const ScriptPlace& place, std::string text) { throw SyntaxError{place, std::move(text)}; }

  // -- grammar --------------------------------------------------------------
  void include();
  void memory();
  void region();
  void sections();
  void sections_command();
  void output_description(ScriptToken name);
  void output_command(std::vector<OutputCommand>& commands);
  InputPattern input_pattern(ScriptToken file, bool keep);
  Assignment assignment(ScriptToken name);
  Assignment provide(ScriptToken keyword);
  Assertion assertion(ScriptToken keyword);
  void entry();
  ExprPtr parenthesized();
  ExprPtr expression();
  ExprPtr conditional();
  ExprPtr binary(uint8_t min_priority);
  ExprPtr unary();
  ExprPtr primary();
  ExprPtr function_call(ScriptToken name, const FunctionEntry& f);

  /// Adds an operand, keeping the tree's depth within its bound.
  void add_operand(Expr& e, ExprPtr operand) {
    // A chain such as 1+1+1 is parsed in a loop but grows the tree one level per operator, so this
    // check is what bounds it: 256 operands pass, the 257th fails. Parentheses add no level. The
    // operand must not be null.
    e.depth = std::max(e.depth, operand->depth + 1);
    if (e.depth > EXPRESSION_DEPTH) fail(e.place, "expression nested too deeply");
    e.operands.push_back(std::move(operand));
  }

  const ScriptLoader& load_;
  Script& script_;
  uint32_t nesting_ = 0;  ///< the parser's depth in unary(), where every nested expression passes
  // The top lexer is the one being read. read() pops finished ones but never the last, so back()
  // stays valid.
  std::vector<std::unique_ptr<ScriptLexer>> stack_;
  ScriptToken peeked_;
  LexMode peek_mode_ = LEX_EXPRESSION;
  bool has_peek_ = false;
};

ExprPtr node(ExprNodeKind kind, const ScriptPlace& place) {
  auto e = std::make_unique<Expr>();
  e->kind = kind;
  e->place = place;
  return e;
}

// script -> { MEMORY | SECTIONS | ENTRY | ASSERT | INCLUDE | assignment | ';' }
void Parser::script() {
  while (!peek_is(STOK_END)) {
    if (accept(STOK_SEMICOLON)) continue;
    if (peek_word("MEMORY")) {
      memory();
    } else if (peek_word("SECTIONS")) {
      sections();
    } else if (peek_word("ENTRY")) {
      entry();
    } else if (peek_word("INCLUDE")) {
      include();
    } else if (peek_word("ASSERT")) {
      script_.commands.emplace_back(assertion(take()));
    } else if (peek_word("PROVIDE")) {
      script_.commands.emplace_back(provide(take()));
    } else if (peek_is(STOK_NAME)) {
      ScriptToken name = take();
      // The operator is checked here both to report an unknown command at its own place and
      // because assignment() relies on it.
      if (!assign_operator(peek().kind)) fail(name.place, "unknown command '" + name.text + "'");
      script_.commands.emplace_back(assignment(name));
    } else {
      expected("a script command");
    }
  }
}

// include -> INCLUDE file
void Parser::include() {
  // The keyword is still unread when a caller gets here. Only the file name follows, with no ';'
  // asked for; the lexer pushed below then supplies the next token.
  take();
  const ScriptToken& t = peek(LEX_FILE);
  if (t.kind != STOK_NAME && t.kind != STOK_STRING) expected("a file name after INCLUDE", LEX_FILE);
  ScriptToken file = take(LEX_FILE);
  std::optional<std::string> text = load_(file.text);
  if (!text) fail(file.place, "cannot open included script '" + file.text + "'");
  push(std::move(*text), file.text, file.place);
}

// memory -> MEMORY '{' { region | INCLUDE file } '}'
void Parser::memory() {
  take();
  expect(STOK_LBRACE, "'{' after MEMORY");
  // An INCLUDE here may supply regions and even the closing brace. At the end of the input
  // region() fails, which ends the loop.
  while (!accept(STOK_RBRACE)) {
    if (peek_word("INCLUDE")) {
      include();
    } else {
      region();
    }
  }
}

bool is_one_of(const ScriptToken& t, std::initializer_list<const char*> words) {
  if (t.kind != STOK_NAME) return false;
  for (const char* w : words) {
    if (t.text == w) return true;
  }
  return false;
}

// region -> NAME ['(' attributes ')'] ':' (ORIGIN|org|o) '=' expr [','] (LENGTH|len|l) '=' expr [',']
void Parser::region() {
  ScriptToken name = expect_name("a memory region name");
  MemoryRegion r;
  r.name = name.text;
  r.place = name.place;
  if (accept(STOK_LPAREN)) {
    // Read as a section pattern so that "!w" is one name rather than '!' and 'w'. Empty
    // parentheses leave the attributes empty.
    if (peek_is(STOK_NAME, LEX_SECTION)) r.attributes = take(LEX_SECTION).text;
    expect(STOK_RPAREN, "')' after the region's attributes");
  }
  expect(STOK_COLON, "':' after the region name");
  if (!is_one_of(peek(), {"ORIGIN", "org", "o"})) expected("ORIGIN");
  take();
  expect(STOK_ASSIGN, "'=' after ORIGIN");
  r.origin = expression();
  accept(STOK_COMMA);
  if (!is_one_of(peek(), {"LENGTH", "len", "l"})) expected("LENGTH");
  take();
  expect(STOK_ASSIGN, "'=' after LENGTH");
  r.length = expression();
  accept(STOK_COMMA);
  // Regions from included scripts are in the same list, so a name repeated across files is refused
  // too.
  for (const MemoryRegion& other : script_.regions) {
    if (other.name == r.name) fail(name.place, "region '" + r.name + "' defined twice");
  }
  script_.regions.push_back(std::move(r));
}

// entry -> ENTRY '(' NAME ')'
void Parser::entry() {
  take();
  expect(STOK_LPAREN, "'(' after ENTRY");
  ScriptToken name = expect_name("a symbol name");
  expect(STOK_RPAREN, "')'");
  // A later ENTRY replaces an earlier one.
  script_.entry = name.text;
  script_.entry_place = name.place;
}

// sections -> SECTIONS '{' { sections_command } '}'
void Parser::sections() {
  take();
  expect(STOK_LBRACE, "'{' after SECTIONS");
  while (!peek_is(STOK_RBRACE, LEX_SECTION)) sections_command();
  take(LEX_SECTION);
}

// sections_command -> ';' | ENTRY ... | ASSERT ... | INCLUDE file | PROVIDE ... | assignment | output_description
void Parser::sections_command() {
  const ScriptToken& t = peek(LEX_SECTION);
  if (t.kind == STOK_SEMICOLON) {
    take(LEX_SECTION);
    return;
  }
  if (t.kind != STOK_NAME) expected("an output section or an assignment", LEX_SECTION);
  // include() and entry() take the keyword themselves, so it must not be taken yet here.
  if (t.text == "INCLUDE") {
    include();
    return;
  }
  if (t.text == "ENTRY") {
    entry();
    return;
  }
  // The name is read as a section pattern, so "/DISCARD/" is one token, but what follows is peeked
  // as an expression: a pattern mode would cut "-=" into "-" and "=".
  ScriptToken name = take(LEX_SECTION);
  if (peek_is(STOK_LPAREN) && name.text == "ASSERT") {
    script_.commands.emplace_back(assertion(name));
  } else if (peek_is(STOK_LPAREN) && (name.text == "PROVIDE" || name.text == "PROVIDE_HIDDEN")) {
    script_.commands.emplace_back(provide(name));
  } else if (assign_operator(peek().kind)) {
    script_.commands.emplace_back(assignment(name));
  } else {
    output_description(name);
  }
}

// output_description -> NAME [address] ['(' NOLOAD ')'] ':' {AT '(' expr ')' | ALIGN '(' expr ')'}
//                       '{' { output_command } '}' {'>' REGION | AT '>' REGION | '=' expr} [',']
void Parser::output_description(ScriptToken name) {
  OutputDescription d;
  d.name = name.text;
  d.place = name.place;
  // An opening parenthesis holds either NOLOAD or the whole address. After ".text (0x100)" the
  // rule wants "(NOLOAD)" or ':', so "(0x100) + 4" is not accepted as an address.
  if (peek_is(STOK_LPAREN)) {
    take();
    if (peek_word("NOLOAD")) {
      take();
      d.noload = true;
    } else {
      d.address = expression();
    }
    expect(STOK_RPAREN, "')'");
  } else if (!peek_is(STOK_COLON) && !peek_is(STOK_LBRACE)) {
    d.address = expression();
  }
  if (!d.noload && peek_is(STOK_LPAREN)) {
    take();
    if (!peek_word("NOLOAD")) expected("NOLOAD");
    take();
    d.noload = true;
    expect(STOK_RPAREN, "')' after NOLOAD");
  }
  expect(STOK_COLON, "':' after the output section name");
  // AT and ALIGN come in either order; a repeated one replaces the earlier.
  for (;;) {
    if (peek_word("AT")) {
      take();
      d.load_address = parenthesized();
    } else if (peek_word("ALIGN")) {
      take();
      d.align = parenthesized();
    } else {
      break;
    }
  }
  expect(STOK_LBRACE, "'{' to open the output section's commands");
  while (!peek_is(STOK_RBRACE, LEX_FILE)) output_command(d.commands);
  take(LEX_FILE);
  // Peeking as an expression cuts a following "/DISCARD/" to '/', which matches nothing here;
  // sections() then peeks in LEX_SECTION and gets the whole name.
  for (;;) {
    if (accept(STOK_GT)) {
      ScriptToken r = expect_name("a region name after '>'");
      d.region = r.text;
      d.region_place = r.place;
    } else if (peek_word("AT")) {
      take();
      expect(STOK_GT, "'>' after AT");
      ScriptToken r = expect_name("a region name after 'AT>'");
      d.load_region = r.text;
      d.load_region_place = r.place;
    } else if (accept(STOK_ASSIGN)) {
      // The expression takes all it can: "=0 /DISCARD/ : {" would go on as a division, while a
      // comma after the 0 ends the fill.
      d.fill = expression();
    } else {
      accept(STOK_COMMA);
      break;
    }
  }
  script_.commands.emplace_back(std::move(d));
}

// output_command -> ';' | INCLUDE file | assignment | PROVIDE ... | ASSERT ... | FILL '(' expr ')'
//                 | BYTE '(' expr ')' | SHORT '(' expr ')' | KEEP '(' input_pattern ')' | input_pattern
void Parser::output_command(std::vector<OutputCommand>& commands) {
  const ScriptToken& t = peek(LEX_FILE);
  if (t.kind == STOK_SEMICOLON) {
    take(LEX_FILE);
    return;
  }
  if (t.kind != STOK_NAME && t.kind != STOK_STRING) expected("an input section, an assignment or '}'", LEX_FILE);
  if (t.kind == STOK_NAME && t.text == "INCLUDE") {
    include();
    return;
  }
  ScriptToken word = take(LEX_FILE);
  bool call = word.kind == STOK_NAME && peek_is(STOK_LPAREN);
  // An assignment is looked for before the words below, so "KEEP = 1;" sets a symbol. A quoted
  // word is neither an assignment nor a command but a file pattern.
  if (word.kind == STOK_NAME && assign_operator(peek().kind)) {
    commands.emplace_back(assignment(word));
  } else if (call && (word.text == "PROVIDE" || word.text == "PROVIDE_HIDDEN")) {
    commands.emplace_back(provide(word));
  } else if (call && word.text == "ASSERT") {
    commands.emplace_back(assertion(word));
  } else if (call && word.text == "FILL") {
    // No ';' is taken after FILL, BYTE or SHORT; one that follows is the empty command at the top.
    commands.emplace_back(FillItem{parenthesized(), word.place});
  } else if (call && (word.text == "BYTE" || word.text == "SHORT")) {
    uint8_t width = word.text == "BYTE" ? 1 : 2;
    commands.emplace_back(DataItem{width, parenthesized(), word.place});
  } else if (call && word.text == "KEEP") {
    // In KEEP(*(.vectors)) input_pattern() takes "*", the inner parentheses and ".vectors"; the
    // outer pair belongs to this branch.
    take();
    const ScriptToken& f = peek(LEX_FILE);
    if (f.kind != STOK_NAME && f.kind != STOK_STRING) expected("a file pattern in KEEP", LEX_FILE);
    commands.emplace_back(input_pattern(take(LEX_FILE), true));
    expect(STOK_RPAREN, "')' to close KEEP");
  } else {
    commands.emplace_back(input_pattern(word, false));
  }
}

// input_pattern -> FILEPAT ['(' SECPAT { [','] SECPAT } ')']
InputPattern Parser::input_pattern(ScriptToken file, bool keep) {
  InputPattern p;
  p.file = file.text;
  p.keep = keep;
  p.place = file.place;
  if (!peek_is(STOK_LPAREN)) return p;
  take();
  for (;;) {
    const ScriptToken& t = peek(LEX_SECTION);
    // A ')' closes the list only after at least one pattern: "*()" is refused, as an empty list
    // would mean every section. Commas are skipped wherever they follow a pattern, a trailing one
    // included.
    if (t.kind == STOK_RPAREN && !p.sections.empty()) break;
    if (t.kind == STOK_COMMA && !p.sections.empty()) {
      take(LEX_SECTION);
      continue;
    }
    if (t.kind != STOK_NAME && t.kind != STOK_STRING) expected("a section pattern", LEX_SECTION);
    p.sections.push_back(take(LEX_SECTION).text);
  }
  take(LEX_SECTION);
  return p;
}

// assignment -> NAME ('=' | '+=' | '-=' | '*=' | '/=' | '<<=' | '>>=' | '&=' | '|=') expr ';'
Assignment Parser::assignment(ScriptToken name) {
  // The pattern modes let more through than a symbol may hold: "a-=1;" without blanks arrives as
  // "a-" and '=', and fails here.
  if (name.text != "." && !is_script_symbol_name(name.text)) fail(name.place, "'" + name.text + "' is no symbol name");
  Assignment a;
  a.name = name.text;
  a.place = name.place;
  // Every caller has seen an assignment operator as the lookahead, so the lookup does not give
  // null.
  a.op = assign_operator(take().kind)->op;
  a.value = expression();
  expect(STOK_SEMICOLON, "';' after the assignment");
  return a;
}

// provide -> PROVIDE '(' NAME '=' expr ')' [';']
Assignment Parser::provide(ScriptToken keyword) {
  (void)keyword;
  expect(STOK_LPAREN, "'(' after PROVIDE");
  ScriptToken name = expect_name("a symbol name");
  Assignment a;
  a.name = name.text;
  a.place = name.place;
  a.provide = true;
  expect(STOK_ASSIGN, "'=' in PROVIDE");
  a.value = expression();
  expect(STOK_RPAREN, "')' to close PROVIDE");
  accept(STOK_SEMICOLON);
  return a;
}

// assertion -> ASSERT '(' expr ',' STRING ')' [';']
Assertion Parser::assertion(ScriptToken keyword) {
  Assertion a;
  a.place = keyword.place;
  expect(STOK_LPAREN, "'(' after ASSERT");
  a.condition = expression();
  expect(STOK_COMMA, "',' after the asserted expression");
  a.message = expect(STOK_STRING, "the assertion's message in quotes").text;
  expect(STOK_RPAREN, "')' to close ASSERT");
  accept(STOK_SEMICOLON);
  return a;
}

// parenthesized -> '(' expr ')'
ExprPtr Parser::parenthesized() {
  expect(STOK_LPAREN, "'('");
  ExprPtr e = expression();
  expect(STOK_RPAREN, "')'");
  return e;
}

// expr -> conditional
ExprPtr Parser::expression() { return conditional(); }

// conditional -> binary ['?' expr ':' conditional]
ExprPtr Parser::conditional() {
  ExprPtr c = binary(1);
  if (!peek_is(STOK_QUESTION)) return c;
  ExprPtr e = node(NODE_CONDITIONAL, take().place);
  add_operand(*e, std::move(c));
  add_operand(*e, expression());
  expect(STOK_COLON, "':' in the conditional expression");
  // The last branch recurses, so a ? b : c ? d : e groups as a ? b : (c ? d : e).
  add_operand(*e, conditional());
  return e;
}

// binary(p) -> unary { OP binary(priority(OP) + 1) }, for operators of priority p or more
ExprPtr Parser::binary(uint8_t min_priority) {
  // Precedence climbing. The right side is read with a minimum one above the operator's own
  // priority, which groups equals to the left: in 8 - 2 - 1 the first '-' asks for binary(10),
  // which returns 2 at the second '-' (9), and the loop builds (8 - 2) - 1. In 1 + 2 * 3 the '*'
  // has priority 10, so binary(10) takes 2 * 3 whole. An operator below the minimum stays as the
  // lookahead for the caller.
  ExprPtr left = unary();
  for (;;) {
    const BinaryOperator* b = binary_operator(peek().kind);
    if (!b || b->priority < min_priority) return left;
    ExprPtr e = node(NODE_BINARY, take().place);
    e->op = b->op;
    add_operand(*e, std::move(left));
    add_operand(*e, binary(static_cast<uint8_t>(b->priority + 1)));
    left = std::move(e);
  }
}

// unary -> ('-' | '!' | '~' | '+') unary | primary
ExprPtr Parser::unary() {
  // Counts this level and gives it back on every way out, exceptions included.
  struct Nesting {
    uint32_t& depth;
    ~Nesting() { --depth; }
  } nesting{++nesting_};
  // Parentheses recurse through here without deepening the tree, so add_operand() would not notice
  // them; 256 levels pass.
  if (nesting_ > EXPRESSION_DEPTH) fail(peek().place, "expression nested too deeply");
  for (const UnaryOperator& u : unary_operators) {
    if (peek_is(u.token)) {
      ExprPtr e = node(NODE_UNARY, take().place);
      e->op = u.op;
      add_operand(*e, unary());
      return e;
    }
  }
  return primary();
}

// primary -> NUMBER | '.' | NAME | FUNCTION '(' operands ')' | '(' expr ')'
ExprPtr Parser::primary() {
  const ScriptToken& t = peek();
  if (t.kind == STOK_NUMBER) {
    ScriptToken n = take();
    ExprPtr e = node(NODE_NUMBER, n.place);
    e->number = n.number;
    return e;
  }
  if (t.kind == STOK_LPAREN) return parenthesized();
  if (t.kind != STOK_NAME) expected("an expression");
  ScriptToken name = take();
  if (name.text == ".") return node(NODE_DOT, name.place);
  // Only a '(' makes a name a function; without one even a function's name is a symbol.
  if (peek_is(STOK_LPAREN)) {
    const FunctionEntry* f = find_function(name.text);
    if (!f) fail(name.place, "unknown function '" + name.text + "'");
    return function_call(name, *f);
  }
  ExprPtr e = node(NODE_SYMBOL, name.place);
  e->name = name.text;
  return e;
}

// FUNCTION '(' (NAME | expr {',' expr}) ')'
ExprPtr Parser::function_call(ScriptToken name, const FunctionEntry& f) {
  ExprPtr e = node(NODE_CALL, name.place);
  e->function = f.function;
  take();
  // Such a function keeps its one operand as text in name and leaves operands empty. A section
  // name is read in LEX_SECTION, since it may hold characters such as '-' that end a name in an
  // expression.
  if (f.operand != ARG_EXPRESSIONS) {
    LexMode mode = f.operand == ARG_SECTION ? LEX_SECTION : LEX_EXPRESSION;
    e->name = expect_name(f.operand == ARG_SECTION  ? "a section name"
                          : f.operand == ARG_REGION ? "a region name"
                                                    : "a symbol name",
                          mode)
                  .text;
    expect(STOK_RPAREN, "')'");
    return e;
  }
  // At least one expression is always read. The loop stops at the maximum without taking a comma,
  // so a surplus operand fails at the ')' below; too few fail on the missing ','.
  do {
    add_operand(*e, expression());
  } while (e->operands.size() < f.max_operands && accept(STOK_COMMA));
  if (e->operands.size() < f.min_operands) expected("','");
  expect(STOK_RPAREN, "')'");
  return e;
}

ExprPtr Parser::whole_expression() {
  ExprPtr e = expression();
  // Without this, "1 2" would yield 1 and drop the rest.
  if (!peek_is(STOK_END)) expected("the end of the expression");
  return e;
}

}  // namespace

// Names may start with '.', '$' or '_' but not with a digit: "a.b$1" passes, while "1a", "a-b" and
// the empty string do not.
bool is_script_symbol_name(const std::string& s) {
  if (s.empty() || std::isdigit(static_cast<unsigned char>(s[0]))) return false;
  for (char c : s) {
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '.' && c != '$') return false;
  }
  return true;
}

bool parse_script(const std::string& text, const std::string& file, const ScriptLoader& load, Script& script,
                  LinkDiagnostics& diag) {
  // Records go into script as they are parsed, so after a false result it holds whatever came
  // before the error. Only SyntaxError is caught; anything else, for example from the loader,
  // passes on to the caller.
  Parser p(load, script);
  try {
    p.push(text, file);
    p.script();
    return true;
  } catch (const SyntaxError& e) {
    diag.error(describe_place(e.place), e.text);
    return false;
  }
}

ExprPtr parse_expression_text(const std::string& text, const std::string& origin, LinkDiagnostics& diag) {
  // An expression cannot reach include(), so the loader is never called. It and scratch only give
  // the parser its references, and scratch takes the file name push() records.
  Script scratch;
  ScriptLoader none = [](const std::string&) { return std::optional<std::string>(); };
  Parser p(none, scratch);
  try {
    p.push(text, origin);
    return p.whole_expression();
  } catch (const SyntaxError& e) {
    diag.error(describe_place(e.place), e.text);
    return nullptr;
  }
}
