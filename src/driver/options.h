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
  std::string response_name;    ///< --a FILE: the response file, empty when there is none
  std::vector<std::string> deps_targets;  ///< --deps-target NAME, each: the rule's targets instead of the outputs

  /// Entry 0 is the directory of the file being read; then -i, then A_DIR.
  std::vector<std::string> include_dirs;
  std::vector<std::string> predefines;  ///< "name", "name=value" or "name:value"
};

/// A file of the run by its part in it, as a clash of two names reads it
/// ("output file NAME is also the KIND file").
struct RunFile {
  const char* kind;
  const std::string* name;
  bool written;  ///< an output; else a file the run reads before it writes any
};

/// The files this run reads first (the source and the response file) and
/// those it writes, as the options stand: the object (not with -a), the
/// listing, ROM image, tester, error and dependency files when asked for,
/// and the temporary macro file once it has a name.
inline std::vector<RunFile> run_files(const Options& o) {
  const std::pair<bool, RunFile> files[] = {
      {!o.source_from_stdin, {"source", &o.source_name, false}},
      {true, {"response", &o.response_name, false}},
      {!o.absolute_mode, {"object", &o.object_name, true}},
      {o.listing_enabled, {"listing", &o.listing_name, true}},
      {o.rom_image, {"ROM image", &o.rom_name, true}},
      {o.tester_enabled, {"tester", &o.tester_name, true}},
      {o.error_file_enabled, {"error", &o.error_name, true}},
      {true, {"dependency", &o.deps_name, true}},
      {true, {"temporary macro", &o.temp_macro_name, true}},
  };
  std::vector<RunFile> out;
  for (const auto& [active, file] : files) {
    if (active && !file.name->empty()) out.push_back(file);
  }
  return out;
}

/// The names of the files this run writes.
inline std::vector<const std::string*> output_names(const Options& o) {
  std::vector<const std::string*> names;
  for (const RunFile& f : run_files(o)) {
    if (f.written) names.push_back(f.name);
  }
  return names;
}
