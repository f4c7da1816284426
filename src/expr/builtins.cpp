// Built-in functions. Each handler reads its own arguments from the token
// stream: string arguments without substitution, so that a name stands
// for the substitution symbol it names and is not replaced by its string.
// $ISDEFED and $ISREG answer from what pass 1 has seen and log it, so pass
// 2 gives the same answer although by then every symbol is known.
#include "expr/builtins.h"

#include <algorithm>
#include <array>

#include "driver/assembler.h"

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_name_start(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == '$'; }
bool is_name_char(char c) { return is_name_start(c) || is_digit(c); }
char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// The value of a digit in bases up to 16, or -1.
int digit_value(char c) {
  c = upper(c);
  if (is_digit(c)) return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Reads the token that separates two arguments; a missing comma is
// reported and the token in its place passed over.
void expect_comma(Assembler& as) {
  next_token(as);
  if (as.scan.token_kind != TOK_COMMA) report_message(as, MSG_COMMA_MISSING);
}

// A name argument of $ISMEMBER, read without substitution.
bool read_name_arg(Assembler& as, std::string& name) {
  ScanState& s = as.scan;
  s.subst_suppressed = true;
  next_token(as);
  s.subst_suppressed = false;
  if (s.token_kind != TOK_IDENT) {
    report_message(as, MSG_SYMBOL_REQUIRED);
    return false;
  }
  name = s.token_text;
  return true;
}

// ---- strings ----

int32_t fn_symlen(Assembler& as) { return static_cast<int32_t>(read_string_arg(as).size()); }

// Bytes compare as unsigned values; a string that begins the other sorts first.
int32_t fn_symcmp(Assembler& as) {
  std::string a = read_string_arg(as);
  expect_comma(as);
  std::string b = read_string_arg(as);
  int order = a.compare(b);  // char_traits<char> compares as unsigned char
  return order < 0 ? -1 : order > 0 ? 1 : 0;
}

// string , character: the position (from 1) of the first or last
// occurrence, 0 when absent. The terminating zero is part of the string.
int32_t find_character(Assembler& as, bool last) {
  std::string text = read_string_arg(as);
  expect_comma(as);
  next_token(as);
  if (as.scan.token_kind != TOK_NUMBER) {
    report_message(as, MSG_ARGUMENT_MUST_BE_CHARACTER_CONSTANT);
    return 0;
  }
  int32_t value = static_cast<int32_t>(as.scan.token_value);
  if (value < 0 || value > 255) report_message(as, MSG_W_VALUE_TRUNCATED);
  char c = static_cast<char>(value & 0xFF);
  text.push_back('\0');
  size_t at = last ? text.rfind(c) : text.find(c);
  return at == std::string::npos ? 0 : static_cast<int32_t>(at + 1);
}

int32_t fn_firstch(Assembler& as) { return find_character(as, false); }
int32_t fn_lastch(Assembler& as) { return find_character(as, true); }

// elem , list: moves the first element of the comma-separated list in the
// substitution symbol `list` into `elem`; 0 when the list is used up.
int32_t fn_ismember(Assembler& as) {
  std::string elem, list;
  if (!read_name_arg(as, elem)) return 0;
  expect_comma(as);
  if (!read_name_arg(as, list)) return 0;
  const SubstSymbol* sym = lookup_subst(as, list);
  if (!sym) return 0;
  std::string text = subst_value(*sym);
  size_t first = 0;
  while (first < text.size() && is_blank(text[first])) ++first;
  if (first == text.size()) return 0;
  size_t comma = text.find(',', first);
  if (comma == std::string::npos) {
    assign_subst(as, elem, text);  // the last element keeps its leading blanks
    assign_subst(as, list, std::string());
    return 1;
  }
  size_t end = comma;
  while (end > first && is_blank(text[end - 1])) --end;
  assign_subst(as, elem, text.substr(first, end - first));
  assign_subst(as, list, text.substr(comma + 1));
  return 1;
}

// ---- what a string spells ----

struct SuffixForm {
  char suffix;  ///< upper case
  int radix;    ///< of the digits before it
  int kind;
};

constexpr SuffixForm suffix_forms[] = {{'B', 2, 1}, {'Q', 8, 2}, {'H', 16, 3}};

constexpr int CONSTANT_CHARACTER = 4;
constexpr int CONSTANT_DECIMAL = 5;

bool all_digits(std::string_view text, int radix) {
  for (char c : text) {
    int d = digit_value(c);
    if (d < 0 || d >= radix) return false;
  }
  return true;
}

// 'text': every quote between the outer two is doubled.
bool character_constant(std::string_view text) {
  if (text.size() < 2 || text.front() != '\'') return false;
  std::string_view inner = text.substr(1, text.size() - 2);
  for (size_t i = 0; i < inner.size(); ++i) {
    if (inner[i] != '\'') continue;
    if (i + 1 >= inner.size() || inner[i + 1] != '\'') return false;
    ++i;
  }
  return true;
}

// [+ | -] digits, at least one digit.
bool decimal_constant(std::string_view text) {
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) text.remove_prefix(1);
  return !text.empty() && all_digits(text, 10);
}

