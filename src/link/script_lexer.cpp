/*
 * Cuts the text of one linker script into tokens on request, each read in the mode its caller
 * names. next() skips blanks and comments, then tries in turn a quoted string, a number, a name or
 * pattern, and the punctuation table. What cannot be read comes back as a STOK_ERROR token rather
 * than an exception. Only pos_ tells where reading goes on, so setting it back lets the same
 * characters be read again in another mode; lines are counted apart from it, when a token's place
 * is asked for.
 */
#include "link/script_lexer.h"

#include <cctype>
#include <cstring>
#include <iterator>

namespace {

struct Punctuation {
  const char* text;
  ScriptTokenKind kind;
};

// Longest spellings first, so that "<<=" is not read as "<" "<=".
constexpr Punctuation punctuation[] = {
    {"<<=", STOK_SHL_ASSIGN}, {">>=", STOK_SHR_ASSIGN}, {"+=", STOK_ADD_ASSIGN}, {"-=", STOK_SUB_ASSIGN},
    {"*=", STOK_MUL_ASSIGN},  {"/=", STOK_DIV_ASSIGN},  {"&=", STOK_AND_ASSIGN}, {"|=", STOK_OR_ASSIGN},
    {"<<", STOK_SHL},         {">>", STOK_SHR},         {"<=", STOK_LE},         {">=", STOK_GE},
    {"==", STOK_EQ},          {"!=", STOK_NE},          {"&&", STOK_AND},        {"||", STOK_OR},
    {"{", STOK_LBRACE},       {"}", STOK_RBRACE},       {"(", STOK_LPAREN},      {")", STOK_RPAREN},
    {";", STOK_SEMICOLON},    {":", STOK_COLON},        {",", STOK_COMMA},       {"?", STOK_QUESTION},
    {"=", STOK_ASSIGN},       {"*", STOK_STAR},         {"/", STOK_SLASH},       {"%", STOK_PERCENT},
    {"+", STOK_PLUS},         {"-", STOK_MINUS},        {"<", STOK_LT},          {">", STOK_GT},
    {"&", STOK_AMP},          {"^", STOK_CARET},        {"|", STOK_BAR},         {"!", STOK_BANG},
    {"~", STOK_TILDE},
};

bool name_start(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_' || c == '.' || c == '$'; }
bool name_char(char c) { return name_start(c) || std::isdigit(static_cast<unsigned char>(c)); }
// The set holds '-' and '*' but not '=', so in a pattern mode "a-=1" starts with the name "a-",
// followed by "=".
bool pattern_char(char c, LexMode mode) {
  return name_char(c) || std::strchr("*?[]!^-/\\~", c) != nullptr || (mode == LEX_FILE && c == ':');
}

}  // namespace

ScriptLexer::ScriptLexer(std::string text, std::string file) : text_(std::move(text)), file_(std::move(file)) {}

ScriptPlace ScriptLexer::place_at(size_t offset) {
  // Lines are counted forward from the last place asked for; a rewind
  // asks for an earlier one only within the line it is on.
  if (offset < counted_to_) {
    // The counters only run forward, so an earlier offset is reached by starting again from the
    // top.
    line_ = 1;
    line_start_ = 0;
    counted_to_ = 0;
  }
  for (; counted_to_ < offset; ++counted_to_) {
    if (text_[counted_to_] == '\n') {
      ++line_;
      line_start_ = counted_to_ + 1;
    }
  }
  return {file_, static_cast<uint32_t>(line_), static_cast<uint32_t>(offset - line_start_ + 1)};
}

bool ScriptLexer::skip_space(ScriptToken& error) {
  while (pos_ < text_.size()) {
    char c = text_[pos_];
    if (std::isspace(static_cast<unsigned char>(c))) {
      ++pos_;
    } else if (c == '/' && pos_ + 1 < text_.size() && text_[pos_ + 1] == '*') {
      size_t end = text_.find("*/", pos_ + 2);
      if (end == std::string::npos) {
        error = {STOK_ERROR, "unterminated comment", 0, place_at(pos_), pos_};
        pos_ = text_.size();
        return false;
      }
      pos_ = end + 2;
    } else {
      return true;
    }
  }
  return true;
}

// Decimal or 0x hexadecimal digits, then K (times 1024) or M (times 1024*1024).
ScriptToken ScriptLexer::number(size_t start) {
  size_t i = start;
  bool hex = text_.compare(i, 2, "0x") == 0 || text_.compare(i, 2, "0X") == 0;
  if (hex) i += 2;
  size_t digits_start = i;
  while (i < text_.size() && (hex ? std::isxdigit(static_cast<unsigned char>(text_[i]))
                                  : std::isdigit(static_cast<unsigned char>(text_[i])))) {
    ++i;
  }
  uint64_t value = 0;
  bool too_large = false;
  const uint64_t base = hex ? 16 : 10;
  for (size_t k = digits_start; k < i; ++k) {
    auto d = static_cast<uint64_t>(std::isdigit(static_cast<unsigned char>(text_[k]))
                                       ? text_[k] - '0'
                                       : std::tolower(static_cast<unsigned char>(text_[k])) - 'a' + 10);
    // Tests before multiplying whether value * base + d would pass INT64_MAX: in decimal,
    // 922337203685477580 may be followed by 7 but not by 8. The wrapped value is never used, as an
    // error token replaces it.
    if (value > (static_cast<uint64_t>(INT64_MAX) - d) / base) too_large = true;
    value = value * base + d;
  }
  if (i < text_.size() && (text_[i] == 'K' || text_[i] == 'M')) {
    int shift = text_[i] == 'K' ? 10 : 20;
    // "2K" gives 2 << 10 = 2048. The limit is shifted down instead of the value up, so the test
    // itself cannot overflow.
    if (value > static_cast<uint64_t>(INT64_MAX) >> shift) too_large = true;
    value <<= shift;
    ++i;
  }
  // A number runs into no name: "12ab" and "0x" are no numbers.
  bool bad = i == digits_start || (i < text_.size() && name_char(text_[i]));
  while (i < text_.size() && name_char(text_[i])) ++i;
  // The whole run is consumed even when it is bad, so "12ab" is one error and not a number
  // followed by a name.
  pos_ = i;
  ScriptToken t{STOK_NUMBER, text_.substr(start, i - start), static_cast<int64_t>(value), place_at(start), start};
  if (bad) t = {STOK_ERROR, "bad number '" + t.text + "'", 0, t.place, start};
  if (too_large) t = {STOK_ERROR, "number too large '" + t.text + "'", 0, t.place, start};
  return t;
}

ScriptToken ScriptLexer::next(LexMode mode) {
  ScriptToken error;
  if (!skip_space(error)) return error;
  size_t start = pos_;
  if (pos_ >= text_.size()) return {STOK_END, "", 0, place_at(start), start};
  char c = text_[pos_];
  if (c == '"') {
    // Strings read the same in every mode. They have no escapes and may run over line ends.
    size_t end = text_.find('"', pos_ + 1);
    if (end == std::string::npos) {
      pos_ = text_.size();
      return {STOK_ERROR, "unterminated string", 0, place_at(start), start};
    }
    pos_ = end + 1;
    return {STOK_STRING, text_.substr(start + 1, end - start - 1), 0, place_at(start), start};
  }
  // In the pattern modes a digit falls through to the names, since pattern_char takes digits as
  // well.
  if (mode == LEX_EXPRESSION && std::isdigit(static_cast<unsigned char>(c))) return number(start);
  if (mode == LEX_EXPRESSION ? name_start(c) : pattern_char(c, mode)) {
    // A pattern stops where a comment starts: "*/*" is no pattern.
    while (pos_ < text_.size() && (mode == LEX_EXPRESSION ? name_char(text_[pos_]) : pattern_char(text_[pos_], mode)) &&
           !(text_[pos_] == '/' && pos_ + 1 < text_.size() && text_[pos_ + 1] == '*' && pos_ > start)) {
      ++pos_;
    }
    return {STOK_NAME, text_.substr(start, pos_ - start), 0, place_at(start), start};
  }
  // The first spelling that matches wins, so the table's order matters. In a pattern mode only
  // characters that pattern_char refuses get here.
  for (const Punctuation& p : punctuation) {
    size_t n = std::strlen(p.text);
    if (text_.compare(pos_, n, p.text) == 0) {
      pos_ += n;
      return {p.kind, p.text, 0, place_at(start), start};
    }
  }
  ++pos_;
  return {STOK_ERROR, std::string("unexpected character '") + c + "'", 0, place_at(start), start};
}

std::string token_spelling(const ScriptToken& token) {
  if (token.kind == STOK_END) return "end of file";
  if (token.kind == STOK_STRING) return "\"" + token.text + "\"";
  return "'" + token.text + "'";
}
