// Runs one assembly for a fuzz target with a bound on the lines it reads.
// Small inputs can ask for astronomically much work (loops nested deep,
// files that copy themselves many times over), which a fuzzer would report
// as a hang; the bound ends such runs cleanly. A loop that reads no lines
// is still caught by the fuzzer's own timeout.
#pragma once

#include <string>
#include <vector>

#include "driver/assembler.h"
#include "driver/run.h"

inline constexpr uint64_t FUZZ_LINE_BUDGET = 50000;

inline int run_bounded(const std::vector<std::string>& args, Host& host) {
  Assembler as(host);
  as.limits.max_lines = FUZZ_LINE_BUDGET;
  return run_assembler(as, args);
}