// By the last character: 1 binary, 2 octal, 3 hexadecimal, 4 character,
// 5 decimal, 0 none.
int constant_kind(std::string_view text) {
  if (text.empty() || (text.size() == 1 && !is_digit(text[0]))) return 0;
  char last = upper(text.back());
  std::string_view body = text.substr(0, text.size() - 1);
  for (const SuffixForm& form : suffix_forms) {
    if (last == form.suffix) return all_digits(body, form.radix) ? form.kind : 0;
  }
  if (last == '\'') return character_constant(text) ? CONSTANT_CHARACTER : 0;
  return decimal_constant(text) ? CONSTANT_DECIMAL : 0;
}

int32_t fn_iscons(Assembler& as) { return constant_kind(read_string_arg(as)); }

int32_t fn_isname(Assembler& as) {
  std::string text = read_string_arg(as);
  if (text.empty() || text.size() > MAX_NAME || !is_name_start(text[0])) return 0;
  for (char c : text) {
    if (!is_name_char(c)) return 0;
  }
  return 1;
}

// ---- symbols, through the value log ----

bool defined_symbol(Assembler& as, const std::string& text) {
  const Symbol* s = as.symbols.symbol_table.find(symbol_key(as, text));
  return s && s->state != SYM_REFERENCED;
}

bool register_symbol(Assembler& as, const std::string& text) {
  const Symbol* s = as.symbols.symbol_table.find(symbol_key(as, text));
  return s && (s->flags & F_REGISTER);
}

// A register name answers at once in both passes, unlogged. Otherwise
// pass 1 asks the symbol table as it stands at this point of the source
// (an empty name is never found) and logs the answer, and pass 2 reads it
// back.
int32_t logged_symbol_test(Assembler& as, bool (*found)(Assembler&, const std::string&)) {
  std::string text = read_string_arg(as);
  if (register_number(text) >= 0) return 1;
  if (!as.pass.pass_one) return static_cast<int32_t>(read_logged_value(as, LOG_SYMBOL_TEST));
  int32_t answer = !text.empty() && found(as, text) ? 1 : 0;
  as.sections.value_log.log_value(static_cast<uint32_t>(answer), LOG_SYMBOL_TEST);
  return answer;
}

int32_t fn_isdefed(Assembler& as) { return logged_symbol_test(as, defined_symbol); }
int32_t fn_isreg(Assembler& as) { return logged_symbol_test(as, register_symbol); }

// No register of these kinds exists on the target; nothing is read.
int32_t fn_none(Assembler&) { return 0; }

// ---- rounding ----

using RealRounding = bool (*)(RealFlags&, const Real&, Real&);

// ( expression ): a real made integral by `round` (none: truncation) and
// converted to 32 bits; an integer comes back as it is, relocation dropped.
int32_t rounded(Assembler& as, RealRounding round) {
  OperandStack& stack = as.expr.stack;
  size_t result_slot = stack.size();
  next_token(as);
  if (!parse_expression(as)) {
    stack.resize(result_slot);
    report_message(as, MSG_INVALID_EXPRESSION);
    return 0;
  }
  ExprValue v = stack.back();
  stack.resize(result_slot);
  if (v.kind != EXPR_REAL) return static_cast<int32_t>(v.value);
  Real r = v.real;
  if (round) {
    RealFlags& flags = as.expr.real_flags;
    flags.bits = 0;
    Real integral;
    round(flags, r, integral);
    report_real_flags(as);
    r = integral;
  }
  return real_to_int(r);
}

