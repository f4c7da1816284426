/*
 * Runs the generator script through a shell pipe and collects its standard output as the source
 * text.
 */
#include "generated_source.h"

#include <cstdio>

std::string generated_source(int lines, const std::string& variant) {
  std::string command = "python3 '" TAVASM_BENCH_GENERATOR "' " + std::to_string(lines) + " " + variant;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return "";
  std::string source;
  char buffer[1 << 16];
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) source.append(buffer, n);
  // A nonzero exit status discards whatever was read.
  return pclose(pipe) == 0 ? source : "";
}
