// The tokenizer. It scans the current line one character at a time and
// hands out one token at a time; numbers, strings and character constants
// are converted here, real constants are only collected as text. An
// identifier that names a substitution symbol is replaced by scanning the
// symbol's string in its place (source/subst.cpp pushes and pops the texts).
#include "source/tokenizer.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <string_view>

#include "driver/assembler.h"
#include "source/subst.h"

namespace {

// What may continue a name: NAME_CHAR for the name characters
// (is_name_char); NAME_DOT for "." (which continues a name only in the
// operation field).
enum NameCharBits : uint8_t { NAME_CHAR = 1, NAME_DOT = 2 };

constexpr std::array<uint8_t, 256> make_name_table() {
  std::array<uint8_t, 256> t{};
  for (int c = 0; c < 256; ++c) {
    if (is_name_char(static_cast<uint8_t>(c))) t[c] = NAME_CHAR;
  }
  t['.'] = NAME_DOT;
  return t;
}

constexpr std::array<uint8_t, 256> name_table = make_name_table();

// The classes as the line itself is read (no substitution in progress):
// char_class_table, except that the characters that may end the scan read
// CLASS_END. They are ";", and the line feed or the string's terminating
// zero that stands at scan_last of every line (start_scan), so a run of
// blanks, name characters or digits on the line stops at the line's end
// without a test of the position. take_line_char makes sure of them.
constexpr std::array<uint8_t, 256> make_line_class_table() {
  std::array<uint8_t, 256> t = char_class_table;
  for (int c : {';', '\n', '\0'}) t[c] = CLASS_END;
  return t;
}

constexpr std::array<uint8_t, 256> line_class_table = make_line_class_table();

bool at_text_end(const ScanState& s) { return s.scan_pos >= s.scan_last; }

// The scanner stands at the end of the statement.
inline void set_statement_end(ScanState& s) {
  s.scan_pos = s.scan_last;
  s.current_char = ' ';
  s.char_class = CLASS_END;
}

// The number of spaces that start the eight characters at `text` (8 when
// all are spaces): the first byte that differs from a space, found in one
// word compare.
int leading_spaces_of_eight(const char* text) {
  uint64_t word;
  std::memcpy(&word, text, sizeof word);
  uint64_t differ = word ^ 0x2020202020202020ull;
  if (differ == 0) return 8;
  if constexpr (std::endian::native == std::endian::little) return std::countr_zero(differ) / 8;
  return std::countl_zero(differ) / 8;
}

// Classifies the character at the scan position. `raw` leaves ";" an
// ordinary character (inside quotes). A replacement text ends in a blank
// of its own; past it the interrupted text goes on at the character after
// the substituted name. The end of the statement stays. A ";" ends the
// statement: in a replacement it ends every substitution in progress, so
// it comments out the rest of the line.
inline void classify(ScanState& s, bool raw) {
  while (at_text_end(s) && s.subst_depth > 0 && s.char_class != CLASS_END) pop_substitution(s);
  if (at_text_end(s)) {
    set_statement_end(s);
    return;
  }
  uint8_t c = static_cast<uint8_t>(s.scan_text[static_cast<size_t>(s.scan_pos)]);
  if (c == ';' && !raw) {
    if (s.subst_depth == 0) s.comment_pos = s.scan_pos;
    while (s.subst_depth > 0) pop_substitution(s);
    set_statement_end(s);  // nothing after a comment start is read
    return;
  }
  // Both are stored together, so that a test of the pair right after
  // (such as "a '?' of class OTHER") reads them back in one piece.
  uint8_t cls = char_class_table[c];
  s.current_char = c;
  s.char_class = cls;
}

[[gnu::noinline]] void classify_line_char(ScanState& s, bool raw) { classify(s, raw); }

// The character at `pos` of the line itself becomes the current one. One
// table test settles all but the characters that may end the scan: the
// line's end is the end of the statement, and classify reads the others
// (a ";", a line feed or a zero inside the line).
inline void take_line_char(ScanState& s, const char* text, int pos, bool raw) {
  uint8_t c = static_cast<uint8_t>(text[pos]);
  uint8_t cls = line_class_table[c];
  if (cls == CLASS_END && pos >= s.scan_last) {
    set_statement_end(s);
    return;
  }
  s.scan_pos = pos;
  if (cls == CLASS_END) {
    classify_line_char(s, raw);
    return;
  }
  s.current_char = c;
  s.char_class = cls;
}

inline void advance(ScanState& s, bool raw) {
  if (!at_text_end(s)) ++s.scan_pos;
  if (s.subst_depth == 0) {
    take_line_char(s, s.scan_text.data(), s.scan_pos, raw);
    return;
  }
  classify(s, raw);
}

// Where the run of blanks at `pos` of the line itself ends: the first
// character after it.
inline int line_blanks_end(const ScanState& s, int pos) {
  const char* text = s.scan_text.data();
  // Runs of spaces, the common blanks, go eight at a time.
  while (pos + 8 <= s.scan_last) {
    int spaces = leading_spaces_of_eight(text + pos);
    pos += spaces;
    if (spaces < 8) break;
  }
  // The character at scan_last is not a blank in the line's table.
  while (line_class_table[static_cast<uint8_t>(text[pos])] == CLASS_BLANK) ++pos;
  return pos;
}

// The run of blanks that starts at the current character of the line
// itself is stepped over, and only the character after it is classified.
inline void skip_line_blanks(ScanState& s) {
  take_line_char(s, s.scan_text.data(), line_blanks_end(s, s.scan_pos + 1), false);
}

bool is_hex_digit(uint8_t c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

uint8_t upper(uint8_t c) { return (c >= 'a' && c <= 'z') ? static_cast<uint8_t>(c - 'a' + 'A') : c; }

int digit_value(char c) { return c <= '9' ? c - '0' : c - 'A' + 10; }

// ---- names ----
//
// One reader serves every tier of the scanner: name_end finds where a name
// ends, in the line or in a replacement text alike, and take_name makes it
// the token. The line's fast tiers take a name as it stands only where
// name_as_written allows; any other is left to scan_identifier.

// A "." continues a name in the operation field, except in a name at
// column 1 (a label).
inline bool dot_continues(const ScanState& s, bool column1) { return s.operation_field_mode && !column1; }

// Where the name whose first character (a name character or ".") stands at
// `pos` of the text being scanned ends: at the first character that does
// not continue it. Every text ends in one that does not (start_scan; a
// replacement in its closing blank), so the run needs no test of the
// position. A loop of its own for each case keeps the test one load.
inline int name_end(const ScanState& s, const char* text, int pos, bool column1) {
  const char* p = text + pos + 1;
  if (dot_continues(s, column1)) {
    while (name_table[static_cast<uint8_t>(*p)] != 0) ++p;
  } else {
    while (name_table[static_cast<uint8_t>(*p)] & NAME_CHAR) ++p;
  }
  return static_cast<int>(p - text);
}

// Whether the name at [pos, end) of the line is the token as it stands: a
// "." name always is; an identifier is unless it starts with "$" (the
// location counter, a local label or a built-in), a "?" follows it (a
// name local to a macro call), or a substitution may replace it. Those
// are scan_identifier's.
inline bool name_as_written(const Assembler& as, const char* text, int pos, int end) {
  uint8_t c = static_cast<uint8_t>(text[pos]);
  if (c == '.') return true;
  return c != '$' && text[end] != '?' && !substitution_possible(as.scan, as.subst);
}

// The name at [pos, end) of the text being scanned as the token's text,
// of which MAX_NAME characters are kept.
inline void set_name_text(ScanState& s, const char* text, int pos, int end) {
  size_t kept = std::min<size_t>(static_cast<size_t>(end - pos), MAX_NAME);
  if (kept <= SHORT_NAME) {
    s.token_text.assign_short(text + pos, kept);
  } else {
    std::memcpy(s.token_text.resize_for_overwrite(kept), text + pos, kept);
  }
}

// The character at `pos` of the text being scanned becomes the current
// one: on the line itself by its table, in a replacement by classify,
// which knows where the replacement ends.
inline void move_to(ScanState& s, int pos) {
  if (s.subst_depth == 0) {
    take_line_char(s, s.scan_text.data(), pos, false);
    return;
  }
  s.scan_pos = pos;
  classify(s, false);
}

// The name at [pos, end) of the text being scanned is the token, an
// identifier; past MAX_NAME characters it is cut, with a warning.
inline void take_name(Assembler& as, const char* text, int pos, int end) {
  ScanState& s = as.scan;
  s.token_kind = TOK_IDENT;
  if (end - pos > MAX_NAME) report_message(as, MSG_W_SYMBOL_TRUNCATED);
  set_name_text(s, text, pos, end);
  move_to(s, end);
}

// Reads an identifier; true when it named a substitution symbol whose
// replacement text is now being scanned in its place.
bool scan_identifier(Assembler& as) {
  ScanState& s = as.scan;
  const char* text = s.scan_text.data();
  int token_start = s.scan_pos;
  int end = name_end(s, text, token_start, s.token_at_column1);
  size_t read = static_cast<size_t>(end - token_start);
  s.token_kind = TOK_IDENT;
  set_name_text(s, text, token_start, end);
  move_to(s, end);
  if (s.current_char == '?' && s.char_class == CLASS_OTHER) {
    next_char(as);
    std::string suffix(1, '.');
    suffix += std::to_string(as.macro.current_invocation);
    for (char c : suffix) {
      if (s.token_text.size() < MAX_NAME) s.token_text.push_back(c);
      ++read;
    }
  }
  if (read > MAX_NAME) report_message(as, MSG_W_SYMBOL_TRUNCATED);
  if (s.token_text[0] == '$') {
    if (s.token_text.size() == 1) {
      s.token_kind = TOK_DOLLAR;
    } else if (s.token_text.size() == 2 && s.token_text[1] >= '0' && s.token_text[1] <= '9') {
      s.token_kind = TOK_LOCAL;
    } else {
      s.token_builtin = find_operation(as.symbols, s.token_text);
      if (s.token_builtin && s.token_builtin->entry_kind == ENTRY_BUILTIN) s.token_kind = TOK_BUILTIN;
    }
    if (s.token_kind != TOK_IDENT) return false;
  }
  // Until the first substitution symbol of the pass exists this costs two tests.
  return substitution_possible(s, as.subst) && substitute_identifier(as, s.token_text, token_start);
}

// An identifier that starts with ".": directive names and section names.
// No substitution replaces one.
void scan_dot_name(Assembler& as) {
  ScanState& s = as.scan;
  const char* text = s.scan_text.data();
  take_name(as, text, s.scan_pos, name_end(s, text, s.scan_pos, s.token_at_column1));
}

struct NumberBase {
  int radix;
  size_t max_digits;  ///< significant digits kept before the value is cut to 16 bits
  MsgCode invalid_message;
};

// Converts `digits` (hexadecimal digits of either case) in the given
// base; reports bad digits.
inline uint32_t convert_digits(Assembler& as, std::string_view digits, const NumberBase& base) {
  uint32_t value = 0;
  size_t significant = 0;
  for (char c : digits) {
    int d = digit_value(static_cast<char>(upper(static_cast<uint8_t>(c))));
    if (d >= base.radix) {
      report_message(as, base.invalid_message);
      if (base.radix == 2) break;  // a bad binary digit ends the conversion
    }
    if (significant > 0 || d != 0) ++significant;
    value = value * static_cast<uint32_t>(base.radix) + static_cast<uint32_t>(d);
  }
  if (significant > base.max_digits) {
    report_message(as, MSG_VALUE_TRUNCATED);
    value &= 0xFFFF;
  }
  return value;
}

// `leading` are the digits before the ".", the current character; the
// text keeps them upper case.
void scan_real(Assembler& as, std::string_view leading) {
  ScanState& s = as.scan;
  s.token_kind = TOK_REAL;
  s.token_real_text.clear();
  for (char c : leading) {
    if (c < '0' || c > '9') report_message(as, MSG_INVALID_FLOATING_POINT_CONSTANT);
    s.token_real_text.push_back(static_cast<char>(upper(static_cast<uint8_t>(c))));
  }
  s.token_real_text.push_back('.');
  next_char(as);
  auto append_digits = [&] {
    while (s.char_class == CLASS_DIGIT) {
      s.token_real_text.push_back(static_cast<char>(s.current_char));
      next_char(as);
    }
  };
  append_digits();
  if (s.current_char == 'e' || s.current_char == 'E') {
    s.token_real_text.push_back(static_cast<char>(s.current_char));
    next_char(as);
    if (s.char_class != CLASS_END) {
      if (s.current_char != '+') s.token_real_text.push_back(static_cast<char>(s.current_char));
      next_char(as);
    }
    append_digits();
  }
}

// A number starts with a digit and takes every hexadecimal digit after it;
// what follows the digits decides the base. On the line the digits are
// read in place, in a replacement they are copied one at a time.
void scan_number(Assembler& as) {
  ScanState& s = as.scan;
  std::string copied;
  std::string_view digits;
  if (s.subst_depth == 0) {
    const char* text = s.scan_text.data();
    int end = s.scan_pos;
    while (is_hex_digit(static_cast<uint8_t>(text[end]))) ++end;  // nor is the character at scan_last
    digits = std::string_view(text + s.scan_pos, static_cast<size_t>(end - s.scan_pos));
    take_line_char(s, text, end, false);
  } else {
    while (is_hex_digit(s.current_char) && s.char_class != CLASS_END) {
      copied.push_back(static_cast<char>(s.current_char));
      next_char(as);
    }
    digits = copied;
  }
  if (s.current_char == '.' && s.char_class == CLASS_OTHER) {
    scan_real(as, digits);
    return;
  }
  s.token_kind = TOK_NUMBER;
  s.token_value = 0;
  uint8_t suffix = upper(s.current_char);
  if (s.char_class == CLASS_IDENT && suffix == 'H') {
    next_char(as);
    s.token_value = convert_digits(as, digits, {16, 4, MSG_SYNTAX_ERROR});
  } else if (s.char_class == CLASS_IDENT && suffix == 'Q') {
    next_char(as);
    s.token_value = convert_digits(as, digits, {8, 6, MSG_INVALID_OCTAL_CONSTANT});
  } else if (upper(static_cast<uint8_t>(digits.back())) == 'B') {
    digits.remove_suffix(1);
    s.token_value = convert_digits(as, digits, {2, 16, MSG_INVALID_BINARY_CONSTANT});
  } else if (digits.back() >= '0' && digits.back() <= '9') {
    s.token_value = convert_digits(as, digits, {10, 5, MSG_INVALID_DECIMAL_CONSTANT});
  } else {
    report_message(as, MSG_SYNTAX_ERROR);
  }
}

// Reads the text between quotes of kind `quote` into token_string; the
// opening quote is the current character.
void scan_quoted(Assembler& as, uint8_t quote) {
  ScanState& s = as.scan;
  s.token_string.clear();
  next_raw_char(as);
  for (;;) {
    if (s.char_class == CLASS_END) {
      report_message(as, MSG_CLOSE_QUOTE_MISSING);
      if (!s.token_string.empty()) s.token_string.pop_back();
      return;
    }
    if (s.current_char == quote) {
      next_raw_char(as);
      if (s.current_char != quote || s.char_class == CLASS_END) {
        classify(s, false);  // a ";" right after the closing quote starts the comment
        return;
      }
    }
    s.token_string.push_back(static_cast<char>(s.current_char));
    next_raw_char(as);
  }
}

void scan_char_constant(Assembler& as) {
  ScanState& s = as.scan;
  scan_quoted(as, '\'');
  s.token_kind = TOK_NUMBER;
  const std::string& text = s.token_string;
  auto signed_char = [](char c) { return static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(c))); };
  uint32_t value = 0;
  if (!text.empty()) value = signed_char(text[0]);
  if (text.size() >= 2) value += 256 * signed_char(text[1]);
  if (text.size() >= 3) report_message(as, MSG_CHARACTER_CONSTANT_OVERFLOWS_A_WORD);
  s.token_value = value;
}

