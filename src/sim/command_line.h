// tavsim's command line: options with their values as the next argument
// or after '=', numbers decimal or 0x hexadecimal.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "sim/machine.h"

struct SimOptions {
  std::string file;
  std::optional<std::string> entry;  ///< a symbol name or an address
  std::vector<AddressRange> ram;     ///< empty: the default range
  uint64_t max_cycles = 100000000;
  std::vector<IrqRequest> irqs;
  bool strict_io = false;
  bool trace = false;
  std::string trace_file;  ///< empty: standard error
  bool regs = false;
  std::vector<AddressRange> dumps;
  bool stats = false;
  bool test = false;
  std::optional<uint16_t> stack;
  bool help = false;
  bool version = false;
};

/// Parses args (args[0] is the program). False with the message in `error`.
bool parse_sim_options(const std::vector<std::string>& args, SimOptions& o, std::string& error);

/// A number, decimal or 0x hexadecimal, at most `limit`.
std::optional<uint64_t> parse_number(const std::string& text, uint64_t limit);

extern const char* const SIM_USAGE_TEXT;
