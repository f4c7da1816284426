// The run-wide state of the instruction subsystem: the operand slots of the
// statement being assembled, its opcode word and the cycle count.
#pragma once

#include <array>
#include <cstdint>

#include "target/operand_parser.h"

struct TargetState {
  /// Operand slots 1 and 2; slot 0 is unused so that slot i is operand i.
  std::array<Operand, 3> operand{};
  uint16_t current_opcode = 0;  ///< the opcode word being encoded (pass 2)
  uint32_t cycle_count = 0;     ///< cycles since the last test point (pass 1, tester file only)
};

/// Cycles are counted in pass 1 only, from 0; pass 2 leaves the count alone.
inline void begin_target_pass(TargetState& st, bool pass_one) {
  if (pass_one) st.cycle_count = 0;
}