void set_op(ScanState& s, TokenKind kind, OpCode op) {
  s.token_kind = kind;
  s.token_op = op;
}

struct CharToken {
  TokenKind kind;
  OpCode op;
};

// The token that a character of class OTHER makes on its own, whatever
// follows it ("+" is TOK_POSTINC before a space or a comma, else
// TOK_ADDOP); TOK_NONE for the characters that begin longer tokens.
constexpr std::array<CharToken, 256> make_char_tokens() {
  std::array<CharToken, 256> t{};
  for (auto& e : t) e = {TOK_OTHER, OP_NONE};
  for (int c : {'"', '\'', '.', '|', '<', '>', '=', '!'}) t[c] = {TOK_NONE, OP_NONE};
  t[','] = {TOK_COMMA, OP_NONE};
  t['('] = {TOK_LPAREN, OP_NONE};
  t[')'] = {TOK_RPAREN, OP_NONE};
  t['['] = {TOK_LBRACKET, OP_NONE};
  t[']'] = {TOK_RBRACKET, OP_NONE};
  t['#'] = {TOK_HASH, OP_NONE};
  t['@'] = {TOK_AT, OP_NONE};
  t['~'] = {TOK_TILDE, OP_NOT};
  t['*'] = {TOK_MULOP, OP_MUL};
  t['/'] = {TOK_MULOP, OP_DIV};
  t['%'] = {TOK_MULOP, OP_MOD};
  t['&'] = {TOK_BITOP, OP_AND};
  t['^'] = {TOK_BITOP, OP_XOR};
  t['-'] = {TOK_ADDOP, OP_SUB};
  t['+'] = {TOK_POSTINC, OP_ADD};
  return t;
}

