// The tokens of a linker script. Names read differently by context, as in
// the scripts users know: in an expression a name is letters, digits and
// "_.$" ("a-b" is a difference), while a section or file pattern may hold
// the wildcard and path characters too ("*.obj", "/DISCARD/", "lib.a:m.obj").
// The parser says which it expects; a token peeked in one mode is read
// again from its start when asked for in the other.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "link/script.h"

enum ScriptTokenKind : uint8_t {
  STOK_END,
  STOK_NAME,  ///< a name, or in a pattern mode a pattern
  STOK_NUMBER,
  STOK_STRING,  ///< "text", without the quotes
  STOK_LBRACE,
  STOK_RBRACE,
  STOK_LPAREN,
  STOK_RPAREN,
  STOK_SEMICOLON,
  STOK_COLON,
  STOK_COMMA,
  STOK_QUESTION,
  STOK_ASSIGN,
  STOK_ADD_ASSIGN,
  STOK_SUB_ASSIGN,
  STOK_MUL_ASSIGN,
  STOK_DIV_ASSIGN,
  STOK_SHL_ASSIGN,
  STOK_SHR_ASSIGN,
  STOK_AND_ASSIGN,
  STOK_OR_ASSIGN,
  STOK_STAR,
  STOK_SLASH,
  STOK_PERCENT,
  STOK_PLUS,
  STOK_MINUS,
  STOK_SHL,
  STOK_SHR,
  STOK_LT,
  STOK_LE,
  STOK_GT,
  STOK_GE,
  STOK_EQ,
  STOK_NE,
  STOK_AMP,
  STOK_CARET,
  STOK_BAR,
  STOK_AND,
  STOK_OR,
  STOK_BANG,
  STOK_TILDE,
  STOK_ERROR,  ///< a character or token that cannot be read; `text` says why
};

enum LexMode : uint8_t {
  LEX_EXPRESSION,  ///< names of letters, digits and "_.$"; numbers; operators
  LEX_SECTION,     ///< section patterns: names with "*?[]!^-/\\~" too
  LEX_FILE,        ///< file patterns: as sections, and ":" between an archive and its member
};

struct ScriptToken {
  ScriptTokenKind kind = STOK_END;
  std::string text;  ///< as written; for STOK_ERROR what is wrong
  int64_t number = 0;
  ScriptPlace place;
  size_t offset = 0;  ///< where it starts in the text
};

class ScriptLexer {
 public:
  ScriptLexer(std::string text, std::string file);
  /// The next token read in `mode`.
  ScriptToken next(LexMode mode);
  /// Moves back to `offset`, the start of a token read before.
  void rewind(size_t offset) { pos_ = offset; }
  const std::string& file() const { return file_; }

 private:
  /// Skips blanks and comments; false at a comment that does not end.
  bool skip_space(ScriptToken& error);
  ScriptPlace place_at(size_t offset);
  ScriptToken number(size_t start);

  std::string text_;
  std::string file_;
  size_t pos_ = 0;
  size_t line_ = 1, line_start_ = 0, counted_to_ = 0;  ///< lines counted up to counted_to_
};

/// How a token reads in a message: 'text', or "end of file".
std::string token_spelling(const ScriptToken& token);
