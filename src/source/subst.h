// Substitution symbols: named strings that the tokenizer reads in place of
// an identifier that names one. This file owns the symbol table with the
// local scopes of macro expansions, token-level substitution (the pushing
// and popping of replacement texts, and the expanded listing line built
// from them in pass 2), the forced ":name:" substitution of expansion
// lines, and the directives .asg and .eval. The tokenizer calls the
// token-level hooks; macro expansion calls the local-scope operations and
// expand_line.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "source/input_stack.h"
#include "source/tokenizer.h"
#include "symbols/hash_table.h"

struct Assembler;
struct Statement;

constexpr int MAX_LOCAL_LEVELS = 32;       ///< macro nesting levels with locals
constexpr int MAX_LOCAL_SUBSTS = 32;       ///< locals of one level
constexpr size_t MAX_REWRITTEN_LINE = 200;  ///< bytes of a rewritten line, terminating zero included
constexpr int MAX_LINE_SUBSTITUTIONS = 10;  ///< forced substitutions in one line
constexpr size_t MAX_EXPANDED_LINE = 200;   ///< characters of the expanded listing line
/// Token substitutions in one line. The depth limit alone lets a line of
/// names that expand to lines of names grow exponentially (ten levels of
/// a hundred names); past this many the identifier stays as it is.
constexpr int MAX_TOKEN_SUBSTITUTIONS = 10000;

struct SubstSymbol {
  SubstSymbol* next = nullptr;    ///< next entry in the same bucket
  SubstSymbol* alias = nullptr;   ///< a parameter bound to another symbol's name: that symbol
  SubstSymbol* hidden = nullptr;  ///< the older entry of the same name that this one hides
  std::string value;              ///< the symbol's own string; unused while `alias` is set
  std::string name;               ///< upper case under -c
};

/// The 211 bucket chains of substitution symbols, newest first, with a
/// name index beside them so that a lookup costs the same however many
/// symbols exist. The table owns its records; a removed record's slot is
/// reused, so macro expansions that come and go do not grow it.
class SubstTable {
 public:
  /// The newest entry of the name (exact comparison), or null.
  SubstSymbol* find(std::string_view name) const;
  /// A new entry with an empty string at the front of its bucket; it
  /// hides any older entry of its name.
  SubstSymbol* add(std::string_view name);
  /// Unlinks and frees an entry; an entry it hid becomes visible again.
  void remove(SubstSymbol* s);
  void clear();
  bool empty() const { return count_ == 0; }
  size_t size() const { return count_; }
  SubstSymbol* head(int bucket) const { return heads_[bucket]; }

 private:
  std::array<SubstSymbol*, HASH_BUCKETS> heads_{};
  std::unordered_map<std::string_view, SubstSymbol*> index_;  ///< keys point into the records' names
  std::deque<SubstSymbol> store_;
  std::vector<SubstSymbol*> free_;
  size_t count_ = 0;
};

/// How far the expanded listing line of the current line has got.
enum ExpandedLine : uint8_t {
  EXPANDED_NONE,      ///< nothing substituted in pass 2 on this line
  EXPANDED_BUILDING,  ///< being copied from the scanned texts
  EXPANDED_FINISHED,  ///< the rest of the line has been carried in
};

struct SubstState {
  SubstTable table;
  /// The locals of each macro level, oldest first. An alias reads its
  /// target's string, so no local shares a string it would have to free.
  std::array<std::vector<SubstSymbol*>, MAX_LOCAL_LEVELS> local_frames;
  std::string rewritten_line;  ///< the current line after forced substitution
  bool line_rewritten = false;
  /// The line it was made from and where its input stood then: a line
  /// read raw since (a skipped block reads without reset_scanner) is not
  /// scanned as the copy.
  std::string rewritten_from;
  InputMark rewritten_at;
  int token_substitutions = 0;  ///< on the current line
  ExpandedLine expanded = EXPANDED_NONE;
  bool line_substituted = false;  ///< a substitution symbol was replaced on the current line
  std::string expanded_line;      ///< the line after substitution, for its listing, when line_substituted
};

/// Whether a name read now may be replaced by a substitution symbol's
/// string: substitution is on in the pass and some symbol exists.
inline bool substitution_possible(const ScanState& s, const SubstState& subst) {
  return !s.subst_suppressed && !subst.table.empty();
}

/// Each pass starts without substitution symbols.
void begin_subst_pass(Assembler& as);

// ---- the table ----

/// The symbol of that name (a local hides a global), or null.
SubstSymbol* lookup_subst(const Assembler& as, std::string_view name);
/// The symbol's string; an alias gives the current string of its target.
const std::string& subst_value(const SubstSymbol& s);
/// Gives the symbol of that name the string, creating a global one when
/// none exists. Assigning an alias assigns the symbol it stands for.
void assign_subst(Assembler& as, std::string_view name, std::string string);

