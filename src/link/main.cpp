// The tavlink program's entry: argv to run_link, its status to the shell.
#include <string>
#include <vector>

#include "base/real_host.h"
#include "link/run.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv, argv + argc);
  install_signal_cleanup();
  RealHost host;
  int status = run_link(args, host);
  host.console_flush();
  return status;
}
