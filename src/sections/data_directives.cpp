// Data directives. The three list directives share one routine that differs
// only in item width and alignment.
#include "sections/data_directives.h"

#include <vector>

#include "driver/assembler.h"
#include "driver/statement_record.h"
#include "sections/emit.h"
#include "symbols/labels.h"

namespace {

// One row per list directive, picked by indexing list_kinds with st.variant unchecked. The rows
// must stay in DataListKind order, and a new kind needs its own row.
struct ListKind {
  uint8_t width;      ///< bits per item
  bool align;         ///< .word starts at an even address
  // A pointer to member rather than a copy, so each statement reads the flag as it stands at that
  // moment.
  bool ListingState::*one_line;  ///< the .option flag that lists only the first line
};

// By DataListKind.
constexpr ListKind list_kinds[] = {
    {8, false, &ListingState::byte_one_line},
    {16, true, &ListingState::word_one_line},
    {8, false, &ListingState::string_one_line},
};

// For .float and .double the variant holds a RealTargetFormat, not a DataListKind, so it must not
// index list_kinds.
RealTargetFormat real_format(const Statement& st) { return static_cast<RealTargetFormat>(st.variant); }

// Shared by both passes so they agree on the start address. The label comes last because it must
// name the first item, after any pending field or alignment has been dealt with.
void start_list(Assembler& as, Statement& st, const ListKind& kind) {
  if (kind.align) {
    align_even(as);
  } else {
    flush_field(as);
  }
  if (st.has_label) define_statement_label(as, st);
}

// Reads past a leading "#", which items may carry.
void skip_hash(Assembler& as) {
  if (as.scan.token_kind == TOK_HASH) next_token(as);
}

// Sign-extends a character and masks it to the item width.
uint32_t character_item(char c, uint8_t width) {
  // The int8_t step fixes the sign whether or not plain char is signed: character 0xE9 becomes
  // 0xE9 in a byte and 0xFFE9 in a word.
  uint32_t v = static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(c)));
  return width == 8 ? (v & 0xFF) : (v & 0xFFFF);
}

// Masks an expression item to the width, warning when it does not fit.
void fit_item(Assembler& as, ExprValue& v, uint8_t width) {
  uint32_t mask = width == 8 ? 0xFF : 0xFFFF;
  // A value marked wider than the item warns even if its number would fit.
  bool truncated = v.width > width;
  if (v.value != 0) {
    if (!v.negative && v.value > mask) truncated = true;
    // Negative values may go down to -(mask + 1). For bytes, -200 passes and is stored as 0x38,
    // while -257 warns.
    if (v.negative && static_cast<int64_t>(static_cast<int32_t>(v.value)) < -static_cast<int64_t>(mask + 1)) {
      truncated = true;
    }
  }
  if (truncated) report_message(as, MSG_W_VALUE_TRUNCATED);
  v.value &= mask;
  v.width = width;
}

bool listing_each_item(const Assembler& as, const ListKind& kind) {
  return !(as.listing.*kind.one_line) || as.listing.list_all;
}

}  // namespace

// Counts items without emitting. The count must equal the number of items pass 2 builds, or later
// addresses drift. Ordinary expressions are skipped token by token, not evaluated.
void directive_data_list_pass1(Assembler& as, Statement& st) {
  const ListKind& kind = list_kinds[st.variant];
  start_list(as, st, kind);
  uint32_t count = 0;
  next_token(as);
  for (;;) {
    skip_hash(as);
    if (as.scan.token_kind & (TOK_END | TOK_COMMA)) {
      ++count;  // an empty item counts one and ends the list
      break;
    }
    if (as.scan.token_kind == TOK_STRING) {
      // A string counts one item per character, so an empty string adds nothing.
      count += static_cast<uint32_t>(as.scan.token_string.size());
      next_token(as);
    } else if (as.scan.token_kind == TOK_BUILTIN) {
      // Built-in functions log values; evaluate so pass 2 reads them in step.
      ExprValue v;
      eval_expression(as, v, true, REAL_MODE_INTEGER);
      ++count;
    } else {
      ++count;
    }
    while (!(as.scan.token_kind & (TOK_END | TOK_COMMA))) next_token(as);
    if (as.scan.token_kind == TOK_END) break;
    next_token(as);
  }
  // For .word 1, "ab", x+2 the count is 1 + 2 + 1 = 4 and the size 8 bytes.
  as.sections.statement_size = kind.width == 16 ? 2 * count : count;
}

