// Substitution symbols. The table keeps globals and the locals of macro
// expansions in one set of chains, a local in front of the global it
// hides. Token-level substitution swaps the scanned text for a
// replacement and back (the tokenizer's character reader asks for the way
// back); in pass 2 it copies what has been read into the expanded listing
// line as it goes. Forced substitution rewrites a whole expansion line
// before the tokenizer sees it.
#include "source/subst.h"

#include <algorithm>

#include "driver/assembler.h"

// ---- the table ----

SubstSymbol* SubstTable::find(std::string_view name) const {
  auto it = index_.find(name);
  return it == index_.end() ? nullptr : it->second;
}

SubstSymbol* SubstTable::add(std::string_view name) {
  SubstSymbol* s;
  if (free_.empty()) {
    s = &store_.emplace_back();
  } else {
    s = free_.back();
    free_.pop_back();
  }
  s->name.assign(name);
  int bucket = hash_name(s->name);
  s->next = heads_[bucket];
  heads_[bucket] = s;
  auto it = index_.find(s->name);
  if (it != index_.end()) {
    s->hidden = it->second;
    index_.erase(it);  // re-keyed on the new record's name, which lives as long as the entry
  }
  index_.emplace(std::string_view(s->name), s);
  ++count_;
  return s;
}

void SubstTable::remove(SubstSymbol* s) {
  SubstSymbol** link = &heads_[hash_name(s->name)];
  while (*link && *link != s) link = &(*link)->next;
  if (!*link) return;  // not an entry of this table
  *link = s->next;
  auto it = index_.find(s->name);
  if (it->second == s) {
    index_.erase(it);
    if (s->hidden) index_.emplace(std::string_view(s->hidden->name), s->hidden);
  } else {
    for (SubstSymbol* newer = it->second; newer; newer = newer->hidden) {
      if (newer->hidden == s) {
        newer->hidden = s->hidden;
        break;
      }
    }
  }
  *s = SubstSymbol{};
  free_.push_back(s);
  --count_;
}

void SubstTable::clear() {
  heads_.fill(nullptr);
  index_.clear();
  store_.clear();
  free_.clear();
  count_ = 0;
}

void begin_subst_pass(Assembler& as) {
  SubstState& st = as.subst;
  st.table.clear();
  for (std::vector<SubstSymbol*>& frame : st.local_frames) frame.clear();
  release_rewritten_line(st);
  st.token_substitutions = 0;
  st.expanded = EXPANDED_NONE;
  as.scan.subst_depth = 0;
  as.scan.unlisted_top = 0;
}

SubstSymbol* lookup_subst(const Assembler& as, std::string_view name) {
  const SubstTable& table = as.subst.table;
  if (table.empty()) return nullptr;
  if (as.options.case_sensitive) return table.find(name);
  return table.find(symbol_key(as, name));
}

const std::string& subst_value(const SubstSymbol& s) {
  const SubstSymbol* target = &s;
  while (target->alias) target = target->alias;
  return target->value;
}

void assign_subst(Assembler& as, std::string_view name, std::string string) {
  SubstSymbol* s = lookup_subst(as, name);
  if (!s) s = as.subst.table.add(symbol_key(as, name));
  while (s->alias) s = s->alias;  // the parameter stands for that symbol
  s->value = std::move(string);
}

// ---- local scopes ----

namespace {

void drop_level(SubstState& st, int level) {
  std::vector<SubstSymbol*>& frame = st.local_frames[static_cast<size_t>(level)];
  for (auto it = frame.rbegin(); it != frame.rend(); ++it) st.table.remove(*it);
  frame.clear();
}

bool valid_level(int level) { return level >= 0 && level < MAX_LOCAL_LEVELS; }

}  // namespace

void begin_local_substs(Assembler& as, int level) { drop_local_substs(as, level); }

int local_subst_count(const Assembler& as, int level) {
  return valid_level(level) ? static_cast<int>(as.subst.local_frames[static_cast<size_t>(level)].size()) : 0;
}

