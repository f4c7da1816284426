// Runs the assembler in-process on a FakeHost and keeps the Assembler so a
// test can look inside it afterwards.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "driver/assembler.h"
#include "fake_host.h"

struct AsmFixture {
  FakeHost host;
  std::unique_ptr<Assembler> as;
  int status = -1;

  /// Assembles `source` as "t.asm" with the given extra arguments.
  int assemble(const std::string& source, std::vector<std::string> args = {});
  /// Runs the command line as given (program name added).
  int run(std::vector<std::string> args);

  const std::string& console() const { return host.console; }
  std::string file(const std::string& name) const;
  /// The diagnostic texts of the console, in order ("INVALID OPCODE" ...).
  std::vector<std::string> messages() const;
  Symbol* symbol(const std::string& name) const;
};
