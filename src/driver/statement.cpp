// The statement processor.
#include "driver/statement.h"

#include "base/format.h"
#include "base/format.h"
#include "driver/assembler.h"
#include "driver/directives.h"
#include "driver/statement_record.h"
#include "listing/listing_directives.h"
#include "macro/macros.h"
#include "sections/emit.h"
#include "sections/object_symbols.h"
#include "symbols/labels.h"
#include "target/cycles.h"
#include "target/encoder.h"

// label field -> [identifier | "$" digit] [":"] | "||" | anything else ("ILLEGAL LABEL")
void read_label_field(Assembler& as, Statement& st) {
  // Leaves the scanner on the operation token, which dispatch_operation reads next. For "LOOP:
  // .word 7" the name goes on the record, the colon is skipped and .word becomes the current
  // token. In a line that starts with a blank, the first token is already the operation and none
  // of the branches is taken.
  ScanState& s = as.scan;
  s.operation_field_mode = true;
  next_token(as);
  bool column1 = s.token_at_column1;
  if (column1 && (s.token_kind == TOK_IDENT || s.token_kind == TOK_LOCAL)) {
    (s.token_kind == TOK_IDENT ? st.has_label : st.has_local_label) = true;
    // The name must be taken before next_token puts the operation in token_text.
    st.label_name = s.token_text;
    // Only a colon directly after the name belongs to the label. In "LOOP :" it is left to be read
    // as the operation, which is then reported as invalid.
    if (s.current_char == ':' && s.char_class == CLASS_OTHER) next_char(as);
    next_token(as);
  } else if (s.token_kind == TOK_PARALLEL) {
    s.operation_field_mode = false;
    next_token(as);
  } else if (column1 && s.token_kind != TOK_END) {
    // The bad token is dropped and the next one is tried as the operation, so the rest of the line
    // is still processed.
    report_message(as, MSG_ILLEGAL_LABEL);
    s.operation_field_mode = false;
    next_token(as);
  }
  s.operation_field_mode = false;
}

namespace {

// The row's listing policy and variant go on the record before the
// handler runs, which may change the policy.
void run_directive(Assembler& as, Statement& st, const Operation& op) {
  const DirectiveEntry& entry = directive_table()[op.directive];
  st.listing = entry.listing;
  st.variant = entry.variant;
  DirectiveHandler handler = as.pass.pass_one ? entry.pass1 : entry.pass2;
  // The misuse is only reported; the handler still runs.
  if (st.has_local_label) report_message(as, MSG_ILLEGAL_USE_OF_LOCAL_LABEL);
  if (handler) {
    handler(as, st);
  } else {
    report_message_about(as, MSG_INVALID_OPCODE, "operation " + op.name);
  }
  // The label comes after the handler, unlike for instructions and macros. The handler can
  // therefore change the record first, and has_label is read as the handler left it.
  if (st.has_label) define_statement_label(as, st);
}

// An instruction starts at an even address, where its label is defined;
// pass 1 sizes it (and counts its cycles for the tester file), pass 2
// records its line number and encodes it, and lists it with its words and
// the encoder's mark.
void run_instruction(Assembler& as, Statement& st, const Operation& op) {
  // begin_statement took the address before this alignment. With the location counter at 5, the
  // record holds 5 until the next line sets it to 6, and the label must get the 6.
  align_even(as);
  st.address = as.sections.location_counter;
  if (st.has_label || st.has_local_label) define_statement_label(as, st);
  if (as.pass.pass_one) {
    size_instruction(as, op);
    if (as.options.tester_enabled) count_cycles(as);
    return;
  }
  // The line entry is made before encoding, while the location counter is still at the start of
  // the instruction.
  add_line_entry(as, as.sections.location_counter, as.source.input.top().line);
  st.form = FORM_CODE;
  st.mark = encode_instruction(as, op);
}

}  // namespace

void dispatch_operation(Assembler& as, Statement& st) {
  ScanState& s = as.scan;
  // A line with no operation is valid: a label alone is defined at the current location and listed
  // with its address.
  if (s.token_kind == TOK_END) {
    if (st.has_label || st.has_local_label) {
      define_statement_label(as, st);
      st.form = FORM_ADDRESS;
    }
    return;
  }
  // Only an identifier can name an operation; any other token takes the same path as an unknown
  // name.
  Operation* op = s.token_kind == TOK_IDENT ? find_operation(as.symbols, s.token_text) : nullptr;
  st.operation = op;
  if (!op) {
    // The label still marks this place ("LOOP :" defines LOOP).
    report_message_about(as, MSG_INVALID_OPCODE, s.token_text.empty() ? std::string() : "operation " + s.token_text.str());
    if (st.has_label) define_statement_label(as, st);
    return;
  }
  switch (op->entry_kind) {
    case ENTRY_DIRECTIVE: run_directive(as, st, *op); break;
    case ENTRY_INSTRUCTION: run_instruction(as, st, *op); break;
    case ENTRY_MACRO:
    case ENTRY_LIBRARY_MACRO:
      // The label is defined before the macro is invoked, so it marks the place where the
      // expansion begins.
      if (st.has_label) define_statement_label(as, st);
      if (st.has_local_label) report_message(as, MSG_ILLEGAL_USE_OF_LOCAL_LABEL);
      invoke_macro(as, st, *op);
      break;
    default: break;
  }
}