void define_local_subst(Assembler& as, std::string_view name, std::string string, bool is_var) {
  int level = as.macro.macro_depth;
  if (!valid_level(level)) return;
  std::vector<SubstSymbol*>& frame = as.subst.local_frames[static_cast<size_t>(level)];
  if (frame.size() >= MAX_LOCAL_SUBSTS) return;
  std::string key = symbol_key(as, name);
  for (const SubstSymbol* s : frame) {
    if (s->name == key) {
      report_message(as, MSG_REDEFINITION_OF_LOCAL_SUBSTITUTION_SYMBOL);
      return;
    }
  }
  // Looked up before the new entry exists, so a parameter may stand for
  // the global of its own name.
  SubstSymbol* target = is_var ? nullptr : lookup_subst(as, std::string_view(string).substr(0, MAX_NAME));
  SubstSymbol* s = as.subst.table.add(key);
  if (target) {
    s->alias = target;
  } else {
    s->value = std::move(string);
  }
  frame.push_back(s);
}

void drop_local_substs(Assembler& as, int level) {
  if (level < 0) level = 0;
  // Deeper expansions cannot outlive this one, so their locals go first.
  for (int l = MAX_LOCAL_LEVELS - 1; l >= level; --l) drop_level(as.subst, l);
}

void give_own_string(SubstSymbol& s, std::string string) {
  s.alias = nullptr;
  s.value = std::move(string);
}

// ---- qualifiers ----

namespace {

enum Qualifier : uint8_t { QUALIFIER_NONE, QUALIFIER_STRING, QUALIFIER_LENGTH, QUALIFIER_INVALID };

struct QualifierRow {
  std::string_view text;
  Qualifier kind;
};

constexpr QualifierRow qualifier_rows[] = {
    {"L", QUALIFIER_LENGTH}, {"SL", QUALIFIER_LENGTH}, {"A", QUALIFIER_STRING}, {"SA", QUALIFIER_STRING},
    {"V", QUALIFIER_STRING}, {"SV", QUALIFIER_STRING}, {"S", QUALIFIER_STRING}, {"SS", QUALIFIER_STRING},
};

// An empty text is no qualifier; anything not in the table is invalid.
Qualifier qualifier_kind(std::string_view text) {
  if (text.empty()) return QUALIFIER_NONE;
  for (const QualifierRow& row : qualifier_rows) {
    if (row.text == text) return row.kind;
  }
  return QUALIFIER_INVALID;
}

char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// name "." qualifier, after a name read by the tokenizer in an expansion:
// consumes the "." and the qualifier. A bad one is reported and the name
// is taken unqualified.
Qualifier read_token_qualifier(Assembler& as) {
  ScanState& s = as.scan;
  if (as.macro.macro_depth < 0 || s.current_char != '.' || s.char_class != CLASS_OTHER) return QUALIFIER_NONE;
  next_char(as);
  std::string text;
  while (s.char_class == CLASS_IDENT || s.char_class == CLASS_DIGIT) {
    text.push_back(upper(static_cast<char>(s.current_char)));
    next_char(as);
  }
  Qualifier q = qualifier_kind(text);
  if (q == QUALIFIER_INVALID) {
    report_message(as, MSG_INVALID_SYMBOL_QUALIFIER);
    return QUALIFIER_NONE;
  }
  return q;
}

// ---- token-level substitution ----

// Appends text[from, to) to the expanded listing line (pass 2 only, and
// not once the line has been finished), within its 200 characters.
void copy_to_expanded(Assembler& as, std::string_view text, int from, int to) {
  SubstState& st = as.subst;
  if (as.pass.pass_one || st.expanded == EXPANDED_FINISHED) return;
  st.expanded = EXPANDED_BUILDING;
  std::string& out = as.subst.expanded_line;
  size_t begin = static_cast<size_t>(std::max(from, 0));
  size_t end = std::min(static_cast<size_t>(std::max(to, 0)), text.size());
  if (begin >= end || out.size() >= MAX_EXPANDED_LINE) return;
  out.append(text.substr(begin, std::min(end - begin, MAX_EXPANDED_LINE - out.size())));
}

// Where the listing stops copying a text: a replacement's closing blank
// is not part of it.
int listed_end(std::string_view text, bool replacement) {
  return static_cast<int>(text.size()) - (replacement ? 1 : 0);
}

bool in_progress(const ScanState& s, std::string_view key) {
  for (int d = 0; d < s.subst_depth; ++d) {
    if (s.subst_frames[static_cast<size_t>(d)].name == key) return true;
  }
  return false;
}

// The rest of each replacement read to its end since the last push, the
// innermost first, as the scanner left them.
void list_read_replacements(Assembler& as) {
  ScanState& s = as.scan;
  for (int d = s.unlisted_top - 1; d >= s.subst_depth; --d) {
    const ScanFrame& f = s.subst_frames[static_cast<size_t>(d)];
    copy_to_expanded(as, f.replacement, f.listed_to, listed_end(f.replacement, true));
  }
  s.unlisted_top = s.subst_depth;
}

// The symbol's string (or its length) becomes the scanned text, read from
// before its first character; the text read so far goes to the listing.
void push_replacement(Assembler& as, const SubstSymbol& sym, Qualifier q, int token_start) {
  ScanState& s = as.scan;
  int resume = current_char_pos(s);
  list_read_replacements(as);
  copy_to_expanded(as, s.scan_text, s.list_col, token_start);
  ScanFrame& f = s.subst_frames[static_cast<size_t>(s.subst_depth++)];
  f.interrupted = s.scan_text;
  f.resume_pos = resume;
  f.last = s.scan_last;
  f.column1_pos = s.column1_pos;
  f.name = sym.name;
  const std::string& value = subst_value(sym);
  if (q == QUALIFIER_LENGTH) {
    f.replacement = std::to_string(value.size());
  } else {
    f.replacement = value;
  }
  f.replacement.push_back(' ');
  s.scan_text = f.replacement;
  s.scan_pos = -1;
  s.scan_last = static_cast<int>(f.replacement.size());
  s.list_col = 0;
  s.column1_pos = token_start == f.column1_pos ? 0 : -1;  // as if it stood in the name's place
  s.comment_pos = -1;
  as.subst.line_substituted = true;
  ++as.subst.token_substitutions;
}

}  // namespace

