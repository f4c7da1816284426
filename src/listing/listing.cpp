// The listing file: page headers, the layout of a listing line, tabs, and
// the one decision whether a line is listed, by its policy.
#include "listing/listing.h"

#include <algorithm>
#include <cstring>

#include "base/banner.h"
#include "base/banner.h"
#include "base/format.h"
#include "base/format.h"
#include "driver/assembler.h"
#include "driver/statement_record.h"
#include "source/subst.h"

void begin_listing_pass(ListingState& l, bool pass_one) {
  if (pass_one) return;
  l.page_number = 0;
  l.lines_on_page = 0x8000;
  l.title.clear();
  l.list_counter = 1;
  l.list_all = l.byte_one_line = l.word_one_line = l.long_one_line = false;
  l.hide_macro_lines = l.string_one_line = false;
}

void listing_write(Assembler& as, std::string_view text) {
  if (as.files.listing_stream) as.files.listing_stream->write(text);
}

void listing_check_page(Assembler& as) {
  if (as.listing.lines_on_page >= as.listing.page_length) new_page(as);
  ++as.listing.lines_on_page;
}

void listing_write_line(Assembler& as, std::string_view text) {
  listing_check_page(as);
  listing_write(as, text);
}

void new_page(Assembler& as) {
  if (!as.files.listing_stream || as.options.no_page_headers) return;
  if (as.options.single_page_header && as.listing.page_number > 0) return;
  ++as.listing.page_number;
  // The banner with the run's date and time at its right, the notice, then
  // the heading and the page number; a thousand pages a run want no format
  // string. Texts are shown up to a NUL byte, as printed text always was.
  const std::string& heading = as.listing.title.empty() ? as.options.source_name : as.listing.title;
  std::string header;
  if (as.listing.page_number > 1) header += '\f';
  header += BANNER_TITLE;
  header += BANNER_VERSION;
  append_right_aligned(header, as.pass.run_time_text.c_str(), 30);
  header += ' ';
  header += BANNER_NOTICE;
  header += '\n';
  append_left_aligned(header, heading.c_str(), 68);
  header += " PAGE ";
  append_decimal(header, static_cast<uint64_t>(as.listing.page_number), 4);
  header += "\n\n";
  listing_write(as, header);
  as.listing.lines_on_page = 5;
}

char listing_mark(const ExprValue& v) {
  // By section kind: text, data, named, uninitialized.
  static constexpr char section_marks[] = {'\'', '"', '+', '-'};
  if (v.kind & EXPR_ABS) return ' ';
  if (v.kind & EXPR_EXTERN) return v.is_register ? '~' : '!';
  if (!(v.kind & EXPR_RELOC) || !v.section || v.section->kind >= std::size(section_marks)) return ' ';
  return section_marks[v.section->kind];
}

size_t expand_tabs_into(const Assembler& as, int width, std::string_view text, char* out) {
  const size_t limit = std::min(static_cast<size_t>(width), EXPANDED_COLUMNS);
  size_t column = 0;
  // Most lines hold no tab or form feed: they are copied in one piece.
  size_t plain = std::min(text.size(), limit);
  if (!std::memchr(text.data(), '\t', plain) && !std::memchr(text.data(), '\f', plain)) {
    std::memcpy(out, text.data(), plain);
    column = plain;
  } else {
    int tab = as.listing.tab_size;
    for (char c : text) {
      if (column >= limit) break;
      if (c == '\t' && tab > 0) {
        do {
          out[column++] = ' ';
        } while (column % static_cast<size_t>(tab) != 0 && column < limit);
      } else if (c == '\f' && tab > 0) {
        out[column++] = ' ';
      } else {
        out[column++] = c;
      }
    }
  }
  if (column == 0 || out[column - 1] != '\n') out[column++] = '\n';
  return column;
}

