// Filling the decode cache: the words at an address go through the shared
// decoder twice, once for the row the cycles are counted by (emulated forms
// first) and once in core form, whose operands the executor runs.
#pragma once

#include <cstdint>

#include "isa/decoder.h"
#include "sim/machine.h"

/// The mode group an operand kind counts as: register and constant R,
/// indexed, symbolic and absolute M, @Rn I, @Rn+ A, immediate N.
ModeGroup operand_group(OperandKind kind);

/// The cycles of an instruction: by the row `shown` (the emulated-first
/// decoding), or by its core form `core` where that row gives 0 for a form
/// that executes (RLA and RLC of @Rn and @Rn+).
uint32_t instruction_cycles(const DecodedInstruction& shown, const DecodedInstruction& core);

/// Decodes the instruction at the even address `pc` into its cache slot
/// and marks the bytes it covers. Returns the slot.
const ExecInstr& decode_entry(Machine& m, uint16_t pc);

/// Drops the cache slots whose instruction covers byte `address`.
void invalidate_code(Machine& m, uint16_t address);
