// Conditional blocks and loops. Every condition and loop count goes through
// the pass-1 value log, so both passes assemble the same lines. A false
// branch is passed over by skip_block, which recognises only the block
// directives, macro definitions and .end, and keeps the blocks nested in the
// skipped text on a stack of its own instead of calling itself, so no depth
// of nesting can exhaust the machine stack.
#include "cond/blocks.h"

#include "driver/assembler.h"
#include "driver/statement.h"
#include "driver/statement_record.h"

namespace {

// A new innermost block, or null (after the message) when 32 are open.
BlockEntry* push_block(Assembler& as, BlockKind kind) {
  CondState& st = as.cond;
  if (st.blocks.size() >= MAX_BLOCKS) {
    report_message(as, MSG_CONDITIONAL_BLOCK_NESTING_LEVEL_EXCEEDED);
    return nullptr;
  }
  BlockEntry& e = st.blocks.emplace_back();
  e.kind = kind;
  return &e;
}

bool push_if_block(Assembler& as) { return push_block(as, BLOCK_IF) != nullptr; }

// A loop remembers where its body starts: the next line of the stream the
// .loop line came from, and that line's number.
bool push_loop_block(Assembler& as, int32_t count) {
  BlockEntry* pushed = push_block(as, BLOCK_LOOP);
  if (!pushed) return false;
  const InputStack& input = as.source.input;
  BlockEntry& e = *pushed;
  e.line = input.top().line;
  e.resume = input.mark();
  e.count = input.top().stream ? count : 0;
  return true;
}

void pop_block(Assembler& as, BlockKind kind) {
  std::vector<BlockEntry>& blocks = as.cond.blocks;
  if (!blocks.empty() && blocks.back().kind == kind) {
    blocks.pop_back();
    return;
  }
  report_message(as, kind == BLOCK_IF ? MSG_UNEXPECTED_ENDIF_ENCOUNTERED : MSG_UNEXPECTED_ENDLOOP_ENCOUNTERED);
}

// Closes the blocks from `index` on: a loop whose file ended before its
// .endloop is closed there, with whatever it left open.
void close_blocks_from(CondState& st, int index) {
  if (index >= 0 && index < static_cast<int>(st.blocks.size())) st.blocks.resize(static_cast<size_t>(index));
}

// The real zero of the extended format is false; any other real (-0 too,
// which the format never makes) is true. An integer is true when its 32
// bits are not all 0.
ExprValue condition_value(Assembler& as) {
  ExprValue e;
  eval_expression(as, e, true, REAL_MODE_ANY);
  if (e.kind == EXPR_REAL) {
    const Real& r = e.real;
    bool zero = r.exponent == REAL_ZERO_EXPONENT && r.mantissa[0] == 0 && r.sign == 0;
    e.value = zero ? 0 : 1;
    e.kind = EXPR_ABS;
  } else {
    e.value = e.value != 0 ? 1 : 0;
  }
  e.negative = false;
  checked_size_value(as, e, LOG_CONDITION);
  return e;
}

/// A block opened in the skipped text, with the directive that ends it.
struct SkipLevel {
  uint8_t stop;
  bool pushed;  ///< its block entry is on the block stack
};

MsgCode missing_message(uint8_t stop) {
  if (stop & SKIP_TO_ENDLOOP) return MSG_MISSING_ENDLOOP_DIRECTIVE;
  if (stop & SKIP_TO_ENDM) return MSG_MISSING_ENDM_DIRECTIVE;
  return MSG_MISSING_ENDIF_DIRECTIVE;
}

struct SkipResult {
  uint8_t stop = SKIP_NONE;
  bool frame_end = false;  ///< the file the skip began in ended first
};

// skip_block's work. With `stay_in_file`, the end of the file (copy file
// or macro body) that the skip began in ends the skip, so that a loop never
// takes its body from two streams. A line that opens a block in the
// skipped text is listed to show its message; any other skipped line only
// as `skipped` lists it.
SkipResult skip_lines(Assembler& as, Statement& st, uint8_t stop_set, ListingPolicy skipped, bool stay_in_file) {
  list_passed_line(as, skipped, st.listing);
  std::vector<SkipLevel> levels{{stop_set, true}};
  // Blocks still open when the skip ends report their missing directives,
  // innermost first; the caller reports the outermost one.
  auto unwind = [&]() {
    for (size_t k = levels.size() - 1; k >= 1; --k) report_message(as, missing_message(levels[k].stop));
  };
  InputStack& input = as.source.input;
  for (;;) {
    InputMark line_start = input.mark();
    fetch_line(as, !stay_in_file);
    if (as.pass.end_of_source) {
      SkipResult r;
      r.frame_end = as.source.input.top().kind != FRAME_MAIN;
      if (r.frame_end) as.pass.end_of_source = false;  // the file that holds it goes on
      unwind();
      return r;
    }
    DirectiveNumber directive = peek_line_directive(as);
    SkipLevel& level = levels.back();
    bool outer = levels.size() == 1;
    std::vector<BlockEntry>& blocks = as.cond.blocks;
    // Inside a macro definition in the skipped text only the definition's
    // own nesting counts: its block directives belong to its expansions.
    bool in_definition = !outer && level.stop == SKIP_TO_ENDM;
    if (in_definition && directive != DIR_END && directive != DIR_MACRO && directive != DIR_ENDM) directive = DIR_NONE;
    switch (directive) {
      case DIR_END:
        // A skipped .end ends the pass; its line ends the statement, listed
        // as a source line.
        as.pass.end_seen = true;
        st.listing = LISTED_AS_SOURCE;
        unwind();
        return {};
      case DIR_IF: {
        bool pushed = push_if_block(as);
        list_passed_line(as, skipped, LISTED_AS_SOURCE);
        levels.push_back({SKIP_TO_ENDIF, pushed});
        continue;
      }
      case DIR_LOOP: {
        bool pushed = push_loop_block(as, 0);
        list_passed_line(as, skipped, LISTED_AS_SOURCE);
        levels.push_back({SKIP_TO_ENDLOOP, pushed});
        continue;
      }
      case DIR_MACRO:
        list_passed_line(as, skipped, LISTED_AS_SOURCE);
        levels.push_back({SKIP_TO_ENDM, false});
        continue;
      case DIR_ELSE:
      case DIR_ELSEIF: {
        bool is_else = directive == DIR_ELSE;
        if (level.stop & (is_else ? SKIP_TO_ELSE : SKIP_TO_ELSEIF)) {
          if (is_else && !blocks.empty() && blocks.back().kind == BLOCK_IF) blocks.back().else_seen = true;
          st.listing = skipped;  // the line that ends a skipped branch is listed as the branch
          return {is_else ? uint8_t{SKIP_TO_ELSE} : uint8_t{SKIP_TO_ELSEIF}, false};
        }
        if (!blocks.empty() && blocks.back().kind == BLOCK_IF && !blocks.back().else_seen) {
          if (is_else) blocks.back().else_seen = true;
        } else {
          report_message(as, MSG_ELSE_OR_ELSEIF_NEEDS_CORRESPONDING_IF);
        }
        break;
      }
      case DIR_ENDIF: {
        bool own = level.stop & SKIP_TO_ENDIF;
        // The .endif of a nested block whose entry could not be pushed
        // closes nothing, so the blocks around it keep their entries.
        if (!own || outer || level.pushed) pop_block(as, BLOCK_IF);
        if (own && outer) {
          st.listing = skipped;
          return {SKIP_TO_ENDIF, false};
        }
        if (own) levels.pop_back();
        break;
      }
      case DIR_ENDLOOP: {
        bool own = level.stop & SKIP_TO_ENDLOOP;
        if (!(level.stop & SKIP_KEEP_LOOP) && (!own || outer || level.pushed)) pop_block(as, BLOCK_LOOP);
        if (own && outer) return {SKIP_TO_ENDLOOP, false};
        if (own) levels.pop_back();
        break;
      }
      case DIR_ENDM:
        if (level.stop & SKIP_TO_ENDM) {
          if (outer) return {SKIP_TO_ENDM, false};
          levels.pop_back();
        } else if (input.top().kind == FRAME_MACRO) {
          // The end of the expansion the skip runs in: blocks still open in
          // it end here. .mexit has reached its .endm; any other skip
          // leaves the line to end the expansion as a statement.
          unwind();
          if (levels.front().stop & SKIP_TO_ENDM) return {SKIP_TO_ENDM, false};
          input.seek(line_start);
          st.listing = LISTED_NEVER;  // the line is read again, and listed then
          return {SKIP_NONE, true};
        } else {
          report_message(as, MSG_UNEXPECTED_ENDM_DIRECTIVE_ENCOUNTERD);
        }
        break;
      default:
        break;
    }
    // A label on the statement that started the skip is not defined once
    // a line has been passed over.
    st.has_label = false;
    list_passed_line(as, skipped);
  }
}

// Skips the rest of a false branch up to its .endif.
void skip_to_endif(Assembler& as, Statement& st) {
  if (skip_block(as, st, SKIP_TO_ENDIF, LISTED_AS_FALSE_COND) == SKIP_NONE) {
    report_message(as, MSG_MISSING_ENDIF_DIRECTIVE);
  }
}

}  // namespace

