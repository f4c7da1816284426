// Conditional blocks (.if/.elseif/.else/.endif) and loops
// (.loop/.break/.endloop) on one block stack of 32 entries, and the block
// skipper that passes over the lines of a false branch. A loop body is
// assembled again by seeking back to a mark in the stream it began in.
#pragma once

#include <cstdint>
#include <vector>

#include "listing/listing.h"
#include "source/input_stack.h"

struct Assembler;
struct Statement;

enum BlockKind : uint8_t { BLOCK_IF = 1, BLOCK_LOOP = 2 };

struct BlockEntry {
  BlockKind kind = BLOCK_IF;
  bool else_seen = false;  ///< BLOCK_IF: its .else has been met
  InputMark resume;        ///< BLOCK_LOOP: the line after .loop, in the frame the loop began in
  int32_t count = 0;       ///< BLOCK_LOOP: iterations still to run, the current one included
  uint32_t line = 0;       ///< BLOCK_LOOP: line number of the .loop line
};

constexpr size_t MAX_BLOCKS = 32;

struct CondState {
  std::vector<BlockEntry> blocks;  ///< innermost last; at most MAX_BLOCKS
  int loop_depth = -1;             ///< loops whose bodies are being assembled, minus one
  int block_top() const { return static_cast<int>(blocks.size()) - 1; }
};

/// Where skip_block stops (its stop set), and what it returns.
enum SkipStop : uint8_t {
  SKIP_NONE = 0,          ///< the input ended, or a skipped .end was met
  SKIP_TO_ELSEIF = 0x01,  ///< an .elseif of the current block
  SKIP_TO_ELSE = 0x02,    ///< an .else of the current block
  SKIP_TO_ENDIF = 0x04,   ///< the .endif of the current block
  SKIP_TO_ENDLOOP = 0x08, ///< the .endloop of the current loop
  SKIP_KEEP_LOOP = 0x10,  ///< at that .endloop, keep the loop's entry
  SKIP_TO_ENDM = 0x20,    ///< the .endm of the current macro definition
};

/// The variant of the one .elseif/.else handler.
enum ElseKind : uint8_t { ELSE_IF = 1, ELSE_PLAIN = 2 };

/// No block is open when a pass starts.
void begin_cond_pass(CondState& st);

/// Skips source lines up to a directive of `stop_set`, recognising only the
/// block directives, macro definitions and .end; nested blocks are passed
/// over whole. The skipped lines are listed under `skipped`, and so is the
/// statement's own line, which its message also lists unless the
/// statement's policy rules that out. Returns the bit of the directive that
/// stopped it, or SKIP_NONE at the end of the input or at a skipped .end
/// (which ends the pass); the line it stopped at is then the statement's,
/// and the statement's policy says how it is listed.
uint8_t skip_block(Assembler& as, Statement& st, uint8_t stop_set, ListingPolicy skipped);

void directive_if(Assembler& as, Statement& st);
/// .elseif and .else, reached after an assembled branch.
void directive_else(Assembler& as, Statement& st);
void directive_endif(Assembler& as, Statement& st);
void directive_loop(Assembler& as, Statement& st);
void directive_break(Assembler& as, Statement& st);
void directive_endloop(Assembler& as, Statement& st);
