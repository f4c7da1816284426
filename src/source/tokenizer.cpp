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

#include "driver/assembler.h"
#include "source/subst.h"

namespace {

// What may continue a name: NAME_CHAR for letters, digits, "_" and "$";
// NAME_DOT for "." (which continues a name only in the operation field).
enum NameCharBits : uint8_t { NAME_CHAR = 1, NAME_DOT = 2 };

constexpr std::array<uint8_t, 256> make_name_table() {
  std::array<uint8_t, 256> t{};
  for (int c = 0; c < 256; ++c) {
    if (char_class_table[c] == CLASS_IDENT || char_class_table[c] == CLASS_DIGIT) t[c] = NAME_CHAR;
  }
  t['.'] = NAME_DOT;
  return t;
}

constexpr std::array<uint8_t, 256> name_table = make_name_table();

bool at_text_end(const ScanState& s) { return s.scan_pos >= s.scan_last; }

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
    s.scan_pos = s.scan_last;
    s.current_char = ' ';
    s.char_class = CLASS_END;
    return;
  }
  uint8_t c = static_cast<uint8_t>((*s.scan_text)[static_cast<size_t>(s.scan_pos)]);
  if (c == ';' && !raw) {
    if (s.subst_depth == 0) s.comment_pos = s.scan_pos;
    while (s.subst_depth > 0) pop_substitution(s);
    s.scan_pos = s.scan_last;  // nothing after a comment start is read
    s.current_char = ' ';
    s.char_class = CLASS_END;
    return;
  }
  // Both are stored together, so that a test of the pair right after
  // (such as "a '?' of class OTHER") reads them back in one piece.
  uint8_t cls = char_class_table[c];
  s.current_char = c;
  s.char_class = cls;
}

inline void advance(ScanState& s, bool raw) {
  if (!at_text_end(s)) ++s.scan_pos;
  classify(s, raw);
}