void begin_cond_pass(CondState& st) {
  st.blocks.clear();
  st.loop_depth = -1;
}

uint8_t skip_block(Assembler& as, Statement& st, uint8_t stop_set, ListingPolicy skipped) {
  return skip_lines(as, st, stop_set, skipped, false).stop;
}

// .if condition: the lines up to the first true branch's .elseif, .else or
// .endif are assembled; false branches are skipped, and listed as false
// conditionals, as the block directives are.
void directive_if(Assembler& as, Statement& st) {
  push_if_block(as);
  next_token(as);
  if (condition_value(as).value) return;
  uint8_t r;
  do {
    r = skip_block(as, st, SKIP_TO_ELSEIF | SKIP_TO_ELSE | SKIP_TO_ENDIF, LISTED_AS_FALSE_COND);
    if (r == SKIP_TO_ELSEIF) {
      next_token(as);
      if (condition_value(as).value) return;
    }
  } while (r == SKIP_TO_ELSEIF);
  if (r == SKIP_NONE) report_message(as, MSG_MISSING_ENDIF_DIRECTIVE);
}

// Reached only after an assembled branch: the rest of the block is skipped,
// and an .elseif's condition is not evaluated.
void directive_else(Assembler& as, Statement& st) {
  std::vector<BlockEntry>& blocks = as.cond.blocks;
  if (blocks.empty() || blocks.back().kind != BLOCK_IF || blocks.back().else_seen) {
    report_message(as, MSG_ELSE_OR_ELSEIF_NEEDS_CORRESPONDING_IF);
    return;
  }
  if (st.variant == ELSE_PLAIN) blocks.back().else_seen = true;
  skip_to_endif(as, st);
}

