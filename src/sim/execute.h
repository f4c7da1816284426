// Running the machine: instruction by instruction from the decode cache,
// with interrupts, sleep, the cycle limit and the host registers taken at
// instruction boundaries. A fault stops the run before the instruction
// changes anything, PC at it.
#pragma once

#include <cstdint>

#include "sim/machine.h"

/// Called after each instruction while tracing: the entry at `pc` has run,
/// `before` holds the registers it started with, m.trace_writes its writes.
/// An interrupt entry is reported with `entry` null.
using TraceSink = void (*)(void* context, const Machine& m, uint16_t pc, const ExecInstr* entry,
                           const std::array<uint16_t, 17>& before);

/// Runs until the run ends (m.state is then no longer RUN_GOING). With a
/// sink, every instruction and interrupt entry is reported to it.
void run_machine(Machine& m, TraceSink sink = nullptr, void* context = nullptr);

/// Executes the one instruction at PC (no boundary checks), its writes kept
/// in m.trace_writes: for tests and the fuzz target, which check each step.
void step_machine(Machine& m);
