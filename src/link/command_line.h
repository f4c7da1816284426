// tavlink's command line: objects and archives in order, the groups and
// libraries among them, the outputs and the switches. A value follows its
// option as the next argument or after "=" (--opt V, --opt=V); the short
// options also take it joined (-oFILE, -LDIR, -lNAME).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

enum InputKind : uint8_t {
  INPUT_FILE,     ///< an object or an archive, by its path
  INPUT_LIBRARY,  ///< -lNAME: libNAME.a along the -L directories
  INPUT_GROUP_START,
  INPUT_GROUP_END,
};

struct InputItem {
  InputKind kind = INPUT_FILE;
  std::string name;
  bool operator==(const InputItem&) const = default;
};

enum OrphanHandling : uint8_t { ORPHANS_PLACE, ORPHANS_WARN, ORPHANS_ERROR };

struct Defsym {
  std::string name, expression;
  bool operator==(const Defsym&) const = default;
};

struct LinkOptions {
  std::vector<InputItem> inputs;
  std::vector<std::string> library_dirs;
  std::string output = "a.out";
  std::string script;  ///< -T; empty for the built-in layout
  std::string map;
  std::vector<Defsym> defsyms;
  std::string entry;
  bool relocatable = false;
  bool gc_sections = false;
  OrphanHandling orphans = ORPHANS_PLACE;
  std::string ihex, srec, binary, rom;
  uint8_t gap_fill = 0xFF;  ///< --binary's gaps: erased flash
  bool print_memory_usage = false;
  std::string deps;
  bool gnu_diagnostics = false;
  bool help = false, version = false;
};

/// Reads `args` (program name first) into `options`. False with what is
/// wrong in `error`: an unknown option, a missing or bad value, groups
/// that do not pair up.
bool parse_link_command_line(const std::vector<std::string>& args, LinkOptions& options, std::string& error);

/// The --help text: every option.
const char* link_usage_text();
