// The paged listing file: page headers, listing lines and tab expansion.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

struct Assembler;
struct ExprValue;
struct Statement;

enum ListingForm : uint8_t {
  FORM_PLAIN = 1,    ///< no address, no code
  FORM_ADDRESS = 2,  ///< address only (labels, section directives)
  FORM_CODE = 4,     ///< address and the words emitted
  FORM_VALUE = 32,   ///< a value without an address
};

/// How a line is listed, on top of the listing of its file's lines (.list,
/// .nolist, .option N, included files): each directive's table row names
/// one, and its handler may change it on its statement. .option A lists
/// a line that a policy with a switch would leave out.
enum ListingPolicy : uint8_t {
  LISTING_UNSET = 0,      ///< no policy: a row that no directive name reaches
  LISTED_AS_SOURCE,       ///< as any source line
  LISTED_AS_DIRECTIVE,    ///< while directive listing is on (.drlist), or under .option A
  LISTED_AS_FALSE_COND,   ///< while false-conditional listing is on (.fclist), or under .option A
  LISTED_UNDER_DRLIST,    ///< while directive listing is on, .option A or not (.var)
  LISTED_UNDER_OPTION_A,  ///< under .option A only (.list, .nolist)
  LISTED_NEVER,           ///< not at all (.page, .title); a handler may list the line after all
};

struct ListingState {
  int page_length = 60;
  int text_width = 98;
  int tab_size = 8;
  int page_number = 0;
  int lines_on_page = 0x8000;
  std::string title;
  int list_counter = 1;
  bool macro_listing = true;
  bool false_cond_listing = true;
  bool subst_listing = false;
  bool directive_listing = true;
  /// The current line is still to be listed: set as each line is read
  /// (with a listing), cleared once it is listed or passed over.
  bool listing_due = false;

  // .OPTION flags
  bool list_all = false;
  bool byte_one_line = false;
  bool word_one_line = false;
  bool long_one_line = false;
  bool hide_macro_lines = false;
  bool string_one_line = false;
};

/// Pass 2 starts on a new first page with no title and the .OPTION
/// listing flags off; pass 1 lists nothing and keeps the initial state.
void begin_listing_pass(ListingState& l, bool pass_one);
/// Writes to the listing when one is open.
void listing_write(Assembler& as, std::string_view text);
/// Starts a new page when the current one is full; counts one line.
void listing_check_page(Assembler& as);
/// listing_check_page, then writes one line of text.
void listing_write_line(Assembler& as, std::string_view text);
void new_page(Assembler& as);
/// Whether the current line goes into the listing under `policy`: the
/// switch the policy names lets it in, and the lines of its file are
/// listed (.option A stands in for either). Every listing decision is
/// this one.
bool line_listed(const Assembler& as, ListingPolicy policy = LISTED_AS_SOURCE);
/// Pass 2: lists the statement's line now, when it is still due and the
/// statement's policy lists it, in the statement's form (`value`, when
/// given, in the object columns); either way it is not listed again.
void list_statement(Assembler& as, const Statement& st, const ExprValue* value = nullptr);
/// For a statement that prints its own listing lines (its line, then
/// continuation lines): whether its line is listed now, as list_statement
/// would list it; either way the listing leaves the line to the caller.
bool take_statement_listing(Assembler& as, const Statement& st);
/// A line that a handler reads past (a skipped line, a line of a macro
/// definition): pass 2 lists it plain when `policy` lists it, or, when it
/// carries a message and the switch of `message_policy` allows that, so
/// that the message has its line; then the message is printed. It is not
/// listed again.
void list_passed_line(Assembler& as, ListingPolicy policy, ListingPolicy message_policy = LISTED_NEVER);
/// Prints a listing line of the statement in its form, at its address
/// (with_source = 0: a continuation line). `value`, when given, is shown
/// in place of the bytes emitted.
void print_listing_line(Assembler& as, const Statement& st, bool with_source, const ExprValue* value = nullptr);
/// The object-column mark of a value: blank when absolute, "!" external
/// ("~" an external register), else by its section's kind: "'" text,
/// '"' data, "+" other initialized, "-" uninitialized.
char listing_mark(const ExprValue& v);
/// The most columns of source text a listing line shows, whatever its width.
inline constexpr size_t EXPANDED_COLUMNS = 200;
/// `text` as a listing line shows it: tabs expanded to the tab size and form
/// feeds as blanks (neither with a tab size of 0), cut to `width` columns
/// but at most EXPANDED_COLUMNS, ended by one line feed. Written to `out`,
/// which has room for EXPANDED_COLUMNS + 1 bytes; returns the bytes written.
size_t expand_tabs_into(const Assembler& as, int width, std::string_view text, char* out);