int32_t fn_trunc(Assembler& as) { return rounded(as, nullptr); }
int32_t fn_round(Assembler& as) { return rounded(as, real_round); }
int32_t fn_floor(Assembler& as) { return rounded(as, real_floor); }
int32_t fn_ceil(Assembler& as) { return rounded(as, real_ceil); }

struct BuiltinRow {
  const char* name;
  BuiltinStyle style;
  BuiltinHandler handler;
};

constexpr std::array<BuiltinRow, 15> builtin_rows = {{
    {"$SYMLEN", BUILTIN_SYMBOLIC, fn_symlen},
    {"$SYMCMP", BUILTIN_SYMBOLIC, fn_symcmp},
    {"$FIRSTCH", BUILTIN_SYMBOLIC, fn_firstch},
    {"$LASTCH", BUILTIN_SYMBOLIC, fn_lastch},
    {"$ISDEFED", BUILTIN_SYMBOLIC, fn_isdefed},
    {"$ISMEMBER", BUILTIN_SYMBOLIC, fn_ismember},
    {"$ISCONS", BUILTIN_SYMBOLIC, fn_iscons},
    {"$ISNAME", BUILTIN_SYMBOLIC, fn_isname},
    {"$ISREG", BUILTIN_SYMBOLIC, fn_isreg},
    {"$ISPREG", BUILTIN_SYMBOLIC, fn_none},
    {"$ISRREG", BUILTIN_SYMBOLIC, fn_none},
    {"$TRUNC", BUILTIN_REAL, fn_trunc},
    {"$ROUND", BUILTIN_REAL, fn_round},
    {"$FLOOR", BUILTIN_REAL, fn_floor},
    {"$CEIL", BUILTIN_REAL, fn_ceil},
}};

}  // namespace

void enter_builtins(SymbolState& st) {
  for (size_t i = 0; i < builtin_rows.size(); ++i) {
    add_builtin(st, builtin_rows[i].name, static_cast<int>(i + 1), builtin_rows[i].style);
  }
}

BuiltinHandler builtin_handler(const Operation& fn) {
  if (fn.builtin < 1 || fn.builtin > static_cast<int>(builtin_rows.size())) return nullptr;
  return builtin_rows[static_cast<size_t>(fn.builtin - 1)].handler;
}

std::string read_string_arg(Assembler& as) {
  ScanState& s = as.scan;
  s.subst_suppressed = true;
  next_token(as);
  s.subst_suppressed = false;
  std::string text;
  if (s.token_kind == TOK_STRING) {
    text = s.token_string;
  } else if (const SubstSymbol* sym = s.token_kind == TOK_IDENT ? lookup_subst(as, s.token_text) : nullptr) {
    text = subst_value(*sym);
  } else {
    report_message(as, MSG_UNDEFINED_SUBSTITUTION_SYMBOL);
  }
  // A string ends at its terminating zero and holds at most 200 characters.
  size_t end = std::min(text.find('\0'), MAX_STRING_ARG);
  if (end < text.size()) text.resize(end);
  return text;
}

struct RegisterName {
  std::string_view name;
  int number;
};

constexpr RegisterName named_registers[] = {{"PC", 0}, {"SP", 1}, {"SR", 2}, {"CG1", 2}, {"CG2", 3}};

constexpr int REGISTER_COUNT = 16;

int register_number(std::string_view text) {
  std::string name(text);
  fold_upper(name);
  for (const RegisterName& r : named_registers) {
    if (name == r.name) return r.number;
  }
  if (name.size() < 2 || name[0] != 'R') return -1;
  int radix = name[1] == '0' ? 16 : 10;
  int number = 0;
  for (size_t i = 1; i < name.size(); ++i) {
    int d = digit_value(name[i]);
    if (d < 0 || d >= radix) return -1;
    number = number * radix + d;
    if (number >= REGISTER_COUNT) return -1;
  }
  return number;
}
