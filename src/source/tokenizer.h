// The tokenizer: character classes, the one current token, and the scanner
// over the current line (or over a substitution's replacement text).
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "symbols/name_words.h"

struct Assembler;
struct Operation;

enum CharClass : uint8_t {
  CLASS_BLANK = 1,
  CLASS_IDENT = 2,
  CLASS_DIGIT = 4,
  CLASS_OTHER = 8,
  CLASS_END = 16,
};

constexpr std::array<uint8_t, 256> make_char_class_table() {
  std::array<uint8_t, 256> t{};
  for (auto& c : t) c = CLASS_OTHER;
  for (int c : {' ', '\t', '\n', '\v', '\f', '\r'}) t[c] = CLASS_BLANK;
  for (int c = 'A'; c <= 'Z'; ++c) t[c] = CLASS_IDENT;
  for (int c = 'a'; c <= 'z'; ++c) t[c] = CLASS_IDENT;
  t['_'] = CLASS_IDENT;
  t['$'] = CLASS_IDENT;
  for (int c = '0'; c <= '9'; ++c) t[c] = CLASS_DIGIT;
  return t;
}

/// The class of each character, as the scanner reads it outside quotes.
inline constexpr std::array<uint8_t, 256> char_class_table = make_char_class_table();

/// Whether `c` continues a name: letters, digits, "_" and "$". A "."
/// continues one too in the operation field, which the tokenizer's name
/// reader decides.
constexpr bool is_name_char(uint8_t c) { return (char_class_table[c] & (CLASS_IDENT | CLASS_DIGIT)) != 0; }

enum TokenKind : uint32_t {
  TOK_NONE = 0,
  TOK_RELOP = 0x1,
  TOK_ADDOP = 0x2,
  TOK_MULOP = 0x4,
  TOK_BITOP = 0x8,
  TOK_SHIFT = 0x10,
  TOK_LOCAL = 0x80,
  TOK_DOLLAR = 0x100,
  TOK_NUMBER = 0x200,
  TOK_STRING = 0x400,
  TOK_IDENT = 0x800,
  TOK_REAL = 0x1000,
  TOK_LBRACKET = 0x2000,
  TOK_LPAREN = 0x4000,
  TOK_BUILTIN = 0x8000,
  TOK_COMMA = 0x10000,
  TOK_PARALLEL = 0x20000,
  TOK_RBRACKET = 0x40000,
  TOK_RPAREN = 0x80000,
  TOK_END = 0x100000,
  TOK_TILDE = 0x200000,
  TOK_OTHER = 0x400000,
  TOK_POSTINC = 0x800000,
  TOK_HASH = 0x8000000,
  TOK_AT = 0x10000000,
};

enum OpCode : uint16_t {
  OP_NONE = 0,
  OP_LT = 1, OP_GT, OP_LE, OP_GE, OP_EQ, OP_NE,
  OP_ADD = 7, OP_SUB,
  OP_MUL = 9, OP_DIV, OP_MOD,
  OP_AND = 12, OP_OR, OP_XOR,
  OP_SHL = 15, OP_SHR,
  OP_NOT = 17,
};

constexpr int MAX_NAME = 32;         ///< characters kept of an identifier
constexpr int MAX_SUBST_DEPTH = 10;  ///< substitutions in progress at once

/// One substitution: the replacement text being read, and the text it
/// interrupted with the place to go on from. source/subst.h pushes and
/// pops these.
struct ScanFrame {
  std::string_view interrupted;
  int resume_pos = 0;   ///< just after the substituted name
  int last = 0;         ///< scan_last of the interrupted text
  int column1_pos = 0;  ///< column1_pos of the interrupted text
  int listed_to = 0;    ///< once read: list_col of the replacement when it was left
  std::string name;     ///< the substituted name, as the table keys it
  /// The string read in the name's place and a closing blank, so that it
  /// never joins what follows it. Owned: an assignment while it is read
  /// cannot pull it away.
  std::string replacement;
};

/// The text of a name token: at most MAX_NAME characters in a buffer of
/// its own, so that taking a name from the line is a copy and a length,
/// without the growth checks and calls of a std::string. The buffer always
/// has the 16 bytes that the name index reads from a short name.
class TokenText {
 public:
  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  const char* data() const { return text_.data(); }
  char operator[](size_t i) const { return text_[i]; }
  std::string_view view() const { return {text_.data(), size_}; }
  operator std::string_view() const { return view(); }
  operator NameRef() const { return NameRef::padded(view()); }
  std::string str() const { return std::string(view()); }