// Works in two stages: all items are parsed into a vector, then emitted. The emit loop moves the
// location counter only after every expression has been evaluated.
void directive_data_list_pass2(Assembler& as, Statement& st) {
  const ListKind& kind = list_kinds[st.variant];
  start_list(as, st, kind);
  std::vector<ExprValue> items;
  next_token(as);
  for (;;) {
    skip_hash(as);
    if (as.scan.token_kind & (TOK_END | TOK_COMMA)) {
      items.emplace_back();  // a zero item
      report_message(as, MSG_OPERAND_MISSING);
      break;
    }
    if (as.scan.token_kind == TOK_STRING) {
      for (char c : as.scan.token_string) {
        ExprValue v;
        v.value = character_item(c, kind.width);
        items.push_back(v);
      }
      next_token(as);
    } else {
      ExprValue v;
      eval_expression(as, v, true, REAL_MODE_INTEGER);
      fit_item(as, v, kind.width);
      items.push_back(v);
    }
    skip_to_separator(as);
    if (as.scan.token_kind == TOK_END) break;
    next_token(as);
  }
  // Each item is listed with its own address, the first on the line.
  bool each = listing_each_item(as, kind);
  bool list = take_statement_listing(as, st);
  uint32_t first_address = as.sections.location_counter;
  st.form = FORM_CODE;
  for (size_t i = 0; i < items.size(); ++i) {
    // Characters and the empty item never went through fit_item, and emit_value chooses byte or
    // word by this width.
    items[i].width = kind.width;
    st.address = as.sections.location_counter;
    emit_value(as, items[i]);
    if (list && each) print_listing_line(as, st, i == 0);
  }
  if (list && !each) {
    // The loop left st.address at the last item; the single line must show where the list begins.
    st.address = first_address;
    print_listing_line(as, st, true);
  }
}

void directive_real_pass1(Assembler& as, Statement& st) {
  align_even(as);
  if (st.has_label) define_statement_label(as, st);
  as.sections.statement_size = real_format(st) == TARGET_FORMAT_FLOAT ? 4 : 6;
}

void directive_real_pass2(Assembler& as, Statement& st) {
  RealTargetFormat format = real_format(st);
  bool is_float = format == TARGET_FORMAT_FLOAT;
  align_even(as);
  if (st.has_label) define_statement_label(as, st);
  next_token(as);
  ExprValue v;
  // Cleared before evaluation and again at the end, so flags from one real constant do not carry
  // into another expression.
  as.expr.real_flags.bits = 0;
  eval_expression(as, v, true, REAL_MODE_REAL);
  st.address = as.sections.location_counter;
  if (!v.defined || v.kind != EXPR_REAL) {
    report_message(as, MSG_INVALID_FLOATING_POINT_CONSTANT);
    // Zeros fill the size pass 1 reserved, 4 or 6 bytes, so the addresses after a bad constant
    // still match.
    for (int i = 0; i < (is_float ? 2 : 3); ++i) emit_word(as, 0);
  } else {
    RealFlags flags;
    RealTarget bits;
    real_to_target(flags, v.real, bits, format);
    static constexpr MsgCode by_flag[] = {MSG_FP_INVALID_OPERATION, MSG_FP_DIVIDE_BY_ZERO, MSG_FP_OVERFLOW,
                                           MSG_FP_UNDERFLOW};
    // Scans from the highest bit and stops at the first one set, so one constant gives at most one
    // message: with bits 2 and 3 both set, only underflow is reported. The words are emitted
    // regardless.
    for (int bit = 3; bit >= 0; --bit) {
      if (flags.bits & (1u << bit)) {
        report_message(as, by_flag[bit]);
        break;
      }
    }
    // Most significant word first, each word low byte first.
    emit_word(as, static_cast<uint16_t>(bits.w1 >> 16));
    // With w1 = 0x12345678 the two words put bytes 34 12 78 56 in the section.
    emit_word(as, static_cast<uint16_t>(bits.w1));
    if (!is_float) emit_word(as, bits.w2);
  }
  as.expr.real_flags.bits = 0;
  st.form = FORM_CODE;
}