bool substitute_identifier(Assembler& as, std::string_view name, int token_start) {
  SubstSymbol* sym = lookup_subst(as, name);
  if (!sym) return false;
  ScanState& s = as.scan;
  if (s.subst_depth >= MAX_SUBST_DEPTH || as.subst.token_substitutions >= MAX_TOKEN_SUBSTITUTIONS) {
    report_message(as, MSG_SUBSTITUTION_SYMBOL_STACK_OVERFLOW);
    return false;
  }
  // A string that names its own symbol, directly or through others, is
  // expanded once: the inner name stays as it is.
  if (in_progress(s, sym->name)) return false;
  Qualifier q = read_token_qualifier(as);
  push_replacement(as, *sym, q, token_start);
  return true;
}

bool substitute_file_name(Assembler& as, std::string_view name, int start) {
  SubstSymbol* sym = lookup_subst(as, name);
  const ScanState& s = as.scan;
  if (!sym || s.subst_depth >= MAX_SUBST_DEPTH || as.subst.token_substitutions >= MAX_TOKEN_SUBSTITUTIONS ||
      in_progress(s, sym->name)) {
    return false;
  }
  push_replacement(as, *sym, QUALIFIER_NONE, start);
  return true;
}

void finish_expanded_line(Assembler& as) {
  SubstState& st = as.subst;
  const ScanState& s = as.scan;
  if (st.expanded != EXPANDED_BUILDING || !s.scan_text.data()) return;
  list_read_replacements(as);
  copy_to_expanded(as, s.scan_text, s.list_col, listed_end(s.scan_text, s.subst_depth > 0));
  for (int d = s.subst_depth - 1; d >= 0; --d) {
    const ScanFrame& f = s.subst_frames[static_cast<size_t>(d)];
    copy_to_expanded(as, f.interrupted, f.resume_pos, listed_end(f.interrupted, d > 0));
  }
  st.expanded = EXPANDED_FINISHED;
}

void begin_line_substitution(Assembler& as) {
  as.subst.line_substituted = false;
  as.subst.expanded_line.clear();
  as.subst.expanded = EXPANDED_NONE;
  as.subst.token_substitutions = 0;
}

void release_rewritten_line(SubstState& st) { st.line_rewritten = false; }

