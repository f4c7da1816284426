// The listing-control directives. Each acts in pass 2 only (pass 1 gives
// them no handler of their own) and decides whether its own line is listed.
#include "listing/listing_directives.h"

#include <algorithm>

#include "driver/assembler.h"
#include "driver/directives.h"

namespace {

constexpr size_t MAX_TITLE = 64;
constexpr int DEFAULT_PAGE_LENGTH = 60;
constexpr int DEFAULT_WIDTH = 132;
constexpr int SOURCE_COLUMN = 34;  ///< number, address and object columns before the source text

// .LIST and .NOLIST nest through the list counter: the source is listed
// while it is above 0.
void change_list_counter(Assembler& as, int step) {
  if (!as.listing.list_all) as.stmt.listing_due = false;
  if (as.files.listing_stream) {
    as.listing.list_counter += step;
    as.source.input.top().list_source = as.listing.list_counter > 0;
  }
  check_trailing_listed(as);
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

// .LENGTH, .WIDTH and .TAB are listed like the other directives of the
// directive-listing family.
void list_if_directive_listing(Assembler& as) {
  if (!as.listing.list_all && !as.listing.directive_listing) as.stmt.listing_due = false;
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

void check_trailing_listed(Assembler& as) {
  next_token(as);
  if (as.scan.token_kind != TOK_END) {
    report_message(as, MSG_W_TRAILING_OPERAND_S);
    as.stmt.listing_due = true;
  }
}

void directive_list(Assembler& as) { change_list_counter(as, 1); }

void directive_nolist(Assembler& as) { change_list_counter(as, -1); }

// The next listing line starts a new page; .PAGE itself is not listed.
void directive_page(Assembler& as) {
  if (line_listed(as)) {
    as.stmt.listing_due = false;
    as.listing.lines_on_page = 0x8000;
  }
  check_trailing_listed(as);
}

// .TITLE "text": the heading of the pages that follow. The line is listed
// only to show a message.
void directive_title(Assembler& as) {
  next_token(as);
  if (as.scan.token_kind == TOK_STRING) {
    const std::string& text = as.scan.token_string;
    if (text.size() > MAX_TITLE) report_message(as, MSG_W_STRING_LENGTH_EXCEEDS_MAXIMUM_LIMIT);
    as.listing.title = text.substr(0, MAX_TITLE);
  } else {
    report_message(as, MSG_STRING_REQUIRED);
  }
  check_trailing_listed(as);
  if (!as.diag.pending) as.stmt.listing_due = false;
}

void directive_length(Assembler& as) {
  uint32_t n = read_listing_number(as, 1, 32767);
  as.listing.page_length = n == 0 ? DEFAULT_PAGE_LENGTH : static_cast<int>(n);
  list_if_directive_listing(as);
}

void directive_width(Assembler& as) {
  uint32_t n = read_listing_number(as, 80, 200);
  as.listing.text_width = (n == 0 ? DEFAULT_WIDTH : static_cast<int>(n)) - SOURCE_COLUMN;
  list_if_directive_listing(as);
}

void directive_tab(Assembler& as) {
  as.listing.tab_size = static_cast<int>(read_listing_number(as, 1, 40));
  list_if_directive_listing(as);
}

void directive_listing_flag(Assembler& as) {
  uint8_t variant = directive_variant(as);
  auto row = std::find_if(std::begin(switch_rows), std::end(switch_rows),
                          [&](const SwitchRow& r) { return r.variant == variant; });
  if (row == std::end(switch_rows)) return;
  as.listing.*(row->flag) = row->on;
  list_if_directive_listing(as);
}
