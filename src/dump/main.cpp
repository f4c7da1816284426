// The tavdump program's entry: argv to run_dump, its faults to standard
// error and its status to the shell.
#include <cstdio>
#include <string>
#include <vector>

#include "base/real_host.h"
#include "dump/dump.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv, argv + argc);
  RealHost host;
  std::string errors;
  int status = run_dump(args, host, errors);
  host.console_flush();
  std::fputs(errors.c_str(), stderr);
  return status;
}