bool is_hex_digit(uint8_t c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

uint8_t upper(uint8_t c) { return (c >= 'a' && c <= 'z') ? static_cast<uint8_t>(c - 'a' + 'A') : c; }

int digit_value(char c) { return c <= '9' ? c - '0' : c - 'A' + 10; }

// collect_name inside a replacement text: each character goes through
// next_char, which knows where the replacement ends.
[[gnu::noinline]] size_t collect_substituted_name(Assembler& as, bool dot_continues) {
  ScanState& s = as.scan;
  size_t read = 0;
  uint8_t continues = dot_continues ? NAME_CHAR | NAME_DOT : NAME_CHAR;
  // At the end of the statement the current character reads as a blank.
  while (name_table[s.current_char] & continues) {
    if (s.token_text.size() < MAX_NAME) s.token_text.push_back(static_cast<char>(s.current_char));
    ++read;
    next_char(as);
  }
  return read;
}

// Appends identifier characters and returns how many were read; the text
// keeps MAX_NAME of them. Outside a substitution the name is a run of the
// line itself: it is measured and appended in one piece, and only the
// character after it is classified.
inline size_t collect_name(Assembler& as, bool dot_continues) {
  ScanState& s = as.scan;
  if (s.subst_depth != 0) return collect_substituted_name(as, dot_continues);
  const char* text = s.scan_text->data();
  uint8_t continues = dot_continues ? NAME_CHAR | NAME_DOT : NAME_CHAR;
  int start = s.scan_pos;
  int end = start;
  while (end < s.scan_last && (name_table[static_cast<uint8_t>(text[end])] & continues)) ++end;
  size_t length = static_cast<size_t>(end - start);
  size_t room = MAX_NAME - std::min<size_t>(s.token_text.size(), MAX_NAME);
  s.token_text.append(text + start, std::min(length, room));
  s.scan_pos = end;
  classify(s, false);
  return length;
}

// Reads an identifier; true when it named a substitution symbol whose
// replacement text is now being scanned in its place.
bool scan_identifier(Assembler& as) {
  ScanState& s = as.scan;
  s.token_kind = TOK_IDENT;
  s.token_text.clear();
  int token_start = s.scan_pos;
  bool dot_continues = s.operation_field_mode && !s.token_at_column1;
  size_t read = collect_name(as, dot_continues);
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
  return !s.subst_suppressed && !as.subst.table.empty() && substitute_identifier(as, s.token_text, token_start);
}

// An identifier that starts with ".": directive names and section names.
void scan_dot_name(Assembler& as) {
  ScanState& s = as.scan;
  s.token_kind = TOK_IDENT;
  s.token_text.assign(1, '.');
  next_char(as);
  size_t read = 1 + collect_name(as, s.operation_field_mode && !s.token_at_column1);
  if (read > MAX_NAME) report_message(as, MSG_W_SYMBOL_TRUNCATED);
}

struct NumberBase {
  int radix;
  size_t max_digits;  ///< significant digits kept before the value is cut to 16 bits
  MsgCode invalid_message;
};

// Converts `digits` (upper case) in the given base; reports bad digits.
uint32_t convert_digits(Assembler& as, const std::string& digits, const NumberBase& base) {
  uint32_t value = 0;
  size_t significant = 0;
  for (char c : digits) {
    int d = digit_value(c);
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

void scan_real(Assembler& as, const std::string& leading) {
  ScanState& s = as.scan;
  s.token_kind = TOK_REAL;
  for (char c : leading) {
    if (c < '0' || c > '9') report_message(as, MSG_INVALID_FLOATING_POINT_CONSTANT);
  }
  s.token_real_text = leading + ".";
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

void scan_number(Assembler& as) {
  ScanState& s = as.scan;
  std::string digits;
  while (is_hex_digit(s.current_char) && s.char_class != CLASS_END) {
    digits.push_back(static_cast<char>(upper(s.current_char)));
    next_char(as);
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
  } else if (digits.back() == 'B') {
    digits.pop_back();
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
  uint8_t n = s.current_char;
  bool n_other = s.char_class == CLASS_OTHER;
  switch (c) {
    case ',': set_op(s, TOK_COMMA, OP_NONE); break;
    case '(': set_op(s, TOK_LPAREN, OP_NONE); break;
    case ')': set_op(s, TOK_RPAREN, OP_NONE); break;
    case '[': set_op(s, TOK_LBRACKET, OP_NONE); break;
    case ']': set_op(s, TOK_RBRACKET, OP_NONE); break;
    case '#': set_op(s, TOK_HASH, OP_NONE); break;
    case '@': set_op(s, TOK_AT, OP_NONE); break;
    case '~': set_op(s, TOK_TILDE, OP_NOT); break;
    case '*': set_op(s, TOK_MULOP, OP_MUL); break;
    case '/': set_op(s, TOK_MULOP, OP_DIV); break;
    case '%': set_op(s, TOK_MULOP, OP_MOD); break;
    case '&': set_op(s, TOK_BITOP, OP_AND); break;
    case '^': set_op(s, TOK_BITOP, OP_XOR); break;
    case '-': set_op(s, TOK_ADDOP, OP_SUB); break;
    case '+': set_op(s, (n == ' ' || n == ',') ? TOK_POSTINC : TOK_ADDOP, OP_ADD); break;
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
    default: set_op(s, TOK_OTHER, OP_NONE); break;
  }
}

}  // namespace

void start_scan(Assembler& as, const std::string& text) {
  ScanState& s = as.scan;
  s.scan_text = &text;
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
  start_scan(as, as.source.line_buffer);
}

void rescan_line(Assembler& as) { start_scan(as, line_to_scan(as)); }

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
  if (s.subst_depth == 0 && s.char_class == CLASS_BLANK) {
    const char* text = s.scan_text->data();
    int pos = s.scan_pos + 1;
    // Runs of spaces, the common blanks, go eight at a time.
    while (pos + 8 <= s.scan_last) {
      int spaces = leading_spaces_of_eight(text + pos);
      pos += spaces;
      if (spaces < 8) break;
    }
    while (pos < s.scan_last && char_class_table[static_cast<uint8_t>(text[pos])] == CLASS_BLANK) ++pos;
    s.scan_pos = std::min(pos, s.scan_last);
    classify(s, false);
    return;
  }
  while (s.char_class == CLASS_BLANK) next_char(as);
}

void next_token(Assembler& as) {
  ScanState& s = as.scan;
  for (;;) {
    s.token_at_column1 = s.scan_pos == s.column1_pos;
    if (s.char_class == CLASS_BLANK) {
      skip_blanks(as);
      s.token_at_column1 = false;
    }
    s.token_op = OP_NONE;
    s.token_builtin = nullptr;
    switch (s.char_class) {
      case CLASS_END: s.token_kind = TOK_END; return;
      case CLASS_IDENT:
        if (scan_identifier(as)) {
          next_char(as);  // the replacement is tokenized in the name's place
          continue;
        }
        return;
      case CLASS_DIGIT: scan_number(as); return;
      default: scan_operator(as); return;
    }
  }
}

std::string rest_of_text(const ScanState& s, bool keep_blanks) {
  if (!s.scan_text || s.scan_pos < 0) return std::string();
  size_t from = static_cast<size_t>(s.scan_pos);
  const std::string& text = *s.scan_text;
  size_t end = text.size() - (s.subst_depth > 0 ? 1 : 0);  // not a replacement's closing blank
  while (!keep_blanks && from < end && (text[from] == ' ' || text[from] == '	')) ++from;
  return from < end ? text.substr(from, end - from) : std::string();
}

void end_scan(ScanState& s) {
  s.scan_pos = s.scan_last;  // also in a replacement: the end of the statement stays (advance)
  s.current_char = ' ';
  s.char_class = CLASS_END;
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
int forced_label_end(const std::string& line, int last) {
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

bool has_forced_form(const std::string& line, int last) {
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
    const std::string& line = *s.scan_text;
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
    fold_upper(s.token_text);
  } else {
    s.token_text.clear();
  }
}

void begin_scan_pass(ScanState& s) { s.subst_suppressed = true; }
