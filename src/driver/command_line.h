// The command line: response file, option letters, positional file names,
// derived names, default extensions and the A_DIR include directories.
#pragma once

#include <optional>
#include <string>
#include <vector>

struct Assembler;

/// Replaces the arguments by the words of the response file after "--a".
/// Throws FatalError when the file cannot be read.
std::vector<std::string> expand_response_file(Assembler& as, const std::vector<std::string>& args);

/// Reads options and names into as.options. Returns an exit status when the
/// run ends here (-? gives 0, a garbled command line 1), else none.
std::optional<int> read_command_line(Assembler& as, const std::vector<std::string>& args);

/// Appends the A_DIR entries to the include path.
void add_a_dir_entries(Assembler& as, const std::string& text);

void print_banner(Assembler& as);