void end_statement(Assembler& as, const Statement& st) {
  if (as.pass.pass_one) {
    // Pass 1 moves the location counter here, by the size the statement gathered. A pending
    // message is dropped because pass 2 goes through the same statement again.
    as.sections.location_counter += as.sections.statement_size;
    as.diag.pending = false;
    return;
  }
  // The line is listed before its message is flushed, so the message follows the line it is about.
  list_statement(as, st);
  if (as.diag.pending) flush_message(as);
}

Statement begin_statement(Assembler& as) {
  Statement st;
  // end_statement adds this size in pass 1, so a statement that sets none, such as a comment line,
  // must not inherit the size of the one before.
  if (as.pass.pass_one) as.sections.statement_size = 0;
  st.address = as.sections.location_counter;
  // Loads the first character of the line, which line_has_statement tests; this call must
  // therefore come first.
  next_char(as);
  return st;
}

bool line_has_statement(const Assembler& as) {
  return as.scan.current_char != '*' && as.scan.char_class != CLASS_END;
}

void check_trailing_operands(Assembler& as) {
  // At the end of the statement the next token is its end again.
  if (as.pass.pass_one || as.scan.token_kind == TOK_END) return;
  // The current token counts as the last one the operation used, so one more token shows whether
  // anything follows it.
  next_token(as);
  if (as.scan.token_kind != TOK_END) report_message(as, MSG_W_TRAILING_OPERAND_S);
}

Operation* peek_line_operation(Assembler& as) {
  ScanState& s = as.scan;
  bool suppressed = s.subst_suppressed;
  // The old setting is put back rather than cleared, because the caller may already have
  // suppression on. The peeked name stays in token_text, where the lookup below finds it.
  s.subst_suppressed = true;
  peek_operation(as);
  s.subst_suppressed = suppressed;
  return s.token_text.empty() ? nullptr : find_operation(as.symbols, s.token_text);
}

DirectiveNumber peek_line_directive(Assembler& as) {
  const Operation* op = peek_line_operation(as);
  // An instruction, a macro and an unknown name all give DIR_NONE.
  return op && op->entry_kind == ENTRY_DIRECTIVE ? op->directive : DIR_NONE;
}

void process_statement(Assembler& as) {
  Statement st = begin_statement(as);
  // A comment or empty line skips the scan but still reaches end_statement, which lists it in pass
  // 2.
  if (line_has_statement(as)) {
    read_label_field(as, st);
    dispatch_operation(as, st);
    check_trailing_operands(as);
  }
  end_statement(as, st);
}

namespace {

// Applies one .OPTION letter; false for a letter the directive does not know.
// N stops the listing of the file's lines from this one on.
bool apply_option_letter(Assembler& as, Statement& st, char letter) {
  ListingState& l = as.listing;
  switch (letter) {
    case 'A': l.list_all = true; return true;
    case 'B': l.byte_one_line = true; return true;
    case 'D':
    case 'H':
    case 'W': l.word_one_line = true; return true;
    case 'L': l.long_one_line = true; return true;
    case 'M': l.hide_macro_lines = true; return true;
    case 'T': l.string_one_line = true; return true;
    case 'N':
      // The flag covers the later lines of the file being read. The policy of this line was
      // already set by run_directive, so it has to be changed separately.
      as.source.input.top().list_source = false;
      st.listing = LISTED_NEVER;
      return true;
    // The cross reference is printed by print_run_summary at the end of the run, so it does not
    // matter where in the source the option stands.
    case 'X': as.options.cross_reference = true; return true;
    case 'F':
      // F takes back B, D, H, W, L, M and T; it leaves the effects of A, N and X as they are.
      l.byte_one_line = l.word_one_line = l.long_one_line = l.hide_macro_lines = l.string_one_line = false;
      return true;
    default: return false;
  }
}

}  // namespace

void directive_option(Assembler& as, Statement& st) {
  ScanState& s = as.scan;
  next_token(as);
  for (;;) {
    // A missing or longer operand, such as "AB", ends the directive, while letters already applied
    // stay in force. An unknown single letter is reported below and the list goes on.
    if (s.token_kind != TOK_IDENT || s.token_text.size() != 1) {
      report_message(as, MSG_INVALID_OPTION);
      return;
    }
    char letter = s.token_text[0];
    // Letters count in either case, so "a,w" does the same as "A,W".
    if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
    if (!apply_option_letter(as, st, letter)) report_message(as, MSG_INVALID_OPTION);
    next_token(as);
    if (s.token_kind == TOK_END) return;
    if (s.token_kind != TOK_COMMA) report_message(as, MSG_W_TRAILING_OPERAND_S);
    next_token(as);
  }
}

void directive_end_pass1(Assembler& as, Statement&) {
  // run_statements tests this flag only before it fetches a line, so the current statement is
  // still completed by end_statement.
  as.pass.end_seen = true;
  as.source.input.pop_to_main();
}

void directive_end_pass2(Assembler& as, Statement& st) {
  flush_field(as);
  as.pass.end_seen = true;
  check_trailing_listed(as, st);
}
