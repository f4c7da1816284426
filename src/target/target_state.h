// The run-wide state of the instruction subsystem: the operand slots of the
// statement being assembled, its opcode word and the cycle count.
#pragma once

#include <array>
#include <cstdint>

#include "target/operand_parser.h"
#include "target/replay_store.h"

struct Operation;

struct TargetState {
  /// Operand slots 1 and 2; slot 0 is unused so that slot i is operand i.
  std::array<Operand, 3> operand{};
  const Operation* instruction = nullptr;  ///< the instruction being sized or encoded
  uint16_t current_opcode = 0;  ///< the opcode word being encoded (pass 2)
  uint32_t cycle_count = 0;     ///< cycles since the last test point (pass 1, tester file only)
  /// The instructions pass 1 encoded for pass 2 to take as they are (those
  /// whose operands are only registers and constants), in their order: each
  /// record is the fingerprint of its line, then the instruction's words.
  ReplayStore replay;
  /// Off: pass 1 keeps nothing, and pass 2 parses and encodes every
  /// instruction (tests compare the two).
  bool replay_enabled = true;
};

/// Cycles are counted in pass 1 only, from 0; pass 2 leaves the count
/// alone. Pass 1 encodes its replayed instructions afresh, and pass 2 reads
/// them from the first.
inline void begin_target_pass(TargetState& st, bool pass_one) {
  if (pass_one) {
    st.cycle_count = 0;
    st.replay.clear();
  }
  st.replay.rewind();
}
