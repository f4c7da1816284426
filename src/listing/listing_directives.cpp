// The listing-control directives. Each acts in pass 2 only (pass 1 gives
// them no handler of their own). How their lines are listed their rows in
// the directive table say; a handler changes that only where a message
// asks for the line after all.
#include "listing/listing_directives.h"

#include <algorithm>

#include "driver/assembler.h"
#include "driver/statement_record.h"

namespace {

constexpr size_t MAX_TITLE = 64;
constexpr int DEFAULT_PAGE_LENGTH = 60;
constexpr int DEFAULT_WIDTH = 132;
constexpr int SOURCE_COLUMN = 34;  ///< number, address and object columns before the source text

// .LIST and .NOLIST nest through the list counter: the source is listed
// while it is above 0.
void change_list_counter(Assembler& as, Statement& st, int step) {
  if (as.files.listing_stream) {
    as.listing.list_counter += step;
    as.source.input.top().list_source = as.listing.list_counter > 0;
  }
  check_trailing_listed(as, st);
}

// n = absolute expression in [low, high], or 0 for the default. Anything
// else is reported and counts as 0; a register is taken as its number.
uint32_t read_listing_number(Assembler& as, uint32_t low, uint32_t high) {
  next_token(as);
  ExprValue v;
  eval_expression(as, v, false, REAL_MODE_INTEGER);
  if (v.is_register) report_message(as, MSG_W_REGISTER_CONVERTED_TO_IMMEDIATE);
  if (!(v.kind & EXPR_ABS)) {
    report_message(as, MSG_INVALID_EXPRESSION);
    return 0;
  }
  if (v.value == 0 && !v.negative) return 0;
  if (v.negative || v.value < low || v.value > high) {
    report_message(as, MSG_VALUE_IS_OUT_OF_RANGE);
    return 0;
  }
  return v.value;
}

struct SwitchRow {
  ListingSwitch variant;
  bool ListingState::*flag;
  bool on;
};

constexpr SwitchRow switch_rows[] = {
    {SWITCH_MLIST, &ListingState::macro_listing, true},
    {SWITCH_MNOLIST, &ListingState::macro_listing, false},
    {SWITCH_FCLIST, &ListingState::false_cond_listing, true},
    {SWITCH_FCNOLIST, &ListingState::false_cond_listing, false},
    {SWITCH_SSLIST, &ListingState::subst_listing, true},
    {SWITCH_SSNOLIST, &ListingState::subst_listing, false},
    {SWITCH_DRLIST, &ListingState::directive_listing, true},
    {SWITCH_DRNOLIST, &ListingState::directive_listing, false},
};

}  // namespace

void check_trailing_listed(Assembler& as, Statement& st) {
  next_token(as);
  if (as.scan.token_kind != TOK_END) {
    report_message(as, MSG_W_TRAILING_OPERAND_S);
    st.listing = LISTED_AS_SOURCE;
  }
}

void directive_list(Assembler& as, Statement& st) { change_list_counter(as, st, 1); }

void directive_nolist(Assembler& as, Statement& st) { change_list_counter(as, st, -1); }

// The next listing line starts a new page, when this line is one that
// would be listed.
void directive_page(Assembler& as, Statement& st) {
  if (line_listed(as)) as.listing.lines_on_page = 0x8000;
  check_trailing_listed(as, st);
}

// .TITLE "text": the heading of the pages that follow. The line is listed
// only to show a message.
void directive_title(Assembler& as, Statement& st) {
  next_token(as);
  if (as.scan.token_kind == TOK_STRING) {
    const std::string& text = as.scan.token_string;
    if (text.size() > MAX_TITLE) report_message(as, MSG_W_STRING_LENGTH_EXCEEDS_MAXIMUM_LIMIT);
    as.listing.title = text.substr(0, MAX_TITLE);
  } else {
    report_message(as, MSG_STRING_REQUIRED);
  }
  check_trailing_listed(as, st);
  if (as.diag.pending) st.listing = LISTED_AS_SOURCE;
}

void directive_length(Assembler& as, Statement&) {
  uint32_t n = read_listing_number(as, 1, 32767);
  as.listing.page_length = n == 0 ? DEFAULT_PAGE_LENGTH : static_cast<int>(n);
}

void directive_width(Assembler& as, Statement&) {
  uint32_t n = read_listing_number(as, 80, 200);
  as.listing.text_width = (n == 0 ? DEFAULT_WIDTH : static_cast<int>(n)) - SOURCE_COLUMN;
}

void directive_tab(Assembler& as, Statement&) {
  as.listing.tab_size = static_cast<int>(read_listing_number(as, 1, 40));
}

// The row's policy lists the line by the directive-listing switch as it
// stands after the change, so .drnolist is not listed and .drlist is.
void directive_listing_flag(Assembler& as, Statement& st) {
  auto row = std::find_if(std::begin(switch_rows), std::end(switch_rows),
                          [&](const SwitchRow& r) { return r.variant == st.variant; });
  if (row == std::end(switch_rows)) return;
  as.listing.*(row->flag) = row->on;
}