  void clear() { size_ = 0; }
  /// Sets the length to `n` (at most MAX_NAME) and returns the buffer, for
  /// the caller to fill.
  char* resize_for_overwrite(size_t n) {
    size_ = static_cast<uint32_t>(std::min<size_t>(n, MAX_NAME));
    return text_.data();
  }
  /// Characters past MAX_NAME are dropped; the tokenizer has warned of them.
  void push_back(char c) {
    if (size_ < MAX_NAME) text_[size_++] = c;
  }
  void append(std::string_view more) {
    size_t n = std::min<size_t>(more.size(), MAX_NAME - size_);
    if (n == 0) return;  // an empty view may have no data at all
    std::memcpy(text_.data() + size_, more.data(), n);
    size_ += static_cast<uint32_t>(n);
  }
  void assign(std::string_view text) {
    clear();
    append(text);
  }
  /// The name of `n` bytes at `p`, at most SHORT_NAME, stored as the two
  /// zero-padded words that the name index reads back from the text
  /// (symbols/name_words.h): each of those reads then takes its bytes from
  /// one store, instead of waiting until a copy's narrower stores have
  /// settled.
  void assign_short(const char* p, size_t n) {
    NameWords words = short_name_words(p, n);
    store_word(text_.data(), words.first);
    store_word(text_.data() + 8, words.rest);
    size_ = static_cast<uint32_t>(n);
  }
  /// Lower-case letters to upper case.
  void fold_upper() { ::fold_upper(text_.data(), size_); }
  bool operator==(std::string_view other) const { return view() == other; }

 private:
  static_assert(MAX_NAME >= SHORT_NAME);
  std::array<char, MAX_NAME> text_{};
  uint32_t size_ = 0;
};

struct ScanState {
  std::string_view scan_text;  ///< the line, or a replacement text; no text before the first line
  int scan_pos = -1;   ///< -1 before the first character
  int scan_last = 0;   ///< index of the end of the text
  uint8_t current_char = ' ';
  uint8_t char_class = CLASS_BLANK;
  bool token_at_column1 = false;
  bool operation_field_mode = false;
  bool subst_suppressed = true;
  /// The position in scan_text of column 1 of the line: 0 for the line, and
  /// for the replacement of a name that stood in column 1; -1 otherwise.
  int column1_pos = 0;
  int subst_depth = 0;   ///< substitutions in progress: frames in use

  TokenKind token_kind = TOK_NONE;
  TokenText token_text;      ///< identifier or local label
  uint32_t token_value = 0;  ///< number or character constant
  /// Not beside token_kind: a test of both would be one load of the pair,
  /// which waits until their separate stores have settled.
  OpCode token_op = OP_NONE;
  std::string token_string;  ///< bytes between the quotes of a string
  std::string token_real_text;
  Operation* token_builtin = nullptr;

  int comment_pos = -1;  ///< where the ";" that ended the line stands, -1 before one
  int list_col = 0;      ///< characters of scan_text before it are in the expanded listing line
  /// Frames from subst_depth up to here were read to their end, and what
  /// the listing has not copied of them is copied at the next push.
  int unlisted_top = 0;
  std::array<ScanFrame, MAX_SUBST_DEPTH> subst_frames;  ///< innermost at subst_depth - 1
};

/// Points the scanner at the start of a newly read source line
/// (SourceState::line): no substitution in progress, the line not changed by
/// substitution, an empty expanded listing line, and the previous line's
/// rewritten copy released.
void reset_scanner(Assembler& as);
/// Back to the start of the current line, keeping its rewritten copy
/// (source/subst.h, expand_line) when it has one.
void rescan_line(Assembler& as);
/// Points the scanner at the start of `text`, which must outlive the scan.
/// The scanner reads the byte at the text's end without testing the
/// position, so `text` ends in a line feed, or is the whole text of a
/// std::string, whose terminating zero follows it.
void start_scan(Assembler& as, std::string_view text);
/// Where the current character stands in scan_text: its position, or for
/// the ";" that ended the statement the position of the ";".
int current_char_pos(const ScanState& s);

void next_char(Assembler& as);
void next_raw_char(Assembler& as);
void skip_blanks(Assembler& as);
void next_token(Assembler& as);
/// The next token through the general scanner alone, as a replacement
/// text is read, without the tiers that read the line's common tokens
/// straight from its bytes: the plain path that next_token must match
/// token for token (the tokenizer's tests compare the two).
void next_token_general(Assembler& as);

/// The rest of the text being scanned as written: from the current character
/// to the end of the text (a line keeps its line feed, a comment is
/// included), without leading blanks unless `keep_blanks`; empty before the
/// first character.
std::string rest_of_text(const ScanState& s, bool keep_blanks = false);
/// Ends the scan: the current character and token become the end of the
/// statement, so nothing after them is read as an operand.
void end_scan(ScanState& s);

/// Unless the token is a comma or the end, "SYNTAX ERROR" and skip to one.
void skip_to_separator(Assembler& as);
/// Moves to the next operand; false (after "OPERAND MISSING") when there is none.
bool next_operand(Assembler& as);
/// Whether the token is a comma; reads the next token in any case.
bool skip_comma(Assembler& as);
/// Leaves the current line's operation name, upper case, in token_text
/// (empty for a comment line or a non-identifier operation).
void peek_operation(Assembler& as);

/// Substitution starts each pass suppressed, as before the first line.
void begin_scan_pass(ScanState& s);
