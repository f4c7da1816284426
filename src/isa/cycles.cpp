// Cycle tables by mode group; the classes other than the two core formats
// take theirs from the format-class rows.
#include "isa/cycles.h"

namespace {

// Two-operand instructions: a row per destination group, by source group.
constexpr CycleRow two_operand_cycles[GROUP_COUNT] = {
    // source: reg  const  mem  @Rn  @Rn+  #   other
    {1, 1, 3, 2, 2, 2, 0},  // destination reg, status_reg
    {0, 0, 3, 2, 2, 2, 0},  // destination const_r2, const_r3
    {4, 4, 6, 5, 5, 5, 0},  // destination indexed, symbolic, absolute
    {0, 0, 1, 0, 0, 0, 0},  // any other destination
    {0, 0, 1, 0, 0, 0, 0},
    {0, 0, 1, 0, 0, 0, 0},
    {0, 0, 1, 0, 0, 0, 0},
};

// One-operand instructions, by the opcode's kind.
constexpr CycleRow rotate_cycles = {1, 1, 4, 3, 3, 3, 0};  // RRA, RRC, SWPB, SXT
constexpr CycleRow push_cycles = {3, 3, 5, 4, 4, 4, 0};
constexpr CycleRow call_cycles = {4, 4, 5, 4, 5, 5, 0};

constexpr uint16_t OPCODE_PUSH_OR_CALL = 0x0200;
constexpr uint16_t OPCODE_CALL = 0x0080;

const CycleRow& single_operand_row(uint16_t opcode) {
  if (!(opcode & OPCODE_PUSH_OR_CALL)) return rotate_cycles;
  return (opcode & OPCODE_CALL) ? call_cycles : push_cycles;
}

}  // namespace

uint32_t cycles(uint16_t iclass, uint16_t opcode, ModeGroup first, ModeGroup second) {
  uint32_t n = 0;
  if (first >= GROUP_COUNT || second >= GROUP_COUNT) return 0;
  if (iclass == CLASS_DOUBLE_OPERAND) {
    n = two_operand_cycles[second][first];
  } else if (iclass == CLASS_SINGLE_OPERAND) {
    n = single_operand_row(opcode)[first];
  } else {
    n = format_class(iclass).cycles[first];
  }
  // Decimal arithmetic takes one cycle more.
  if ((opcode >> 12) == 0xA) ++n;
  return n;
}