constexpr std::array<CharToken, 256> char_tokens = make_char_tokens();

// Sets the token of `c`, a character of char_tokens, now that the current
// character is the one after it.
void set_char_token(ScanState& s, uint8_t c) {
  CharToken t = char_tokens[c];
  if (c == '+' && s.current_char != ' ' && s.current_char != ',') t.kind = TOK_ADDOP;
  set_op(s, t.kind, t.op);
}

void scan_operator(Assembler& as) {
  ScanState& s = as.scan;
  uint8_t c = s.current_char;
  if (c == '"') {
    scan_quoted(as, '"');
    s.token_kind = TOK_STRING;
    return;
  }
  if (c == '\'') {
    scan_char_constant(as);
    return;
  }
  if (c == '.') {
    scan_dot_name(as);
    return;
  }
  next_char(as);
  if (char_tokens[c].kind != TOK_NONE) {
    set_char_token(s, c);
    return;
  }
  uint8_t n = s.current_char;
  bool n_other = s.char_class == CLASS_OTHER;
  switch (c) {
    case '|':
      if (n_other && n == '|') {
        next_char(as);
        set_op(s, TOK_PARALLEL, OP_NONE);
      } else {
        set_op(s, TOK_BITOP, OP_OR);
      }
      break;
    case '<':
      if (n_other && (n == '=' || n == '>' || n == '<')) {
        next_char(as);
        if (n == '<') {
          set_op(s, TOK_SHIFT, OP_SHL);
        } else {
          set_op(s, TOK_RELOP, n == '=' ? OP_LE : OP_NE);
        }
      } else {
        set_op(s, TOK_RELOP, OP_LT);
      }
      break;
    case '>':
      if (n_other && (n == '=' || n == '>')) {
        next_char(as);
        if (n == '>') {
          set_op(s, TOK_SHIFT, OP_SHR);
        } else {
          set_op(s, TOK_RELOP, OP_GE);
        }
      } else {
        set_op(s, TOK_RELOP, OP_GT);
      }
      break;
    case '=':
      if (n_other && n == '=') next_char(as);
      set_op(s, TOK_RELOP, OP_EQ);
      break;
    case '!':
      if (n_other && n == '=') {
        next_char(as);
        set_op(s, TOK_RELOP, OP_NE);
      } else {
        set_op(s, TOK_OTHER, OP_NONE);
      }
      break;
  }
}

