// The temporary macro file: created when the first definition is stored,
// emptied for pass 2, deleted at the end of the run unless kept for debugging.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/host.h"

struct Assembler;

/// What an expansion saves at its call and gives back at its end.
struct MacroLevel {
  uint32_t saved_invocation = 0;  ///< current_invocation at the call
  int saved_loop_depth = -1;      ///< loop depth at the call
  std::string name;               ///< the macro expanded, as diagnostics name it
};

/// Where the stored text from `position` on came from: a line of a source
/// file, or (path_index NO_PATH) text made by the assembler (a library
/// member, a definition gathered in an expansion, closing lines).
struct StoredLine {
  static constexpr uint32_t NO_PATH = UINT32_MAX;
  uint64_t position = 0;
  uint32_t path_index = NO_PATH;  ///< into MacroState::stored_paths
  uint32_t line = 0;
};

struct MacroState {
  std::unique_ptr<HostFile> temp_file;
  std::string temp_contents;  ///< what the file holds, for reading it back
  std::vector<StoredLine> stored_lines;  ///< by position: where each stored piece came from
  std::vector<std::string> stored_paths;
  bool temp_created = false;  ///< a file of temp_macro_name exists
  int macro_depth = -1;       ///< innermost expansion, -1 when none
  std::vector<MacroLevel> levels;  ///< one per expansion in progress
  uint32_t invocation_count = 0;   ///< calls in this pass; 32 bits, so "?" labels never repeat
  uint32_t current_invocation = 0;
  /// A call failed at the nesting limit: until the outermost expansion ends,
  /// the open expansions run on to their .endm without expanding further
  /// calls or repeating their loops, so a macro that calls itself through a
  /// loop (or twice a level) ends in work linear in the depth, not exponential.
  bool unwinding = false;
};

/// Starts a pass with no expansion open and no macro defined: the
/// definitions of pass 1 are read again in pass 2 from an empty file.
void begin_macro_pass(Assembler& as);
/// Starts the pass with no stored text: empties the file at the start of
/// pass 2 when pass 1 made one.
void open_temp_macro_file(Assembler& as);
/// Where the next stored definition starts: the end of the file.
uint64_t temp_macro_end(const Assembler& as);
/// Appends text to the file, each line feed written as CR LF (reading turns
/// it back); the first text stored creates the file. A failed write ends the
/// run. `path` and `line` name the source line the text is, when it is one.
void write_temp_macro_text(Assembler& as, std::string_view text, const std::string* path = nullptr,
                           uint32_t line = 0);
/// The source line the stored line before `end` was read from: its path and
/// number; none for text the assembler made.
std::optional<std::pair<std::string, uint32_t>> stored_line_origin(const MacroState& m, uint64_t end);
/// Closes and deletes the file.
void remove_temp_macro_file(Assembler& as);
