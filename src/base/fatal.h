// A condition that ends the run: only run_assembler catches it.
#pragma once

#include <string>

struct FatalError {
  std::string text;            ///< printed to the console as it stands
  bool ignores_quiet = false;  ///< printed even under -q
};

/// Throws the fatal error of the temporary macro file: "Fatal I/O Error - <what>.".
[[noreturn]] void fatal_io_error(const std::string& what);