// The common tokens of the line itself (no substitution in progress), read
// straight from its bytes: the end, a name as it stands (name_as_written),
// a number and a one-character operator. For the others ("$" names, a "?"
// suffix, a name that may be substituted, quotes, two-character operators)
// the result is false, with the scanner still at the token's first
// character.
[[gnu::always_inline]] inline bool scan_line_token(Assembler& as) {
  ScanState& s = as.scan;
  const char* text = s.scan_text.data();
  int pos = s.scan_pos;
  uint8_t c = s.current_char;
  switch (s.char_class) {
    case CLASS_END: s.token_kind = TOK_END; return true;
    case CLASS_IDENT: {
      int end = name_end(s, text, pos, s.token_at_column1);
      if (!name_as_written(as, text, pos, end)) return false;
      take_name(as, text, pos, end);
      return true;
    }
    case CLASS_DIGIT: scan_number(as); return true;
    case CLASS_OTHER:
      if (c == '.') {
        take_name(as, text, pos, name_end(s, text, pos, s.token_at_column1));
        return true;
      }
      if (char_tokens[c].kind == TOK_NONE) return false;
      take_line_char(s, text, pos + 1, false);
      set_char_token(s, c);
      return true;
    default: return false;
  }
}

}  // namespace

void start_scan(Assembler& as, std::string_view text) {
  ScanState& s = as.scan;
  s.scan_text = text;
  s.scan_pos = -1;
  s.scan_last = static_cast<int>(text.size());
  if (!text.empty() && text.back() == '\n') --s.scan_last;  // the line feed
  s.subst_depth = 0;
  s.column1_pos = 0;
  s.comment_pos = -1;
  s.list_col = 0;
  s.unlisted_top = 0;
  s.current_char = ' ';
  s.char_class = CLASS_BLANK;
  begin_line_substitution(as);
}

