// One tavsim run from its command line: load, run (or run the tests), and
// report on standard error; the program's own output goes to standard
// output through the host.
#pragma once

#include <string>
#include <vector>

class Host;

enum SimStatus : int {
  SIM_EXIT_LARGE = 100,  ///< EXIT written with a value above 99
  SIM_HALTED = 101,
  SIM_LIMIT = 102,
  SIM_FAULT = 103,
  SIM_USAGE = 104,  ///< usage or load error
};

/// Runs the command line `args` (args[0] the program); the exit status.
int run_sim(const std::vector<std::string>& args, Host& host);