namespace {

bool expansion_in_progress(const Assembler& as) { return as.macro.macro_depth != -1 || as.cond.loop_depth != -1; }

char expansion_marker(const Assembler& as) {
  int levels = (as.macro.macro_depth + 1) + (as.cond.loop_depth + 1);
  return levels > 9 ? '+' : static_cast<char>('0' + levels);
}

// A listing line put together in place: the columns in front of the text,
// then the text. A million listed lines want neither a format string nor a
// string append per field. The columns start out blank, so a blank field is
// only skipped.
class ListingLine {
 public:
  ListingLine() { std::memset(text_, ' ', COLUMNS); }
  void put(char c) { text_[size_++] = c; }
  void spaces(int count) { size_ += static_cast<size_t>(count); }
  /// Two lower-case hexadecimal digits ("%02x").
  void hex_byte(uint8_t value) {
    static constexpr char hex_digits[] = "0123456789abcdef";
    text_[size_] = hex_digits[value >> 4];
    text_[size_ + 1] = hex_digits[value & 0xF];
    size_ += 2;
  }
  /// The low `bytes` bytes, high one first, as hexadecimal ("%0*x").
  void hex(uint32_t value, int bytes) {
    for (int shift = 8 * (bytes - 1); shift >= 0; shift -= 8) hex_byte(static_cast<uint8_t>(value >> shift));
  }
  /// Decimal, right-aligned in at least `width` columns ("%*u").
  void decimal(uint32_t value, int width) {
    char digits[20];
    char* end = digits + sizeof digits;
    char* from = decimal_digits(value, end);
    int n = static_cast<int>(end - from);
    if (width > n) spaces(width - n);
    std::memcpy(text_ + size_, from, static_cast<size_t>(n));
    size_ += static_cast<size_t>(n);
  }
  /// Ends the columns with the text as expand_tabs_into shows it.
  void source_text(const Assembler& as, std::string_view text) {
    size_ += expand_tabs_into(as, as.listing.text_width, text, text_ + size_);
  }
  std::string_view text() const { return {text_, size_}; }