void reset_scanner(Assembler& as) {
  release_rewritten_line(as.subst);
  start_scan(as, as.source.line);
}

void rescan_line(Assembler& as) {
  start_scan(as, line_to_scan(as));
  note_rewritten_line(as);
}

int current_char_pos(const ScanState& s) {
  return s.char_class == CLASS_END && s.comment_pos >= 0 ? s.comment_pos : s.scan_pos;
}

void next_char(Assembler& as) { advance(as.scan, false); }

void next_raw_char(Assembler& as) { advance(as.scan, true); }

// Outside a substitution a run of blanks is stepped over on the line
// itself and only the character after it is classified; inside a
// replacement text each blank goes through next_char.
void skip_blanks(Assembler& as) {
  ScanState& s = as.scan;
  if (s.subst_depth == 0 && s.char_class == CLASS_BLANK) skip_line_blanks(s);
  // In a replacement, and past a line feed inside the line.
  while (s.char_class == CLASS_BLANK) next_char(as);
}

namespace {

// Steps over blanks to the token's first character and starts the token.
inline void begin_token(Assembler& as) {
  ScanState& s = as.scan;
  s.token_at_column1 = s.scan_pos == s.column1_pos;
  if (s.char_class == CLASS_BLANK) {
    if (s.subst_depth == 0) skip_line_blanks(s);  // here without a call
    if (s.char_class == CLASS_BLANK) skip_blanks(as);
    s.token_at_column1 = false;
  }
  s.token_op = OP_NONE;
  s.token_builtin = nullptr;
}

// Any token, from the line or from a replacement text; the token has been
// begun.
[[gnu::noinline]] void scan_token(Assembler& as) {
  ScanState& s = as.scan;
  for (;;) {
    switch (s.char_class) {
      case CLASS_END: s.token_kind = TOK_END; return;
      case CLASS_IDENT:
        if (scan_identifier(as)) {
          next_char(as);  // the replacement is tokenized in the name's place
          begin_token(as);
          continue;
        }
        return;
      case CLASS_DIGIT: scan_number(as); return;
      default: scan_operator(as); return;
    }
  }
}

// The commonest tokens of the line itself, when no substitution is in
// progress: a name of at most SHORT_NAME characters as it stands
// (name_as_written), a one-character operator, or the end of the statement
// (the line's end or a ";") after blanks. The token is worked out in locals and
// stored only when nothing on the way needs more: for any other token, or
// a ";", line feed or zero right after a token, the result is false with
// the scanner untouched. Nothing here calls a function, so that these
// tokens cost no saving of registers.
[[gnu::always_inline]] inline bool read_common_line_token(Assembler& as) {
  ScanState& s = as.scan;
  const char* text = s.scan_text.data();
  int pos = s.scan_pos;
  bool column1 = pos == s.column1_pos;
  uint8_t c = s.current_char;
  uint8_t cls = s.char_class;
  if (cls == CLASS_BLANK) {
    pos = line_blanks_end(s, pos + 1);
    c = static_cast<uint8_t>(text[pos]);
    cls = line_class_table[c];
    column1 = false;
  }
  if (cls == CLASS_END) {
    bool comment = pos < s.scan_last;
    if (comment && c != ';') return false;
    if (comment) s.comment_pos = pos;
    s.token_at_column1 = column1;
    s.token_op = OP_NONE;
    s.token_builtin = nullptr;
    set_statement_end(s);
    s.token_kind = TOK_END;
    return true;
  }
  int end;
  bool name = cls == CLASS_IDENT || c == '.';
  if (name) {
    end = name_end(s, text, pos, column1);
    if (end - pos > static_cast<int>(SHORT_NAME) || !name_as_written(as, text, pos, end)) return false;
  } else if (cls == CLASS_OTHER && char_tokens[c].kind != TOK_NONE) {
    end = pos + 1;
  } else {
    return false;
  }
  // The character after the token: the line's end is the end of the
  // statement; a ";", line feed or zero before it needs classify.
  uint8_t next = static_cast<uint8_t>(text[end]);
  uint8_t next_class = line_class_table[next];
  if (next_class == CLASS_END) {
    if (end < s.scan_last) return false;
    end = s.scan_last;
    next = ' ';
  }
  s.token_at_column1 = column1;
  s.token_builtin = nullptr;
  s.scan_pos = end;
  s.current_char = next;
  s.char_class = next_class;
  if (name) {
    s.token_kind = TOK_IDENT;
    s.token_op = OP_NONE;
    s.token_text.assign_short(text + pos, static_cast<size_t>(end - pos));
  } else {
    set_char_token(s, c);
  }
  return true;
}

// Any other token: the line's own tokens straight from its bytes where
// they can be, any other through the general scanner.
[[gnu::noinline]] void read_other_token(Assembler& as) {
  begin_token(as);
  if (as.scan.subst_depth == 0 && scan_line_token(as)) return;
  scan_token(as);
}

// The next token. Kept out of next_token, whose test for the end then
// costs no saving of registers.
[[gnu::noinline]] void read_token(Assembler& as) {
  if (as.scan.subst_depth == 0 && read_common_line_token(as)) return;
  read_other_token(as);
}

}  // namespace

