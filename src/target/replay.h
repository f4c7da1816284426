// The replay of pass-1 encodings. An instruction whose operands are only
// registers and constants encodes to the same words in both passes,
// wherever it stands: pass 1 encodes it and keeps the words, and pass 2
// emits them when the statement reads the same, without parsing its
// operands again. Whether an instruction qualifies is decided here alone;
// the encoder offers each one in pass 1 and asks for it in pass 2. The
// kept words live in TargetState::replay (target/replay_store.h), and the
// size pass 1 logs for the instruction says whether it kept them.
#pragma once

#include <cstdint>

#include "listing/diagnostics.h"

struct Assembler;
struct InstructionShape;

/// Pass 1: what the replay must find unchanged once an instruction's
/// operands have been read, taken before they are.
struct ReplayMark {
  uint32_t reports = 0;  ///< pass-1 messages counted so far
};

/// Pass 1, before the operands of an instruction are read.
inline ReplayMark mark_replay(const Diagnostics& diag) { return {diag.pass1_reports}; }
/// Pass 1: logs for pass 2 the size of an instruction with operands,
/// `size` bytes (0 when its operands are invalid or do not fit), and keeps
/// its words for pass 2 when `shape` (null for a jump) encodes alike in both
/// passes and reading the operands since `mark` raised no message.
void log_instruction_size(Assembler& as, uint32_t size, const InstructionShape* shape, ReplayMark mark);
/// Pass 2, before the operands are read: emits the words pass 1 kept for
/// this statement and ends the statement, when the statement reads as it
/// did then; false, with nothing read, when the operands are to be parsed.
bool replay_instruction(Assembler& as);
/// Pass 2: the size pass 1 logged for an instruction with operands, its
/// kept words stepped over. A size that no instruction can have means the
/// passes read other text: a conflict (reported), and 0.
uint32_t logged_instruction_size(Assembler& as);