std::string_view line_to_scan(const Assembler& as) {
  const SubstState& st = as.subst;
  if (!st.line_rewritten) return as.source.line;
  InputMark at = as.source.input.mark();
  bool same_line = at.serial == st.rewritten_at.serial && at.position == st.rewritten_at.position &&
                   st.rewritten_from == as.source.line;
  return same_line ? std::string_view(st.rewritten_line) : as.source.line;
}

// ---- forced substitution ----

namespace {

bool name_start(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == '$'; }
bool name_char(char c) { return name_start(c) || (c >= '0' && c <= '9'); }
bool blank(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\r'; }
bool line_end(const std::string& line, size_t i) { return i >= line.size() || line[i] == '\n'; }

size_t skip_line_blanks(const std::string& line, size_t i) {
  while (i < line.size() && blank(line[i])) ++i;
  return i;
}

// One bound of a substring: an absolute, defined expression. Its text is
// scanned on its own, so the scanner is left on it.
bool eval_bound(Assembler& as, std::string_view text, int32_t& out) {
  std::string bound(text);
  bound.push_back('\n');
  bool substituted = as.subst.line_substituted;
  int budget_used = as.subst.token_substitutions;
  start_scan(as, bound);
  as.subst.token_substitutions = budget_used;  // the bounds of one line share its budget
  next_token(as);
  ExprValue e;
  eval_expression(as, e, false, REAL_MODE_INTEGER);
  as.subst.line_substituted = substituted;  // a name replaced in the bound is no change of the line
  if (!(e.kind & EXPR_ABS) || !e.defined) return false;
  out = static_cast<int32_t>(e.value);
  return true;
}

std::string substring(const std::string& text, int32_t start, int32_t length) {
  int64_t size = static_cast<int64_t>(text.size());
  if (start < 1 || start > size || length <= 0) return std::string();
  int64_t count = std::min<int64_t>(length, size - start + 1);
  return text.substr(static_cast<size_t>(start - 1), static_cast<size_t>(count));
}

struct Form {
  bool substituted = false;
  size_t end = 0;  ///< where the scan goes on
  std::string replacement;
};

// ":" name ["." qualifier] [blanks] ["(" start ["," length] ")"] [blanks] ":"
// with line[at] the opening ":". A form that is not substituted ends where
// reading it stopped, past its closing ":" when it has one.
Form read_form(Assembler& as, const std::string& line, size_t at) {
  Form form;
  auto stop = [&](size_t i) {
    form.end = i < line.size() && line[i] == ':' ? i + 1 : i;
    return form;
  };
  size_t i = at + 1;
  while (i < line.size() && name_char(line[i])) ++i;
  std::string_view name(line.data() + at + 1, i - at - 1);
  if (name.size() > MAX_NAME) return stop(i);
  const SubstSymbol* sym = lookup_subst(as, name);
  if (!sym) return stop(i);
  Qualifier q = QUALIFIER_NONE;
  if (i < line.size() && line[i] == '.') {
    std::string text;
    for (++i; i < line.size() && name_start(line[i]); ++i) text.push_back(upper(line[i]));
    q = qualifier_kind(text);
    if (q == QUALIFIER_NONE || q == QUALIFIER_INVALID) return stop(i);  // an empty qualifier too
  }
  i = skip_line_blanks(line, i);
  bool has_substring = false;
  int32_t start = 0;
  int32_t length = 1;
  if (q == QUALIFIER_NONE && i < line.size() && line[i] == '(') {
    has_substring = true;
    size_t open = i;
    std::string_view parts[2];
    int count = 0;
    bool extra_part = false;  // a third part: the length is not followed by ")"
    size_t from = i + 1;
    for (i = from; !line_end(line, i) && line[i] != ')'; ++i) {
      if (line[i] != ',') continue;
      if (count == 0) {
        parts[count++] = std::string_view(line).substr(from, i - from);
        from = i + 1;
      } else {
        extra_part = true;
      }
    }
    if (line_end(line, i)) return stop(open + 1);
    parts[count++] = std::string_view(line).substr(from, i - from);
    ++i;  // past ")"
    if (extra_part) return stop(i);
    if (!eval_bound(as, parts[0], start)) return stop(i);
    if (count == 2 && !eval_bound(as, parts[1], length)) return stop(i);
  }
  i = skip_line_blanks(line, i);
  if (i >= line.size() || line[i] != ':') return stop(i);
  form.end = i + 1;
  const std::string& value = subst_value(*sym);  // read after the bounds, which may assign
  if (q == QUALIFIER_LENGTH) {
    form.replacement = std::to_string(value.size());
  } else if (has_substring) {
    form.replacement = substring(value, start, length);
  } else {
    form.replacement = value;
  }
  form.substituted = true;
  return form;
}

size_t find_form(const std::string& line, size_t from) {
  for (size_t i = from; i + 1 < line.size(); ++i) {
    if (line[i] == ':' && name_start(line[i + 1])) return i;
  }
  return std::string::npos;
}

}  // namespace

std::string_view expand_line(Assembler& as) {
  SubstState& st = as.subst;
  release_rewritten_line(st);
  int done = 0;
  if (!st.table.empty()) {
    std::string line(as.source.line);
    size_t at = 0;
    while (done < MAX_LINE_SUBSTITUTIONS && (at = find_form(line, at)) != std::string::npos) {
      Form form = read_form(as, line, at);
      if (form.substituted) {
        std::string built = line.substr(0, at);
        built += form.replacement;
        built.append(line, form.end);
        // The limit is checked on the line as built: the length form of an
        // empty string is one character longer than the string.
        if (built.size() + 1 <= MAX_REWRITTEN_LINE) {
          line = std::move(built);
          ++done;
          at = 0;  // a replacement may hold forms of its own
          continue;
        }
      }
      at = form.end;
    }
    if (done > 0) {
      st.rewritten_line = std::move(line);
      st.rewritten_from = as.source.line;
      st.rewritten_at = as.source.input.mark();
      st.line_rewritten = true;
    }
  }
  rescan_line(as);  // marks a rewritten line as substituted
  return line_to_scan(as);
}

void note_rewritten_line(Assembler& as) {
  SubstState& st = as.subst;
  if (!st.line_rewritten || as.scan.scan_text.data() != st.rewritten_line.data()) return;
  st.line_substituted = true;
  if (!as.pass.pass_one) st.expanded = EXPANDED_BUILDING;  // the rewritten line is listed
}

// ---- directives ----

namespace {

// The name a definition assigns to, read without substitution; in an
// expansion it may carry a qualifier, which is checked and dropped.
bool read_target_name(Assembler& as, std::string& name, bool qualifier) {
  ScanState& s = as.scan;
  s.subst_suppressed = true;
  next_token(as);
  bool ok = s.token_kind == TOK_IDENT;
  if (ok) {
    name = s.token_text;
    if (qualifier) read_token_qualifier(as);
  }
  s.subst_suppressed = false;
  if (!ok) report_message(as, MSG_SYMBOL_REQUIRED);
  return ok;
}

}  // namespace

// .asg "string", name  |  .asg text, name   (text: up to the comma, blanks kept)
void directive_asg(Assembler& as, Statement&) {
  ScanState& s = as.scan;
  skip_blanks(as);
  std::string text;
  if (s.current_char == '"' && s.char_class == CLASS_OTHER) {
    next_token(as);
    text = s.token_string;
  } else {
    while (s.char_class != CLASS_END && !(s.current_char == ',' && s.char_class == CLASS_OTHER)) {
      text.push_back(static_cast<char>(s.current_char));
      next_char(as);
    }
  }
  next_token(as);
  if (s.token_kind != TOK_COMMA) report_message(as, MSG_COMMA_MISSING);  // that token is passed over
  std::string name;
  if (read_target_name(as, name, true)) assign_subst(as, name, std::move(text));
}

// .eval expression, name: the name gets the value as signed decimal text.
void directive_eval(Assembler& as, Statement&) {
  ScanState& s = as.scan;
  next_token(as);
  ExprValue e;
  eval_expression(as, e, true, REAL_MODE_INTEGER);
  checked_size_value(as, e, LOG_EVAL);
  std::string text;
  if (e.defined) {
    text = std::to_string(static_cast<int32_t>(e.value));
  } else {
    report_message(as, MSG_AN_IDENTIFIER_IN_THE_EXPRESSION_IS_INVALID);
  }
  if (s.token_kind != TOK_COMMA) {
    report_message(as, MSG_COMMA_MISSING);
  } else {
    std::string name;
    if (read_target_name(as, name, false)) assign_subst(as, name, std::move(text));
  }
}
