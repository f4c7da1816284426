// Everything one run of the assembler owns. A test builds a fresh
// Assembler on a fake host, runs it and looks inside.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "base/host.h"
#include "cond/blocks.h"
#include "driver/options.h"
#include "expr/evaluator.h"
#include "listing/diagnostics.h"
#include "listing/listing.h"
#include "macro/library.h"
#include "macro/temp_file.h"
#include "sections/object_symbols.h"
#include "sections/section.h"
#include "sections/structures.h"
#include "source/reader.h"
#include "source/subst.h"
#include "source/tokenizer.h"
#include "symbols/debug_directives.h"
#include "symbols/local_labels.h"
#include "symbols/symbol_table.h"
#include "target/target_state.h"

struct PassState {
  bool pass_one = true;
  bool end_seen = false;
  bool end_of_source = false;
  bool run_failed = false;
  int64_t run_time = 0;
  std::string run_time_text;  ///< "Tue Dec 22 03:18:13 2026\n"
};

/// The bound on the source lines one pass reads. Every line read counts,
/// each repetition of a loop body, macro body or copy file again, so a
/// small source that asks for astronomically much work (loops nested deep,
/// files that copy themselves many times over) ends with a fatal error
/// instead of running for hours. --limit-lines sets it; a harness may set
/// its own before the run.
struct RunLimits {
  static constexpr uint64_t DEFAULT_MAX_LINES = 100'000'000;
  uint64_t max_lines = DEFAULT_MAX_LINES;  ///< 0: no bound
  uint64_t lines_read = 0;                 ///< in the current pass
};

/// The run's output files other than the object file.
struct RunFiles {
  std::unique_ptr<HostFile> listing_stream;
  std::unique_ptr<HostFile> error_stream;
  std::unique_ptr<HostFile> tester_stream;
  /// The object and image names are this run's: the earlier files are gone
  /// and a failure removes whatever stands there. Before, a run that stops
  /// touches no file.
  bool outputs_claimed = false;
};

struct Assembler {
  explicit Assembler(Host& h) : host(h) {}
  Assembler(const Assembler&) = delete;
  Assembler& operator=(const Assembler&) = delete;

  Host& host;
  Options options;
  PassState pass;
  SourceState source;
  ScanState scan;
  SubstState subst;
  SymbolState symbols;
  LocalLabelState local_labels;
  ExprState expr;
  SectionState sections;
  StructState structs;
  TargetState target;
  CondState cond;
  MacroState macro;
  LibraryState library;
  ListingState listing;
  Diagnostics diag;
  CoffState coff;
  DebugState debug;
  RunFiles files;
  RunLimits limits;

  /// Console output, suppressed by -q.
  void say(std::string_view text) {
    if (!options.quiet) host.console_write(text);
  }
};
