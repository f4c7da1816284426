// The trace: a line per instruction, its address, tavdump's disassembly of
// it and what it changed (registers, then memory in the order written).
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "sim/machine.h"

/// The disassembly of the instruction at `pc` as tavdump gives it.
std::string disassemble_at(const Machine& m, uint16_t pc);

/// "R5=0005 SR=0003 [0200]=0005 [0201]=34": the registers that differ from
/// `before` (PC left out: the next line shows it) and the writes made.
std::string trace_changes(const Machine& m, const std::array<uint16_t, 17>& before);

/// The whole line for an instruction at `pc` (or, with `interrupt`, the
/// entry into the interrupt whose handler now runs), newline included.
std::string trace_line(const Machine& m, uint16_t pc, bool interrupt, const std::array<uint16_t, 17>& before);
