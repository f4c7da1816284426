// Runs the simulator in-process on programs the assembler makes: a source
// is assembled on the fixture's FakeHost, its object loaded into a fresh
// Machine; a test then sets registers and memory, steps or runs, and looks
// at the machine. run() runs the whole tavsim command line on the same host.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "asm_fixture.h"
#include "sim/image.h"
#include "sim/machine.h"

struct SimFixture {
  AsmFixture as;  ///< its host holds the sources and objects
  Image image;
  MachineConfig config;
  std::unique_ptr<Machine> m = std::make_unique<Machine>();
  std::string load_error;

  /// Assembles `source` as t.asm into t.obj (with the assembler's `args`)
  /// and loads it; false (with the reason in load_error) when either fails.
  bool load_source(const std::string& source, std::vector<std::string> args = {});
  /// A fresh machine with the image under `config`, PC at `pc`.
  void reset(uint16_t pc = 0xF000);
  /// Sets registers and memory from "R5=0005 SR=0001 SP=0400 [0200]=1234
  /// [0203]=56": four digits set a word, two a byte.
  void set(const std::string& assignments);
  /// The word at an address.
  uint16_t word(uint16_t address) const;

  /// Runs tavsim with these arguments (program name added) on the host.
  int run(std::vector<std::string> args);
  std::string out() const { return as.host.console; }
  std::string err() const { return as.host.error_output; }
};