void directive_endif(Assembler& as, Statement&) { pop_block(as, BLOCK_IF); }

// .loop [count]: the body is read once ahead to find its .endloop (listed
// then, for an outermost loop), then assembled count times by seeking back.
void directive_loop(Assembler& as, Statement& st) {
  CondState& cond = as.cond;
  int top_before = cond.block_top();
  ExprValue count;
  next_token(as);
  if (as.scan.token_kind == TOK_END) {
    count.value = 1024;
  } else {
    eval_expression(as, count, true, REAL_MODE_INTEGER);
  }
  if (static_cast<int32_t>(count.value) < 0) {
    report_message(as, MSG_W_VALUE_OUT_OF_RANGE);
    count.value = 0;
    count.negative = false;
  }
  checked_size_value(as, count, LOG_LOOP_COUNT);
  auto n = static_cast<int32_t>(count.value);
  bool pushed = push_loop_block(as, n);
  bool outermost = cond.loop_depth == -1;
  // A loop that could not be pushed has no entry for its .endloop to remove.
  uint8_t stop = n > 0 || !pushed ? SKIP_TO_ENDLOOP | SKIP_KEEP_LOOP : SKIP_TO_ENDLOOP;
  // The look-ahead lists an outermost loop's body as source lines, and a
  // nested loop's, read ahead while its outer loop is assembled, not at
  // all; the .loop line goes with its body.
  ListingPolicy body = outermost ? LISTED_AS_SOURCE : LISTED_NEVER;
  SkipResult r = skip_lines(as, st, stop, body, true);
  if (r.stop == SKIP_NONE) {
    report_message(as, MSG_MISSING_ENDLOOP_DIRECTIVE);
    if (r.frame_end) close_blocks_from(cond, top_before + 1);
    return;
  }
  // And so does the .endloop line it stopped at.
  st.listing = body;
  list_statement(as, st);
  if (n <= 0 || !pushed || cond.block_top() <= top_before) return;
  BlockEntry& e = cond.blocks[static_cast<size_t>(top_before + 1)];
  ++cond.loop_depth;
  if (!as.source.input.seek(e.resume)) {
    close_blocks_from(cond, top_before + 1);
    --cond.loop_depth;
    return;
  }
  as.source.input.top().line = e.line;
}

