// The tavsim program's entry: argv to run_sim, its status to the shell.
#include <string>
#include <vector>

#include "base/real_host.h"
#include "sim/run.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv, argv + argc);
  RealHost host;
  int status = run_sim(args, host);
  host.console_flush();
  return status;
}