void next_token_general(Assembler& as) {
  begin_token(as);
  scan_token(as);
}

// At the end of the statement (asked again for the end, as the check for
// trailing operands does) the token is set without the scanner's work.
void next_token(Assembler& as) {
  ScanState& s = as.scan;
  if (s.char_class != CLASS_END) {
    read_token(as);
    return;
  }
  s.token_at_column1 = s.scan_pos == s.column1_pos;
  s.token_op = OP_NONE;
  s.token_builtin = nullptr;
  s.token_kind = TOK_END;
}

std::string rest_of_text(const ScanState& s, bool keep_blanks) {
  if (!s.scan_text.data() || s.scan_pos < 0) return std::string();
  size_t from = static_cast<size_t>(s.scan_pos);
  std::string_view text = s.scan_text;
  size_t end = text.size() - (s.subst_depth > 0 ? 1 : 0);  // not a replacement's closing blank
  while (!keep_blanks && from < end && (text[from] == ' ' || text[from] == '	')) ++from;
  return from < end ? std::string(text.substr(from, end - from)) : std::string();
}

void end_scan(ScanState& s) {
  set_statement_end(s);  // also in a replacement: the end of the statement stays (advance)
  s.token_kind = TOK_END;
}

void skip_to_separator(Assembler& as) {
  if (as.scan.token_kind & (TOK_COMMA | TOK_END)) return;
  report_message(as, MSG_SYNTAX_ERROR);
  while (!(as.scan.token_kind & (TOK_COMMA | TOK_END))) next_token(as);
}

