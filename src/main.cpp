// The program's entry: argv to the run driver, its status to the shell.
#include <string>
#include <vector>

#include "base/real_host.h"
#include "driver/run.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv, argv + argc);
  install_signal_cleanup();
  use_large_heap_pages();
  RealHost host;
  return run_assembler(args, host);
}