// .endloop: the next iteration starts, or the loop ends. Its line was
// listed with the body read ahead, and is not listed again as the body is
// assembled; a stray one is listed as a block directive.
void directive_endloop(Assembler& as, Statement& st) {
  CondState& cond = as.cond;
  if (cond.blocks.empty() || cond.blocks.back().kind != BLOCK_LOOP) {
    report_message(as, MSG_UNEXPECTED_ENDLOOP_ENCOUNTERED);
    return;
  }
  BlockEntry& e = cond.blocks.back();
  bool again = e.count > 1;
  if (again) {
    --e.count;
    again = as.source.input.seek(e.resume);
    if (again) as.source.input.top().line = e.line;
  }
  if (!again) {
    // The last iteration ended, or the body cannot be read again.
    cond.blocks.pop_back();
    if (cond.loop_depth >= 0) --cond.loop_depth;
  }
  st.listing = LISTED_NEVER;
}

// .break [condition]: ends the innermost loop when the condition holds (or
// is not fully defined); the rest of its body is skipped unlisted. The
// .break line is listed before the skip, as a block directive.
void directive_break(Assembler& as, Statement& st) {
  CondState& cond = as.cond;
  next_token(as);
  ExprValue condition;
  condition.value = 1;
  if (as.scan.token_kind != TOK_END) condition = condition_value(as);
  int loop = cond.block_top();
  while (loop >= 0 && cond.blocks[static_cast<size_t>(loop)].kind != BLOCK_LOOP) --loop;
  if (loop < 0) {
    report_message(as, MSG_BREAK_ENCOUNTERD_OUTSIDE_LOOP_BLOCK);
    return;
  }
  if (condition.value == 0 && condition.defined) return;
  list_statement(as, st);
  SkipResult r = skip_lines(as, st, SKIP_TO_ENDLOOP, LISTED_NEVER, true);
  if (r.stop == SKIP_NONE) {
    report_message(as, MSG_MISSING_ENDLOOP_DIRECTIVE);
    if (r.frame_end) close_blocks_from(cond, loop);
  }
  if (cond.loop_depth >= 0) --cond.loop_depth;
  st.listing = LISTED_NEVER;  // nor the line the skip stopped at
}