bool next_operand(Assembler& as) {
  skip_to_separator(as);
  if (as.scan.token_kind == TOK_END) {
    report_message(as, MSG_OPERAND_MISSING);
    return false;
  }
  next_token(as);
  if (as.scan.token_kind == TOK_END) {
    report_message(as, MSG_OPERAND_MISSING);
    return false;
  }
  return true;
}

bool skip_comma(Assembler& as) {
  bool comma = as.scan.token_kind == TOK_COMMA;
  next_token(as);
  return comma;
}

namespace {

// The end of a label field that holds forced substitutions (":name:"):
// everything up to the first blank after the closing ":" of each pair.
int forced_label_end(std::string_view line, int last) {
  int i = 0;
  while (i < last && char_class_table[static_cast<uint8_t>(line[i])] != CLASS_BLANK && line[i] != ';') {
    if (line[i] == ':' && i + 1 < last && char_class_table[static_cast<uint8_t>(line[i + 1])] == CLASS_IDENT) {
      size_t close = line.find(':', static_cast<size_t>(i) + 1);
      if (close != std::string::npos && static_cast<int>(close) < last) {
        i = static_cast<int>(close) + 1;
        continue;
      }
    }
    ++i;
  }
  return i;
}

bool has_forced_form(std::string_view line, int last) {
  for (int i = 0; i + 1 < last; ++i) {
    uint8_t c = static_cast<uint8_t>(line[i]);
    if (char_class_table[c] == CLASS_BLANK || c == ';') return false;
    if (c == ':' && char_class_table[static_cast<uint8_t>(line[i + 1])] == CLASS_IDENT) return true;
  }
  return false;
}

}  // namespace

void peek_operation(Assembler& as) {
  ScanState& s = as.scan;
  s.token_text.clear();
  rescan_line(as);
  next_char(as);
  if (s.char_class == CLASS_END || s.current_char == '*') return;
  s.operation_field_mode = true;
  if (s.char_class != CLASS_BLANK) {
    std::string_view line = s.scan_text;
    if (has_forced_form(line, s.scan_last)) {
      s.scan_pos = forced_label_end(line, s.scan_last);
      classify(s, false);
    } else {
      next_token(as);
      if ((s.token_kind & (TOK_IDENT | TOK_LOCAL)) && s.current_char == ':') next_char(as);
    }
  }
  next_token(as);
  s.operation_field_mode = false;
  if (s.token_kind == TOK_IDENT) {
    s.token_text.fold_upper();
  } else {
    s.token_text.clear();
  }
}

void begin_scan_pass(ScanState& s) { s.subst_suppressed = true; }