// Serves both passes. Pass 1 moves the counter itself instead of setting statement_size, and
// leaves the messages below to pass 2.
void directive_space(Assembler& as, Statement& stmt) {
  flush_field(as);
  if (as.pass.pass_one && stmt.has_label) define_statement_label(as, stmt);
  next_token(as);
  ExprValue size;
  eval_expression(as, size, false, REAL_MODE_INTEGER);
  checked_size_value(as, size, LOG_SPACE);
  SectionState& st = as.sections;
  bool fits = size.width <= 16 && fits_unsigned_sum(size.value, st.location_counter);
  if (as.pass.pass_one) {
    // The same conditions that let pass 2 reach emit_zeros; changing one side alone would make the
    // passes disagree on addresses.
    if ((size.kind & EXPR_ABS) && size.defined && !size.negative && fits) st.location_counter += size.value;
    return;
  }
  if (!(size.kind & EXPR_ABS) || !size.defined) {
    report_message(as, MSG_AN_IDENTIFIER_IN_THE_EXPRESSION_IS_INVALID);
    return;
  }
  if (size.negative) {
    report_message(as, MSG_POSITIVE_VALUE_REQUIRED);
    return;
  }
  if (!fits) {
    report_message(as, MSG_VALUE_IS_OUT_OF_RANGE);
    return;
  }
  if (stmt.has_label) define_statement_label(as, stmt);
  stmt.address = st.location_counter;
  stmt.form = FORM_ADDRESS;
  emit_zeros(as, size.value);
}

namespace {

// .field's width operand: 16 without a comma, 8 after a bare comma.
uint32_t field_width(Assembler& as) {
  if (as.scan.token_kind != TOK_COMMA) return 16;
  next_token(as);
  if (as.scan.token_kind == TOK_END) {
    report_message(as, MSG_W_NO_WIDTH_SPECIFIED_8_BITS_ASSUMED);
    return 8;
  }
  ExprValue w;
  eval_expression(as, w, true, REAL_MODE_INTEGER);
  if (!(w.kind & EXPR_ABS)) report_message(as, MSG_ABSOLUTE_VALUE_REQUIRED);
  // Keeps the result within 1 to 16, which the shifts and the 16-bit packing in directive_field
  // rely on.
  if (w.negative || w.value < 1 || w.value > 16) {
    report_message(as, MSG_EXPRESSION_OUT_OF_BOUNDS);
    return 16;
  }
  return w.value;
}

}  // namespace

// .field value[, width]: packs bits into the section's pending word.
void directive_field(Assembler& as, Statement& st) {
  ExprValue v;
  uint32_t width = 16;
  next_token(as);
  if (as.scan.token_kind == TOK_END) {
    report_message(as, MSG_OPERAND_MISSING);
  } else {
    eval_expression(as, v, true, REAL_MODE_INTEGER);
    if (!(v.kind & EXPR_ABS)) report_message(as, MSG_ABSOLUTE_VALUE_REQUIRED);
    width = field_width(as);
  }
  Section& s = *as.sections.current_section;
  // A field never straddles two words: with 12 bits used, a 5-bit field starts a new one. This
  // precedes the label and st.address so both refer to the word that receives the field.
  if (s.field_bits + width > 16) align_even(as);
  st.address = as.sections.location_counter;
  if (st.has_label) define_statement_label(as, st);
  uint32_t mask = (1u << width) - 1;
  // Complementing a negative value lets one comparison serve both signs. A 4-bit field takes -16
  // to 15 silently; -17 becomes 16, above the mask of 15, and warns.
  uint32_t magnitude = v.negative ? ~v.value : v.value;
  if (magnitude > mask) report_message(as, MSG_W_VALUE_TRUNCATED);
  Section& current = *as.sections.current_section;
  // Fields fill from the low bit up: 3 then 5, each 4 bits wide, turn an empty word into 0x53.
  current.field_word = static_cast<uint16_t>(current.field_word | ((v.value & mask) << current.field_bits));
  current.field_bits = static_cast<uint8_t>(current.field_bits + width);
  // The line shows the word as it stands with this field in it.
  ExprValue shown;
  shown.value = current.field_word;
  shown.width = 16;
  st.form = FORM_CODE;
  list_statement(as, st, &shown);
  // Done after listing, so the line still shows the completed word and its address.
  if (current.field_bits == 16) align_even(as);
}

void directive_even(Assembler& as, Statement&) { align_even(as); }

// Takes the same flush_field step that starts .byte and .space, not the align_even step of .even.
void directive_align(Assembler& as, Statement&) { flush_field(as); }
