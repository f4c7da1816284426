// The temporary macro file: created each pass, deleted at the end of the
// run unless kept for debugging.
#pragma once

#include <memory>
#include <string>

#include "driver/host.h"

struct Assembler;

struct MacroState {
  std::unique_ptr<HostFile> temp_file;
  std::string temp_contents;  ///< what the file holds, for reading it back
  bool temp_created = false;  ///< a file of temp_macro_name exists
  int macro_depth = -1;
  uint32_t invocation_count = 0;
  uint32_t current_invocation = 0;
};

/// Starts a pass with no expansion open and no macro defined: the
/// definitions of pass 1 are read again in pass 2 from an empty file.
void begin_macro_pass(Assembler& as);
/// Creates the file at the start of pass 1 and empties it at the start of pass 2.
void open_temp_macro_file(Assembler& as);
/// Closes and deletes the file.
void remove_temp_macro_file(Assembler& as);