 private:
  static constexpr size_t COLUMNS = 64;  // at most 9 + 4 more line digits + 5 + 20 are used
  char text_[COLUMNS + EXPANDED_COLUMNS + 1];
  size_t size_ = 0;
};

// The words emitted from `address` up to the location counter, at most
// four, after the statement's mark.
void object_field(const Assembler& as, uint32_t address, char mark, ListingLine& out) {
  out.put(mark);
  for (int slot = 0; slot < 4; ++slot, address += 2) {
    if (address >= as.sections.location_counter) {
      out.spaces(4);
    } else {
      out.hex_byte(section_byte(as, address + 1));
      out.hex_byte(section_byte(as, address));
    }
  }
}

// A value in the object columns: its mark, then its low 8, 16 or 32 bits
// by its width.
void value_field(const ExprValue& v, ListingLine& out) {
  out.put(listing_mark(v));
  if (v.width <= 8) {
    out.hex(v.value, 1);
    out.spaces(14);
  } else if (v.width <= 16) {
    out.hex(v.value, 2);
    out.spaces(12);
  } else {
    out.hex(v.value, 4);
    out.spaces(8);
  }
}

// What each policy asks of a line, by ListingPolicy: the listing switch it
// needs, or none (then `open` says whether it is listed), and whether
// .option A lists it all the same.
struct PolicyRow {
  ListingPolicy policy;
  bool ListingState::*needs;
  bool open;
  bool option_a_lists;
};

constexpr PolicyRow policy_rows[] = {
    {LISTING_UNSET, nullptr, false, false},
    {LISTED_AS_SOURCE, nullptr, true, true},
    {LISTED_AS_DIRECTIVE, &ListingState::directive_listing, false, true},
    {LISTED_AS_FALSE_COND, &ListingState::false_cond_listing, false, true},
    {LISTED_UNDER_DRLIST, &ListingState::directive_listing, false, false},
    {LISTED_UNDER_OPTION_A, nullptr, false, true},
    {LISTED_NEVER, nullptr, false, false},
};

constexpr bool rows_by_policy() {
  for (size_t i = 0; i < std::size(policy_rows); ++i) {
    if (policy_rows[i].policy != i) return false;
  }
  return true;
}
static_assert(rows_by_policy(), "policy_rows is indexed by ListingPolicy");

// Whether the policy's own switch lets the line in, the file's listing aside.
bool policy_allows(const ListingState& l, ListingPolicy policy) {
  const PolicyRow& row = policy_rows[policy];
  bool allowed = row.needs ? l.*row.needs : row.open;
  return allowed || (row.option_a_lists && l.list_all);
}

// One listing line, in `form`, at `address`, with `mark` in front of the
// words emitted there (with_source = 0: a continuation line).
void print_line(Assembler& as, bool with_source, ListingForm form, uint32_t address, char mark,
                const ExprValue* value) {
  if (!as.files.listing_stream) return;
  bool expansion = expansion_in_progress(as);
  if (expansion && !((as.listing.macro_listing && !as.listing.hide_macro_lines) || as.listing.list_all)) return;
  listing_check_page(as);
  const InputFrame& top = as.source.input.top();
  ListingLine line;
  if (!with_source) {
    line.spaces(9);
  } else if (expansion) {
    line.put(expansion_marker(as));
    line.put(top.file_letter);
    line.spaces(7);
  } else {
    line.put(' ');
    line.put(top.file_letter);
    line.put(' ');
    line.decimal(top.line, 6);
  }
  if (form == FORM_ADDRESS || form == FORM_CODE) {
    line.put(' ');
    line.hex(address, 2);
  } else {
    line.spaces(5);
  }
  if (form == FORM_PLAIN || form == FORM_ADDRESS) {
    line.spaces(20);
  } else if (form == FORM_CODE || form == FORM_VALUE) {
    line.spaces(2);
    if (value) {
      value_field(*value, line);
    } else {
      object_field(as, address, mark, line);
    }
    line.put(' ');
  }
  if (!with_source) {
    line.put('\n');
    listing_write(as, line.text());
    return;
  }
  // A substituted line is shown as read with its substituted form on a "#"
  // line below, or, in an expansion, as substituted.
  const SubstState& subst = as.subst;
  bool substituted = subst.line_substituted;
  if (substituted) finish_expanded_line(as);
  bool both_forms = substituted && (as.listing.subst_listing || as.listing.list_all);
  bool show_expanded = substituted && expansion && !both_forms;
  line.source_text(as, show_expanded ? std::string_view(subst.expanded_line) : as.source.line);
  listing_write(as, line.text());
  if (both_forms) {
    listing_check_page(as);
    ListingLine substituted_line;
    substituted_line.put('#');
    substituted_line.put(as.source.input.top().file_letter);
    substituted_line.spaces(32);
    substituted_line.source_text(as, subst.expanded_line);
    listing_write(as, substituted_line.text());
  }
}

}  // namespace

bool line_listed(const Assembler& as, ListingPolicy policy) {
  const ListingState& l = as.listing;
  return policy_allows(l, policy) && (as.source.input.top().list_source || l.list_all);
}

void list_statement(Assembler& as, const Statement& st, const ExprValue* value) {
  if (as.pass.pass_one || !as.listing.listing_due) return;
  as.listing.listing_due = false;
  if (line_listed(as, st.listing)) print_listing_line(as, st, true, value);
}

bool take_statement_listing(Assembler& as, const Statement& st) {
  if (as.pass.pass_one) return false;
  bool listed = as.listing.listing_due && line_listed(as, st.listing);
  as.listing.listing_due = false;
  return listed;
}

void list_passed_line(Assembler& as, ListingPolicy policy, ListingPolicy message_policy) {
  if (!as.pass.pass_one && as.listing.listing_due &&
      (line_listed(as, policy) || (as.diag.pending && policy_allows(as.listing, message_policy)))) {
    print_line(as, true, FORM_PLAIN, 0, ' ', nullptr);
  }
  if (as.diag.pending) flush_message(as);
  as.listing.listing_due = false;
}

void print_listing_line(Assembler& as, const Statement& st, bool with_source, const ExprValue* value) {
  print_line(as, with_source, st.form, st.address, st.mark, value);
}