// ---- local scopes, for macro expansion ----
//
// A macro expansion at nesting level L (macro_depth) calls
// begin_local_substs(L) when it starts, define_local_subst for each
// parameter (is_var false) and .var name (is_var true) while macro_depth
// is L, and drop_local_substs(L) when it ends (.endm, .mexit). The caller
// checks local_subst_count against MAX_LOCAL_SUBSTS and reports "TOO MANY
// LOCAL SUBSTITUTION SYMBOLS" before defining one more; a definition past
// the limit, or outside an expansion, adds nothing.

/// An expansion at `level` starts with no locals (any left over from an
/// expansion that ended without dropping them, at that level or deeper,
/// are dropped now).
void begin_local_substs(Assembler& as, int level);
/// Locals defined at `level` so far.
int local_subst_count(const Assembler& as, int level);
/// Adds a local of the current macro level, hiding any symbol of its name
/// until the level's locals are dropped. A parameter whose string is the
/// name of an existing substitution symbol (on its first 32 characters)
/// becomes an alias of it: reading it gives that symbol's current string,
/// and assigning it assigns that symbol. A .var variable always gets its
/// own, empty, string. A name already local to this level reports
/// "REDEFINITION OF LOCAL SUBSTITUTION SYMBOL" and adds nothing.
void define_local_subst(Assembler& as, std::string_view name, std::string string, bool is_var);
/// Removes the locals of `level` (and of any deeper level), newest first.
void drop_local_substs(Assembler& as, int level);
/// Gives a local its own string and ends its being an alias (the last
/// parameter when it takes the surplus arguments); the symbol it stood
/// for keeps its string.
void give_own_string(SubstSymbol& s, std::string string);

/// Forced substitution of the current line (SourceState::line) of a macro
/// expansion, before it is tokenized: each ":name:", ":name.L:" (the
/// length), ":name(start):" or ":name(start,length):" (a substring,
/// positions from 1) naming a substitution symbol is replaced, anywhere in
/// the line, strings and comments included; a replacement is scanned
/// again, at most ten substitutions a line. A form that cannot be
/// substituted (unknown name, bad qualifier or substring, no closing ":",
/// a result over 199 characters) stays as written, silently. The scanner
/// is left at the start of the returned line: the line itself, or its
/// rewritten copy, which lasts until the next line is read (reset_scanner)
/// and is what the listing shows as the substituted line.
std::string_view expand_line(Assembler& as);

// ---- hooks of the tokenizer and the listing ----

/// The tokenizer has read the identifier `name` starting at `token_start`
/// in the scanned text. When it names a substitution symbol (and the depth
/// and recursion guards allow), its string (or, after a ".L" qualifier in
/// an expansion, its length) becomes the scanned text, from before its
/// first character, and the result is true.
bool substitute_identifier(Assembler& as, std::string_view name, int token_start);
/// The same for a file-name operand read as plain text from `start`:
/// without qualifiers, and refused silently past the guards.
bool substitute_file_name(Assembler& as, std::string_view name, int start);
/// The replacement text has been read to its end (its closing blank
/// included): back to the text it interrupted, just after the substituted
/// name. The listing copies the rest of the replacement at the next push
/// or when the line is listed. Inline, and without calls, because the
/// tokenizer's character reader runs it.
inline void pop_substitution(ScanState& s) {
  ScanFrame& f = s.subst_frames[static_cast<size_t>(--s.subst_depth)];
  f.listed_to = s.list_col;
  s.scan_text = f.interrupted;
  s.scan_pos = f.resume_pos;
  s.scan_last = f.last;
  s.list_col = f.resume_pos;
  s.column1_pos = f.column1_pos;
  if (s.unlisted_top <= s.subst_depth) s.unlisted_top = s.subst_depth + 1;
}
/// Carries what is left of the scanned texts into the expanded listing
/// line, once per line, without moving the scanner.
void finish_expanded_line(Assembler& as);
/// The scanner starts on a line: not changed by substitution, an empty
/// expanded listing line and a fresh token-substitution budget.
void begin_line_substitution(Assembler& as);
/// After the scanner has started on the line (again): a line that forced
/// substitution rewrote is a substituted line, listed as such, however
/// often it is scanned afresh (a look at its operation field, say).
void note_rewritten_line(Assembler& as);
/// The rewritten copy of the previous line is dropped.
void release_rewritten_line(SubstState& st);
/// The current line as it is to be tokenized: its rewritten copy while
/// no other line has been read, else the line itself.
std::string_view line_to_scan(const Assembler& as);

// ---- directives ----

/// .asg "string", name   or   .asg text, name
void directive_asg(Assembler& as, Statement& st);
/// .eval expression, name
void directive_eval(Assembler& as, Statement& st);
