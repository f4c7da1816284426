// The paged listing file: page headers, listing lines and tab expansion.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

struct Assembler;
struct ExprValue;

enum ListingForm : uint8_t {
  FORM_PLAIN = 1,    ///< no address, no code
  FORM_ADDRESS = 2,  ///< address only (labels, section directives)
  FORM_CODE = 4,     ///< address and the words emitted
  FORM_VALUE = 32,   ///< a value without an address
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
/// Whether the current line goes into the listing at all: the lines of its
/// file are listed, or .OPTION A lists everything. A line of the
/// directive-listing family also needs directive listing on.
bool line_listed(const Assembler& as, bool directive_line = false);
/// Whether the statement's own line (pass 2) is listed and not printed yet.
bool statement_listing_pending(const Assembler& as);
/// Prints the statement's own line now when it is pending; in pass 2 it is
/// not printed again afterwards, whether it was printed here or not.
void list_statement(Assembler& as, ListingForm form, const ExprValue* value = nullptr);
/// Prints the current statement's listing line (with_source = 0: a
/// continuation line). `value`, when given, is shown in place of the
/// bytes emitted.
void print_listing_line(Assembler& as, bool with_source, ListingForm form, const ExprValue* value = nullptr);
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
