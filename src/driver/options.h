// Run options and file names, set by the command line.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

constexpr size_t MAX_INCLUDE_DIRS = 80;
constexpr size_t MAX_PREDEFINES = 32;

struct Options {
  bool quiet = false;
  bool listing_enabled = false;
  bool absolute_mode = false;
  bool cross_reference = false;
  bool coff_local_symbols = false;
  bool case_sensitive = true;
  bool cg_push_restricted = true;
  bool single_page_header = false;
  bool no_page_headers = false;
  bool rom_image = false;
  bool tester_enabled = false;
  bool error_file_enabled = false;
  bool debug_mode = false;
  bool gnu_diagnostics = false;    ///< --diagnostics=gnu: each diagnostic also as "PATH:LINE: ..." on stderr
  bool fatal_warnings = false;     ///< --fatal-warnings: warnings fail the run
  bool source_from_stdin = false;  ///< the source was named "-"

  std::string source_name, object_name, listing_name, rom_name, tester_name, error_name;
  std::string temp_macro_name;  ///< empty unless -t gives one
  std::string deps_name;        ///< --deps FILE: the dependency file, empty when not asked for
  std::vector<std::string> deps_targets;  ///< --deps-target NAME, each: the rule's targets instead of the outputs

  /// Entry 0 is the directory of the file being read; then -i, then A_DIR.
  std::vector<std::string> include_dirs;
  std::vector<std::string> predefines;  ///< "name", "name=value" or "name:value"
};

/// The files this run writes, as the options stand: the object (not with
/// -a), the listing, error file, ROM image, tester file and dependency file
/// when asked for, and the temporary macro file once it has a name.
inline std::vector<const std::string*> output_names(const Options& o) {
  std::vector<const std::string*> names;
  const std::pair<bool, const std::string*> outputs[] = {
      {!o.absolute_mode, &o.object_name}, {o.listing_enabled, &o.listing_name},
      {o.error_file_enabled, &o.error_name}, {o.rom_image, &o.rom_name},
      {o.tester_enabled, &o.tester_name},  {true, &o.temp_macro_name},
      {true, &o.deps_name},
  };
  for (const auto& [active, name] : outputs) {
    if (active && !name->empty()) names.push_back(name);
  }
  return names;
}
